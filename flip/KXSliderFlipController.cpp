#include "flip/KXSliderFlipController.h"

#include "book/KXBookEntity.h"
#include "book/KXPageDecoder.h"
#include "book/KXPageEntity.h"
#include "flip/KXCoverBaseViewController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderContainerController.h"
#include "flip/KXSliderCoverController.h"
#include "flip/KXSliderCoverPageController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "panel/KXBaseControlPanelViewController.h"
#include "panel/KXNavView.h"
#include "panel/KXNavViews.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"
#include "platform/media/AudioPlayer.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/ScrollView.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstddef>

namespace {

const char* sliderFlag(bool value) { return value ? "1" : "0"; }

} // namespace

KXSliderFlipController::KXSliderFlipController()
    : sliderContainerController(base::make<KXSliderContainerController>()),
      page1Controller(base::make<KXSliderPageController>()),
      page2Controller(base::make<KXSliderPageController>()),
      page3Controller(base::make<KXSliderPageController>()),
      scrollView(base::make<ui::ScrollView>()) {
    behaviorController = base::make<KXBehaviorController>();
    for (const auto& column : {page1Controller, page2Controller, page3Controller})
        column->setBehController(behaviorController);
    isWithGotoSubPage = false;
    isWithSectionChange = false;
    isBusy = false;
    isGotoPage = false;
    canScroll = true;
    endDecelerate = true;
    changeLeftCover = false;
    changeRightCover = false;
    coverController = base::make<KXSliderCoverController>();
}

KXSliderFlipController::~KXSliderFlipController() = default;

void KXSliderFlipController::linkSelf() {
    if (linked_) return;
    linked_ = true;
    auto self = strongSelf<KXSliderFlipController>();
    behaviorController->setFlipController(self);
    if (coverController) {
        coverController->setFlipController(self);
        if (auto coverBehavior = coverController->behaviorController()) coverBehavior->setFlipController(self);
    }
    base::Weak<KXSliderFlipController> weak = self;
    scrollEnabledObserver_ = base::NotificationCenter::defaultCenter().addObserver(
        weak, kNotificationScrollEnabled, {}, [weak](const base::Notification& n) {
            if (auto me = weak.lock()) me->setScrollVIewEnabled(n);
        });
}

void KXSliderFlipController::teardown() {
    scrollEnabledObserver_.remove();
    sliderContainerController.reset();
    for (auto* column : {&page1Controller, &page2Controller, &page3Controller}) {
        if (*column) (*column)->view()->removeFromSuperview();
    }
    page1Controller.reset();
    page2Controller.reset();
    page3Controller.reset();
    if (scrollView) {
        scrollView->setDelegate({});
        scrollView->removeFromSuperview();
        scrollView.reset();
    }
    subpageid.clear();
    clearHistory();
    KXFlipBaseController::teardown();
}

base::Strong<KXSliderCoverController> KXSliderFlipController::sliderCoverController() const {
    return std::dynamic_pointer_cast<KXSliderCoverController>(coverController);
}

// ---- geometry ----

float KXSliderFlipController::pageWidth() const {
    auto controller = viewController.lock();
    return controller ? controller->view()->frame().size.width : 0;
}

float KXSliderFlipController::pageHeight() const {
    auto controller = viewController.lock();
    return controller ? controller->view()->frame().size.height : 0;
}

float KXSliderFlipController::columnX(const base::Strong<KXSliderPageController>& column) {
    return column ? column->view()->frame().origin.x : -1;
}

gfx::Rect KXSliderFlipController::columnFrame(const base::Strong<KXSliderPageController>& column) {
    return column ? column->view()->frame() : gfx::Rect{};
}

void KXSliderFlipController::setColumnFrame(const base::Strong<KXSliderPageController>& column,
                                            const gfx::Rect& frame) {
    if (column) column->view()->setFrame(frame);
}

void KXSliderFlipController::setColumnViewsInteraction(bool enabled) {
    for (const auto& column : {page1Controller, page2Controller, page3Controller})
        if (column) column->view()->setUserInteractionEnabled(enabled);
}

base::Strong<KXSliderPageController> KXSliderFlipController::firstPage() const {
    if (columnX(page1Controller) == 0) return page1Controller;
    if (columnX(page2Controller) == 0) return page2Controller;
    return page3Controller;
}

base::Strong<KXSliderPageController> KXSliderFlipController::middlePage() const {
    const float w = pageWidth();
    if (columnX(page1Controller) == w) return page1Controller;
    if (columnX(page2Controller) == w) return page2Controller;
    return page3Controller;
}

base::Strong<KXSliderPageController> KXSliderFlipController::lastPage() const {
    const float w = 2 * pageWidth();
    if (columnX(page1Controller) == w) return page1Controller;
    if (columnX(page2Controller) == w) return page2Controller;
    return page3Controller;
}

base::Strong<KXSliderPageController> KXSliderFlipController::searchCurrentSliderPage() const {
    const float x = scrollView ? scrollView->contentOffset().x : 0;
    for (const auto& column : {page1Controller, page2Controller}) {
        const gfx::Rect frame = columnFrame(column);
        if (frame.origin.x <= x && x < frame.origin.x + frame.size.width) return column;
    }
    return page3Controller;
}

int KXSliderFlipController::searchPageIndexInSection(const std::string& pageId) const {
    return searchPageIndex(pageId);
}

