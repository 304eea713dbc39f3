#pragma once
// The cover layer of the slider turner.
//
// Every page may name a cover page (its `beCoveredPageID`), shown in a
// see-through layer above it. This layer is a horizontal strip of three
// cover columns (KXSliderCoverPageController), one per page slot of the
// turner, recycled as the turner recycles its slots. The strip does not
// scroll by itself: the turner forwards the events of its slot scroll
// view, and only while the neighbour page the reader moves towards has
// another cover page (the turner has then loaded that cover into the
// matching end column). So a cover page shared by neighbouring pages stays
// still while the pages slide beneath it, and a different cover slides in
// together with its page.
//
// Geometry: W x H is the rectangle given to setup. The strip's content is
// 3W x H, the columns stand at x = 0, W and 2W, and the column at x = W is
// normally current and shown, with content offset (W, 0).
//
// The three columns live for the whole book; turning pages recycles them by
// exchanging their frames. One behaviour controller, made here, serves the
// three columns and all their cover pages: its flip controller is the
// slider turner, its page controller the cover page currently shown.
#include "flip/KXCoverBaseController.h"

#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <string>

class KXBehaviorController;
class KXClearScrollView;
class KXCoverBaseViewController;
class KXPageEntity;
class KXSliderCoverContainerController;
class KXSliderCoverPageController;
namespace ui { class ScrollView; }

class KXSliderCoverController : public KXCoverBaseController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // `init`: the three columns, the shared behaviour controller and the
    // drag holder.
    KXSliderCoverController();

public:
    ~KXSliderCoverController() override;

    // Directions of loadCoverPageEntity: the previous or the next page.
    static constexpr int kDirectionPrevious = 0;
    static constexpr int kDirectionNext = 1;

    // ---- fields ----
    // The layer's view (the cover view controller's view).
    base::Weak<KXClearScrollView> clearScrollView;
    // Holder of the drag values beginDragX, isInitPos, scrollSpace and
    // dragingX (owned).
    base::Strong<KXSliderCoverContainerController> containerController;
    // The three cover columns (owned) and the one shown (not owned).
    base::Strong<KXSliderCoverPageController> page1Controller;
    base::Strong<KXSliderCoverPageController> page2Controller;
    base::Strong<KXSliderCoverPageController> page3Controller;
    base::Weak<KXSliderCoverPageController> currentPageController;

    void setPage1Controller(const base::Strong<KXSliderCoverPageController>& value) { page1Controller = value; }
    void setPage2Controller(const base::Strong<KXSliderCoverPageController>& value) { page2Controller = value; }
    void setPage3Controller(const base::Strong<KXSliderCoverPageController>& value) { page3Controller = value; }
    void setCurrentPageController(const base::Strong<KXSliderCoverPageController>& value) {
        currentPageController = value;
    }
    base::Strong<KXSliderCoverPageController> getCurrentPageController() const { return currentPageController.lock(); }

    // ---- operations ----
    // Builds the layer: the view controller and its clear, non-scrolling
    // view with the rectangle as frame, content 3W x H at offset (W, Y), and
    // the three columns at x = 0, W and 2W; the middle one is current. Call
    // after setRootPath.
    void setup(const gfx::Rect& rect) override;
    // Shows the cover of the turner's current page in the current column.
    void initEntity(const std::shared_ptr<KXPageEntity>& page) override;
    // Cleans the current column.
    void close() override;
    // Does nothing.
    void clean() override;

    // Following the turner's slot scroll view. The layer's place is derived
    // from how far the slots stand from where the drag or go-to began, never
    // stepped along, so a step that is not handed on puts nothing out of
    // step.
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView);
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView);
    void scrollViewDidScroll(ui::ScrollView* scrollView);
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView);
    void scrollViewBeginGoToPage(ui::ScrollView* scrollView);
    void scrollViewDidEndGoToPage(ui::ScrollView* scrollView);

    // Places the layer `distance` points from the current column (positive:
    // toward the right end column), as the slots stand that far from the
    // page shown.
    void followStrip(float distance);
    // After every page change of the turner: the cover of the page shown
    // (`shown`, a page or sub-page) becomes current and stands at rest. The
    // column the strip brought into view takes over when it shows that
    // cover; otherwise the current column stays, and loads the cover when
    // it shows another one. Whatever the gesture that ended, the layer then
    // matches the page shown.
    void settleOnPage(const std::shared_ptr<KXPageEntity>& shown);

    // Recycles the columns after the current one changed.
    void arrangePage();
    // Prepares the cover of the previous (0) or next (1) page in the left or
    // right end column: loaded, not begun. Without a page the column's cover
    // page is cleaned and left empty.
    void loadCoverPageEntity(const std::shared_ptr<KXPageEntity>& page, int direction) override;
    // The column whose view spans the layer's content offset x (column 3
    // when none does).
    base::Strong<KXSliderCoverPageController> searchCurrentPage() const;
    // The column at x = 0, W or 2W.
    base::Strong<KXSliderCoverPageController> firstPage() const;
    base::Strong<KXSliderCoverPageController> middlePage() const;
    base::Strong<KXSliderCoverPageController> lastPage() const;
    // The three column views take touches, or stop taking them.
    void enableAction();
    void disableAction();

protected:
    void teardown() override;

private:
    base::Strong<KXSliderCoverPageController> columnAtX(float x) const;
    // The column whose place is nearest the layer's content offset.
    base::Strong<KXSliderCoverPageController> nearestColumn() const;
    // Ends the current column's covers and makes `column` current: recycled
    // to the middle, its cover begun and acted on by the behaviours.
    void makeCurrent(const base::Strong<KXSliderCoverPageController>& column);
    // The layer's offset back at the current column.
    void restAtCurrentColumn();

    // What this controller makes and keeps for its life; the base's links
    // to them do not own them.
    base::Strong<KXBehaviorController> ownedBehaviorController_;
    base::Strong<KXCoverBaseViewController> ownedViewController_;
};
