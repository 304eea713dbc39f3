/*
 * Keeps the reading position of an open book, as a section's page list plus a section and a page
 * index, and carries the steps that page turners share: go-to, page keys, print, share and
 * background music. A go-to by page id is resolved to an index, switching the section lists where
 * needed, and ends in the virtual confireGotoPageAnimate, which refuses here and is left to a
 * turner class. openBook fills the lists, so it comes before a go-to, and rootPath must be set
 * before it for the music to be found. A key pressed during a turn waits until the turner reports
 * the end through turnEnded. The launch flag lets either the timed launch or an earlier go-to
 * bring up the first page, not both.
 */
#include "flip/KXFlipBaseController.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "page/Component.h"
#include "page/KXBehaviorController.h"
#include "page/KXContainer.h"
#include "page/KXPageController.h"
#include "page/KXPageViewController.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXBasicControlPanelViewController.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/PrintService.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/View.h"

#include <string>

// Static, so turners share the one slot: it holds the transition made last until the next page
// change replaces it.
std::shared_ptr<layer::Transition> KXFlipBaseController::KpageChangeAnimation;

namespace {

const char* flipBaseFlag(bool value) { return value ? "1" : "0"; }

// Effect numbers 0-9 of a page record, in the order of TransitionType.
constexpr int kTransitionTypeCount = 10;

} // namespace

// The print re-arm gets a target object of its own, so it can be counted and dropped apart from
// the turner's other delayed calls.
KXFlipBaseController::KXFlipBaseController() : printRecoveryTarget_(base::make<base::Object>()) {
    // The static transition outlives any single turner, so tests need this hook to start without
    // one left by an earlier case.
    base::onTestReset("KXFlipBaseController.KpageChangeAnimation", [] { KpageChangeAnimation.reset(); });
}

KXFlipBaseController::~KXFlipBaseController() = default;

// Observers are removed before the fields are cleared, so a notification posted by a later step
// finds no listener in a half-emptied turner.
void KXFlipBaseController::teardown() {
    musicObserver_.remove();
    base::NotificationCenter::defaultCenter().removeObserver(this);
    // The view that setUpNavView added it to may hold it as well, so resetting the field alone
    // could leave it on screen.
    if (navView) navView->removeFromSuperview();
    navView.reset();
    behaviorController.reset();
    rootPath.clear();
    sectionPages.clear();
    sectionSnapshots.clear();
    currentPageid.clear();
    homePageid.clear();
    if (backgroundMusic) backgroundMusic->stop();
    backgroundMusic.reset();
    coverController.reset();
    // Its pending re-arm goes with it.
    printRecoveryTarget_.reset();
    base::Object::teardown();
}

void KXFlipBaseController::setCoverController(const base::Strong<KXCoverBaseController>& value) {
    coverController = value;
}

// ---- reading position ------------------------------------------------------

bool KXFlipBaseController::confireGotoPageAnimate(int index, bool animate) {
    (void)index;
    (void)animate;
    // The base has no way to turn, so a go-to that reaches this is refused; gotoPage and
    // gotoPageWithPageID report false and log it.
    return false;
}

bool KXFlipBaseController::returnToLastPage(bool animate) {
    (void)animate;
    return false;
}

// Puts the position at page 0 of section 0, loads that section's lists and readies the music
// without starting it. When the book is gone, the lists and the player stay as they were.
void KXFlipBaseController::openBook() {
    currentSectionIndex = 0;
    currentPageIndex = 0;
    confireGotoPage = false;
    canPrient = true;
    isOrientation = true;
    if (auto book = bookEntity.lock()) {
        sectionPages = book->getSectionPages(0);
        sectionSnapshots = book->getSectionSnapshots(0);
        // The earlier player goes even if this book names no music, so one book's track never
        // carries on into the next.
        if (backgroundMusic) backgroundMusic->stop();
        backgroundMusic.reset();
        if (!book->backgroundMusic.empty()) {
            // The music file is looked up only inside the book folder.
            if (auto path = base::Files::mediaPath(rootPath, book->backgroundMusic)) {
                backgroundMusic = media::AudioPlayer::create(*path);
                if (backgroundMusic) {
                    backgroundMusic->prepareToPlay();
                    // A negative loop count repeats the track until it is stopped.
                    backgroundMusic->setNumberOfLoops(-1);
                }
            }
        }
    }
    isBusy = false;
    // A film whose end asks for the background music posts this when it
    // stops; the music plays again.
    musicObserver_.remove();
    // The callback holds the turner weakly, since a strong reference would keep it alive for as
    // long as the observer stays registered. The registration of an earlier openBook was removed
    // just above, so one notification starts the music once.
    base::Weak<KXFlipBaseController> weak = weakSelf<KXFlipBaseController>();
    musicObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        weak, kPlayBackgroundMusicNotification, {}, [weak](const base::Notification&) {
            if (auto self = weak.lock()) self->playBackgroundMusic();
        });
}

