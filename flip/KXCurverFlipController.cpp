#include "flip/KXCurverFlipController.h"

#include "book/KXBookEntity.h"
#include "book/KXContainerEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXsingleCoverController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXFlowCoverNavigationView.h"
#include "panel/KXLineCoverNavigationView.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Layer.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/View.h"

#include <cstddef>
#include <string>

namespace {

const char* flag(bool value) { return value ? "1" : "0"; }

} // namespace

KXCurverFlipController::KXCurverFlipController() {
    if (!pageController) {
        pageController = base::make<KXPageController>();
        behaviorController = base::make<KXBehaviorController>();
        behaviorController->setPageController(pageController);
        pageController->setBehaviorController(behaviorController);
        // A missing sound file leaves the turns silent.
        if (auto path = base::Files::pathForResource(kFlipSoundName, kFlipSoundType, kResourceBundle)) {
            audioPlayer = media::AudioPlayer::create(*path);
            if (audioPlayer) audioPlayer->prepareToPlay();
        }
    }
    coverController = base::make<KXsingleCoverController>();
}

KXCurverFlipController::~KXCurverFlipController() = default;

void KXCurverFlipController::teardown() {
    // Nothing scheduled on the turner runs after it has gone.
    base::RunLoop::main().cancel(this);
    if (pageController) pageController->clean();
    pageController.reset();
    if (audioPlayer) audioPlayer->stop();
    audioPlayer.reset();
    KXFlipBaseController::teardown();
}

base::Strong<KXsingleCoverController> KXCurverFlipController::singleCoverController() const {
    return std::dynamic_pointer_cast<KXsingleCoverController>(coverController);
}

void KXCurverFlipController::linkSelf() {
    if (linked_) return;
    linked_ = true;
    auto self = strongSelf<KXCurverFlipController>();
    if (behaviorController) behaviorController->setFlipController(self);
}

// ---- opening and start -------------------------------------------------------

base::Strong<KXNavView> KXCurverFlipController::makeNavView() const {
    // The cover flow for a book that asks for "threed_navigation_view", the
    // thumbnail strip for every other book.
    auto book = bookEntity.lock();
    if (book && book->navType == kThreeDNavigationType) return KXFlowCoverNavigationView::create();
    return KXLineCoverNavigationView::create();
}

void KXCurverFlipController::openBook() {
    KXFlipBaseController::openBook();
    linkSelf();
    closed_ = false;
    auto book = bookEntity.lock();
    auto controller = viewController.lock();
    auto turnerView = controller ? controller->view() : nullptr;
    const gfx::Rect frame = turnerView ? turnerView->frame() : gfx::Rect{};
    const gfx::Rect area{0, 0, frame.size.width, frame.size.height};

    pageController->setRootPath(rootPath);
    pageController->setup(area);
    auto pageView = pageController->pageViewController ? pageController->pageViewController->view() : nullptr;
    if (turnerView) {
        turnerView->setUserInteractionEnabled(true);
        if (pageView) turnerView->addSubview(pageView);
    }
    pageController->setupGesture();

    navView = makeNavView();
    setUpNavView(turnerView);

    pageController->setBookEntity(book);

    if (auto cover = coverController) {
        cover->setRootPath(rootPath);
        cover->setFlipController(strongSelf<KXCurverFlipController>());
        cover->setup(area);
        if (auto coverView = cover->viewController(); coverView && pageView) pageView->addSubview(coverView->view());
    }
}

void KXCurverFlipController::strartView() {
    if (sectionPages.empty()) return;
    auto pageView = pageController->pageViewController ? pageController->pageViewController->view() : nullptr;
    if (pageView) pageView->setUserInteractionEnabled(false);
    auto launch = showLaunchPanelHidden();
    pageController->loadEntity(launch);
    pageController->beginView();
    // The start delay is read after the launch page began: its playing
    // time lengthens the wait.
    base::Weak<KXCurverFlipController> weak = weakSelf<KXCurverFlipController>();
    scheduleLaunch([weak] {
        if (auto me = weak.lock()) me->onLaunched();
    });
}

