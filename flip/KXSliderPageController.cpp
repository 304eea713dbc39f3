/*
 * Shows a page and its sub-pages as a vertical paging column built from three recycled page slots
 * at y = 0, h and 2h. Position -1 is the main page and 0 to n - 1 are the sub-pages; subPageIndex
 * holds the position shown and currentPageController the slot showing it. Loading, a finished
 * swipe and a landed go-to end in recycling, which reloads the neighbours and may move slots and
 * offset together. A go-to puts its target into an adjacent slot, scrolls there and does the rest
 * in its landing. The cover column and the slide-binding driver are fed from the same scroll
 * callbacks.
 */
#include "flip/KXSliderPageController.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXSliderCoverPageController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageContainerController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Button.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <cmath>

KXSliderPageController::KXSliderPageController()
    : sliderContainerController(base::make<KXSliderPageContainerController>()),
      page1Controller(base::make<KXPageController>()),
      page2Controller(base::make<KXPageController>()),
      page3Controller(base::make<KXPageController>()),
      pageScrollView(base::make<ui::ScrollView>()) {}

KXSliderPageController::~KXSliderPageController() = default;

void KXSliderPageController::teardown() {
    // Delayed calls are cancelled first, so that none runs on a column whose parts are being
    // dropped below.
    base::RunLoop::main().cancel(this);
    sliderContainerController.reset();
    bookEntity.reset();
    for (auto* slot : {&page1Controller, &page2Controller, &page3Controller}) {
        if (*slot && (*slot)->pageViewController) (*slot)->pageViewController->view()->removeFromSuperview();
        slot->reset();
    }
    if (pageScrollView) {
        // The delegate is cleared before the view is let go, so a scroll view still held elsewhere
        // sends no more callbacks here.
        pageScrollView->setDelegate({});
        pageScrollView->removeFromSuperview();
        pageScrollView.reset();
    }
    ui::ViewController::teardown();
}

// ---- geometry and slots ----

float KXSliderPageController::pageHeight() const {
    return pageScrollView ? pageScrollView->frame().size.height : 0;
}

float KXSliderPageController::pageWidth() const {
    return pageScrollView ? pageScrollView->frame().size.width : 0;
}

// Counts sub-pages without the main page, so valid positions run from -1 to this count minus 1.
int KXSliderPageController::subPageCount() const {
    return currentPageEntity ? static_cast<int>(currentPageEntity->navPages.size()) : 0;
}

float KXSliderPageController::slotY(const base::Strong<KXPageController>& slot) {
    // -1 stands for a missing view; it equals none of the slot positions 0, h and 2h, so such a
    // slot is not taken for a place by the equality tests below.
    if (!slot || !slot->pageViewController) return -1;
    return slot->pageViewController->view()->frame().origin.y;
}

void KXSliderPageController::setSlotY(const base::Strong<KXPageController>& slot, float y) {
    if (!slot || !slot->pageViewController) return;
    auto view = slot->pageViewController->view();
    gfx::Rect frame = view->frame();
    frame.origin.y = y;
    view->setFrame(frame);
}

// A slot's role follows from where its view stands, not from the field it is kept in. The
// comparisons here and in the two methods below are exact, so code that moves a slot must put it
// at precisely 0, h or 2h. page3Controller is the untested remainder.
base::Strong<KXPageController> KXSliderPageController::firstPage() const {
    if (slotY(page1Controller) == 0) return page1Controller;
    if (slotY(page2Controller) == 0) return page2Controller;
    return page3Controller;
}

base::Strong<KXPageController> KXSliderPageController::middlePage() const {
    const float h = pageHeight();
    if (slotY(page1Controller) == h) return page1Controller;
    if (slotY(page2Controller) == h) return page2Controller;
    return page3Controller;
}

base::Strong<KXPageController> KXSliderPageController::lastPage() const {
    const float h = 2 * pageHeight();
    if (slotY(page1Controller) == h) return page1Controller;
    if (slotY(page2Controller) == h) return page2Controller;
    return page3Controller;
}