std::shared_ptr<KXPageEntity> KXSliderFlipController::searchSubPageInSection(const std::string& pageId) const {
    if (pageId.empty()) return nullptr;
    for (const auto& id : sectionPages) {
        auto header = KXPageDecoder::decode(id, rootPath);
        if (!header) continue;
        for (const auto& sub : header->navPages)
            if (sub == pageId) return header;
    }
    return nullptr;
}

std::shared_ptr<KXPageEntity> KXSliderFlipController::sectionPageHeader(int index) const {
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return nullptr;
    return KXPageDecoder::decode(sectionPages[static_cast<std::size_t>(index)], rootPath);
}

void KXSliderFlipController::loadColumn(const base::Strong<KXSliderPageController>& column, int index) {
    auto header = sectionPageHeader(index);
    if (!column || !header) return;
    column->loadPage(header);
    column->setPageIndex(index);
}

void KXSliderFlipController::refreshPanelForPage(const std::shared_ptr<KXPageEntity>& page) {
    auto panel = controlPanelViewController.lock();
    if (!panel) return;
    panel->refreshPanel(currentPageIndex, static_cast<int>(sectionPages.size()),
                        page ? page->enbableNavigation : true);
}

void KXSliderFlipController::postPageChange(const std::string& pageId) {
    base::NotificationCenter::defaultCenter().post(kPageChangeRefreshTag, base::Value(pageId));
}

void KXSliderFlipController::logShownPage() {
    // The base's go-to by id reads the current page id (the section a go-to
    // leaves, the twin of the page shown): keep it on the main page of the
    // column shown.
    auto column = currentPageController.lock();
    if (column && column->currentPageEntity) currentPageid = column->currentPageEntity->entityid;
    // The history's change is taken at every page shown, logged or not, so
    // that what it keeps stays that of one page change.
    const std::string change = takeHistoryChange();
    if (!base::eventLogEnabled()) return;
    std::string id;
    int sub = -1;
    if (column) {
        sub = column->subPageIndex;
        auto shown = column->getCurrentPageController();
        if (shown && shown->currentPageEntity) id = shown->currentPageEntity->entityid;
        else if (column->currentPageEntity) id = column->currentPageEntity->entityid;
    }
    // The history's length and what changed in it since the last page line
    // (the whole history at every line grew with the square of the turns).
    base::logEvent("page", id + " section=" + std::to_string(currentSectionIndex) +
                               " index=" + std::to_string(currentPageIndex) + " sub=" + std::to_string(sub) +
                               " depth=" + std::to_string(_goBackArray.size()) + " history=" + change);
}

void KXSliderFlipController::historyChangesFrom(std::size_t from) {
    while (historyLogged_ > from) {
        --historyLogged_;
        historyDropped_.push_back(_goBackArray[historyLogged_]);
    }
}

void KXSliderFlipController::pushHistory(const std::string& id) { _goBackArray.push_back(id); }

void KXSliderFlipController::popHistory() {
    if (_goBackArray.empty()) return;
    historyChangesFrom(_goBackArray.size() - 1);
    _goBackArray.pop_back();
}

void KXSliderFlipController::eraseHistoryAt(std::size_t index) {
    if (index >= _goBackArray.size()) return;
    historyChangesFrom(index);
    _goBackArray.erase(_goBackArray.begin() + static_cast<std::ptrdiff_t>(index));
}

void KXSliderFlipController::clearHistory() {
    _goBackArray.clear();
    historyLogged_ = 0;
    historyDropped_.clear();
}

std::string KXSliderFlipController::takeHistoryChange() {
    std::string change;
    auto add = [&](char sign, const std::string& entry) {
        if (!change.empty()) change += ',';
        change += sign;
        change += entry;
    };
    for (const auto& entry : historyDropped_) add('-', entry);
    for (std::size_t i = historyLogged_; i < _goBackArray.size(); ++i) add('+', _goBackArray[i]);
    historyDropped_.clear();
    historyLogged_ = _goBackArray.size();
    return change;
}

// ---- opening and start ----

base::Strong<KXNavView> KXSliderFlipController::makeNavView() const {
    // The cover flow or the thumbnail strip, as the book asks; the turner
    // talks to either through the navigation view base.
    auto book = bookEntity.lock();
    return makeNavViewForBook(book ? book->navType : std::string());
}

void KXSliderFlipController::openBook() {
    KXFlipBaseController::openBook();
    linkSelf();
    auto self = strongSelf<KXSliderFlipController>();
    auto book = bookEntity.lock();
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        column->setupRootPath(rootPath);
        column->setBookEntity(book);
        column->setSliderFlipController(self);
    }

    const float w = pageWidth();
    const float h = pageHeight();
    scrollView->setFrame(gfx::Rect{0, 0, w, h});
    scrollView->setContentSize(gfx::Size{3 * w, h});
    scrollView->pagingEnabled = true;
    scrollView->setDelegate(weakSelf<KXSliderFlipController>());
    scrollView->decelerationRate = ui::ScrollView::DecelerationRateFast;
    scrollView->showsHorizontalScrollIndicator = false;
    scrollView->showsVerticalScrollIndicator = false;
    // Page turns by hand take only the drags that nothing on the page takes.
    if (auto* pan = scrollView->panGestureRecognizer()) pan->yieldsToInnerViews = true;

    float x = 0;
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        const gfx::Rect frame{x, 0, w, h};
        column->setup(frame);
        column->view()->setFrame(frame);
        scrollView->addSubview(column->view());
        x += w;
    }
    auto controller = viewController.lock();
    auto turnerView = controller ? controller->view() : nullptr;
    if (turnerView) {
        turnerView->setUserInteractionEnabled(true);
        turnerView->addSubview(scrollView);
    }

    navView = makeNavView();
    setUpNavView(turnerView);

    currentPageController = page1Controller;
    refreshLayout();

    if (auto cover = coverController) {
        cover->setRootPath(rootPath);
        cover->setup(gfx::Rect{0, 0, w, h});
        if (auto coverView = cover->viewController(); coverView && turnerView) {
            // Above the pages, below the navigation view: the thumbnails
            // cover the ribbons as they cover the pages.
            if (navView && navView->superview() == turnerView.get())
                turnerView->insertSubviewBelow(coverView->view(), navView.get());
            else
                turnerView->addSubview(coverView->view());
        }
    }
}

