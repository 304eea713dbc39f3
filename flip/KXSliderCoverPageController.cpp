/*
 * Shows the cover page of the sub-page in view by moving a column of three recycled slots in step
 * with another scroll view. A drag or go-to records a starting offset, each scroll step turns the
 * distance from it into the column's offset, and settling chooses the current slot and brings it
 * back to the middle. A slot's position is kept only as the y of its page view's frame, which
 * finding, loading and recycling all read. The root path must be set before a cover is decoded,
 * and the shared behaviour controller before setup, which hands it to the slots.
 */
#include "flip/KXSliderCoverPageController.h"

#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXNearestPlace.h"
#include "flip/KXSliderCoverPageContainersController.h"
#include "page/KXBehaviorController.h"
#include "page/KXClearScrollView.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"

#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <array>
#include <cmath>
#include <optional>

namespace {

// Null when the slot or its page view controller is missing, so callers test the result and pass
// over such a slot.
base::Strong<ui::View> pageViewOf(const base::Strong<KXPageController>& page) {
    if (!page || !page->pageViewController) return nullptr;
    return page->pageViewController->view();
}

} // namespace

KXSliderCoverPageController::KXSliderCoverPageController() {
    if (!cover1Controller) cover1Controller = base::make<KXPageController>();
    if (!cover2Controller) cover2Controller = base::make<KXPageController>();
    if (!cover3Controller) cover3Controller = base::make<KXPageController>();
    pageContainerController = base::make<KXSliderCoverPageContainersController>();
}

KXSliderCoverPageController::~KXSliderCoverPageController() = default;

base::Strong<KXPageController> KXSliderCoverPageController::getCurrentCoverController() const {
    return currentCoverController.lock();
}

// Taken from the column's bounds, whose size is the visible page and not the content three pages
// high.
gfx::Size KXSliderCoverPageController::columnSize() const {
    auto column = clearScrollView.lock();
    return column ? column->bounds().size : gfx::Size{};
}

// ---- set-up ----

void KXSliderCoverPageController::setup(const gfx::Rect& frame) {
    const float w = frame.size.width;
    const float h = frame.size.height;
    auto column = base::make<KXClearScrollView>(frame);
    column->autoresizingMask = ui::FlexibleLeftMargin;
    // The column moves only through the content offsets set in this class; a drag of its own would
    // put it out of step with the page column.
    column->setScrollEnabled(false);
    setView(column);
    clearScrollView = column;

    column->setContentSize({w, 3 * h});
    column->setContentOffset({0, h});

    const std::array<base::Strong<KXPageController>, 3> slots{cover1Controller, cover2Controller, cover3Controller};
    for (std::size_t i = 0; i < slots.size(); ++i) {
        // Each slot is set up with the same frame and then given its own place: with H = 800 the
        // page views stand at y = 0, 800 and 1600. The slot lookups depend on exactly these three
        // places.
        slots[i]->setup(frame, true);
        if (auto v = pageViewOf(slots[i])) v->setFrame({0, static_cast<float>(i) * h, w, h});
    }
    // The link is weak and read once here, so a behaviour controller set after setup does not
    // reach the slots through this loop.
    auto shared = behaviorContoller.lock();
    for (const auto& slot : slots) {
        slot->setBehaviorController(shared);
        if (shared) shared->setPageController(slot);
    }
    for (const auto& slot : slots) {
        if (auto v = pageViewOf(slot)) column->addSubview(v);
    }
    currentCoverController = cover2Controller;
}

void KXSliderCoverPageController::setupRootPath(const std::string& path) {
    cover1Controller->setRootPath(path);
    cover2Controller->setRootPath(path);
    cover3Controller->setRootPath(path);
}

void KXSliderCoverPageController::initEntity(const std::shared_ptr<KXPageEntity>& cover) {
    auto current = currentCoverController.lock();
    if (!cover || !current) return;
    // The id is that of the cover itself, not of the sub-page above which it is shown;
    // settleOnSubPage compares it with the sub-page's beCoveredPageID.
    currentCoverPageid = cover->entityid;
    auto page = KXPageDecoder::decode(cover->entityid, current->rootPath);
    current->clean();
    current->loadEntity(page);
    if (page->beCoveredPageID.empty()) {
        const gfx::Size size = columnSize();
        if (auto v = pageViewOf(current)) v->setFrame({0, size.height, size.width, size.height});
    }
    current->beginView();
}

// ---- finding slots ----

base::Strong<KXPageViewController> KXSliderCoverPageController::slotAtY(float y) const {
    // The exact float comparison works because recycling exchanges whole frames and does not add
    // up steps. The third slot is not tested: when the first two are elsewhere, it must be the one
    // at y, and it is also the answer for a y that no slot has.
    for (const auto& slot : {cover1Controller, cover2Controller}) {
        auto v = pageViewOf(slot);
        if (v && v->frame().origin.y == y) return slot->pageViewController;
    }
    return cover3Controller->pageViewController;
}

base::Strong<KXPageViewController> KXSliderCoverPageController::firstPage() const { return slotAtY(0); }

