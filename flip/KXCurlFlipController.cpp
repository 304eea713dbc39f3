#include "flip/KXCurlFlipController.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseViewController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Layer.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Button.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/Touch.h"

#include <cstddef>

namespace {

const char* curlFlag(bool value) { return value ? "1" : "0"; }

// The book's navigation type that asks for the cover flow.
constexpr char kThreeDimensionalNavigation[] = "threed_navigation_view";

} // namespace

KXCurlFlipController::KXCurlFlipController() {
    isScrollCurl = true;
    curlPageViewController = base::make<ui::PageViewController>(ui::PageViewControllerTransitionStyle::PageCurl,
                                                                ui::PageViewControllerNavigationOrientation::Horizontal);
    // A recogniser without an action: it only tells the turner where a
    // touch began.
    swipe_ = base::make<ui::SwipeGestureRecognizer>();
    curlPageViewController->view()->addGestureRecognizer(swipe_);
    curPageController = makePageController();
    behaviorController = base::make<KXBehaviorController>();
    linkBehavior(curPageController);
}

KXCurlFlipController::~KXCurlFlipController() = default;

void KXCurlFlipController::linkSelf() {
    if (linked_) return;
    linked_ = true;
    auto self = strongSelf<KXCurlFlipController>();
    curlPageViewController->setDataSource(std::static_pointer_cast<ui::PageViewControllerDataSource>(self));
    curlPageViewController->setDelegate(std::static_pointer_cast<ui::PageViewControllerDelegate>(self));
    swipe_->setDelegate(std::static_pointer_cast<ui::GestureRecognizerDelegate>(self));
    behaviorController->setFlipController(self);
}

base::Strong<KXPageController> KXCurlFlipController::makePageController() const {
    auto page = base::make<KXPageController>();
    page->setIsBeginView(false);
    return page;
}

void KXCurlFlipController::linkBehavior(const base::Strong<KXPageController>& page) {
    if (!page || !behaviorController) return;
    behaviorController->setPageController(page);
    page->setBehaviorController(behaviorController);
}

gfx::Size KXCurlFlipController::pageSize() const {
    auto controller = viewController.lock();
    if (!controller) return {};
    return controller->view()->frame().size;
}

void KXCurlFlipController::logShownPage() const {
    if (!base::eventLogEnabled()) return;
    std::string id;
    if (curPageController && curPageController->currentPageEntity) id = curPageController->currentPageEntity->entityid;
    // This turner keeps no go-back history and shows no sub-pages.
    base::logEvent("page", id + " section=" + std::to_string(currentSectionIndex) +
                               " index=" + std::to_string(currentPageIndex) + " sub=-1 history=");
}

// ---- opening and start ----

base::Strong<KXNavView> KXCurlFlipController::makeNavView() const {
    // The cover flow for a book that asks for the three-dimensional view,
    // the thumbnail strip for every other book.
    auto book = bookEntity.lock();
    if (book && book->navType == kThreeDimensionalNavigation) return KXFlowCoverNavigationView::create();
    return KXLineCoverNavigationView::create();
}

void KXCurlFlipController::openBook() {
    KXFlipBaseController::openBook();
    linkSelf();
    auto book = bookEntity.lock();
    const gfx::Size size = pageSize();
    const gfx::Rect frame{0, 0, size.width, size.height};

    curPageController->setRootPath(rootPath);
    curPageController->setup(frame);
    curlPageViewController->view()->setFrame(frame);
    auto controller = viewController.lock();
    auto turnerView = controller ? controller->view() : nullptr;
    if (turnerView) {
        turnerView->setUserInteractionEnabled(true);
        turnerView->addSubview(curlPageViewController->view());
    }

    navView = makeNavView();
    setUpNavView(turnerView);

    curPageController->setBookEntity(book);
    if (curPageController->pageViewController)
        curlPageViewController->setViewControllers({curPageController->pageViewController},
                                                   ui::PageViewControllerNavigationDirection::Reverse, false);
}