void KXSliderFlipController::beginView() {
    if (page1Controller) page1Controller->beginView();
}

void KXSliderFlipController::strartView() {
    if (sectionPages.empty()) return;
    resetPageLayout();
    scrollView->setUserInteractionEnabled(false);
    auto launch = showLaunchPanelHidden();
    page1Controller->loadPage(launch);
    page1Controller->beginView();
    // The start delay is read after the launch page began: its playing
    // time lengthens the wait.
    base::Weak<KXSliderFlipController> weak = weakSelf<KXSliderFlipController>();
    scheduleLaunch([weak] {
        if (auto me = weak.lock()) me->onLaunched();
    });
}

void KXSliderFlipController::onLaunched() {
    if (sectionPages.empty()) return;
    // A go-to asked for on the launch screen (a key) shows the first page
    // itself, once its scroll has ended: the launch would lay the columns
    // out again, which would stop its scroll with no end to come, and load
    // and begin its page a second time.
    if (!launchDue()) return;
    loadPage(currentPageIndex);
    showAroundFirstPage();

    auto column = currentPageController.lock();
    if (!column) return;
    postPageChange(column->currentPageEntity ? column->currentPageEntity->entityid : std::string());
    auto cover = sliderCoverController();
    if (cover) {
        cover->initEntity(column->currentPageEntity);
        column->setCoverPageController(cover->getCurrentPageController());
    }
    // The first column, current at the launch, begins its page (a go-to on
    // the launch screen began the page it landed on and ended the launch
    // there: a page begun twice would start its media again).
    if (column == page1Controller) beginView();
    logShownPage();
}

void KXSliderFlipController::showAroundFirstPage() {
    scrollView->setUserInteractionEnabled(true);
    if (auto panel = controlPanelViewController.lock()) panel->view()->setHidden(false);
    showNavViewOfSection();
    if (backgroundMusic) playBackgroundMusic();
}

void KXSliderFlipController::showNavViewOfSection() {
    auto book = bookEntity.lock();
    if (!navView || !book) return;
    navView->snapshots = book->getSectionSnapshots(currentSectionIndex);
    navView->snapshotsIndesign = book->getIndesignSectionSnapshots(currentSectionIndex, rootPath);
    navView->snapTitles = book->getSectionSnapTitles(currentSectionIndex);
    navView->allPageIdArr = book->getAllPageId(currentSectionIndex, rootPath);
    if (navView->allSectionPageId.empty()) navView->allSectionPageId = book->getAllSectionPageId();
    navView->refresh();
    navView->setHidden(false);
}

// ---- the reader's scrolling ----

bool KXSliderFlipController::changeCover(int direction) {
    auto cover = sliderCoverController();
    auto shownColumn = cover ? cover->getCurrentPageController() : nullptr;
    const std::string shownCover = shownColumn ? shownColumn->currentCoverPageid : std::string();
    const int last = static_cast<int>(sectionPages.size()) - 1;
    int index = currentPageIndex;
    if (!isGotoPage) {
        if (direction == kCoverPrevious) {
            if (currentPageIndex == 0) return false;
            index = currentPageIndex - 1;
        } else {
            if (currentPageIndex == last) return false;
            index = currentPageIndex + 1;
        }
    }
    auto candidate = sectionPageHeader(index);
    const std::string coverId = candidate ? candidate->beCoveredPageID : std::string();
    if (coverId == shownCover) return false;
    if (cover) cover->loadCoverPageEntity(candidate, direction);
    return true;
}

void KXSliderFlipController::scrollViewWillBeginDragging(ui::ScrollView* view) {
    const gfx::Point offset = scrollView->contentOffset();
    if (sliderContainerController) {
        sliderContainerController->setBeginDragX(offset.x);
        sliderContainerController->setIsInitPos(false);
        sliderContainerController->setScrollSpace(scrollView->frame().size.width);
    }
    base::NotificationCenter::defaultCenter().post(kPageBeginDragging);
    if (auto cover = sliderCoverController()) cover->scrollViewWillBeginDragging(view);
    currentLeftBound = offset;
    currentrightBound = gfx::Point{offset.x + scrollView->frame().size.width, offset.y};
    endDecelerate = false;
    changeLeftCover = false;
    changeRightCover = false;
    changeRightCover = changeCover(kCoverNext);
    changeLeftCover = changeCover(kCoverPrevious);
}

void KXSliderFlipController::scrollViewDidScroll(ui::ScrollView* view) {
    if (isGotoPage) scrollView->setScrollEnabled(false);
    if (sliderContainerController) {
        sliderContainerController->setPage1Controller(firstPage());
        sliderContainerController->setPage2Controller(middlePage());
        sliderContainerController->setPage3Controller(lastPage());
        sliderContainerController->setCurPageController(currentPageController.lock());
        sliderContainerController->scrollViewDidScroll(view);
    }
    if (endDecelerate) return;
    followCover();
}

