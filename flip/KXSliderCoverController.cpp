/*
 * Keeps a strip of three cover columns in step with the turner's scroll view and recycles them by
 * swapping frames. A drag or go-to first records its starting offset in containerController; later
 * scroll events turn the distance from that start into the layer's own offset. When movement ends,
 * the column to show is found from that offset, and makeCurrent cleans the old column, moves the
 * new one to the middle and begins its cover. A column's role as left, middle or right is never
 * stored but read from its view's x, so page1Controller to page3Controller can stand in any order.
 * Most methods need setup to have run, since it sets both the layer and the current column.
 */
#include "flip/KXSliderCoverController.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXNearestPlace.h"
#include "flip/KXSliderCoverContainerController.h"
#include "flip/KXSliderCoverPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXClearScrollView.h"
#include "page/KXPageController.h"

#include "platform/gfx/Color.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <cmath>
#include <optional>

// All three columns get the same behaviour controller, so pointing it at another cover page takes
// one call, whichever column is current. The pointer kept in ownedBehaviorController_ holds it
// alive.
KXSliderCoverController::KXSliderCoverController() {
    if (!page1Controller) page1Controller = base::make<KXSliderCoverPageController>();
    if (!page2Controller) page2Controller = base::make<KXSliderCoverPageController>();
    if (!page3Controller) page3Controller = base::make<KXSliderCoverPageController>();
    ownedBehaviorController_ = base::make<KXBehaviorController>();
    setBehaviorController(ownedBehaviorController_);
    page1Controller->setBehaviorContoller(ownedBehaviorController_);
    page2Controller->setBehaviorContoller(ownedBehaviorController_);
    page3Controller->setBehaviorContoller(ownedBehaviorController_);
    containerController = base::make<KXSliderCoverContainerController>();
}

KXSliderCoverController::~KXSliderCoverController() = default;

// ---- set-up ----

void KXSliderCoverController::setup(const gfx::Rect& rect) {
    const float w = rect.size.width;
    const float h = rect.size.height;
    ownedViewController_ = base::make<KXCoverBaseViewController>();
    setViewController(ownedViewController_);
    auto layerView = ownedViewController_->view();
    layerView->setFrame(rect);
    ownedViewController_->setCoverController(strongSelf<KXCoverBaseController>());
    layerView->setBackgroundColor(gfx::Color::clear());
    // The layer must be a KXClearScrollView. When the cast fails, setup stops with no columns
    // built and no current column, and methods such as followStrip and arrangePage then return
    // without effect.
    auto layerScroll = std::dynamic_pointer_cast<KXClearScrollView>(layerView);
    clearScrollView = layerScroll;
    if (!layerScroll) return;

    layerScroll->setContentSize({3 * w, h});
    layerScroll->setContentOffset({w, rect.origin.y});

    // These three x values are the whole set the columns ever use: recycling only exchanges the
    // frames, which lets columnAtX find a column by exact comparison.
    const gfx::Rect frames[3] = {{0, 0, w, h}, {w, 0, w, h}, {2 * w, 0, w, h}};
    const base::Strong<KXSliderCoverPageController> columns[3] = {page1Controller, page2Controller, page3Controller};
    for (int i = 0; i < 3; ++i) {
        // The root path goes in before the column's own setup, and this layer's rootPath must
        // already be set by then.
        columns[i]->setupRootPath(rootPath());
        columns[i]->setup(frames[i]);
    }
    for (const auto& column : columns) layerScroll->addSubview(column->view());

    currentPageController = page2Controller;
    ownedBehaviorController_->setPageController(page2Controller->getCurrentCoverController());
}

void KXSliderCoverController::initEntity(const std::shared_ptr<KXPageEntity>& page) {
    if (!page) return;
    setCurrentPageid(page->beCoveredPageID);
    // The page pack is open while the turner runs; its folder is the book's.
    std::string folder = rootPath();
    // The open book's folder takes precedence; the layer's own rootPath serves when there is no
    // flip controller or no book.
    if (auto flip = flipController()) {
        if (auto book = flip->getBookEntity()) folder = book->rootPath;
    }
    auto cover = KXPageDecoder::decode(currentPageid(), folder);
    if (auto column = currentPageController.lock()) column->initEntity(cover);
}

void KXSliderCoverController::close() {
    if (auto column = currentPageController.lock()) column->clean();
}

void KXSliderCoverController::clean() {}

// ---- preparing a neighbour's cover ----