base::Strong<KXPageController> KXSliderPageController::searchCurrentPage() const {
    const float y = pageScrollView ? pageScrollView->contentOffset().y : 0;
    const float h = pageHeight();
    for (const auto& slot : {page1Controller, page2Controller}) {
        const float top = slotY(slot);
        // The range includes its top edge and excludes its bottom one: with h = 1000, offset 999
        // belongs to the slot at 0 and offset 1000 to the slot at 1000.
        if (top <= y && y < top + h) return slot;
    }
    return page3Controller;
}

// Answers 0 or more for a sub-page, -1 for the main page and -2 for an id the column does not
// hold. Sub-pages are searched first, and an id listed twice gives its first position.
int KXSliderPageController::searchSubPageIndex(const std::string& pageId) const {
    // The empty id names no page.
    if (pageId.empty() || !currentPageEntity) return -2;
    const auto& nav = currentPageEntity->navPages;
    for (std::size_t i = 0; i < nav.size(); ++i)
        if (nav[i] == pageId) return static_cast<int>(i);
    if (pageId == currentPageEntity->entityid) return -1;
    return -2;
}

// The main page's record is the one already held, while a sub-page is decoded from its id at each
// call. Positions outside the column give null, which loadInto turns into an emptied slot.
std::shared_ptr<KXPageEntity> KXSliderPageController::recordAt(int position) const {
    if (!currentPageEntity) return nullptr;
    if (position == -1) return currentPageEntity;
    if (position < 0 || position >= subPageCount()) return nullptr;
    return KXPageDecoder::decode(currentPageEntity->navPages[static_cast<std::size_t>(position)], rootPath);
}

void KXSliderPageController::loadInto(const base::Strong<KXPageController>& slot,
                                      const std::shared_ptr<KXPageEntity>& record) {
    if (!slot) return;
    // The slot is cleaned even without a record, so passing null is the way to empty it.
    slot->clean();
    if (record) slot->loadEntity(record);
}

// The accelerometer is shared, so its delegate has to be moved whenever another slot becomes the
// shown one.
void KXSliderPageController::pointAccelerometerAt(const base::Strong<KXPageController>& slot) {
    if (slot && slot->pageViewController) ui::Accelerometer::shared().setDelegate(slot->pageViewController);
}

void KXSliderPageController::setScrollOffset(float y) {
    if (pageScrollView) pageScrollView->setContentOffset(gfx::Point{0, y}, false);
}

void KXSliderPageController::setPageViewsInteraction(bool enabled) {
    for (const auto& slot : {page1Controller, page2Controller, page3Controller})
        if (slot && slot->pageViewController) slot->pageViewController->view()->setUserInteractionEnabled(enabled);
}

// ---- set-up and loading ----

void KXSliderPageController::setup(const gfx::Rect& rect) {
    const float w = rect.size.width;
    const float h = rect.size.height;
    pageScrollView->setFrame(gfx::Rect{0, 0, w, h});
    // Room for three pages for now; refreshSize fits it to the page once its sub-pages are known.
    pageScrollView->setContentSize(gfx::Size{w, 3 * h});
    pageScrollView->pagingEnabled = true;
    pageScrollView->decelerationRate = ui::ScrollView::DecelerationRateFast;
    pageScrollView->showsHorizontalScrollIndicator = false;
    pageScrollView->showsVerticalScrollIndicator = false;
    pageScrollView->setDelegate(weakSelf<KXSliderPageController>());
    // Made once, so a repeated setup does not stack a second tap recognizer on the scroll view.
    if (!tapRecognizer) {
        // The handler holds the column weakly: the column owns the recognizer, and a strong
        // reference back would keep both alive.
        auto self = weakSelf<KXSliderPageController>();
        tapRecognizer = ui::TapGestureRecognizer::create(self, [self] {
            if (auto me = self.lock()) me->scrollViewTap();
        });
        tapRecognizer->setDelegate(self);
        // The page's tap and the column's drag take only what the page's
        // objects leave: a tap an object takes, a swipe it recognises.
        tapRecognizer->yieldsToInnerViews = true;
        pageScrollView->addGestureRecognizer(tapRecognizer);
        if (auto* pan = pageScrollView->panGestureRecognizer()) pan->yieldsToInnerViews = true;
    }
    float y = 0;
    auto book = bookEntity;
    auto beh = behController.lock();
    for (const auto& slot : {page1Controller, page2Controller, page3Controller}) {
        slot->setup(rect);
        // Stacking in field order makes page1Controller the top slot, the state loadPage starts
        // from.
        slot->pageViewController->view()->setFrame(gfx::Rect{0, y, w, h});
        y += h;
    }
    view()->addSubview(pageScrollView);
    for (const auto& slot : {page1Controller, page2Controller, page3Controller}) {
        pageScrollView->addSubview(slot->pageViewController->view());
        slot->setBehaviorController(beh);
        slot->setBookEntity(book);
    }
}