// Checks the index against the current section, then leaves the turn to confireGotoPageAnimate. A
// turn that starts is reported to pageChangeStarted, which may drop a waiting key.
bool KXFlipBaseController::gotoPage(int index, bool animate) {
    base::logEvent("turner", "goto-index " + std::to_string(index) + " animate=" + flipBaseFlag(animate));
    // With five pages, 0 to 4 pass while -1 and 5 are refused; an empty list refuses any index.
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) {
        base::logEvent("turner", "refused goto-index " + std::to_string(index));
        return false;
    }
    const bool started = confireGotoPageAnimate(index, animate);
    if (started) pageChangeStarted();
    return started;
}

// Accepts an id found in the current section or placed in some section by the book, and refuses
// others before any position field changes.
bool KXFlipBaseController::gotoPageWithPageID(const std::string& pageId, bool animate) {
    base::logEvent("turner", "goto " + pageId + " animate=" + flipBaseFlag(animate));
    auto book = bookEntity.lock();
    // The open section is searched first, so its own pages count as known even when the book is
    // gone.
    bool known = searchPageIndex(pageId) != -1 || (book && book->getPageSection(pageId) != -1);
    bool started = false;
    if (known) {
        started = confireGotoPageWithPageID(pageId, animate);
    } else {
        TRACE("nonononoonoon");
    }
    // A go-to that follows a twin link passes here twice, first in the nested call for the twin's
    // id. The repeat does no harm, as pageChangeStarted merely empties the waiting key.
    if (!started) base::logEvent("turner", "refused goto " + pageId);
    else pageChangeStarted();
    return started;
}

// Turns a page id into an index. A page of the open section goes straight to
// confireGotoPageAnimate; for another section the lists are switched and the method calls itself
// again to find the id in the new list.
bool KXFlipBaseController::confireGotoPageWithPageID(const std::string& pageId, bool animate) {
    // An animated go-to while a turn is under way is refused before anything
    // moves: the section lists and the position stay those of the page
    // being shown.
    if (animate && isBusy) {
        confireGotoPage = false;
        return false;
    }
    confireGotoPage = true;
    auto book = bookEntity.lock();
    int target = book ? book->getPageSection(pageId) : -1;
    int index = searchPageIndex(pageId);
    nextSectionIndex = target;
    // The section of the page still shown, or -1 without a book. The section switch below leaves
    // currentPageid alone, so the second pass works out the same pair of values.
    preSectionIndex = book ? book->getPageSection(currentPageid) : -1;

    // This comes before the orientation test, so a page in the open section is shown as asked,
    // whatever its orientation, and is not swapped for its twin.
    if (index != -1) return confireGotoPageAnimate(index, animate);

    // A page of another section: in a portrait-and-landscape book, a page
    // of the other orientation is replaced by its twin, unless it is the
    // twin of the page shown (the device was turned).
    auto current = KXPageDecoder::decode(currentPageid, rootPath);
    auto page = KXPageDecoder::decode(pageId, rootPath);
    if (current->linkPageID != pageId && book && book->isVerHorMode &&
        page->isVerticalPageType != isDeviceVertical()) {
        // The twin link is followed once per go-to: a page linking to
        // itself, or two same-orientation pages linking to each other, end
        // the go-to instead of recursing.
        if (page->linkPageID.empty() || followingTwin_) return false;
        followingTwin_ = true;
        // Goes through the public go-to so the twin's id is checked and logged like any other. If
        // the twin also has the wrong orientation and lies in another section, the flag makes the
        // nested call return false.
        bool started = gotoPageWithPageID(page->linkPageID, animate);
        followingTwin_ = false;
        return started;
    }
    if (target == -1 || !book) return false;

    // The index and both lists change together, because showShareView uses a page index to pick
    // from the snapshot list.
    currentSectionIndex = target;
    sectionPages = book->getSectionPages(target);
    sectionSnapshots = book->getSectionSnapshots(target);
    if (navView) {
        // The new titles and pictures must be in place before refresh, or the strip would be
        // redrawn from the old section.
        navView->snapTitles = book->getSectionSnapTitles(target);
        navView->snapshots = sectionSnapshots;
        navView->refresh();
    }
    // The old index belongs to the old list. Until the turn sets a new one, -1 means that no page
    // of this section is shown, and showShareView then sends no thumbnail.
    currentPageIndex = -1;
    return confireGotoPageWithPageID(pageId, animate);
}

