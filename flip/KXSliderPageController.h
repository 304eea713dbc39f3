#pragma once
// One column of the slider turner: a page (the column's main page) with its
// sub-pages (the ids of the page record's navPages) below it, paged
// vertically in the column's own scroll view.
//
// However many sub-pages the page has, the column shows them with three
// page controllers standing in three vertical slots (top at y 0, middle at
// y h, bottom at y 2h of the scroll view's content). The slots are told
// apart by the y of the page view alone; which controller stands where
// changes as the column recycles them while the reader scrolls or a go-to
// jumps. Layout kept by the recycling: the main page shows only in the top
// slot; a page with pages both above and below it shows in the middle slot;
// with two or more sub-pages the last one shows only in the bottom slot. So
// at most three pages are loaded at any time, and a page that leaves the
// slots is cleaned before its controller loads another.
//
// The column keeps the cover column of its horizontal slot moving with its
// own scrolling toward a page whose cover differs, feeds the vertical
// slide-binding driver on every scroll step, posts
// "SliderPageSubPageChange" (the shown position as a number: -1 for the
// main page, i for sub-page i) when the shown page changes, and
// "PageViewTap" when the reader taps it outside a button.
//
// Ownership: the column owns its page controllers, scroll view, driver and
// the main page record; the behaviour controller (shared with the turner
// and the other columns), the turner and the cover column are not owned.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/ViewController.h"

#include <cstdint>
#include <memory>
#include <string>

class KXBehaviorController;
class KXBookEntity;
class KXPageController;
class KXPageEntity;
class KXSliderCoverPageController;
class KXSliderFlipController;
class KXSliderPageContainerController;
namespace ui { class TapGestureRecognizer; }

class KXSliderPageController : public ui::ViewController,
                               public ui::ScrollViewDelegate,
                               public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXSliderPageController();

public:
    ~KXSliderPageController() override;

    // Posted when the shown page of a column changes; object: its position.
    static constexpr const char* kSubPageChangeNotification = "SliderPageSubPageChange";
    // Posted when the reader taps a column outside a button; no object.
    static constexpr const char* kPageViewTapNotification = "PageViewTap";
    // Cover directions of the cover column: the page above, the page below.
    static constexpr int kCoverUp = 2;
    static constexpr int kCoverDown = 3;
    // Delay of beginViewCurrent after the reader's scroll came to rest.
    static constexpr double kBeginViewCurrentDelay = 0.05;

    // ---- fields ----
    // The vertical slide-binding driver of this column (owned).
    base::Strong<KXSliderPageContainerController> sliderContainerController;
    // When the current scroll began, the page above (below) had another
    // cover than the one shown.
    bool changeUpCover = false;
    bool changeDownCover = false;
    // The column's scrolling has come to rest; while set, scroll steps do
    // not reach the cover column.
    bool endDecelerate = true;
    // A go-to within the column is under way.
    bool isGotoPage = false;
    // The content offset when the current drag or go-to began, and that
    // offset moved down by one page height.
    gfx::Point currentUpBound;
    gfx::Point currentDownBound;
    // Record of the go-to's target page; read only while the go-to runs.
    std::shared_ptr<KXPageEntity> gotoPageEntity;
    // A go-to is moving the column; further go-tos are refused.
    bool isBusy = false;
    // The three recycled page controllers (owned).
    base::Strong<KXPageController> page1Controller;
    base::Strong<KXPageController> page2Controller;
    base::Strong<KXPageController> page3Controller;
    // The vertical paging scroll view (owned); this column is its delegate.
    base::Strong<ui::ScrollView> pageScrollView;
    // The behaviour controller shared by the turner and its three columns
    // (not owned); the column points it at the page it begins.
    base::Weak<KXBehaviorController> behController;
    // The main page record, with its sub-page ids (owned).
    std::shared_ptr<KXPageEntity> currentPageEntity;
    // The controller of the shown page (one of the three, not owned).
    base::Weak<KXPageController> currentPageController;
    // Folder handed to the page decoder with each header request.
    std::string rootPath;
    // Index of the main page in the turner's section page ids; -1 while the
    // column has none.
    std::int32_t pageIndex = -1;
    // Position of the shown page: -1 the main page, i sub-page i.
    std::int32_t subPageIndex = -1;
    // The open book (owned).
    std::shared_ptr<KXBookEntity> bookEntity;
    // The turner that owns the column, and the cover column of the same
    // horizontal slot (not owned).
    base::Weak<KXSliderFlipController> sliderFlipController;
    base::Weak<KXSliderCoverPageController> coverPageController;
    // The tap recogniser on the scroll view.
    base::Strong<ui::TapGestureRecognizer> tapRecognizer;

    // ---- accessors ----
    void setBehController(const base::Strong<KXBehaviorController>& value) { behController = value; }
    void setBookEntity(const std::shared_ptr<KXBookEntity>& value) { bookEntity = value; }
    void setRootPath(const std::string& value) { rootPath = value; }
    void setPageIndex(std::int32_t value) { pageIndex = value; }
    void setSliderFlipController(const base::Strong<KXSliderFlipController>& value) {
        sliderFlipController = value;
    }
    void setCoverPageController(const base::Strong<KXSliderCoverPageController>& value) {
        coverPageController = value;
    }
    base::Strong<KXPageController> getCurrentPageController() const { return currentPageController.lock(); }

    // ---- operations ----
    // Lays the scroll view and the three page views out for a frame of size
    // w x h; the turner frames the column's own view.
    void setup(const gfx::Rect& rect);
    // The publication folder of the three page controllers.
    void setupRootPath(const std::string& path);
    // Cover test toward the page above (kCoverUp) or below (kCoverDown):
    // YES when that page's cover differs from the one the cover column
    // shows, which then prepares it on that side.
    bool changeCover(int direction);

    void scrollViewWillBeginDragging(ui::ScrollView* scrollView) override;
    void scrollViewWillBeginDecelerating(ui::ScrollView* scrollView) override;
    void scrollViewDidScroll(ui::ScrollView* scrollView) override;
    void scrollViewDidEndDecelerating(ui::ScrollView* scrollView) override;
    // Goes to the main page or one of its sub-pages. NO when the id is
    // neither (or the column is busy moving); YES when the column shows or
    // is moving to it.
    bool gotoPageWithPageID(const std::string& pageId, bool animate);
    // Landing of a go-to: the end of its animated scroll, or at once for an
    // unanimated one.
    void scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) override;
    // Position of a page id in the column: i for sub-page i, -1 for the
    // main page, -2 for neither (also for the empty id).
    int searchSubPageIndex(const std::string& pageId) const;

    // Slot lookup by the y of the page view: the controller spanning the
    // content offset, and the controllers of the top, middle and bottom
    // slots.
    base::Strong<KXPageController> searchCurrentPage() const;
    base::Strong<KXPageController> firstPage() const;
    base::Strong<KXPageController> middlePage() const;
    base::Strong<KXPageController> lastPage() const;

    // Begins the top page (the column became the turner's current slot).
    void beginView();
    // Not busy; cleans the three page controllers.
    void clean();
    // Recycles the slots around the shown page.
    void arrangePage();
    // Re-lays the column for a new page size; each controller keeps its slot.
    void changeSize(gfx::Size size);
    // Offset 0, page views back in field order at y 0, h, 2h.
    void refreshLayout();
    // Content height for the number of sub-pages.
    void refreshSize();
    // Not busy; the page views take touches again.
    void beginViewCurrent();
    // Vertical scrolling on or off.
    void goToPageEnableAction();
    void goToPageDisableAction();
    // Shows a main page at the top of the column (not begun).
    void loadPage(std::shared_ptr<KXPageEntity> page);

    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;
    void scrollViewTap();
    // YES when the main page has a twin of the other orientation.
    bool checkOrientation(int orientation) const;