// Passes the path to the slots for their own loading; recordAt decodes with the column's rootPath
// field, which is not set here.
void KXSliderPageController::setupRootPath(const std::string& path) {
    for (const auto& slot : {page1Controller, page2Controller, page3Controller})
        if (slot) slot->setRootPath(path);
}

// Starts the column afresh on a main page. The slots are emptied and put back in field order
// before the record is taken, because page1Controller must be the top slot when the page is loaded
// into it. The record must be set before refreshSize, which counts its sub-pages, and the slot and
// index before arrangePage, which loads sub-page 0 below.
void KXSliderPageController::loadPage(std::shared_ptr<KXPageEntity> page) {
    // `page` is held by value: the turner reloads a column with the column's
    // own record, which the steps below must not drop on the way.
    clean();
    refreshLayout();
    currentPageEntity = page;
    refreshSize();
    loadInto(page1Controller, page);
    currentPageController = page1Controller;
    pointAccelerometerAt(page1Controller);
    subPageIndex = -1;
    if (auto turner = sliderFlipController.lock(); turner && page) turner->setIsVerticalPageType(page->isVerticalPageType);
    arrangePage();
}

// Undoes whatever rotations recycling has made: page1Controller, page2Controller and
// page3Controller stand at 0, h and 2h again, and the offset returns to the top.
void KXSliderPageController::refreshLayout() {
    setScrollOffset(0);
    const gfx::Rect frame = pageScrollView ? pageScrollView->frame() : gfx::Rect{};
    const float w = frame.size.width;
    const float h = frame.size.height;
    float y = 0;
    for (const auto& slot : {page1Controller, page2Controller, page3Controller}) {
        if (slot && slot->pageViewController) slot->pageViewController->view()->setFrame(gfx::Rect{0, y, w, h});
        y += h;
    }
}

void KXSliderPageController::refreshSize() {
    // The views are shown again first, since a page with fewer sub-pages may have hidden some of
    // them.
    for (const auto& slot : {page1Controller, page2Controller, page3Controller})
        if (slot && slot->pageViewController) slot->pageViewController->view()->setHidden(false);
    const int n = subPageCount();
    const float w = pageWidth();
    const float h = pageHeight();
    // Three slots are enough for any longer column, because recycling moves them along with the
    // reader.
    if (n >= 2) {
        pageScrollView->setContentSize(gfx::Size{w, 3 * h});
        return;
    }
    // Limits scrolling to pages that exist: with h = 1000, no sub-page gives a height of 1000 and
    // one sub-page gives 2000. The hiding below goes by field, so it relies on the field order
    // refreshLayout has just restored.
    pageScrollView->setContentSize(gfx::Size{w, static_cast<float>(n + 1) * h});
    if (page3Controller && page3Controller->pageViewController) page3Controller->pageViewController->view()->setHidden(true);
    if (n == 0 && page2Controller && page2Controller->pageViewController)
        page2Controller->pageViewController->view()->setHidden(true);
}

void KXSliderPageController::changeSize(gfx::Size size) {
    // The roles are read before the frame changes, since they are found by comparing with the
    // current height. If h went from 1000 to 700 first, the middle slot at 1000 would match
    // neither 700 nor 1400.
    auto top = firstPage();
    auto middle = middlePage();
    auto bottom = lastPage();
    const float w = size.width;
    const float h = size.height;
    pageScrollView->setFrame(gfx::Rect{0, 0, w, h});
    pageScrollView->setContentSize(gfx::Size{w, 3 * h});
    float y = 0;
    for (const auto& slot : {top, middle, bottom}) {
        if (slot && slot->pageViewController) slot->pageViewController->view()->setFrame(gfx::Rect{0, y, w, h});
        y += h;
    }
}