base::Strong<KXPageViewController> KXSliderCoverPageController::middlePage() const {
    auto column = clearScrollView.lock();
    return slotAtY(column ? column->frame().size.height : 0);
}

base::Strong<KXPageViewController> KXSliderCoverPageController::lastPage() const {
    auto column = clearScrollView.lock();
    return slotAtY(column ? 2 * column->frame().size.height : 0);
}

base::Strong<KXPageController> KXSliderCoverPageController::searchCurrentPage() const {
    auto column = clearScrollView.lock();
    if (!column) return cover3Controller;
    const float offset = column->contentOffset().y;
    const float h = column->frame().size.height;
    for (const auto& slot : {cover1Controller, cover2Controller}) {
        auto v = pageViewOf(slot);
        if (!v) continue;
        const float y = v->frame().origin.y;
        // The lower edge belongs to the slot and the upper one does not, so an offset on a border
        // has one owner. With H = 800, offset 800 gives the slot at 800, while 799 still gives the
        // slot at 0.
        if (y <= offset && offset < y + h) return slot;
    }
    return cover3Controller;
}

// ---- preparing a sub-page's cover ----

void KXSliderCoverPageController::loadCoverPageEntity(const std::shared_ptr<KXPageEntity>& page, int direction) {
    base::Strong<KXPageViewController> target;
    if (direction == kDirectionDown) {
        target = lastPage();
    } else if (direction == kDirectionUp) {
        target = firstPage();
    }
    // Any other direction leaves the target null, and the call then changes nothing.
    auto slot = target ? target->pageController.lock() : nullptr;
    if (!slot) return;
    // Cleaning comes before the test for a page, so that a cover prepared earlier does not slide
    // in beside a sub-page that does not exist.
    slot->clean();
    // Without a page there is no cover to show: the slot stays empty.
    if (!page) return;
    // What is decoded is the cover named by the sub-page, not the sub-page itself.
    slot->loadEntity(KXPageDecoder::decode(page->beCoveredPageID, slot->rootPath));
    slot->beginView();
}

// ---- following the page column's scroll view ----

void KXSliderCoverPageController::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const float y = scrollView->contentOffset().y;
    // Both values start equal, so the first step is measured from a distance of zero.
    pageContainerController->setBeganDragY(y);
    pageContainerController->setDragingY(y);
}

void KXSliderCoverPageController::scrollViewWillBeginDecelerating(ui::ScrollView* /*scrollView*/) {
    disableAction();
}

void KXSliderCoverPageController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const float y = scrollView->contentOffset().y;
    pageContainerController->setDragingY(y);
    // The distance is always taken from the start of the drag: begun at 1600 and now at 1900, it
    // is 300, and with H = 800 the column goes to offset 1100.
    followColumn(y - pageContainerController->beganDragY);
}

void KXSliderCoverPageController::followColumn(float distance) {
    // The current slot's place is the middle one, where the column rests.
    auto column = clearScrollView.lock();
    // A NaN or infinite distance would give an offset no later arithmetic could use, so the column
    // stays where it is.
    if (!column || !std::isfinite(distance)) return;
    column->setContentOffset({0, columnSize().height + distance});
}

void KXSliderCoverPageController::scrollViewDidEndDecelerating(ui::ScrollView* /*scrollView*/) {
    enableAction();
    auto found = searchCurrentPage();
    // Only a changed slot is made current, since makeCurrent also ends the other two. The rest
    // below runs either way and brings back a column whose drag was taken back.
    if (found && found != currentCoverController.lock()) makeCurrent(found);
    restAtCurrentSlot();
}

void KXSliderCoverPageController::settleOnSubPage(const std::shared_ptr<KXPageEntity>& shown) {
    enableAction();
    const std::string wanted = shown ? shown->beCoveredPageID : std::string();
    auto under = nearestSlot();
    auto current = currentCoverController.lock();
    // The slot under the column takes over only if it has begun and holds the wanted cover. Being
    // nearest is not enough, as a quick reversal can leave the column over a slot prepared for
    // another sub-page.
    if (under && under != current && under->isBeginView && coverIdOf(under) == wanted) {
        // When neither branch applies, the current slot already shows the wanted cover and runs on
        // without being loaded again.
        makeCurrent(under);
    } else if (current && currentCoverPageid != wanted) {
        // The column did not bring this cover along (or brought another
        // one): the slot shown takes it.
        initEntity(KXPageDecoder::decode(wanted, current->rootPath));
        // initEntity updates only the id, so the settled entity and the behaviours' page
        // controller are brought up to date here, as makeCurrent does for a slot that takes over.
        currentPageEntity = current->currentPageEntity;
        if (auto shared = behaviorContoller.lock()) shared->setPageController(current);
    }
    restAtCurrentSlot();
}

std::string KXSliderCoverPageController::coverIdOf(const base::Strong<KXPageController>& slot) {
    return slot && slot->currentPageEntity ? slot->currentPageEntity->entityid : std::string();
}