protected:
    void teardown() override;

private:
    float pageHeight() const;
    float pageWidth() const;
    // Number of sub-pages of the main page.
    int subPageCount() const;
    // The record shown at a position: the main page for -1, the decoded
    // header of sub-page i for i; none outside the column.
    std::shared_ptr<KXPageEntity> recordAt(int position) const;
    // Cleans the slot's controller and loads the record into it (a slot
    // given no record is left cleaned and empty).
    void loadInto(const base::Strong<KXPageController>& slot, const std::shared_ptr<KXPageEntity>& record);
    static float slotY(const base::Strong<KXPageController>& slot);
    static void setSlotY(const base::Strong<KXPageController>& slot, float y);
    void pointAccelerometerAt(const base::Strong<KXPageController>& slot);
    void setScrollOffset(float y);
    void setPageViewsInteraction(bool enabled);
    // The event-log line of the shown page, when this is the current column.
    void logShown() const;

    // Calls on the cover column and the slide-binding driver of the column.
    std::string shownCoverId() const;
    void coverLoad(const std::shared_ptr<KXPageEntity>& record, int direction);
    void coverWillBeginDragging();
    void coverWillBeginDecelerating();
    // Places the cover column from where the page views stand now.
    void followCover();
    // Gives the cover column the page this slot shows (the main page when
    // none), once the column rests.
    void settleCover(const base::Strong<KXPageController>& shown);
    void coverBeginGoToPage();
    void driverBeginDrag();
    void driverDidScroll();

    // The slot the sub-page go-to under way scrolls to. A landing elsewhere
    // is a go-to that a touch cut short: it ends on the slot nearest the
    // column's place, put at its origin, and the column learns the sub-page
    // shown there; answers that slot (none when the go-to reached its own).
    base::Weak<KXPageController> gotoSlot_;
    base::Strong<KXPageController> landCutShortGoto();
};