// ---- recycling ----

void KXSliderPageController::arrangePage() {
    auto shown = currentPageController.lock();
    if (!shown) return;
    const int s = subPageIndex;
    const int n = subPageCount();
    // Without sub-pages this is -1, so the main page itself counts as the last position and
    // nothing is loaded below it.
    const int last = n - 1;
    const float h = pageHeight();
    // These three keep naming the slots by their places before a rotation, also after one has run.
    auto top = firstPage();
    auto middle = middlePage();
    auto bottom = lastPage();

    // Rotations move each controller's view, then the offset follows the
    // shown page so that the picture stays where it was.
    auto rotateDown = [&] {
        setSlotY(top, h);
        setSlotY(middle, 2 * h);
        setSlotY(bottom, 0);
        setScrollOffset(slotY(shown));
    };
    auto rotateUp = [&] {
        setSlotY(bottom, h);
        setSlotY(middle, 0);
        setSlotY(top, 2 * h);
        setScrollOffset(slotY(shown));
    };
    // The page above position s: the main page above sub-page 0.
    auto above = [&](int position) { return position >= 0 ? recordAt(position - 1) : nullptr; };

    if (shown == top) {
        if (s == -1) {
            // The main page stays in the top slot, as nothing stands above it; it needs just its
            // lower neighbour.
            if (n > 0) loadInto(middle, recordAt(0));
        } else {
            rotateDown();
            // Now: bottom stands at the top, top in the middle, middle at the
            // bottom.
            loadInto(bottom, above(s));
            loadInto(middle, s < last ? recordAt(s + 1) : nullptr);
        }
    } else if (shown == middle) {
        // Already in the middle, so nothing moves and the neighbours that exist are loaded on
        // either side.
        if (s < last) loadInto(bottom, recordAt(s + 1));
        if (s >= 0) loadInto(top, above(s));
    } else {
        if (s < last) {
            rotateUp();
            // Now: middle at the top, bottom in the middle, top at the bottom.
            loadInto(top, recordAt(s + 1));
            loadInto(middle, above(s));
        } else {
            // The last sub-page stays in the bottom slot, where the content ends, so the reader
            // cannot scroll past it.
            loadInto(middle, above(s));
        }
    }
}

// ---- the reader's scrolling ----

void KXSliderPageController::scrollViewWillBeginDragging(ui::ScrollView* /*scrollView*/) {
    // During a go-to the bounds, cover flags and driver state belong to that go-to and are left
    // alone.
    if (isGotoPage) return;
    // The driver must learn the starting offset before the first scroll step, since it clamps its
    // updates against it.
    driverBeginDrag();
    currentUpBound = pageScrollView->contentOffset();
    currentDownBound = gfx::Point{currentUpBound.x, currentUpBound.y + pageHeight()};
    endDecelerate = false;
    changeUpCover = false;
    changeDownCover = false;
    // Both directions are tested at the start because the reader may reverse within one drag;
    // followCover then picks the flag by the side the column has moved to.
    changeUpCover = changeCover(kCoverUp);
    changeDownCover = changeCover(kCoverDown);
    TRACE("changeUpCover = %d, changeDownCover = %d", changeUpCover ? 1 : 0, changeDownCover ? 1 : 0);
    coverWillBeginDragging();
}

void KXSliderPageController::scrollViewWillBeginDecelerating(ui::ScrollView* /*scrollView*/) {
    // Keeps a new drag from starting while the page is still settling;
    // scrollViewDidEndDecelerating turns scrolling on again.
    goToPageDisableAction();
    coverWillBeginDecelerating();
}