void KXCurlFlipController::strartView() {
    if (sectionPages.empty()) return;
    if (auto pvc = curPageController->pageViewController) pvc->view()->setUserInteractionEnabled(false);
    auto launch = showLaunchPanelHidden();
    curPageController->loadEntity(launch);
    curPageController->beginView();
    // A go-to while the launch page shows (a key) is no curl gesture: it
    // curls away from the launch page and ends with its curl, as any go-to
    // by program does. Taken for a gesture's, it would end with a curl that
    // never comes and leave the turner turning for good.
    isScrollCurl = false;
    // The start delay is read after the launch page began: its playing
    // time lengthens the wait.
    base::Weak<KXCurlFlipController> weak = weakSelf<KXCurlFlipController>();
    scheduleLaunch([weak] {
        if (auto me = weak.lock()) me->onLaunched();
    });
}

void KXCurlFlipController::onLaunched() {
    // A go-to on the launch screen shows the first page itself.
    if (!launchDue()) return;
    curPageController->clean();
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    if (sectionPages.empty()) return;
    loadPage(currentPageIndex);
    showAroundFirstPage();
    curPageController->beginView();
    // The gesture path of a go-to loads into a page controller the data
    // source has just made; the one showing the first page is not such a
    // one, so the first go-to by program curls like every later one.
    isScrollCurl = false;
    logShownPage();
    schedulePagePicture(kPagePictureDelay);
}

void KXCurlFlipController::showAroundFirstPage() {
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    showSectionNavView();
    if (auto pvc = curPageController->pageViewController) pvc->view()->setUserInteractionEnabled(true);
}

void KXCurlFlipController::schedulePagePicture(double delay) {
    const unsigned call = ++pagePictureCall_;
    base::Weak<KXCurlFlipController> weak = weakSelf<KXCurlFlipController>();
    base::RunLoop::main().performAfter(delay, weak, [weak, call] {
        auto me = weak.lock();
        if (!me || call != me->pagePictureCall_ || !me->curlPageViewController) return;
        auto view = me->curlPageViewController->view();
        // A page still curling is no page shown a while.
        if (me->isBusy || view->layer()->transitionAt(base::RunLoop::main().now())) return;
        // The screen's renderer keeps the picture.
        view->renderImage();
    });
}

// ---- pages ----

void KXCurlFlipController::loadPage(int index) {
    if (navView) navView->popdown();
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (!page) return;
    if (auto panel = controlPanelViewController.lock())
        panel->refreshPanel(currentPageIndex, static_cast<int>(sectionPages.size()), page->enbableNavigation);
    currentPageid = page->entityid;
    curPageController->setIsBeginView(false);
    curPageController->loadEntity(page);
    isVerticalPageType = page->isVerticalPageType;
    auto book = bookEntity.lock();
    if (navView && book) {
        navView->allPageIdArr = book->getAllPageId(currentSectionIndex, rootPath);
        if (navView->allSectionPageId.empty()) navView->allSectionPageId = book->getAllSectionPageId();
    }
}

void KXCurlFlipController::displayPage() {
    const gfx::Size size = pageSize();
    curPageController->setRootPath(rootPath);
    curPageController->setup(gfx::Rect{0, 0, size.width, size.height});
    curPageController->setBookEntity(bookEntity.lock());
    loadPage(currentPageIndex);
}

bool KXCurlFlipController::confireGotoPageAnimate(int index, bool animate) {
    if (!animate) isBusy = false;
    if (isBusy) return false;
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return false;
    const int oldIndex = currentPageIndex;
    currentPageIndex = index;
    currentPageid = sectionPages[static_cast<std::size_t>(index)];
    // Turning from now until the curl has ended: animated requests
    // meanwhile are dropped and page keys are kept.
    isBusy = true;
    const unsigned call = ++goToCall_;

    // The page shown once this go-to's curl has ended is pictured a while
    // after.
    schedulePagePicture((animate ? ui::PageViewController::kTurnDuration : 0) + kPagePictureDelay);
    if (isScrollCurl) {
        // A curl gesture: the data source has made the page controller.
        isScrollCurl = false;
        gestureCall_ = call;
        displayPage();
        curPageController->beginView();
        logShownPage();
        return true;
    }

    beforePageController.reset();
    afterPageController.reset();
    auto old = curPageController;
    auto next = makePageController();
    const auto direction = oldIndex >= index ? ui::PageViewControllerNavigationDirection::Reverse
                                             : ui::PageViewControllerNavigationDirection::Forward;
    if (direction == ui::PageViewControllerNavigationDirection::Reverse) {
        afterPageController = old;
        beforePageController = next;
    } else {
        beforePageController = old;
        afterPageController = next;
    }
    curPageController = next;
    linkBehavior(next);
    displayPage();
    next->beginView();
    base::Weak<KXCurlFlipController> weak = weakSelf<KXCurlFlipController>();
    if (next->pageViewController)
        curlPageViewController->setViewControllers({next->pageViewController}, direction, true, [weak, call](bool) {
            if (auto me = weak.lock()) me->endGoTo(call);
        });
    else
        endGoTo(call);
    isScrollCurl = false;
    logShownPage();
    pageShownOnLaunchScreen();
    return true;
}