void KXSliderCoverController::loadCoverPageEntity(const std::shared_ptr<KXPageEntity>& page, int direction) {
    // Any direction other than the two constants leaves column null, and the call ends without
    // touching a cover.
    base::Strong<KXSliderCoverPageController> column;
    if (direction == kDirectionNext) {
        column = lastPage();
    } else if (direction == kDirectionPrevious) {
        column = firstPage();
    }
    if (!column) return;
    auto slot = column->getCurrentCoverController();
    if (!slot) return;
    // The end column may still hold the cover of an earlier neighbour, so it is cleaned before
    // either outcome below.
    slot->clean();
    // Without a page there is no cover to show: the column stays empty.
    if (!page) {
        column->setCurrentCoverPageid("");
        return;
    }
    auto cover = KXPageDecoder::decode(page->beCoveredPageID, rootPath());
    slot->loadEntity(cover);
    // settleOnPage later compares this id with the wanted cover to decide whether the column can
    // take over as it stands, so it must match what was just loaded.
    column->setCurrentCoverPageid(cover->entityid);
}

// ---- finding columns ----

base::Strong<KXSliderCoverPageController> KXSliderCoverController::columnAtX(float x) const {
    for (const auto& column : {page1Controller, page2Controller}) {
        if (column && column->isViewLoaded() && column->view()->frame().origin.x == x) return column;
    }
    return page3Controller;
}

base::Strong<KXSliderCoverPageController> KXSliderCoverController::firstPage() const { return columnAtX(0); }

base::Strong<KXSliderCoverPageController> KXSliderCoverController::middlePage() const {
    auto layer = clearScrollView.lock();
    return columnAtX(layer ? layer->frame().size.width : 0);
}

base::Strong<KXSliderCoverPageController> KXSliderCoverController::lastPage() const {
    auto layer = clearScrollView.lock();
    return columnAtX(layer ? 2 * layer->frame().size.width : 0);
}

base::Strong<KXSliderCoverPageController> KXSliderCoverController::searchCurrentPage() const {
    auto layer = clearScrollView.lock();
    if (!layer) return page3Controller;
    const float offset = layer->contentOffset().x;
    const float w = layer->frame().size.width;
    for (const auto& column : {page1Controller, page2Controller}) {
        if (!column || !column->isViewLoaded()) continue;
        const float x = column->view()->frame().origin.x;
        // The interval is half open, so a boundary belongs to the column on its right. With w =
        // 320, offset 639 gives the column at 320 and offset 640 the one at 640.
        if (x <= offset && offset < x + w) return column;
    }
    return page3Controller;
}

// ---- following the slot scroll view ----

void KXSliderCoverController::scrollViewWillBeginDragging(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const float x = scrollView->contentOffset().x;
    containerController->setBeginDragX(x);
    containerController->setIsInitPos(false);
    containerController->setScrollSpace(scrollView->frame().size.width);
    containerController->setDragingX(x);
}

// Touches stay off from here until scrollViewDidEndDecelerating or settleOnPage turns them on
// again.
void KXSliderCoverController::scrollViewWillBeginDecelerating(ui::ScrollView* /*scrollView*/) { disableAction(); }

void KXSliderCoverController::scrollViewDidScroll(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    const float x = scrollView->contentOffset().x;
    containerController->setDragingX(x);
    // The distance is measured from the start of the movement, not from the last event. With
    // beginDragX 320 and x 400 it is 80, and a current column at 320 puts the layer at 400.
    followStrip(x - containerController->beginDragX);
}

void KXSliderCoverController::followStrip(float distance) {
    auto layer = clearScrollView.lock();
    auto current = currentPageController.lock();
    // A distance that is NaN or infinite is dropped here, before it can reach the content offset.
    if (!layer || !current || !current->isViewLoaded() || !std::isfinite(distance)) return;
    layer->setContentOffset({current->view()->frame().origin.x + distance, 0});
}

void KXSliderCoverController::scrollViewDidEndDecelerating(ui::ScrollView* /*scrollView*/) {
    enableAction();
    auto found = searchCurrentPage();
    // A drag that falls back to the same column must not reach makeCurrent, which would clean the
    // very cover it is about to begin.
    if (found && found != currentPageController.lock()) makeCurrent(found);
}

