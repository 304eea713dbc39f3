#include "flip/KXFolioFlip.h"

#include "book/KXBookEntity.h"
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
#include "platform/ui/Accelerometer.h"
#include "platform/ui/ImageView.h"
#include "platform/ui/View.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <string>

namespace {

const char* folioFlag(bool value) { return value ? "1" : "0"; }

} // namespace

// ---- pictures --------------------------------------------------------------

gfx::ImagePtr KXViewCrop::crop(ui::View& view, const gfx::Rect& rect) {
    (void)rect;
    return view.renderImage(1.0f);
}

// ---- making ----------------------------------------------------------------

KXFolioFlip::~KXFolioFlip() = default;

base::Strong<KXFolioFlip> KXFolioFlip::init() {
    auto self = strongSelf<KXFolioFlip>();
    if (!_pageController) {
        _pageController = base::make<KXPageController>();
        behaviorController = base::make<KXBehaviorController>();
        behaviorController->setFlipController(self);
        behaviorController->setPageController(_pageController);
        _pageController->setBehaviorController(behaviorController);
    }
    if (!pageFlipper) {
        pageFlipper = FolioPageFlipper::create();
        // The flipper asks for page 1 at once; no page view exists yet, so
        // that first picture is empty.
        pageFlipper->setDataSource(std::shared_ptr<FolioPageFlipperDataSource>(self, this));
    }
    if (!audioPlayer) {
        if (auto path = base::Files::pathForResource(kFlipSoundName, kFlipSoundType, kResourceBundle)) {
            audioPlayer = media::AudioPlayer::create(*path);
            if (audioPlayer) audioPlayer->prepareToPlay();
        }
    }
    if (!coverController) setCoverController(base::make<KXsingleCoverController>());
    return self;
}

void KXFolioFlip::teardown() {
    base::RunLoop::main().cancel(this);
    dropPagesAhead();
    if (pageFlipper) {
        base::RunLoop::main().cancel(pageFlipper.get());
        pageFlipper->removeFromSuperview();
        pageFlipper->dataSource.reset();
    }
    if (_pageController) _pageController->clean();
    _pageController.reset();
    pageFlipper.reset();
    audioPlayer.reset();
    KXFlipBaseController::teardown();
}

// ---- helpers ---------------------------------------------------------------

base::Strong<ui::View> KXFolioFlip::pageView() const {
    if (!_pageController || !_pageController->pageViewController) return nullptr;
    return _pageController->pageViewController->view();
}

base::Strong<ui::View> KXFolioFlip::turnerView() const {
    auto controller = viewController.lock();
    return controller ? controller->view() : nullptr;
}

base::Strong<KXNavView> KXFolioFlip::makeNavView() const {
    // The cover flow for a book that asks for the three-dimensional view,
    // the thumbnail strip for every other book.
    auto book = bookEntity.lock();
    if (book && book->navType == kThreeDimensionalNavigation) return KXFlowCoverNavigationView::create();
    return KXLineCoverNavigationView::create();
}

std::string KXFolioFlip::goBackPageID() const {
    // The page controller remembers the page shown before; after the device
    // turned, that page's twin in the orientation of the page shown.
    if (!_pageController) return {};
    auto shown = _pageController->currentPageEntity;
    const bool sameOrientation = shown && shown->isVerticalPageType == _pageController->lastPageIsVertical;
    return sameOrientation ? _pageController->lastPageID : _pageController->lastPageLinkID;
}

void KXFolioFlip::logShownPage() {
    // Once for each page loaded: a turn that ends after a later go-to already
    // showed its page writes no second line.
    if (shownPageLogged_) return;
    shownPageLogged_ = true;
    if (!base::eventLogEnabled()) return;
    // The go-back history as it stands: the page a go-back would reach, when
    // it is a page of the book other than the one shown, then the page shown.
    const std::string shownId = _pageController && _pageController->currentPageEntity
                                    ? _pageController->currentPageEntity->entityid
                                    : currentPageid;
    const std::string back = goBackPageID();
    auto book = bookEntity.lock();
    const bool reachable = !back.empty() && back != shownId &&
                           (searchPageIndex(back) != -1 || (book && book->getPageSection(back) != -1));
    const std::string history = reachable ? back + "," + shownId : shownId;
    base::logEvent("page", shownId + " section=" + std::to_string(currentSectionIndex) +
                               " index=" + std::to_string(currentPageIndex) + " sub=-1 history=" + history);
}