void KXSliderPageController::scrollViewDidScroll(ui::ScrollView* /*scrollView*/) {
    if (isGotoPage) goToPageDisableAction();
    driverDidScroll();
    // The driver gets each scroll step, but the cover moves just between the start of a drag or
    // go-to and its end.
    if (endDecelerate) return;
    followCover();
}

void KXSliderPageController::followCover() {
    // The cover column stands as far from its current slot as this column
    // stands from the page shown, toward a page whose cover differs; it
    // stays put toward one that shares the cover. Derived from where the
    // page views are at every step, it cannot fall out of step whatever
    // the drag did before.
    auto cover = coverPageController.lock();
    auto shown = currentPageController.lock();
    if (!cover || !shown || !pageScrollView) return;
    // Positive means the column has moved toward the page below. With the shown slot at 1000 and
    // the offset at 1300 the distance is 300; the cover follows by 300 if the page below has
    // another cover and by 0 if it shares this one.
    float distance = pageScrollView->contentOffset().y - slotY(shown);
    if ((distance > 0 && !changeDownCover) || (distance < 0 && !changeUpCover)) distance = 0;
    cover->followColumn(distance);
}

void KXSliderPageController::settleCover(const base::Strong<KXPageController>& shown) {
    auto cover = coverPageController.lock();
    if (!cover) return;
    // A slot without a record falls back to the column's main page.
    cover->settleOnSubPage(shown && shown->currentPageEntity ? shown->currentPageEntity : currentPageEntity);
}

void KXSliderPageController::scrollViewDidEndDecelerating(ui::ScrollView* /*scrollView*/) {
    isGotoPage = false;
    endDecelerate = true;
    goToPageEnableAction();
    auto found = searchCurrentPage();
    // The cover of the page the column came to rest on, however the drag
    // ended (a fling, a reversal, a drag taken back).
    settleCover(found);
    auto old = currentPageController.lock();
    // A drag that comes back to the same page skips all recycling; the cover and the delayed call
    // are still dealt with.
    if (found && found != old) {
        // The page left is cleaned here and loaded afresh by arrangePage, for which it is now a
        // direct neighbour.
        if (old) old->clean();
        currentPageController = found;
        pointAccelerometerAt(found);
        // Read from the record in the slot, so it holds for a swipe either way. It has to be set
        // before arrangePage, which chooses the neighbours from it.
        subPageIndex = searchSubPageIndex(found->currentPageEntity ? found->currentPageEntity->entityid : std::string());
        arrangePage();
        auto beh = behController.lock();
        // The behaviour controller is pointed at the page before that page begins, the same order
        // as in beginView and at a go-to's landing.
        if (beh) beh->setPageController(found);
        found->setBehaviorController(beh);
        found->beginView();
        base::NotificationCenter::defaultCenter().post(kSubPageChangeNotification, base::Value(subPageIndex));
        logShown();
    }
    auto self = weakSelf<KXSliderPageController>();
    // Scheduled even when the page did not change, because it clears isBusy and gives the page
    // views their touches back. The weak reference lets the column go away in the meantime.
    base::RunLoop::main().performAfter(kBeginViewCurrentDelay, self, [self] {
        if (auto me = self.lock()) me->beginViewCurrent();
    });
}

// ---- go-to within the column ----