void KXSliderFlipController::followCover() {
    // The cover layer stands as far from its current column as the slots
    // stand from the page shown, toward a neighbour whose cover differs; it
    // stays put toward one that shares the cover. Derived from where the
    // slots are at every step, it cannot fall out of step whatever the
    // drag did before.
    auto cover = sliderCoverController();
    auto column = currentPageController.lock();
    if (!cover || !column) return;
    float distance = scrollView->contentOffset().x - columnX(column);
    if ((distance > 0 && !changeRightCover) || (distance < 0 && !changeLeftCover)) distance = 0;
    cover->followStrip(distance);
}

void KXSliderFlipController::settleCover(const base::Strong<KXSliderPageController>& shownColumn) {
    auto cover = sliderCoverController();
    if (!cover || !shownColumn) return;
    auto shown = shownColumn->getCurrentPageController();
    auto page = shown && shown->currentPageEntity ? shown->currentPageEntity : shownColumn->currentPageEntity;
    cover->settleOnPage(page);
}

void KXSliderFlipController::scrollViewWillBeginDecelerating(ui::ScrollView* view) {
    base::RunLoop::main().cancel(this);
    scrollView->setScrollEnabled(false);
    setColumnViewsInteraction(false);
    if (auto cover = sliderCoverController()) cover->scrollViewWillBeginDecelerating(view);
}

void KXSliderFlipController::scrollViewDidEndDecelerating(ui::ScrollView* /*view*/) {
    endDecelerate = true;
    auto cover = sliderCoverController();
    auto found = searchCurrentSliderPage();
    // The cover of the page the slots came to rest on, however the drag
    // ended (a fling, a reversal, a drag taken back).
    settleCover(found);
    auto old = currentPageController.lock();
    if (found && found != old) {
        if (old) {
            old->clean();
            old->loadPage(old->currentPageEntity);
        }
        currentPageController = found;
        currentPageIndex = found->pageIndex;
        if (cover) found->setCoverPageController(cover->getCurrentPageController());
        arrangePage();
        refreshPanelForPage(found->currentPageEntity);
        const std::string id = found->currentPageEntity ? found->currentPageEntity->entityid : std::string();
        postPageChange(id);
        if (_goBackArray.empty() || _goBackArray.back() != id) pushHistory(id);
        found->beginView();
        logShownPage();
    }
    scrollView->setScrollEnabled(canScroll);
    base::Weak<KXSliderFlipController> weak = weakSelf<KXSliderFlipController>();
    base::RunLoop::main().performAfter(kBeginViewCurrentDelay, weak, [weak] {
        if (auto me = weak.lock()) me->beginViewCurrent();
    });
    if (scrollView->contentSize().width <= scrollView->frame().size.width + 1.0f)
        scrollView->setContentOffset(gfx::Point{0, 0}, false);
    turnEnded();
}

// ---- go-to, history, sections ----

bool KXSliderFlipController::returnToLastPage(bool animate) {
    base::logEvent("turner", std::string("back animate=") + sliderFlag(animate));
    if (_goBackArray.size() < 2) {
        _isGoBack = false;
        return false;
    }
    auto column = currentPageController.lock();
    // The page shown is the column's page, one of its sub-pages after a
    // go-to down the column, or the twin of the page recorded after a turn
    // of the device: any of these entries is the page being left.
    const std::string mainId =
        column && column->currentPageEntity ? column->currentPageEntity->entityid : std::string();
    const std::string twinId = column && column->currentPageEntity ? column->currentPageEntity->linkPageID : std::string();
    const auto shownPage = column ? column->getCurrentPageController() : nullptr;
    const std::string shownId =
        shownPage && shownPage->currentPageEntity ? shownPage->currentPageEntity->entityid : mainId;
    const std::string& last = _goBackArray.back();
    if (!mainId.empty() && (last == mainId || last == shownId || (!twinId.empty() && last == twinId)))
        popHistory();
    std::string target = _goBackArray.back();
    // A page of the other orientation than the one shown (the device has
    // turned since) is shown as its twin in this orientation.
    if (column && column->currentPageEntity) {
        auto entry = KXPageDecoder::decode(target, rootPath);
        if (entry && !entry->linkPageID.empty() &&
            entry->isVerticalPageType != column->currentPageEntity->isVerticalPageType)
            target = entry->linkPageID;
    }
    return gotoUnrecorded([&] { return gotoPageWithPageID(target, animate); });
}

bool KXSliderFlipController::gotoUnrecorded(const std::function<bool()>& go) {
    _isGoBack = true;
    const bool started = go();
    // A jump that never reached the go-to (an id no section holds) must not
    // leave the next go-to unrecorded.
    _isGoBack = false;
    return started;
}

bool KXSliderFlipController::gotoPageWithPageID(const std::string& pageId, bool animate) {
    auto book = bookEntity.lock();
    const bool inSections = searchPageIndex(pageId) != -1 || (book && book->getPageSection(pageId) != -1);
    if (inSections || !searchSubPageInSection(pageId)) return KXFlipBaseController::gotoPageWithPageID(pageId, animate);
    base::logEvent("turner", "goto " + pageId + " animate=" + sliderFlag(animate));
    const bool started = confireGotoPageWithPageID(pageId, animate);
    if (!started) base::logEvent("turner", "refused goto " + pageId);
    else pageChangeStarted();
    return started;
}