void KXSliderCoverController::settleOnPage(const std::shared_ptr<KXPageEntity>& shown) {
    enableAction();
    const std::string wanted = shown ? shown->beCoveredPageID : std::string();
    // The nearest column has to be read first, because makeCurrent and restAtCurrentColumn both
    // move the offset it is judged by.
    auto under = nearestColumn();
    auto current = currentPageController.lock();
    // Standing nearest is not enough: the column must also hold the wanted cover. If it does not,
    // the current column stays and decodes the cover only when its own id differs, so a cover
    // shared by both pages is left running.
    if (under && under != current && under->currentCoverPageid == wanted) {
        makeCurrent(under);
    } else if (current && current->currentCoverPageid != wanted) {
        // The strip did not bring this cover along (or brought another one):
        // the column shown takes it.
        current->initEntity(KXPageDecoder::decode(wanted, rootPath()));
        ownedBehaviorController_->setPageController(current->getCurrentCoverController());
    }
    setCurrentPageid(wanted);
    // Needed even when no column changed, as the strip may have stopped partway; arrangePage
    // resets the offset only when it recycles.
    restAtCurrentColumn();
}

base::Strong<KXSliderCoverPageController> KXSliderCoverController::nearestColumn() const {
    auto layer = clearScrollView.lock();
    if (!layer) return nullptr;
    // Unlike searchCurrentPage, this picks by distance. With columns at 0, 320 and 640 and offset
    // 500, the distances are 500, 180 and 140, so the right column wins although the offset still
    // lies within the middle one. A column without a loaded view offers no place.
    return nearestPlace({page1Controller, page2Controller, page3Controller}, layer->contentOffset().x,
                        [](const base::Strong<KXSliderCoverPageController>& column) -> std::optional<float> {
                            if (!column || !column->isViewLoaded()) return std::nullopt;
                            return column->view()->frame().origin.x;
                        });
}

void KXSliderCoverController::makeCurrent(const base::Strong<KXSliderCoverPageController>& column) {
    // The order matters: the old column is cleaned while currentPageController still refers to it,
    // arrangePage then reads the new value, and the cover is begun last, once it stands in the
    // middle and the behaviours point at it. Loading a neighbour's cover does not begin it, so
    // beginView is called here.
    if (auto current = currentPageController.lock()) current->clean();
    currentPageController = column;
    arrangePage();
    auto cover = column->getCurrentCoverController();
    ownedBehaviorController_->setPageController(cover);
    if (cover) cover->beginView();
}

void KXSliderCoverController::restAtCurrentColumn() {
    auto layer = clearScrollView.lock();
    auto current = currentPageController.lock();
    if (layer && current && current->isViewLoaded()) layer->setContentOffset({current->view()->frame().origin.x, 0});
}

void KXSliderCoverController::scrollViewBeginGoToPage(ui::ScrollView* scrollView) {
    if (!scrollView) return;
    // Scroll events of a go-to pass through the same distance calculation as a drag, so they need
    // a fresh starting offset.
    containerController->setBeginDragX(scrollView->contentOffset().x);
    containerController->setDragingX(scrollView->contentOffset().x);
}

void KXSliderCoverController::scrollViewDidEndGoToPage(ui::ScrollView* /*scrollView*/) {}

// ---- recycling ----

void KXSliderCoverController::arrangePage() {
    auto current = currentPageController.lock();
    auto layer = clearScrollView.lock();
    if (!current || !layer) return;
    // All three columns are looked up before any frame changes, since the lookup goes by x and two
    // views share a frame midway through the exchange.
    auto left = firstPage();
    auto middle = middlePage();
    auto right = lastPage();
    auto leftView = left->view();
    auto middleView = middle->view();
    auto rightView = right->view();
    if (current == left) {
        const gfx::Rect old = leftView->frame();
        leftView->setFrame(middleView->frame());
        middleView->setFrame(rightView->frame());
        rightView->setFrame(old);
    } else if (current == right) {
        const gfx::Rect old = rightView->frame();
        rightView->setFrame(middleView->frame());
        middleView->setFrame(leftView->frame());
        leftView->setFrame(old);
    } else {
        return;
    }
    // The offset follows the current column to its new place, so the same cover stays in view. A
    // column already in the middle returns earlier and leaves the offset alone.
    layer->setContentOffset({current->view()->frame().origin.x, 0});
}

void KXSliderCoverController::enableAction() {
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        if (column && column->isViewLoaded()) column->view()->setUserInteractionEnabled(true);
    }
}

void KXSliderCoverController::disableAction() {
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        if (column && column->isViewLoaded()) column->view()->setUserInteractionEnabled(false);
    }
}

void KXSliderCoverController::teardown() {
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        // The views leave the layer while the columns and the layer's view controller are still
        // held; the owning pointers are released afterwards and the base class is torn down last.
        if (column && column->isViewLoaded()) column->view()->removeFromSuperview();
    }
    page1Controller.reset();
    page2Controller.reset();
    page3Controller.reset();
    currentPageController.reset();
    containerController.reset();
    ownedBehaviorController_.reset();
    ownedViewController_.reset();
    KXCoverBaseController::teardown();
}