// ---- opening and start -----------------------------------------------------

void KXFolioFlip::openBook() {
    // A turner made without init gets its parts here.
    if (!_pageController || !pageFlipper) init();
    KXFlipBaseController::openBook();
    closed_ = false;
    auto self = strongSelf<KXFolioFlip>();
    auto book = bookEntity.lock();
    auto view = turnerView();
    const gfx::Rect frame = view ? view->frame() : gfx::Rect{};
    const gfx::Rect area{0, 0, frame.size.width, frame.size.height};

    _pageController->setRootPath(rootPath);
    _pageController->setup(area);
    auto page = pageView();
    if (view) {
        view->setUserInteractionEnabled(true);
        if (page) view->addSubview(page);
    }
    _pageController->setupGesture();

    navView = makeNavView();
    setUpNavView(view);

    pageFlipper->setFrame(frame);
    _pageController->setBookEntity(book);

    if (coverController) {
        coverController->setRootPath(rootPath);
        coverController->setFlipController(self);
        coverController->setup(area);
        auto coverView = coverController->viewController();
        if (coverView && page) page->addSubview(coverView->view());
    }
}

void KXFolioFlip::strartView() {
    if (sectionPages.empty()) return;
    if (auto page = pageView()) page->setUserInteractionEnabled(false);
    auto launch = showLaunchPanelHidden();
    _pageController->loadEntity(launch);
    _pageController->beginView();
    // The start delay is read after the launch page began: its playing
    // time lengthens the wait.
    base::Weak<KXFolioFlip> weak = weakSelf<KXFolioFlip>();
    scheduleLaunch([weak] {
        if (auto me = weak.lock()) me->onLaunched();
    });
}

void KXFolioFlip::onLaunched() {
    // A go-to on the launch screen shows the first page itself.
    if (!launchDue()) return;
    _pageController->clean();
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    if (sectionPages.empty()) return;
    loadPage(currentPageIndex);
    showAroundFirstPage();
    loadCoverByPageID(currentPageid);
    _pageController->beginView();
    logShownPage();
    schedulePagePictures();
}

void KXFolioFlip::showAroundFirstPage() {
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    showSectionNavView();
    if (backgroundMusic) playBackgroundMusic();
    if (auto page = pageView()) page->setUserInteractionEnabled(true);
}

// ---- turning ---------------------------------------------------------------

void KXFolioFlip::nextPage() {
    base::logEvent("turner", "next");
    goToNeighbourPage(1);
}

void KXFolioFlip::prePage() {
    base::logEvent("turner", "previous");
    goToNeighbourPage(-1);
}

void KXFolioFlip::homePage() {
    base::logEvent("turner", "home");
    goToHomePage();
}

bool KXFolioFlip::gotoPage(int index, bool animate) {
    const bool inside = index >= 0 && static_cast<std::size_t>(index) < sectionPages.size();
    const bool started = KXFlipBaseController::gotoPage(index, animate);
    // The base logs an index outside the section itself.
    if (!started && inside) base::logEvent("turner", "refused goto-index " + std::to_string(index));
    return started;
}

bool KXFolioFlip::confireGotoPageAnimate(int index, bool animate) {
    // An unanimated go-to is never refused.
    if (!animate) isBusy = false;
    if (isBusy || index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) {
        confireGotoPage = false;
        return false;
    }
    bool forward = currentPageIndex < index;
    if (confireGotoPage) {
        if (preSectionIndex < nextSectionIndex) forward = true;
        else if (nextSectionIndex < preSectionIndex) forward = false;
    }
    currentPageIndex = index;
    currentPageid = sectionPages[static_cast<std::size_t>(index)];
    if (animate) {
        if (audioPlayer) {
            audioPlayer->setCurrentTime(0);
            audioPlayer->play();
        }
        // An unassigned home page id differs from every id.
        if (forward && (homePageid.empty() || currentPageid != homePageid)) animationFlipNext();
        else animationFlipPre();
    } else {
        changePage();
        isBusy = false;
    }
    confireGotoPage = false;
    return true;
}

void KXFolioFlip::animationFlipNext() { animationFlip(kFlipperNextPage); }

void KXFolioFlip::animationFlipPre() { animationFlip(kFlipperPrePage); }