int KXFlipBaseController::searchPageIndex(const std::string& pageId) const {
    // Without this test, an empty id would match an empty entry in the list. When an id occurs
    // twice, the first index is returned.
    if (pageId.empty()) return -1;
    for (std::size_t i = 0; i < sectionPages.size(); ++i)
        if (sectionPages[i] == pageId) return static_cast<int>(i);
    return -1;
}

// ---- page shown without a turn ---------------------------------------------

std::shared_ptr<KXPageEntity> KXFlipBaseController::currentPageEntity() const {
    // A missing link on the way to the page view gives null, which callers test for: changePage
    // then does nothing, and setChangePageAniProperty keeps the transition's defaults with a
    // duration of 0.
    if (!behaviorController) return nullptr;
    auto page = behaviorController->getPageController();
    if (!page || !page->pageViewController) return nullptr;
    return page->pageViewController->pageEntity;
}

void KXFlipBaseController::changePage() {
    auto page = currentPageEntity();
    if (!page) return;
    // Types 0 to 9 name a transition. The value 10 lies just past that range and, like an empty
    // text, shows the page through delayShow instead.
    if (page->animationType.empty() || page->animationType == "10") {
        delayShow();
    } else {
        displayPageWithAnimation();
    }
}

// The order matters: the second step attaches the shared transition that the first has just built,
// and would otherwise replay the previous page's.
void KXFlipBaseController::displayPageWithAnimation() {
    setChangePageAniProperty();
    addPageChangeAnimation();
}

void KXFlipBaseController::setChangePageAniProperty() {
    auto transition = layer::Transition::make();
    // The turner hears the transition's start and stop through a delegate
    // link that shares its ownership, so it never keeps the turner alive.
    transition->delegate = std::shared_ptr<layer::AnimationDelegate>(strongSelf<KXFlipBaseController>(), this);
    double duration = 0;
    if (auto page = currentPageEntity()) {
        // The value read is divided by 1000 to give seconds, so 500 becomes 0.5.
        duration = base::readTimeSpan(page->animationDuration, 1000.0f) / 1000.0;
        int type = base::readInt(page->animationType);
        // The range is tested before the cast, so a number such as 12 leaves the type the
        // transition was made with instead of forming an invalid enum value.
        if (type >= 0 && type < kTransitionTypeCount) transition->type = static_cast<layer::TransitionType>(type);
        switch (base::readInt(page->animationDir)) {
        case 0: transition->subtype = layer::TransitionSubtype::FromRight; break;
        case 1: transition->subtype = layer::TransitionSubtype::FromLeft; break;
        case 2: transition->subtype = layer::TransitionSubtype::FromBottom; break;
        case 3: transition->subtype = layer::TransitionSubtype::FromTop; break;
        default: break;
        }
    }
    transition->duration = duration;
    TRACE("duration:%f", duration);
    KpageChangeAnimation = transition;
}

// With no page view or layer to attach to, nothing is added, so this page change brings no
// animationBegin or animationEnd.
void KXFlipBaseController::addPageChangeAnimation() {
    if (!KpageChangeAnimation || !behaviorController) return;
    auto page = behaviorController->getPageController();
    if (!page || !page->pageViewController) return;
    auto view = page->pageViewController->view();
    if (!view || !view->layer()) return;
    view->layer()->addAnimation(*KpageChangeAnimation, kPageChangeAnimationKey);
}