bool KXSliderFlipController::confireGotoPageAnimate(int index, bool animate) {
    if (index < 0 || static_cast<std::size_t>(index) >= sectionPages.size()) return false;
    return gotoPageWithPageID(sectionPages[static_cast<std::size_t>(index)], animate);
}

bool KXSliderFlipController::endRefusedGoto() {
    auto column = currentPageController.lock();
    if (column) currentPageIndex = column->pageIndex;
    isBusy = false;
    isGotoPage = false;
    endDecelerate = true;
    return false;
}

bool KXSliderFlipController::confireGotoPageWithPageID(const std::string& pageId, bool animate) {
    const bool goingBack = _isGoBack;
    _isGoBack = false;
    // A go-to while a turn is under way is dropped, and is not recorded.
    if (isBusy) return false;
    // Nor is a go-to to the page shown: nothing changes, and an entry for it
    // would make the next step back land where the reader already is.
    auto column = currentPageController.lock();
    const int place = column ? column->searchSubPageIndex(pageId) : -2;
    const bool shown = place != -2 && place == column->subPageIndex;
    const bool record = !goingBack && !shown;
    // The target is recorded before anything moves, so that go-tos that
    // the move itself runs come after it; a request that ends without
    // moving anything takes its entry back.
    const std::size_t entry = _goBackArray.size();
    if (record) {
        pushHistory(pageId);
        gotoPageId_ = pageId;
    }
    const bool started = runGoto(pageId, animate);
    if (record && !started) {
        if (entry < _goBackArray.size() && _goBackArray[entry] == pageId) eraseHistoryAt(entry);
        gotoPageId_.clear();
    }
    return started;
}

bool KXSliderFlipController::runGoto(const std::string& pageId, bool animate) {
    isGotoPage = true;
    endDecelerate = false;
    changeLeftCover = false;
    changeRightCover = false;

    auto column = currentPageController.lock();
    if (column && column->searchSubPageIndex(pageId) != -2) {
        // The current page or one of its sub-pages: the column moves itself.
        const bool started = column->gotoPageWithPageID(pageId, animate);
        isGotoPage = false;
        if (!started) endDecelerate = true;
        return started;
    }

    isBusy = true;
    const int target = searchPageIndexInSection(pageId);
    if (target != -1) return gotoInSection(pageId, target, animate);

    // A sub-page of another page of the section: to that page first; its
    // landing goes on down the column.
    if (auto owner = searchSubPageInSection(pageId)) {
        subpageid = pageId;
        isWithGotoSubPage = true;
        isBusy = false;
        // Part of this request: recorded once, under the sub-page's id.
        const bool started = gotoUnrecorded([&] { return gotoPageWithPageID(owner->entityid, animate); });
        if (!started) {
            isWithGotoSubPage = false;
            subpageid.clear();
            return false;
        }
        // The nested go-to has its own landing; this one only refreshes.
        commonGotoEnding(pageId, animate, false);
        return true;
    }

    // A page of another section: switch the section lists, then go again.
    auto book = bookEntity.lock();
    const int section = book ? book->getPageSection(pageId) : -1;
    if (section < 0) return endRefusedGoto();
    addFullLayout();
    currentSectionIndex = section;
    sectionPages = book->getSectionPages(section);
    sectionSnapshots = book->getSectionSnapshots(section);
    if (navView) navView->snapTitles = book->getSectionSnapTitles(section);
    if (column) column->setPageIndex(-1);
    currentPageIndex = -1;
    isWithSectionChange = true;
    if (navView) {
        navView->isSectionChange = true;
        navView->snapshots = sectionSnapshots;
        navView->snapshotsIndesign = book->getIndesignSectionSnapshots(section, rootPath);
        navView->allPageIdArr = book->getAllPageId(section, rootPath);
        if (navView->allSectionPageId.empty()) navView->allSectionPageId = book->getAllSectionPageId();
        navView->refresh();
    }
    isBusy = false;
    // The go-to again is this same request reaching its page in the new
    // section: its target is already in the history, so it is not recorded
    // twice (one step back would otherwise land on the page shown).
    const bool started = gotoUnrecorded([&] { return confireGotoPageWithPageID(pageId, animate); });
    if (!started) isWithSectionChange = false;
    return started;
}