bool KXSliderPageController::gotoPageWithPageID(const std::string& pageId, bool animate) {
    const int target = searchSubPageIndex(pageId);
    if (target == -2) return false;
    // A go-to already moving the column keeps it; this one is dropped.
    if (isBusy) return false;
    // Set before the cover test below, which then compares with gotoPageEntity instead of a
    // neighbour.
    isGotoPage = true;
    endDecelerate = false;
    changeUpCover = false;
    changeDownCover = false;
    const int s = subPageIndex;

    if (target != s) {
        isBusy = true;
        auto shown = currentPageController.lock();
        auto top = firstPage();
        auto middle = middlePage();
        auto bottom = lastPage();
        base::Strong<KXPageController> slot;
        if (target > s && shown == top) {
            slot = middle;
        } else if (target > s && shown == middle) {
            slot = bottom;
        } else if (target < s && shown == middle) {
            // Going back from the middle uses the top slot, whether the target is the main page or
            // a sub-page.
            slot = top;
        } else if (target < s && shown == bottom && target >= 0) {
            // A sub-page can be shown in the middle slot first; the main page cannot, as its place
            // is the top, hence the separate case below.
            slot = middle;
        } else if (target < s && shown == bottom) {
            // To the main page from the bottom slot: the shown page first
            // moves to the middle slot without visible movement, and the
            // go-to then runs from there.
            const float bottomY = slotY(bottom);
            setSlotY(bottom, slotY(middle));
            setSlotY(middle, bottomY);
            setScrollOffset(slotY(shown));
            // Released so that the nested call is not refused as busy. It finds the shown page in
            // the middle slot, takes the top slot as its goal and sets isBusy itself.
            isBusy = false;
            (void)gotoPageWithPageID(pageId, animate);
        } else {
            // Outside the column's layout: nothing can move.
            isBusy = false;
            // The flags set at the start are taken back, since no scroll will come to a landing
            // that would reset them.
            isGotoPage = false;
            endDecelerate = true;
            return false;
        }
        // Empty after the nested go-to, which has done its own loading and scrolling.
        if (slot) {
            // Kept in a field because changeCover below takes it as the candidate; it has to be
            // set before that call.
            gotoPageEntity = recordAt(target);
            loadInto(slot, gotoPageEntity);
            // The index names the target before the scroll has ended. The landing relies on it to
            // choose the neighbours, and landCutShortGoto corrects it if the target is not
            // reached.
            subPageIndex = target;
            currentUpBound = pageScrollView->contentOffset();
            currentDownBound = gfx::Point{currentUpBound.x, currentUpBound.y + pageHeight()};
            if (target > s)
                changeDownCover = changeCover(kCoverDown);
            else
                changeUpCover = changeCover(kCoverUp);
            coverBeginGoToPage();
            // Remembered so that the landing can tell whether the scroll really reached this slot.
            gotoSlot_ = slot;
            pageScrollView->setContentOffset(gfx::Point{0, slotY(slot)}, animate);
        }
    } else {
        isGotoPage = false;
    }
    // A jump without animation has no animation end to wait for, so the landing is run directly.
    if (!animate) scrollViewDidEndScrollingAnimation(pageScrollView.get());
    base::NotificationCenter::defaultCenter().post(kSubPageChangeNotification, base::Value(subPageIndex));
    return true;
}

// Settles a go-to whose scroll stopped short of its slot, and answers the page it ended on or null
// when the target stands. Example with h = 1000, from 0 to 1000: a stop at 300 returns to the page
// at 0 and answers it; a stop at 800 moves on to 1000 and answers null, as the go-to got its page
// after all.
base::Strong<KXPageController> KXSliderPageController::landCutShortGoto() {
    auto target = gotoSlot_.lock();
    // Forgotten at once, so a landing that runs a second time does not judge the same go-to again.
    gotoSlot_.reset();
    if (!isGotoPage || !target || !pageScrollView) return nullptr;
    const float y = pageScrollView->contentOffset().y;
    if (slotY(target) == y) return nullptr;
    base::Strong<KXPageController> nearest;
    for (const auto& slot : {page1Controller, page2Controller, page3Controller}) {
        // Slots without a record are passed over, so the column does not come to rest on an empty
        // page.
        if (!slot || !slot->pageViewController || !slot->currentPageEntity) continue;
        if (!nearest || std::abs(slotY(slot) - y) < std::abs(slotY(nearest) - y)) nearest = slot;
    }
    if (!nearest) nearest = target;
    if (slotY(nearest) != y) setScrollOffset(slotY(nearest));
    if (nearest == target) return nullptr;
    // The go-to had already set the index to its target, so it is worked out again from the page
    // really shown.
    subPageIndex = searchSubPageIndex(nearest->currentPageEntity->entityid);
    return nearest;
}