void KXFolioFlip::animationFlip(int target) {
    putCoverBack();
    // A cover both pages name stays still above the flip; another one turns
    // with its page, in the pictures.
    const std::string leftCover = _pageController->currentPageEntity ? _pageController->currentPageEntity->beCoveredPageID
                                                                     : std::string();
    const bool inRange = currentPageIndex >= 0 && static_cast<std::size_t>(currentPageIndex) < sectionPages.size();
    auto coming = inRange ? KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(currentPageIndex)], rootPath)
                          : nullptr;
    auto cover = coverView();
    const bool stillCover = cover && !leftCover.empty() && coming && coming->beCoveredPageID == leftCover;
    if (stillCover) cover->setHidden(true);
    // The picture of the page still shown, with its cover unless it stays.
    pageFlipper->setCurrentPage(kFlipperRestPage);
    _pageController->clean();
    animationBegin();
    // The picture of the new page, loaded and not yet begun.
    pageFlipper->setCurrentPage(target, true);
    // Its picture taken, what was built ahead of the flip has served.
    dropPagesAhead();
    if (auto view = turnerView()) {
        view->addSubview(pageFlipper);
        view->bringSubviewToFront(pageFlipper.get());
    }
    pageFlipper->layer()->setZPosition(kFlipperZPosition);
    pageFlipper->setHidden(false);
    if (stillCover) liftCoverAboveFlipper();
}

base::Strong<ui::View> KXFolioFlip::coverView() const {
    auto controller = coverController ? coverController->viewController() : nullptr;
    return controller ? controller->view() : nullptr;
}

void KXFolioFlip::liftCoverAboveFlipper() {
    auto cover = coverView();
    auto page = pageView();
    auto view = turnerView();
    if (!cover || !page || !view || cover->superview() != page.get()) {
        if (cover) cover->setHidden(false);
        return;
    }
    const auto& siblings = page->subviews();
    liftedIndex_ = siblings.size();
    for (std::size_t i = 0; i < siblings.size(); ++i)
        if (siblings[i] == cover) liftedIndex_ = i;
    liftedFrom_ = page;
    const gfx::Rect frame = cover->frame();
    const gfx::Point origin = page->frame().origin;
    view->insertSubviewAbove(cover, pageFlipper.get());
    cover->setFrame({origin.x + frame.origin.x, origin.y + frame.origin.y, frame.size.width, frame.size.height});
    cover->layer()->setZPosition(kFlipperZPosition + 1);
    cover->setHidden(false);
}

void KXFolioFlip::putCoverBack() {
    auto page = liftedFrom_.lock();
    liftedFrom_.reset();
    auto cover = coverView();
    if (!cover) return;
    cover->setHidden(false);
    if (!page) return;
    const gfx::Rect frame = cover->frame();
    const gfx::Point origin = page->frame().origin;
    cover->layer()->setZPosition(0);
    page->insertSubview(cover, std::min(liftedIndex_, page->subviews().size()));
    cover->setFrame({frame.origin.x - origin.x, frame.origin.y - origin.y, frame.size.width, frame.size.height});
}

void KXFolioFlip::animationBegin() {
    if (closed_) return;
    if (auto panel = controlPanelViewController.lock()) panel->disable();
    _pageController->clean();
    displayPage();
    displayCover();
    isBusy = true;
}

void KXFolioFlip::animationEnd() {
    if (closed_) return;
    putCoverBack();
    pageFlipper->removeFromSuperview();
    pageFlipper->setHidden(true);
    if (auto panel = controlPanelViewController.lock()) panel->enable();
    _pageController->beginView();
    if (coverController) coverController->beginView();
    isBusy = false;
    logShownPage();
    pageShownOnLaunchScreen();
    schedulePagePictures();
    turnEnded();
}

void KXFolioFlip::delayShow() {
    putCoverBack();
    // The pages around the one shown now are others.
    dropPagesAhead();
    _pageController->clean();
    displayPage();
    _pageController->beginView();
    displayCover();
    logShownPage();
    pageShownOnLaunchScreen();
    schedulePagePictures();
}

void KXFolioFlip::displayPage() { loadPage(currentPageIndex); }

void KXFolioFlip::displayCover() { loadCoverWithPage(currentPageIndex); }

bool KXFolioFlip::returnToLastPage(bool animate) {
    base::logEvent("turner", std::string("back animate=") + folioFlag(animate));
    return gotoPageWithPageID(goBackPageID(), animate);
}