// ---- the curl gesture ----

bool KXCurlFlipController::gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* /*recognizer*/, ui::Touch* touch) {
    isButtonSwipe = false;
    auto view = touch ? touch->view() : nullptr;
    if (view && dynamic_cast<ui::Button*>(view.get())) {
        isButtonSwipe = true;
        return false;
    }
    return true;
}

base::Strong<ui::ViewController> KXCurlFlipController::neighbour(int step) {
    const int target = currentPageIndex + step;
    if (target < 0 || static_cast<std::size_t>(target) >= sectionPages.size() || isButtonSwipe) {
        isButtonSwipe = false;
        return nullptr;
    }
    auto old = curPageController;
    auto next = makePageController();
    if (step < 0) {
        afterPageController = old;
        beforePageController = next;
    } else {
        beforePageController = old;
        afterPageController = next;
    }
    curPageController = next;
    linkBehavior(next);
    isScrollCurl = true;
    const bool taken = gotoPage(target, true);
    if (!taken || !next->pageViewController) {
        // The go-to was dropped (or has no page to curl to, and ends): the
        // page shown stays, and no curl starts.
        if (taken) endGoTo(gestureCall_);
        isScrollCurl = false;
        curPageController = old;
        linkBehavior(old);
        if (step < 0)
            beforePageController.reset();
        else
            afterPageController.reset();
        return nullptr;
    }
    return next->pageViewController;
}

base::Strong<ui::ViewController> KXCurlFlipController::viewControllerBeforeViewController(ui::PageViewController* /*pvc*/,
                                                                                        ui::ViewController* /*vc*/) {
    return neighbour(-1);
}

base::Strong<ui::ViewController> KXCurlFlipController::viewControllerAfterViewController(ui::PageViewController* /*pvc*/,
                                                                                       ui::ViewController* /*vc*/) {
    return neighbour(+1);
}

void KXCurlFlipController::willTransitionToViewControllers(ui::PageViewController* /*pvc*/,
                                                           const ui::ViewControllerList& /*pending*/) {}

void KXCurlFlipController::endGoTo(unsigned call) {
    if (call != goToCall_) return;
    isBusy = false;
    turnEnded();
}

void KXCurlFlipController::didFinishAnimating(ui::PageViewController* /*pvc*/, bool /*finished*/,
                                              const ui::ViewControllerList& /*previous*/, bool completed) {
    // The gesture's go-to ends with its curl, however the curl ended.
    endGoTo(gestureCall_);
    if (afterPageController) afterPageController->setIsBeginView(false);
    if (beforePageController) beforePageController->setIsBeginView(false);
    const std::size_t count = sectionPages.size();
    bool restored = false;
    if (curPageController && curPageController == beforePageController) {
        // A backward curl.
        if (completed) {
            if (afterPageController) afterPageController->clean();
        } else {
            beforePageController->clean();
            if (afterPageController) {
                curPageController = afterPageController;
                linkBehavior(curPageController);
            }
            if (currentPageIndex + 1 >= 0 && static_cast<std::size_t>(currentPageIndex + 1) < count) {
                ++currentPageIndex;
                restored = true;
            }
        }
    } else {
        // A forward curl.
        if (completed) {
            if (beforePageController) beforePageController->clean();
        } else {
            if (afterPageController) afterPageController->clean();
            if (beforePageController) {
                curPageController = beforePageController;
                linkBehavior(curPageController);
            }
            if (currentPageIndex - 1 >= 0 && static_cast<std::size_t>(currentPageIndex - 1) < count) {
                --currentPageIndex;
                restored = true;
            }
        }
    }
    if (!restored) return;
    // The old page comes back as it was: it was never ended, so it is not
    // begun again.
    currentPageid = sectionPages[static_cast<std::size_t>(currentPageIndex)];
    auto page = curPageController ? curPageController->currentPageEntity : nullptr;
    if (auto panel = controlPanelViewController.lock())
        panel->refreshPanel(currentPageIndex, static_cast<int>(count), page && page->enbableNavigation);
    logShownPage();
}