base::Strong<KXPageController> KXSliderCoverPageController::nearestSlot() const {
    auto column = clearScrollView.lock();
    if (!column) return nullptr;
    // Nearest differs from the spanning test of searchCurrentPage: at offset 790 with H = 800 this
    // gives the slot at 800, the other the slot at 0. A column stopped just short of the middle
    // therefore still counts as being there.
    return nearestPlace({cover1Controller, cover2Controller, cover3Controller}, column->contentOffset().y,
                        [](const base::Strong<KXPageController>& slot) -> std::optional<float> {
                            auto v = pageViewOf(slot);
                            // No place is reported instead of 0, which would pass for the top
                            // slot's place.
                            if (!v) return std::nullopt;
                            return v->frame().origin.y;
                        });
}

void KXSliderCoverPageController::makeCurrent(const base::Strong<KXPageController>& slot) {
    // Set first because arrangePage and cleanOtherPage both read the current slot from this field;
    // with the old value they would recycle around the wrong slot and end the new one. The slot
    // must not be null, which both callers check.
    currentCoverController = slot;
    if (auto shared = behaviorContoller.lock()) shared->setPageController(slot);
    currentPageEntity = slot->currentPageEntity;
    arrangePage();
    currentCoverPageid = coverIdOf(slot);
    cleanOtherPage();
}

void KXSliderCoverPageController::restAtCurrentSlot() {
    const gfx::Size size = columnSize();
    if (auto v = pageViewOf(currentCoverController.lock())) v->setFrame({0, size.height, size.width, size.height});
    if (auto column = clearScrollView.lock()) column->setContentOffset({0, size.height});
}

void KXSliderCoverPageController::scrollViewBeginGoToPage(ui::ScrollView* scrollView) {
    disableAction();
    if (!scrollView) return;
    // A go-to has no drag to record its start, so it is recorded here; otherwise its steps would
    // be measured from where the last drag began.
    pageContainerController->setBeganDragY(scrollView->contentOffset().y);
    pageContainerController->setDragingY(scrollView->contentOffset().y);
}

void KXSliderCoverPageController::scrollViewDidEndGoToPage(ui::ScrollView* /*scrollView*/) { enableAction(); }

// ---- slots ----

void KXSliderCoverPageController::clean() {
    cover1Controller->clean();
    cover2Controller->clean();
    cover3Controller->clean();
}

void KXSliderCoverPageController::cleanOtherPage() {
    auto current = currentCoverController.lock();
    for (const auto& slot : {cover1Controller, cover2Controller, cover3Controller}) {
        // Slots are compared by identity. With no current slot, all three are cleaned.
        if (slot != current) slot->clean();
    }
}

void KXSliderCoverPageController::arrangePage() {
    auto current = currentCoverController.lock();
    auto column = clearScrollView.lock();
    if (!current || !column) return;
    // All three slots are looked up before any frame changes, because the lookups go by frame and
    // would find other slots halfway through the exchange.
    auto top = firstPage();
    auto middle = middlePage();
    auto bottom = lastPage();
    if (!top || !middle || !bottom) return;
    auto topView = top->view();
    auto middleView = middle->view();
    auto bottomView = bottom->view();
    if (current->pageViewController == top) {
        // The frames rotate by one place, the first saved before it is overwritten. With H = 800
        // the top view goes from 0 to 800, the middle one to 1600 and the bottom one to 0.
        const gfx::Rect old = topView->frame();
        topView->setFrame(middleView->frame());
        middleView->setFrame(bottomView->frame());
        bottomView->setFrame(old);
    } else if (current->pageViewController == bottom) {
        // The same rotation the other way: bottom to the middle, middle to the top, top to the
        // bottom.
        const gfx::Rect old = bottomView->frame();
        bottomView->setFrame(middleView->frame());
        middleView->setFrame(topView->frame());
        topView->setFrame(old);
    } else {
        return;
    }
    // The offset follows the current view to its new place, so the same cover stays in sight;
    // without this the column would show the slot that took its old place.
    if (auto v = pageViewOf(current)) column->setContentOffset({0, v->frame().origin.y});
}

void KXSliderCoverPageController::enableAction() {
    for (const auto& slot : {cover1Controller, cover2Controller, cover3Controller}) {
        if (auto v = pageViewOf(slot)) v->setUserInteractionEnabled(true);
    }
}

void KXSliderCoverPageController::disableAction() {
    for (const auto& slot : {cover1Controller, cover2Controller, cover3Controller}) {
        if (auto v = pageViewOf(slot)) v->setUserInteractionEnabled(false);
    }
}

void KXSliderCoverPageController::teardown() {
    // The views are taken out first, since they can only be reached through the slots released
    // below.
    for (const auto& slot : {cover1Controller, cover2Controller, cover3Controller}) {
        if (auto v = pageViewOf(slot)) v->removeFromSuperview();
    }
    cover1Controller.reset();
    cover2Controller.reset();
    cover3Controller.reset();
    currentCoverController.reset();
    currentCoverPageid.clear();
    currentPageEntity.reset();
    pageContainerController.reset();
    ui::ViewController::teardown();
}