// Start and stop of the page transition feed the same hooks a turner uses for its own turns, so
// begin and end work is written once.
void KXFlipBaseController::animationDidStart(const layer::Animation& animation) {
    (void)animation;
    animationBegin();
}

// The finished flag is ignored: a transition cut short ends the page change just as a completed
// one does.
void KXFlipBaseController::animationDidStop(const layer::Animation& animation, bool finished) {
    (void)animation;
    (void)finished;
    animationEnd();
}

// ---- print, share, web -----------------------------------------------------

void KXFlipBaseController::print(const base::Strong<KXContainer>& container) {
    if (!canPrient) return;
    // The pause starts before it is known whether there is anything to print, so a request without
    // a picture also blocks the next one until kPrintInterval has passed.
    canPrient = false;
    base::Weak<KXFlipBaseController> weak = weakSelf<KXFlipBaseController>();
    base::RunLoop::main().performAfter(kPrintInterval, printRecoveryTarget_, [weak] {
        if (auto self = weak.lock()) self->recoverPrint();
    });

    if (!container || !container->component || !ui::PrintService::isPrintingAvailable()) return;
    // Printing works for components whose inner view is an image view holding an image; others end
    // here quietly.
    auto imageView = std::dynamic_pointer_cast<ui::ImageView>(container->component->innerImageView());
    if (!imageView || !imageView->image()) return;

    auto& printer = ui::PrintService::shared();
    ui::PrintInfo info;
    info.jobName = kPrintJobName;
    info.outputType = ui::PrintOutputType::General;
    info.duplex = ui::PrintDuplex::LongEdge;
    printer.printInfo = info;
    printer.showsPageRange = true;
    printer.printingItem = imageView->image();
    // A print that stops without an error, as when the reader cancels, is not traced.
    auto completion = [](bool completed, const std::optional<ui::PrintError>& error) {
        if (!completed && error)
            TRACE("FAILED! due to error in domain %s with error code %u", error->domain.c_str(), error->code);
    };
    // On a pad the print sheet is anchored to the container's rectangle in the view that holds the
    // component. Without that view, or on another device, it is presented with no anchor.
    ui::View* from = container->component->uicomponent ? container->component->uicomponent->superview() : nullptr;
    if (ui::Device::current().userInterfaceIdiom() == ui::Idiom::Pad && from) {
        printer.presentFromRect(container->componetRect, from, true, completion);
    } else {
        printer.present(true, completion);
    }
}

void KXFlipBaseController::recoverPrint() { canPrient = true; }

bool KXFlipBaseController::printRecoveryPending() const {
    // The re-arm is the one call scheduled on this target, so a count above 0 means print is still
    // waiting. After teardown the target is gone and the answer is false.
    return printRecoveryTarget_ && base::RunLoop::main().pendingCount(printRecoveryTarget_.get()) > 0;
}

// Does not share by itself: it posts a notification carrying the thumbnail path, the text and the
// type for a listener to act on.
void KXFlipBaseController::showShareView(const std::string& text, int type) {
    // The current page's own thumbnail (entry i of the list belongs to page
    // i); the empty path when it has none, when the index lies outside the
    // list (a section switch under way) or when the name would leave the
    // book folder.
    std::string path;
    if (currentPageIndex >= 0 && static_cast<std::size_t>(currentPageIndex) < sectionSnapshots.size()) {
        const std::string& snapshot = sectionSnapshots[static_cast<std::size_t>(currentPageIndex)];
        if (auto resolved = base::Files::mediaPath(rootPath, snapshot)) path = *resolved;
    }
    base::Value request;
    request.set("path", path);
    request.set("content", text);
    request.set("type", type);
    base::NotificationCenter::defaultCenter().post(kShareToWeiboNotification, request);
}

void KXFlipBaseController::popWebview(const std::string& text) {
    // The opener takes only web and mail addresses.
    ui::UrlOpener::shared().open(text);
}

// ---- panel, navigation, close ----------------------------------------------

void KXFlipBaseController::popDownControlPanel() {
    if (auto panel = controlPanelViewController.lock()) panel->popDown();
}

void KXFlipBaseController::popDownNav() {
    if (navView) navView->popdown();
}