bool KXSliderFlipController::gotoInSection(const std::string& pageId, int target, bool animate) {
    auto current = currentPageController.lock();
    if (!current) return endRefusedGoto();
    auto first = firstPage();
    auto middle = middlePage();
    auto last = lastPage();
    currentPageIndex = target;
    const int shown = current ? current->pageIndex : -1;
    const int n = static_cast<int>(sectionPages.size());

    base::Strong<KXSliderPageController> taker;
    base::Strong<KXSliderPageController> exchangeWith;
    if (target > shown) {
        if (current == first) {
            if (target == n - 1 && n != 2)
                exchangeWith = middle;
            else
                taker = middle;
        } else if (current == middle) {
            taker = last;
        } else {
            exchangeWith = middle;
        }
    } else if (target < shown) {
        if (current == middle) {
            taker = first;
        } else if (current == last) {
            if (target == 0)
                exchangeWith = middle;
            else
                taker = middle;
        }
    }

    if (exchangeWith) {
        // The current column moves to the middle without visible movement;
        // the go-to then runs again from there.
        const gfx::Rect a = columnFrame(current);
        setColumnFrame(current, columnFrame(exchangeWith));
        setColumnFrame(exchangeWith, a);
        // The go-to runs again only from the middle; columns that stand
        // nowhere near their places end it instead of exchanging for ever.
        if (middlePage() != current) return endRefusedGoto();
        scrollView->setContentOffset(columnFrame(current).origin, false);
        isBusy = false;
        // The same request, run again from the middle: its target is in the
        // history already, and the request was logged once.
        return gotoUnrecorded([&] { return confireGotoPageWithPageID(pageId, animate); });
    }
    if (!taker) return endRefusedGoto();

    auto header = KXPageDecoder::decode(pageId, rootPath);
    taker->loadPage(header);
    taker->setPageIndex(target);
    const gfx::Point offset = scrollView->contentOffset();
    currentLeftBound = offset;
    currentrightBound = gfx::Point{offset.x + scrollView->frame().size.width, offset.y};
    if (target > shown)
        changeRightCover = changeCover(kCoverNext);
    else
        changeLeftCover = changeCover(kCoverPrevious);
    if (auto cover = sliderCoverController()) cover->scrollViewBeginGoToPage(scrollView.get());
    // The bindings follow this scroll from where it starts, not from where
    // the reader's last drag began.
    if (sliderContainerController) sliderContainerController->beginGoto(offset.x, scrollView->frame().size.width);
    gotoColumn_ = taker;
    // A column already under the strip (the strip left there by an earlier
    // layout) has no scroll to run: an animated offset it already has does
    // nothing and no end would come, so the go-to ends at once, as one
    // without animation does.
    const bool scrolls = animate && columnFrame(taker).origin != offset;
    scrollView->setContentOffset(columnFrame(taker).origin, scrolls);
    commonGotoEnding(pageId, scrolls, true);
    return true;
}

void KXSliderFlipController::commonGotoEnding(const std::string& pageId, bool animate, bool runLanding) {
    if (!animate && runLanding) displayPageWithAnimation();
    refreshPanelForPage(sectionPageHeader(currentPageIndex));
    postPageChange(pageId);
    if (navView && navView->isPoped) navView->popdown();
}

base::Strong<KXSliderPageController> KXSliderFlipController::nearestColumn() const {
    const float x = scrollView ? scrollView->contentOffset().x : 0;
    base::Strong<KXSliderPageController> nearest;
    for (const auto& column : {page1Controller, page2Controller, page3Controller}) {
        if (!column || !column->view()->superview()) continue;
        if (!nearest || std::abs(columnX(column) - x) < std::abs(columnX(nearest) - x)) nearest = column;
    }
    return nearest;
}

base::Strong<KXSliderPageController> KXSliderFlipController::landCutShortGoto() {
    auto target = gotoColumn_.lock();
    gotoColumn_.reset();
    if (!isGotoPage || !target || !scrollView) return nullptr;
    const float x = scrollView->contentOffset().x;
    if (columnX(target) == x) return nullptr;
    // A touch stopped the scroll on its way (the scroll view ends it as any
    // end): the go-to ends where the pages stand. A page of the section the
    // go-to left has no place in the lists now read, so that go-to ends on
    // its own page instead.
    auto column = nearestColumn();
    if (!column || column->pageIndex < 0 || isWithSectionChange) column = target;
    if (columnX(column) != x) scrollView->setContentOffset(gfx::Point{columnX(column), 0}, false);
    return column == target ? nullptr : column;
}

void KXSliderFlipController::learnCutShortLanding(const base::Strong<KXSliderPageController>& column) {
    // The sub-page the go-to was to show next belongs to the page not
    // reached.
    isWithGotoSubPage = false;
    subpageid.clear();
    refreshPanelForPage(column->currentPageEntity);
    const std::string id = column->currentPageEntity ? column->currentPageEntity->entityid : std::string();
    postPageChange(id);
    // The go-to's entry names a page never shown: taken back, so that a
    // step back does not go there; the page shown ends the history.
    if (!_goBackArray.empty() && _goBackArray.back() == gotoPageId_ && gotoPageId_ != id) popHistory();
    if (!id.empty() && (_goBackArray.empty() || _goBackArray.back() != id)) pushHistory(id);
}

void KXSliderFlipController::scrollViewDidEndScrollingAnimation(ui::ScrollView* /*view*/) {
    endDecelerate = true;
    auto cover = sliderCoverController();
    auto cutShortOn = landCutShortGoto();
    settleCover(searchCurrentSliderPage());
    if (isGotoPage) scrollView->setScrollEnabled(true);

    auto first = firstPage();
    auto middle = middlePage();
    auto last = lastPage();
    auto current = searchCurrentSliderPage();
    // A go-to cut short may end on the page it started from: that page
    // runs on.
    if (auto old = currentPageController.lock(); old && old != current) old->clean();

    currentPageController = current;
    currentPageIndex = current ? current->pageIndex : -1;
    if (current && cover) current->setCoverPageController(cover->getCurrentPageController());
    // The page landed on shows its bound objects at their own place, however
    // far the last update of the scroll took them.
    if (sliderContainerController) sliderContainerController->standAtOwnFrames(current);

    const int i = currentPageIndex;
    const int n = static_cast<int>(sectionPages.size());
    if (current == middle) {
        if (i - 1 >= 0) loadColumn(first, i - 1);
        if (i < n - 1) loadColumn(last, i + 1);
    } else if (current == last) {
        if (i > 0) loadColumn(middle, i - 1);
        arrangePage();
    } else {
        if (i < n - 1) loadColumn(middle, i + 1);
        arrangePage();
    }

    if (cutShortOn) learnCutShortLanding(cutShortOn);
    gotoPageId_.clear();

    if (isWithSectionChange) {
        afterSectionChange();
        logShownPage();
    } else if (!isWithGotoSubPage) {
        if (current) current->beginView();
        logShownPage();
    } else {
        isBusy = false;
        isWithGotoSubPage = false;
        // The rest of the request that asked for the sub-page, which holds
        // its entry already.
        gotoUnrecorded([this] { return gotoPageWithPageID(subpageid, true); });
    }
    isGotoPage = false;
    isBusy = false;
    goToPageEnableAction();
    pageShownOnLaunchScreen();
    turnEnded();
}