// ---- commands ----

void KXCurlFlipController::nextPage() {
    base::logEvent("turner", "next");
    goToNeighbourPage(1);
}

void KXCurlFlipController::prePage() {
    base::logEvent("turner", "previous");
    goToNeighbourPage(-1);
}

void KXCurlFlipController::homePage() {
    base::logEvent("turner", "home");
    goToHomePage();
}

void KXCurlFlipController::onNav() {
    toggleNavView();
}

void KXCurlFlipController::setAutoPlay(bool value) {
    if (curPageController) curPageController->setIsAutoPlay(value);
}

bool KXCurlFlipController::returnToLastPage(bool animate) {
    base::logEvent("turner", std::string("back animate=") + curlFlag(animate));
    if (!curPageController) return false;
    // The type of the page shown, not the turner's field: a cancelled curl
    // leaves that at the type of the page it uncovered.
    const auto& shown = curPageController->currentPageEntity;
    const bool shownVertical = shown ? shown->isVerticalPageType : isVerticalPageType;
    const std::string& target = shownVertical == curPageController->lastPageIsVertical
                                    ? curPageController->lastPageID
                                    : curPageController->lastPageLinkID;
    return gotoPageWithPageID(std::string(target), animate);
}

gfx::Rect KXCurlFlipController::getPageRect() {
    if (!curPageController || !curPageController->pageViewController) return {};
    return curPageController->pageViewController->view()->frame();
}

void KXCurlFlipController::animationBegin() {
    if (auto panel = controlPanelViewController.lock()) panel->disable();
    displayPage();
    isBusy = true;
}

void KXCurlFlipController::animationEnd() {
    if (auto panel = controlPanelViewController.lock()) panel->enable();
    if (curPageController) curPageController->beginView();
    isBusy = false;
    turnEnded();
}

void KXCurlFlipController::flipEnd() { animationEnd(); }

bool KXCurlFlipController::checkOrientation(int orientation) {
    isOrientation = curPageController && curPageController->checkOrientation(orientation);
    auto page = curPageController ? curPageController->currentPageEntity : nullptr;
    isVerticalPageType = page && page->isVerticalPageType;
    return isOrientation;
}

void KXCurlFlipController::changeToOrientation(int orientation) {
    const bool portrait = navViewFollowsOrientation(orientation);
    auto page = curPageController ? curPageController->currentPageEntity : nullptr;
    if (!page || page->linkPageID.empty() || page->isVerticalPageType == portrait) return;
    auto twin = KXPageDecoder::decode(page->linkPageID, rootPath);
    // A twin the page pack lacks is no usable twin: nothing is resized.
    if (!twin || twin->entityid.empty()) return;
    const gfx::Rect frame{0, 0, twin->width, twin->height};
    if (auto controller = viewController.lock()) controller->view()->setFrame(frame);
    // The curl happens over the page area.
    if (curlPageViewController) curlPageViewController->view()->setFrame(frame);
    curPageController->setBookEntity(bookEntity.lock());
    gotoPageWithPageID(page->linkPageID, false);
    if (curPageController) curPageController->beginView();
}

// ---- closing ----

void KXCurlFlipController::close() {
    dropWaitingPageKey();
    if (backgroundMusic) backgroundMusic->stop();
    if (curPageController) curPageController->clean();
    // Nothing of the turner runs after the book closed (the pending first
    // page above all).
    base::RunLoop::main().cancel(this);
}

void KXCurlFlipController::teardown() {
    base::RunLoop::main().cancel(this);
    if (curlPageViewController) {
        curlPageViewController->view()->removeFromSuperview();
        curlPageViewController.reset();
    }
    for (auto* page : {&afterPageController, &beforePageController, &curPageController}) {
        if (*page) (*page)->clean();
        page->reset();
    }
    swipe_.reset();
    KXFlipBaseController::teardown();
}