void KXCurverFlipController::onLaunched() {
    // A go-to on the launch screen shows the first page itself.
    if (!launchDue()) return;
    pageController->clean();
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    if (sectionPages.empty()) return;
    loadPage(currentPageIndex);
    showAroundFirstPage();
    loadCoverByPageID(currentPageid);
    pageController->beginView();
    if (coverController) coverController->beginView();
    postCoverBackground();
    logShownPage();
}

void KXCurverFlipController::showAroundFirstPage() {
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    showSectionNavView();
    if (backgroundMusic) playBackgroundMusic();
    if (auto pageView = pageController->pageViewController ? pageController->pageViewController->view() : nullptr)
        pageView->setUserInteractionEnabled(true);
}

// ---- showing pages and covers --------------------------------------------------

void KXCurverFlipController::loadPage(int index) {
    if (navView) navView->popdown();
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (auto panel = controlPanelViewController.lock())
        panel->refreshPanel(currentPageIndex, static_cast<int>(sectionPages.size()), page->enbableNavigation);
    currentPageid = page->entityid;
    pageController->loadEntity(page);
    shownPageLogged_ = false;
    isVerticalPageType = page->isVerticalPageType;
    if (navView) {
        if (auto book = bookEntity.lock()) {
            navView->allPageIdArr = book->getAllPageId(currentSectionIndex, rootPath);
            if (navView->allSectionPageId.empty()) navView->allSectionPageId = book->getAllSectionPageId();
        }
    }
    base::NotificationCenter::defaultCenter().post(kPageChangeRefreshTag, base::Value(page->entityid));
}

void KXCurverFlipController::loadCoverWithPage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (!coverController) return;
    coverController->clean();
    coverController->loadCoverWithCurrentPageEntity(page);
}

void KXCurverFlipController::loadCoverByPageID(const std::string& pageId) {
    auto book = bookEntity.lock();
    auto page = KXPageDecoder::decode(pageId, book ? book->rootPath : rootPath);
    if (!coverController) return;
    coverController->clean();
    coverController->loadCoverWithCurrentPageEntity(page);
}

void KXCurverFlipController::displayPage() { loadPage(currentPageIndex); }

void KXCurverFlipController::displayCover() {
    if (isChangeCover) loadCoverWithPage(currentPageIndex);
}

void KXCurverFlipController::delayShow() {
    auto shown = behaviorController ? behaviorController->getPageController() : nullptr;
    if (shown) shown->clean();
    displayPage();
    if (shown) shown->beginView();
    displayCover();
    logShownPage();
    pageShownOnLaunchScreen();
    endGoTo();
}

void KXCurverFlipController::showWithoutTurn() {
    changePage();
    auto pageView = pageController && pageController->pageViewController ? pageController->pageViewController->view()
                                                                          : nullptr;
    const bool transition =
        pageView && pageView->layer() && pageView->layer()->animationForKey(kPageChangeAnimationKey);
    // Shown at once (delayShow has ended the go-to), or nothing to show.
    if (isBusy && !transition) endGoTo();
}

void KXCurverFlipController::endGoTo() {
    isBusy = false;
    turnEnded();
}

std::string KXCurverFlipController::coverBackgroundPath() const {
    auto cover = singleCoverController();
    auto coverPage = cover && cover->pageController() ? cover->pageController()->currentPageEntity : nullptr;
    if (!coverPage || !coverPage->background || coverPage->background->dataid.empty()) return {};
    // A picture named by the book is looked up only inside the book folder.
    auto path = base::Files::mediaPath(rootPath, coverPage->background->dataid);
    return path ? *path : std::string();
}

void KXCurverFlipController::postCoverBackground() {
    base::Value info;
    info.set(kFullCoverBackgroundSourceKey, coverBackgroundPath());
    base::NotificationCenter::defaultCenter().post(kChangeSingleCoverBackgroundNotification, {}, info);
}