// ---- loading ---------------------------------------------------------------

void KXFolioFlip::loadPage(int index) {
    if (navView) navView->popdown();
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (auto panel = controlPanelViewController.lock())
        panel->refreshPanel(currentPageIndex, static_cast<int>(sectionPages.size()), page->enbableNavigation);
    currentPageid = page->entityid;
    _pageController->loadEntity(page);
    shownPageLogged_ = false;
    if (_pageController->currentPageEntity) isVerticalPageType = _pageController->currentPageEntity->isVerticalPageType;
    auto book = bookEntity.lock();
    if (navView && book) {
        navView->allPageIdArr = book->getAllPageId(currentSectionIndex, rootPath);
        if (navView->allSectionPageId.empty()) navView->allSectionPageId = book->getAllSectionPageId();
    }
}

void KXFolioFlip::loadCoverWithPage(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (!coverController) return;
    coverController->clean();
    coverController->loadCoverWithCurrentPageEntity(page);
    coverController->beginView();
}

void KXFolioFlip::loadCoverByPageID(const std::string& pageId) {
    auto book = bookEntity.lock();
    auto page = KXPageDecoder::decode(pageId, book ? book->rootPath : rootPath);
    if (!coverController) return;
    coverController->clean();
    coverController->loadCoverWithCurrentPageEntity(page);
    coverController->beginView();
}

// ---- navigation, orientation, close -----------------------------------------

void KXFolioFlip::onNav() {
    toggleNavView();
}

void KXFolioFlip::setAutoPlay(bool value) { _pageController->setIsAutoPlay(value); }

gfx::Rect KXFolioFlip::getPageRect() {
    auto page = pageView();
    return page ? page->frame() : gfx::Rect{};
}

bool KXFolioFlip::checkOrientation(int orientation) {
    isOrientation = _pageController->checkOrientation(orientation);
    if (auto shown = _pageController->currentPageEntity) isVerticalPageType = shown->isVerticalPageType;
    return isOrientation;
}

void KXFolioFlip::changeToOrientation(int orientation) {
    const bool portrait = navViewFollowsOrientation(orientation);
    auto shown = _pageController->currentPageEntity;
    if (!shown || shown->linkPageID.empty() || shown->isVerticalPageType == portrait) return;
    auto twin = KXPageDecoder::decode(shown->linkPageID, rootPath);
    // A twin the page pack lacks is no usable twin: the layout stays.
    if (!twin || twin->entityid.empty()) return;
    if (auto view = turnerView()) view->setFrame(gfx::Rect{0, 0, twin->width, twin->height});
    _pageController->setBookEntity(bookEntity.lock());
    gotoPageWithPageID(twin->entityid, false);
    if (auto now = _pageController->currentPageEntity)
        pageFlipper->setFrame(gfx::Rect{0, 0, now->width, now->height});
    _pageController->beginView();
}

void KXFolioFlip::close() {
    KXFlipBaseController::close();
    // Nothing of the turner or its flipper runs after the book closed: the
    // pending steps are dropped, and a flip still running ends without
    // beginning a page or enabling the panel.
    closed_ = true;
    base::RunLoop::main().cancel(this);
    if (pageFlipper) {
        base::RunLoop::main().cancel(pageFlipper.get());
        pageFlipper->endFlip();
    }
    putCoverBack();
    _pageController->clean();
    if (coverController) coverController->clean();
    dropPagesAhead();
}

// ---- data source of the flipper --------------------------------------------

base::Strong<ui::View> KXFolioFlip::viewForPage(int page, FolioPageFlipper* flipper) {
    (void)page;
    (void)flipper;
    return pictureViewOfPage();
}

base::Strong<ui::View> KXFolioFlip::pictureViewOfPage() const {
    auto imageView = ui::ImageView::create();
    auto shownView = pageView();
    auto shown = _pageController ? _pageController->currentPageEntity : nullptr;
    if (!shownView) return imageView;
    const gfx::Rect rect{0, 0, shown ? shown->width : 0, shown ? shown->height : 0};
    imageView->setImage(KXViewCrop::crop(*shownView, rect));
    imageView->setFrame(rect);
    return imageView;
}

