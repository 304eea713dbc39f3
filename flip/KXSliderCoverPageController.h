#pragma once
// One column of the slider cover layer.
//
// A vertical stack of three cover-page slots (page controllers with clear
// pages) that shows the cover page of the page or sub-page in view in the
// slider column of the same slot. It does not scroll by itself: the slider
// column places it at every step from where its vertical page scroll view
// stands relative to the sub-page shown, toward a sub-page with another
// cover page (the column has then loaded that cover into the matching end
// slot). A shared cover page stays still while sub-pages slide beneath it;
// a different one slides in with its sub-page. After every settled change
// the column takes the cover of the sub-page shown, the current slot is in
// the middle (content offset (0, H)) and, when it changed, the two others
// are ended.
//
// The three slots live for the whole book; moves recycle them by exchanging
// the frames of their page views.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/ViewController.h"

#include <memory>
#include <string>

class KXBehaviorController;
class KXClearScrollView;
class KXPageController;
class KXPageEntity;
class KXPageViewController;
class KXSliderCoverPageContainersController;
namespace ui { class ScrollView; }

class KXSliderCoverPageController : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    // `init`: the three cover slots and the drag holder.
    KXSliderCoverPageController();

public:
    ~KXSliderCoverPageController() override;

    // Directions of loadCoverPageEntity: the sub-page above or below.
    static constexpr int kDirectionUp = 2;
    static constexpr int kDirectionDown = 3;

    // ---- fields ----
    // The column's view (the view controller holds it).
    base::Weak<KXClearScrollView> clearScrollView;
    // The drag holder (owned).
    base::Strong<KXSliderCoverPageContainersController> pageContainerController;
    // The three cover-page slots (owned) and the one shown (not owned).
    base::Strong<KXPageController> cover1Controller;
    base::Strong<KXPageController> cover2Controller;
    base::Strong<KXPageController> cover3Controller;
    base::Weak<KXPageController> currentCoverController;
    // The cover layer's shared behaviour controller (not owned).
    base::Weak<KXBehaviorController> behaviorContoller;
    // Id of the cover page shown, or of the one the cover layer has just
    // prepared in this column.
    std::string currentCoverPageid;
    // The cover page shown after the last settled vertical change.
    std::shared_ptr<KXPageEntity> currentPageEntity;

    void setClearScrollView(const base::Strong<KXClearScrollView>& value) { clearScrollView = value; }
    void setPageContainerController(const base::Strong<KXSliderCoverPageContainersController>& value) {
        pageContainerController = value;
    }
    void setCover1Controller(const base::Strong<KXPageController>& value) { cover1Controller = value; }
    void setCover2Controller(const base::Strong<KXPageController>& value) { cover2Controller = value; }
    void setCover3Controller(const base::Strong<KXPageController>& value) { cover3Controller = value; }
    void setCurrentCoverController(const base::Strong<KXPageController>& value) { currentCoverController = value; }
    base::Strong<KXPageController> getCurrentCoverController() const;
    void setBehaviorContoller(const base::Strong<KXBehaviorController>& value) { behaviorContoller = value; }
    void setCurrentCoverPageid(const std::string& value) { currentCoverPageid = value; }
    void setCurrentPageEntity(const std::shared_ptr<KXPageEntity>& value) { currentPageEntity = value; }

    // ---- set-up ----
    // Builds the column's view (content W x 3H at offset (0, H)) and the
    // three clear cover pages at y = 0, H and 2H; the middle one is current.
    void setup(const gfx::Rect& frame);
    // The book folder of the three slots.
    void setupRootPath(const std::string& path);
    // Shows a cover page in the current slot and begins it.
    void initEntity(const std::shared_ptr<KXPageEntity>& cover);

    // ---- following the page column's scroll view ----
    // The column's place is derived from how far the page column stands
    // from where the drag or go-to began, never stepped along, so a step
    // that is not handed on puts nothing out of step.
    void scrollViewWillBeginDragging(ui::ScrollView* scrollView);
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView);
    void scrollViewDidScroll(ui::ScrollView* scrollView);
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView);
    void scrollViewBeginGoToPage(ui::ScrollView* scrollView);
    void scrollViewDidEndGoToPage(ui::ScrollView* scrollView);
    // Places the column `distance` points from the middle, where the
    // current slot rests (positive: toward the bottom slot), as the page
    // column stands that far from the sub-page shown.
    void followColumn(float distance);
    // After every vertical change of the page column: the cover of the page
    // or sub-page shown (`shown`) becomes current and stands at rest in the
    // middle. The slot the column brought into view takes over when it runs
    // that cover; otherwise the current slot stays, and loads the cover when
    // it shows another one. Whatever the gesture that ended, the column then
    // matches the sub-page shown.
    void settleOnSubPage(const std::shared_ptr<KXPageEntity>& shown);

    // ---- slots ----
    // Ends the three cover pages.
    void clean();
    // Ends every cover page but the current one.
    void cleanOtherPage();
    // Recycles the slots after the current one changed.
    void arrangePage();
    // Prepares the cover of the sub-page above (2) or below (3) in the top
    // or bottom slot and begins it; without a page the slot is cleaned and
    // left empty.
    void loadCoverPageEntity(const std::shared_ptr<KXPageEntity>& page, int direction);
    // The slot whose page view spans the column's content offset y.
    base::Strong<KXPageController> searchCurrentPage() const;
    // The page view controller of the slot at y = 0, H or 2H.
    base::Strong<KXPageViewController> firstPage() const;
    base::Strong<KXPageViewController> middlePage() const;
    base::Strong<KXPageViewController> lastPage() const;
    // The three page views take touches, or stop taking them.
    void enableAction();
    void disableAction();

protected:
    void teardown() override;

private:
    base::Strong<KXPageViewController> slotAtY(float y) const;
    // The slot whose place is nearest the column's content offset.
    base::Strong<KXPageController> nearestSlot() const;
    // Id of the cover page a slot holds ("" for none).
    static std::string coverIdOf(const base::Strong<KXPageController>& slot);
    // `slot` becomes current: recycled to the middle, acted on by the
    // behaviours; the other slots are ended.
    void makeCurrent(const base::Strong<KXPageController>& slot);
    // The current slot in the middle and the column's offset on it.
    void restAtCurrentSlot();
    // The column view's bounds size (zero before setup).
    gfx::Size columnSize() const;
};