void KXCurverFlipController::logShownPage() {
    // Once for each page loaded: a turn that ends after a later go-to already
    // showed its page writes no second line.
    if (shownPageLogged_) return;
    shownPageLogged_ = true;
    if (!base::eventLogEnabled()) return;
    // The go-back history as it stands: the page a go-back would reach, when
    // it is a page of the book other than the one shown, then the page shown.
    auto shown = currentPageEntity();
    const std::string shownId = shown ? shown->entityid : currentPageid;
    const std::string back = goBackPageID();
    auto book = bookEntity.lock();
    const bool reachable = !back.empty() && back != shownId &&
                           (searchPageIndex(back) != -1 || (book && book->getPageSection(back) != -1));
    const std::string history = reachable ? back + "," + shownId : shownId;
    base::logEvent("page", shownId + " section=" + std::to_string(currentSectionIndex) +
                               " index=" + std::to_string(currentPageIndex) + " sub=-1 history=" + history);
}

std::string KXCurverFlipController::goBackPageID() const {
    // The page controller remembers the page shown before; after the device
    // turned, that page's twin in the orientation of the page shown.
    if (!pageController) return {};
    auto current = currentPageEntity();
    const bool vertical = current && current->isVerticalPageType;
    return vertical == pageController->lastPageIsVertical ? pageController->lastPageID
                                                          : pageController->lastPageLinkID;
}

// ---- go-to and turns -------------------------------------------------------------

bool KXCurverFlipController::confireGotoPageAnimate(int index, bool animate) {
    if (!animate) isBusy = false;
    if (isBusy) {
        base::logEvent("turner", "refused goto-index " + std::to_string(index));
        return false;
    }
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return false;

    bool forward = false;
    if (!confireGotoPage) {
        forward = currentPageIndex < index;
    } else if (preSectionIndex < nextSectionIndex) {
        forward = true;
    } else if (nextSectionIndex < preSectionIndex) {
        forward = false;
    } else {
        forward = currentPageIndex < index;
    }

    const std::string& targetId = sectionPages[static_cast<std::size_t>(index)];
    auto target = KXPageDecoder::decode(targetId, rootPath);
    // Covers compared as text: two missing ids are equal, a missing and a
    // present one differ.
    auto shown = currentPageEntity();
    const std::string shownCover = shown ? shown->beCoveredPageID : std::string();
    isChangeCover = shownCover != target->beCoveredPageID;

    // The position moves at once, although the page shown changes only when
    // the turn starts.
    currentPageIndex = index;
    currentPageid = targetId;
    // The turner is turning from now until the go-to has ended, the wait
    // before the curl included: animated requests meanwhile are dropped and
    // page keys are kept, so no page is skipped and no curl cut short.
    isBusy = true;

    if (animate) {
        schedulePagePicture();
        scheduleTurnStep(forward ? &KXCurverFlipController::delayNext : &KXCurverFlipController::delayPre);
    } else {
        scheduleTurnStep(&KXCurverFlipController::showWithoutTurn);
    }
    confireGotoPage = false;
    return true;
}

void KXCurverFlipController::scheduleTurnStep(void (KXCurverFlipController::*step)()) {
    base::Weak<KXCurverFlipController> weak = weakSelf<KXCurverFlipController>();
    base::RunLoop::main().performAfter(kTurnDelay, weak, [weak, step] {
        if (auto me = weak.lock()) ((*me).*step)();
    });
}

void KXCurverFlipController::schedulePagePicture() {
    base::Weak<KXCurverFlipController> weak = weakSelf<KXCurverFlipController>();
    base::RunLoop::main().performAfter(kPagePictureLead, weak, [weak] {
        auto me = weak.lock();
        if (!me || me->closed_ || !me->pageController || !me->pageController->pageViewController) return;
        // The screen's renderer keeps the picture; the curl takes it as
        // the picture of the page it lifts, and asks at its first frame
        // whether it is opaque (then the new page under it needs drawing
        // only where it has lifted): that is learnt now, in the wait.
        if (auto pageView = me->pageController->pageViewController->view())
            if (auto picture = pageView->renderImage()) picture->isOpaque();
    });
}

void KXCurverFlipController::delayNext() {
    if (audioPlayer) audioPlayer->play();
    animationFlipNext();
}

void KXCurverFlipController::delayPre() {
    if (audioPlayer) audioPlayer->play();
    animationFlipPre();
}