// Completes a go-to: finds the page shown, loads its neighbours, moves it to the slot its position
// calls for and begins it. It may run itself once more when the last sub-page has to change slots.
void KXSliderPageController::scrollViewDidEndScrollingAnimation(ui::ScrollView* scrollView) {
    endDecelerate = true;
    if (isGotoPage) goToPageEnableAction();
    // A go-to cut short by a touch: the sub-page shown is told as a go-to
    // tells its own.
    if (landCutShortGoto())
        base::NotificationCenter::defaultCenter().post(kSubPageChangeNotification, base::Value(subPageIndex));
    // Searched after a short stop has been aligned to a slot, so the offset now points at the
    // final page.
    auto shown = searchCurrentPage();
    settleCover(shown);
    currentPageController = shown;
    pointAccelerometerAt(shown);
    const int s = subPageIndex;
    const int last = subPageCount() - 1;
    auto top = firstPage();
    auto middle = middlePage();
    auto bottom = lastPage();
    if (shown == middle) {
        // The main page has nothing above it, so the top slot is emptied in that case.
        loadInto(top, s >= 0 ? recordAt(s - 1) : nullptr);
        if (s < last) {
            loadInto(bottom, recordAt(s + 1));
        } else if (s == last && last > 0) {
            // The last sub-page belongs in the bottom slot: exchange it with
            // the page below without visible movement and land again there.
            const float bottomY = slotY(bottom);
            // Example with n = 3: a go-to from the main page to sub-page 2 lands in the middle
            // slot. The exchange puts it at 2h, and the second run takes the bottom branch, loads
            // sub-page 1 above and ends there. With a single sub-page, last is 0 and the page
            // stays in the middle, since the content is just 2h high.
            setSlotY(bottom, slotY(middle));
            setSlotY(middle, bottomY);
            setScrollOffset(slotY(shown));
            scrollViewDidEndScrollingAnimation(scrollView);
            return;
        }
    } else if (shown == bottom) {
        loadInto(middle, s >= 0 ? recordAt(s - 1) : nullptr);
        // A go-to can reach the bottom slot with a sub-page that is not the last; arrangePage then
        // rotates it into the middle.
        arrangePage();
    } else {
        if (s < last) loadInto(middle, recordAt(s + 1));
        // A sub-page that landed in the top slot still needs room above. Going from sub-page 2 to
        // 0, arrangePage moves 0 to the middle and loads the main page over it.
        arrangePage();
    }
    isBusy = false;
    isGotoPage = false;
    gotoPageEntity.reset();
    if (auto beh = behController.lock()) beh->setPageController(shown);
    if (shown) shown->beginView();
    // Repeated because a scroll callback that arrives during the recycling, while isGotoPage is
    // still set, turns scrolling off.
    goToPageEnableAction();
    logShown();
}

// ---- covers ----

bool KXSliderPageController::changeCover(int direction) {
    const std::string shownCover = shownCoverId();
    const int s = subPageIndex;
    const int last = subPageCount() - 1;
    std::shared_ptr<KXPageEntity> candidate;
    if (isGotoPage) {
        if ((direction == kCoverUp && -1 <= s && s <= last) || (direction == kCoverDown && s <= last))
            candidate = gotoPageEntity;
    } else if (direction == kCoverUp) {
        // Nothing lies above the main page, and likewise nothing below the last position, so no
        // cover change can come from there.
        if (s == -1) return false;
        if (0 <= s && s <= last) candidate = recordAt(s - 1);
    } else if (direction == kCoverDown) {
        if (s == last) return false;
        if (-1 <= s && s + 1 <= last) candidate = recordAt(s + 1);
    }
    const std::string coverId = candidate ? candidate->beCoveredPageID : std::string();
    TRACE("CompareBecoverID = %s", coverId.c_str());
    TRACE("curBecoverID = %s", shownCover.c_str());
    if (coverId == shownCover) return false;
    coverLoad(candidate, direction);
    return true;
}

// ---- beginning, cleaning, touches ----