void KXFolioFlip::schedulePagePictures() {
    const std::uint64_t generation = ++pictureGeneration_;
    base::Weak<KXFolioFlip> weak = weakSelf<KXFolioFlip>();
    base::RunLoop::main().performAfter(kPagePictureDelay, weak, [weak, generation] {
        auto me = weak.lock();
        if (!me || !me->picturesWanted(generation)) return;
        if (auto view = me->pictureViewOfPage()) imageByRenderingView(*view);
        me->dropPagesAhead();
        me->pictureAheadLater(generation, me->currentPageIndex + 1, me->currentPageIndex - 1);
    });
}

bool KXFolioFlip::picturesWanted(std::uint64_t generation) const {
    return generation == pictureGeneration_ && !closed_ && !isBusy && pageView();
}

void KXFolioFlip::pictureAheadLater(std::uint64_t generation, int index, int thenIndex) {
    // One page a turn of the run loop, so that no frame waits for both.
    base::Weak<KXFolioFlip> weak = weakSelf<KXFolioFlip>();
    base::RunLoop::main().performAfter(0, weak, [weak, generation, index, thenIndex] {
        auto me = weak.lock();
        if (!me || !me->picturesWanted(generation)) return;
        me->pictureAhead(index);
        if (thenIndex != index) me->pictureAheadLater(generation, thenIndex, thenIndex);
    });
}

void KXFolioFlip::pictureAhead(int index) {
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return;
    auto turner = turnerView();
    if (!turner) return;
    auto page = KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
    if (!page || page->entityid.empty()) return;
    // The cover as displayCover loads it; a turner with a cover of another
    // kind, whose page view then differs, gets no picture ahead that fits.
    const bool withCover = dynamic_cast<KXsingleCoverController*>(coverController.get()) != nullptr;
    auto cover = withCover ? KXPageDecoder::decode(page->beCoveredPageID, coverController->rootPath()) : nullptr;
    // Loading a page of fixed background puts that background on the
    // screen, under the page shown: such a page is loaded only to be shown.
    if (page->state == KXPageEntity::PAGE_STATIC_STATE || (cover && cover->state == KXPageEntity::PAGE_STATIC_STATE))
        return;
    // Made as openBook makes the page controller and the cover, but out of
    // the view tree. Its behaviours reach the turner (which lays the page
    // out), but nothing of it begins, so none runs.
    const gfx::Rect area{0, 0, turner->frame().size.width, turner->frame().size.height};
    auto self = strongSelf<KXFolioFlip>();
    // Loading a page makes it the accelerometer's delegate: the page shown
    // stays that.
    const auto tilt = ui::Accelerometer::shared().delegate();
    PageAhead ahead;
    ahead.page = base::make<KXPageController>();
    ahead.behavior = base::make<KXBehaviorController>();
    ahead.behavior->setFlipController(self);
    ahead.behavior->setPageController(ahead.page);
    ahead.page->setBehaviorController(ahead.behavior);
    ahead.page->setRootPath(rootPath);
    ahead.page->setup(area);
    ahead.page->setBookEntity(bookEntity.lock());
    auto view = ahead.page->pageViewController ? ahead.page->pageViewController->view() : nullptr;
    if (!view) return;
    if (withCover) {
        ahead.cover = base::make<KXsingleCoverController>();
        ahead.cover->setRootPath(coverController->rootPath());
        ahead.cover->setFlipController(self);
        ahead.cover->setup(area);
        if (auto coverPage = ahead.cover->pageController()) coverPage->loadEntity(cover);
        if (auto coverView = ahead.cover->viewController()) view->addSubview(coverView->view());
    }
    ahead.page->loadEntity(page);
    if (tilt) ui::Accelerometer::shared().setDelegate(tilt);
    else ui::Accelerometer::shared().clearDelegate();
    KXViewCrop::crop(*view, gfx::Rect{0, 0, page->width, page->height});
    pagesAhead_.push_back(std::move(ahead));
}

void KXFolioFlip::dropPagesAhead() {
    auto pages = std::move(pagesAhead_);
    pagesAhead_.clear();
    for (const PageAhead& ahead : pages) {
        if (ahead.page) ahead.page->clean();
        if (ahead.cover) ahead.cover->clean();
    }
}

int KXFolioFlip::numberOfPagesForPageFlipper(FolioPageFlipper* flipper) {
    (void)flipper;
    return kFlipperPages;
}

void KXFolioFlip::flipEnd() { animationEnd(); }