void KXFlipBaseController::close() {
    // Otherwise a key pressed during the last turn could still turn a page after the book has
    // closed.
    dropWaitingPageKey();
    if (backgroundMusic) backgroundMusic->stop();
}

bool KXFlipBaseController::isDeviceVertical() const {
    int orientation = ui::Application::shared().statusBarOrientation();
    // In the platform's interface orientations, 1 is portrait and 2 is portrait upside down; the
    // landscape ones are 3 and 4.
    return orientation == 1 || orientation == 2;
}

bool KXFlipBaseController::checkOrientation(int orientation) {
    (void)orientation;
    return false;
}

gfx::Rect KXFlipBaseController::getPageRect() {
    auto controller = viewController.lock();
    if (!controller) return {};
    auto view = controller->view();
    return view ? view->frame() : gfx::Rect{};
}

// ---- background music ------------------------------------------------------

void KXFlipBaseController::markMusicButton(bool selected) {
    // The panel the book controller hands the turner is its own control
    // panel; only the basic panel has a music button.
    auto panel = std::dynamic_pointer_cast<KXBasicControlPanelViewController>(controlPanelViewController.lock());
    // Selected stands for music that is off: stop and pause pass true, play passes false.
    if (panel && panel->btnBgMusic) panel->btnBgMusic->setSelected(selected);
}

void KXFlipBaseController::stopBackgroundMusic() {
    if (!backgroundMusic) return;
    backgroundMusic->stop();
    // Rewinding makes the next play begin at the start of the track, whereas pauseBackgroundMusic
    // leaves the position where it is.
    backgroundMusic->setCurrentTime(0);
    markMusicButton(true);
}

void KXFlipBaseController::playBackgroundMusic() {
    if (!backgroundMusic) return;
    backgroundMusic->play();
    markMusicButton(false);
}

void KXFlipBaseController::pauseBackgroundMusic() {
    if (!backgroundMusic) return;
    backgroundMusic->pause();
    markMusicButton(true);
}

// ---- steps every turner shares ----

void KXFlipBaseController::goToNeighbourPage(int step) {
    const int target = currentPageIndex + step;
    // A step back is bounded by the first page only: gotoPage itself
    // refuses (and logs) an index past the end.
    if (target < 0) return;
    // On index 4 of a five-page section a step of 1 gives 5, which is dropped here without a
    // refusal in the log. The step does not cross into the next section.
    if (step > 0 && static_cast<std::size_t>(target) >= sectionPages.size()) return;
    gotoPage(target, true);
}

void KXFlipBaseController::goToHomePage() {
    auto book = bookEntity.lock();
    if (!book) return;
    // A device held upright needs the home page's twin. It is looked up here because
    // confireGotoPageWithPageID skips its twin test when the home page lies in the open section. A
    // home page without a twin leaves the reader where they are.
    if (book->isVerHorMode && isDeviceVertical()) {
        auto home = KXPageDecoder::decode(book->homepageid, rootPath);
        if (home && !home->linkPageID.empty()) gotoPageWithPageID(home->linkPageID, true);
        return;
    }
    gotoPageWithPageID(book->homepageid, true);
}

void KXFlipBaseController::toggleNavView() {
    if (!navView) return;
    if (navView->isPoped)
        navView->popdown();
    else
        navView->popup();
}

// Expects navView to have been made already. Its book folder, direction and turner are set before
// load, and it stays hidden until showSectionNavView reveals it.
void KXFlipBaseController::setUpNavView(const base::Strong<ui::View>& turnerView) {
    if (!navView) return;
    auto book = bookEntity.lock();
    navView->flipView = strongSelf<KXFlipBaseController>();
    navView->rootpath = rootPath;
    navView->isVertical = book && book->isVerticalMode;
    navView->setHidden(true);
    navView->setUserInteractionEnabled(true);
    navView->load();
    if (turnerView) turnerView->addSubview(navView);
}

// Hides and folds the view before laying it out for the new direction, and does not show it again.
// The result tells the caller whether the orientation is portrait, even when there is no
// navigation view.
bool KXFlipBaseController::navViewFollowsOrientation(int orientation) {
    const bool portrait = orientation == 1 || orientation == 2;
    if (navView) {
        navView->setHidden(true);
        navView->popdown();
        if (portrait)
            navView->changeToVertical();
        else
            navView->changeToHorizontal();
    }
    return portrait;
}