void KXSliderPageController::beginView() {
    auto beh = behController.lock();
    // Begins page1Controller, which is the shown slot after loadPage; later pages are begun where
    // a swipe or go-to ends.
    if (beh) beh->setPageController(page1Controller);
    if (page1Controller) page1Controller->beginView();
    auto turner = sliderFlipController.lock();
    // A column that is not the turner's current one must not change whether the reader can swipe
    // sideways.
    if (!turner || turner->currentPageController.lock().get() != this) return;
    const bool turnByHand = currentPageEntity && currentPageEntity->enableGesture;
    const bool navigation = currentPageEntity && currentPageEntity->enbableNavigation;
    // Both settings of the main page have to allow it; one of them being off locks the horizontal
    // scroll.
    const bool canScroll = turnByHand && navigation;
    turner->setCanScroll(canScroll);
    if (turner->scrollView) turner->scrollView->setScrollEnabled(canScroll);
}

// Empties the slots but keeps the main page's record, the index and the slot positions, which
// loadPage resets itself.
void KXSliderPageController::clean() {
    isBusy = false;
    for (const auto& slot : {page1Controller, page2Controller, page3Controller})
        if (slot) slot->clean();
}

void KXSliderPageController::beginViewCurrent() {
    isBusy = false;
    setPageViewsInteraction(true);
}

void KXSliderPageController::goToPageEnableAction() {
    if (pageScrollView) pageScrollView->setScrollEnabled(true);
}

void KXSliderPageController::goToPageDisableAction() {
    if (pageScrollView) pageScrollView->setScrollEnabled(false);
}

bool KXSliderPageController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer,
                                                                 ui::Touch* touch) {
    if (recognizer != tapRecognizer.get() || !touch) return true;
    auto touched = touch->view();
    // A touch on a button is refused, so pressing it does not also count as a tap on the page.
    return !(touched && dynamic_cast<ui::Button*>(touched.get()));
}

void KXSliderPageController::scrollViewTap() {
    base::NotificationCenter::defaultCenter().post(kPageViewTapNotification);
}

bool KXSliderPageController::checkOrientation(int /*orientation*/) const {
    // The answer does not depend on the orientation asked for: the main page has to name a linked
    // page.
    return currentPageEntity && !currentPageEntity->linkPageID.empty();
}

void KXSliderPageController::logShown() const {
    auto turner = sliderFlipController.lock();
    // Neighbouring columns stay silent, so the log line describes the page the reader sees.
    if (turner && turner->currentPageController.lock().get() == this) turner->logShownPage();
}

// ---- the cover column and the slide-binding driver ----

std::string KXSliderPageController::shownCoverId() const {
    auto cover = coverPageController.lock();
    // Without a cover column the id is empty, and the cover calls below do nothing.
    return cover ? cover->currentCoverPageid : std::string();
}

void KXSliderPageController::coverLoad(const std::shared_ptr<KXPageEntity>& record, int direction) {
    if (auto cover = coverPageController.lock()) cover->loadCoverPageEntity(record, direction);
}

void KXSliderPageController::coverWillBeginDragging() {
    if (auto cover = coverPageController.lock()) cover->scrollViewWillBeginDragging(pageScrollView.get());
}

void KXSliderPageController::coverWillBeginDecelerating() {
    if (auto cover = coverPageController.lock()) cover->scrollViewWillBeginDecelerating(pageScrollView.get());
}

void KXSliderPageController::coverBeginGoToPage() {
    if (auto cover = coverPageController.lock()) cover->scrollViewBeginGoToPage(pageScrollView.get());
}

void KXSliderPageController::driverBeginDrag() {
    if (!sliderContainerController) return;
    sliderContainerController->setBeginDragY(pageScrollView->contentOffset().y);
    // Makes the driver apply the start frames anew for this drag. A go-to does not pass through
    // here, so the driver keeps the values of the last drag.
    sliderContainerController->setIsInitPos(false);
    sliderContainerController->setScrollSpace(pageHeight());
}

void KXSliderPageController::driverDidScroll() {
    if (!sliderContainerController) return;
    // The places are looked up at each step, because recycling changes which field stands at the
    // top, middle and bottom.
    sliderContainerController->setPage1Controller(firstPage());
    sliderContainerController->setPage2Controller(middlePage());
    sliderContainerController->setPage3Controller(lastPage());
    sliderContainerController->setCurPageController(currentPageController.lock());
    sliderContainerController->scrollViewDidScroll(pageScrollView.get());
}