void KXCurverFlipController::runCurl(const char* animationID, int transition) {
    auto pageView = pageController->pageViewController ? pageController->pageViewController->view() : nullptr;
    base::Weak<KXCurverFlipController> weak = weakSelf<KXCurverFlipController>();
    ui::View::beginAnimations(animationID);
    ui::View::setAnimationDuration(kTurnDuration);
    ui::View::setAnimationCurve(ui::AnimationCurveEaseInOut);
    ui::View::setAnimationTransition(static_cast<ui::AnimationTransition>(transition), pageView.get(), false);
    ui::View::setAnimationWillStartSelector([weak](const std::string&) {
        if (auto me = weak.lock()) me->animationBegin();
    });
    ui::View::setAnimationDidStopSelector([weak](const std::string&, bool) {
        if (auto me = weak.lock()) me->animationEnd();
    });
    ui::View::setAnimationDelegate(weak);
    ui::View::commitAnimations();
}

void KXCurverFlipController::animationFlipNext() {
    // A forward turn ends the old page before the curl starts.
    pageController->clean();
    runCurl(kFlipNextAnimationID, static_cast<int>(ui::AnimationTransition::CurlUp));
}

void KXCurverFlipController::animationFlipPre() {
    runCurl(kFlipPreAnimationID, static_cast<int>(ui::AnimationTransition::CurlDown));
}

void KXCurverFlipController::animationBegin() {
    if (closed_) return;
    if (auto panel = controlPanelViewController.lock()) panel->disable();
    pageController->clean();
    displayPage();
    displayCover();
    postCoverBackground();
    isBusy = true;
}

void KXCurverFlipController::animationEnd() {
    if (closed_) return;
    if (auto panel = controlPanelViewController.lock()) panel->enable();
    pageController->beginView();
    if (coverController) coverController->beginView();
    logShownPage();
    pageShownOnLaunchScreen();
    endGoTo();
}

void KXCurverFlipController::flipEnd() { animationEnd(); }

// ---- commands ----------------------------------------------------------------------

void KXCurverFlipController::nextPage() {
    base::logEvent("turner", "next");
    goToNeighbourPage(1);
}

void KXCurverFlipController::prePage() {
    base::logEvent("turner", "previous");
    goToNeighbourPage(-1);
}

void KXCurverFlipController::homePage() {
    base::logEvent("turner", "home");
    goToHomePage();
}

void KXCurverFlipController::onNav() {
    toggleNavView();
}

void KXCurverFlipController::setAutoPlay(bool value) {
    if (pageController) pageController->setIsAutoPlay(value);
}

bool KXCurverFlipController::returnToLastPage(bool animate) {
    base::logEvent("turner", std::string("back animate=") + flag(animate));
    return gotoPageWithPageID(goBackPageID(), animate);
}

// ---- orientation, page area, close ---------------------------------------------------

bool KXCurverFlipController::checkOrientation(int orientation) {
    isOrientation = pageController->checkOrientation(orientation);
    auto current = currentPageEntity();
    isVerticalPageType = current && current->isVerticalPageType;
    return isOrientation;
}

gfx::Rect KXCurverFlipController::getPageRect() { return KXFlipBaseController::getPageRect(); }

void KXCurverFlipController::changeToOrientation(int orientation) {
    const bool portrait = navViewFollowsOrientation(orientation);
    auto page = currentPageEntity();
    if (!page || page->linkPageID.empty() || page->isVerticalPageType == portrait) return;
    auto twin = KXPageDecoder::decode(page->linkPageID, rootPath);
    // A twin the page pack lacks is no usable twin: nothing is resized.
    if (!twin || twin->entityid.empty()) return;
    if (auto controller = viewController.lock())
        controller->view()->setFrame(gfx::Rect{0, 0, twin->width, twin->height});
    pageController->setBookEntity(bookEntity.lock());
    gotoPageWithPageID(page->linkPageID, false);
    pageController->beginView();
}

void KXCurverFlipController::close() {
    dropWaitingPageKey();
    if (backgroundMusic) backgroundMusic->stop();
    pageController->clean();
    if (coverController) coverController->clean();
    // Nothing of the turner runs after the book closed: the pending turn is
    // dropped and a curl still running ends without touching the pages.
    base::RunLoop::main().cancel(this);
    closed_ = true;
}