void KXSliderFlipController::addPageChangeAnimation() {
    auto page = currentPageEntity();
    if (!page || page->animationType.empty() || page->animationType == "10" || !KpageChangeAnimation) {
        scrollViewDidEndScrollingAnimation(scrollView.get());
        return;
    }
    scrollView->layer()->addAnimation(*KpageChangeAnimation, kSliderAnimationKey);
}

void KXSliderFlipController::afterSectionChange() {
    isWithSectionChange = false;
    auto first = firstPage();
    auto middle = middlePage();
    auto last = lastPage();
    auto current = currentPageController.lock();
    const int i = currentPageIndex;
    const int n = static_cast<int>(sectionPages.size());
    const gfx::Rect f = columnFrame(first);
    const gfx::Rect m = columnFrame(middle);
    const gfx::Rect l = columnFrame(last);
    if (i == 0) {
        if (current == middle) {
            setColumnFrame(last, m);
            setColumnFrame(middle, f);
            setColumnFrame(first, l);
            scrollView->setContentOffset(columnFrame(middle).origin, false);
        } else if (current == last) {
            setColumnFrame(last, f);
            setColumnFrame(first, l);
            scrollView->setContentOffset(columnFrame(last).origin, false);
            if (n > 1) loadColumn(middle, i + 1);
        }
    } else if (i == n - 1) {
        if (n == 2 && current == last) {
            setColumnFrame(last, m);
            setColumnFrame(middle, f);
            setColumnFrame(first, l);
            loadColumn(middle, i - 1);
            scrollView->setContentOffset(columnFrame(last).origin, false);
        } else if (n != 2 && current == middle) {
            setColumnFrame(first, m);
            setColumnFrame(middle, l);
            setColumnFrame(last, f);
            scrollView->setContentOffset(columnFrame(middle).origin, false);
        }
    }
    refreshLayout();
    if (current) current->beginView();
}

void KXSliderFlipController::arrangePage() {
    auto first = firstPage();
    auto middle = middlePage();
    auto last = lastPage();
    auto current = currentPageController.lock();
    const int i = currentPageIndex;
    const int n = static_cast<int>(sectionPages.size());
    const gfx::Rect f = columnFrame(first);
    const gfx::Rect m = columnFrame(middle);
    const gfx::Rect l = columnFrame(last);
    if (current == first) {
        if (i <= 0) return;
        setColumnFrame(first, m);
        setColumnFrame(middle, l);
        setColumnFrame(last, f);
        scrollView->setContentOffset(gfx::Point{columnFrame(current).origin.x, 0}, false);
        loadColumn(last, i - 1);
    } else if (current == middle) {
        if (i < n - 1) loadColumn(last, i + 1);
        if (i > 0) loadColumn(first, i - 1);
    } else if (current == last) {
        if (i >= n - 1) return;
        setColumnFrame(last, m);
        setColumnFrame(middle, f);
        setColumnFrame(first, l);
        scrollView->setContentOffset(gfx::Point{columnFrame(current).origin.x, 0}, false);
        loadColumn(first, i + 1);
    }
}

void KXSliderFlipController::resetPageLayout() {
    const float w = pageWidth();
    const float h = pageHeight();
    setColumnFrame(page1Controller, gfx::Rect{0, 0, w, h});
    setColumnFrame(page2Controller, gfx::Rect{w, 0, w, h});
    setColumnFrame(page3Controller, gfx::Rect{2 * w, 0, w, h});
}

void KXSliderFlipController::addFullLayout() {
    for (const auto& column : {firstPage(), middlePage(), lastPage()})
        if (column && !column->view()->superview()) scrollView->addSubview(column->view());
}

void KXSliderFlipController::refreshLayout() {
    auto middle = middlePage();
    auto last = lastPage();
    addFullLayout();
    const std::size_t n = sectionPages.size();
    const gfx::Size size = scrollView->frame().size;
    if (n < 3) {
        scrollView->setContentSize(gfx::Size{size.width * static_cast<float>(n), size.height});
        if (last) last->view()->removeFromSuperview();
        if (n < 2 && middle) middle->view()->removeFromSuperview();
    } else {
        scrollView->setContentSize(gfx::Size{3 * size.width, size.height});
    }
}

void KXSliderFlipController::loadPage(int index) {
    if (navView) navView->popdown();
    currentPageIndex = index;
    loadPages();
}