std::shared_ptr<KXPageEntity> KXFlipBaseController::showLaunchPanelHidden() {
    // The launch screen shows from here on, also to a go-to the launch
    // page's own start asks for.
    launching_ = true;
    // The launch page's record goes back to the turner to show. The launch state lasts until
    // launchDue or pageShownOnLaunchScreen ends it.
    auto book = bookEntity.lock();
    auto launch = KXPageDecoder::decode(book ? book->launchPage : std::string(), rootPath);
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(true);
    return launch;
}

// ---- page keys -------------------------------------------------------------

namespace {

const char* pageKeyName(KXPageTurner::PageKey key) {
    switch (key) {
    case KXPageTurner::PageKey::Previous: return "previous";
    case KXPageTurner::PageKey::Next: return "next";
    case KXPageTurner::PageKey::Home: return "home";
    case KXPageTurner::PageKey::Back: return "back";
    }
    return "";
}

} // namespace

void KXFlipBaseController::pressPageKey(PageKey key) {
    // The panel meets a key as the start of a swipe (its bars fold away),
    // whether the key turns now or waits for the turn's end.
    if (auto panel = controlPanelViewController.lock()) panel->pageKeyPressed();
    if (isTurning()) {
        // The last key pressed during the turn is the one that turns after it.
        waitingPageKey_ = key;
        base::logEvent("turner", std::string("key waits ") + pageKeyName(key));
        return;
    }
    // The flag tells pageChangeStarted that a key caused the go-to. If an older key is still
    // waiting for its delayed run, it is then kept and can turn after this one.
    runningPageKey_ = true;
    runPageKey(key);
    runningPageKey_ = false;
}

void KXFlipBaseController::turnEnded() {
    if (!waitingPageKey_) return;
    // Just after the turn's own ending, never inside it.
    base::Weak<KXFlipBaseController> weak = weakSelf<KXFlipBaseController>();
    base::RunLoop::main().performAfter(0, weak, [weak] {
        if (auto me = weak.lock()) me->runWaitingPageKey();
    });
}

void KXFlipBaseController::runWaitingPageKey() {
    // Another turn may have begun between the scheduling and this call. The key then stays, and
    // the end of that turn schedules it again.
    if (!waitingPageKey_ || isTurning()) return;
    const PageKey key = *waitingPageKey_;
    // Emptied before the key runs: pageChangeStarted leaves it alone during a key's own go-to, so
    // the same key would otherwise be repeated at the end of its turn.
    waitingPageKey_.reset();
    runningPageKey_ = true;
    runPageKey(key);
    runningPageKey_ = false;
}

// A go-to from elsewhere, such as a link or a thumbnail, replaces what the reader asked for by
// key, so the waiting key is dropped.
void KXFlipBaseController::pageChangeStarted() {
    if (!runningPageKey_) waitingPageKey_.reset();
}

// Without a book the delay is 0, yet the launch still goes through the run loop and not straight
// from this call.
void KXFlipBaseController::scheduleLaunch(std::function<void()> launched) {
    auto book = bookEntity.lock();
    const double delay = book ? book->startDelay : 0;
    base::RunLoop::main().performAfter(delay, weakSelf<KXFlipBaseController>(), std::move(launched));
}

// Answers true at most once per launch. It is false once a go-to has already shown a page over the
// launch screen, and also during a turn, when the flag stays set for pageShownOnLaunchScreen to
// handle.
bool KXFlipBaseController::launchDue() {
    if (!launching_ || isTurning()) return false;
    launching_ = false;
    return true;
}

void KXFlipBaseController::pageShownOnLaunchScreen() {
    if (!launching_) return;
    // Cleared before the call, so a launch timer that fires later finds nothing due and the panel
    // and music are not brought up twice.
    launching_ = false;
    showAroundFirstPage();
}

void KXFlipBaseController::showSectionNavView() {
    auto book = bookEntity.lock();
    if (!navView || !book) return;
    // Both lists are filled and refreshed while the view is still hidden, so it appears with the
    // current section's pictures.
    navView->snapshots = book->getSectionSnapshots(currentSectionIndex);
    navView->snapTitles = book->getSectionSnapTitles(currentSectionIndex);
    navView->refresh();
    navView->setHidden(false);
}