void KXSliderFlipController::loadPages() {
    if (currentPageIndex != 0 || sectionPages.empty()) return;
    resetPageLayout();
    // The strip rests on the first column, which takes the first page.
    if (scrollView->contentOffset() != gfx::Point{0, 0}) scrollView->setContentOffset(gfx::Point{0, 0}, false);
    auto header = sectionPageHeader(0);
    refreshPanelForPage(header);
    page1Controller->loadPage(header);
    page1Controller->setPageIndex(0);
    if (sectionPages.size() > 1) loadColumn(page2Controller, 1);
    currentPageController = page1Controller;
    const std::string id = page1Controller->currentPageEntity ? page1Controller->currentPageEntity->entityid
                                                              : std::string();
    // The first page is recorded once: a second entry for it would make a
    // step back from it go nowhere.
    if (_goBackArray.empty() || _goBackArray.back() != id) pushHistory(id);
    postPageChange(id);
}

void KXSliderFlipController::beginViewCurrent() {
    isBusy = false;
    setColumnViewsInteraction(true);
}

// ---- commands ----

void KXSliderFlipController::nextPage() {
    base::logEvent("turner", "next");
    goToNeighbourPage(1);
}

void KXSliderFlipController::prePage() {
    base::logEvent("turner", "previous");
    goToNeighbourPage(-1);
}

void KXSliderFlipController::setScrollVIewEnabled(const base::Notification& notification) {
    if (scrollView) scrollView->setScrollEnabled(notification.object.asBool());
}

void KXSliderFlipController::setAutoPlay(bool value) {
    _isAutoPlay = value;
    for (const auto& column : {firstPage(), middlePage(), lastPage()})
        if (column && column->page1Controller) column->page1Controller->setIsAutoPlay(value);
}

void KXSliderFlipController::homePage() {
    base::logEvent("turner", "home");
    goToHomePage();
}

void KXSliderFlipController::animationBegin() {}

void KXSliderFlipController::animationEnd() { scrollViewDidEndScrollingAnimation(scrollView.get()); }

void KXSliderFlipController::onNav() {
    toggleNavView();
}

bool KXSliderFlipController::checkOrientation(int orientation) {
    auto column = currentPageController.lock();
    const bool answer = column && column->checkOrientation(orientation);
    isOrientation = answer;
    isVerticalPageType = column && column->currentPageEntity && column->currentPageEntity->isVerticalPageType;
    return answer;
}

void KXSliderFlipController::changeToOrientation(int orientation) {
    const bool portrait = navViewFollowsOrientation(orientation);
    auto column = currentPageController.lock();
    auto page = column ? column->currentPageEntity : nullptr;
    if (!page || page->linkPageID.empty() || page->isVerticalPageType == portrait) return;
    // The columns in their order across the pages. The screen has turned
    // already, and with it the width of the turner's view, so their places
    // are told by their order, not by multiples of that width.
    std::array<base::Strong<KXSliderPageController>, 3> columns{page1Controller, page2Controller, page3Controller};
    std::stable_sort(columns.begin(), columns.end(),
                     [](const auto& a, const auto& b) { return columnX(a) < columnX(b); });
    const auto& [first, middle, last] = columns;
    auto twin = KXPageDecoder::decode(page->linkPageID, rootPath);
    // A twin the page pack lacks is no usable twin: nothing is resized.
    if (!twin || twin->entityid.empty()) return;
    const float w = twin->width;
    const float h = twin->height;
    if (auto controller = viewController.lock()) controller->view()->setFrame(gfx::Rect{0, 0, w, h});
    scrollView->setFrame(gfx::Rect{0, 0, w, h});
    scrollView->setContentSize(gfx::Size{3 * pageWidth(), pageHeight()});
    setColumnFrame(first, gfx::Rect{0, 0, w, h});
    setColumnFrame(middle, gfx::Rect{w, 0, w, h});
    setColumnFrame(last, gfx::Rect{2 * w, 0, w, h});
    for (const auto& slot : {page2Controller, page3Controller, page1Controller})
        if (slot) slot->changeSize(gfx::Size{w, h});
    // The pages stay scrolled to the column shown at its new place: the
    // twin's go-to below, and its landing, start from the column there.
    scrollView->setContentOffset(gfx::Point{columnX(column), 0}, false);
    // The twin stands for the page already recorded: a device turn adds no
    // history entry.
    gotoUnrecorded([&] { return gotoPageWithPageID(page->linkPageID, false); });
}

void KXSliderFlipController::goToPageEnableAction() {
    auto column = currentPageController.lock();
    const bool navigation = column && column->currentPageEntity && column->currentPageEntity->enbableNavigation;
    scrollView->setScrollEnabled(navigation);
    setColumnViewsInteraction(true);
}

void KXSliderFlipController::goToPageDisableAction() {
    base::RunLoop::main().cancel(this);
    scrollView->setScrollEnabled(false);
    setColumnViewsInteraction(false);
}

void KXSliderFlipController::enableAction() {
    scrollView->setUserInteractionEnabled(true);
    setColumnViewsInteraction(true);
}

void KXSliderFlipController::disableAction() {
    scrollView->setUserInteractionEnabled(false);
    setColumnViewsInteraction(false);
}

bool KXSliderFlipController::isTurning() const {
    // A go-to's scroll, or the reader's drag and the pages sliding after it.
    return isBusy || isGotoPage || (scrollView && (scrollView->isDragging() || scrollView->isDecelerating()));
}

void KXSliderFlipController::close() {
    dropWaitingPageKey();
    if (backgroundMusic) backgroundMusic->stop();
    if (auto column = currentPageController.lock()) column->clean();
    if (coverController) coverController->close();
    // Nothing of the turner or its columns runs after the book closed.
    base::RunLoop::main().cancel(this);
    for (const auto& column : {page1Controller, page2Controller, page3Controller})
        if (column) base::RunLoop::main().cancel(column.get());
}
