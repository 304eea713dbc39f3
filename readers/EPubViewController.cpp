#include "readers/EPubViewController.h"

#include "page/KXBookControllerLink.h"
#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/RunLoop.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/ImageCodec.h"
#include "platform/layer/Layer.h"
#include "platform/ui/Alert.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/Slider.h"
#include "platform/ui/Toolbar.h"
#include "readers/ChapterListViewController.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/SearchResult.h"
#include "readers/SearchResultsViewController.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <utility>

using base::Files;

namespace {

constexpr const char* kLayoutTablet = "EPubView";
constexpr const char* kLayoutTallPhone = "EPubView_iPhone5";
constexpr const char* kLayoutPhone = "EPubView_iPhone4";

bool epubIsPhone() { return ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone; }

bool epubIsTallPhoneScreen() {
    const gfx::Size mode = ui::Screen::main().currentModeSize();
    return mode.width == 640 && mode.height == 1136;
}

gfx::Size screenSizeFor(const std::string& layout) {
    if (layout == kLayoutTallPhone) return {320, 568};
    if (layout == kLayoutPhone) return {320, 480};
    return {768, 1024};
}

std::string pageText(int page, int total) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "%d/%d", page, total);
    return buf;
}

// A picture written back smaller keeps its format: a PNG keeps its
// transparency, a JPEG is written at the best quality.
bool writeShrunk(const std::string& path, const gfx::ImagePtr& image, gfx::Size size, bool png) {
    gfx::BitmapContext context(size, false, 1);
    context.drawImage(image, gfx::Rect({0, 0}, size));
    gfx::ImagePtr shrunk = context.image();
    if (!shrunk) return false;
    const auto bytes = png ? gfx::ImageCodec::encodePng(shrunk->pixelSize(), shrunk->pixels(), shrunk->stride())
                           : gfx::ImageCodec::encodeJpeg(shrunk->pixelSize(), shrunk->pixels(), shrunk->stride(), 100);
    return !bytes.empty() && Files::writeAtomic(path, bytes);
}

// The answer to an alert: what follows once the alert has gone.
class OnceDismissed : public ui::AlertDelegate {
public:
    explicit OnceDismissed(std::function<void()> then) : then_(std::move(then)) {}
    void alertViewDidDismissWithButtonIndex(ui::Alert*, int) override {
        if (then_) then_();
    }

private:
    std::function<void()> then_;
};

} // namespace

std::string EPubViewController::layoutNameForDevice() {
    if (!epubIsPhone()) return kLayoutTablet;
    return epubIsTallPhoneScreen() ? kLayoutTallPhone : kLayoutPhone;
}

EPubViewController::EPubViewController(std::string layout) : layoutName(std::move(layout)) {}

void EPubViewController::loadView() {
    auto root = ui::View::create(gfx::Rect({0, 0}, screenSizeFor(layoutName)));
    root->setBackgroundColor(gfx::Color::white());
    setView(root);
}

void EPubViewController::viewDidLoad() {
    const gfx::Size screen = screenSizeFor(layoutName);
    auto weak = weakSelf<EPubViewController>();

    // The layout: a toolbar with its buttons and the search bar at the top,
    // the slider and the page label at the bottom.
    toolbar = ui::Toolbar::create({0, 0, screen.width, kBarHeight});
    doneButton = ui::BarButtonItem::withTitle("Done", weak, [weak] {
        if (auto self = weak.lock()) self->doneClicked();
    });
    chapterListButton = ui::BarButtonItem::withTitle("Chapters", weak, [weak] {
        if (auto self = weak.lock()) self->showChapterIndex();
    });
    decTextSizeButton = ui::BarButtonItem::withTitle("A-", weak, [weak] {
        if (auto self = weak.lock()) self->decreaseTextSizeClicked();
    });
    incTextSizeButton = ui::BarButtonItem::withTitle("A+", weak, [weak] {
        if (auto self = weak.lock()) self->increaseTextSizeClicked();
    });
    toolbar->setItems({doneButton, chapterListButton, decTextSizeButton, incTextSizeButton,
                       ui::BarButtonItem::flexibleSpace()});
    searchBar = ui::SearchBar::create({0, 0, screen.width, kBarHeight});
    searchBar->setDelegate(weak);
    layoutTopBar();
    pageSlider = ui::Slider::create({20, screen.height - 40, screen.width - 130, 30});
    pageSlider->setMinimumValue(0);
    pageSlider->setMaximumValue(100);
    pageSlider->addTarget(weak, [weak] {
        if (auto self = weak.lock()) self->slidingStarted();
    }, ui::ControlEventValueChanged);
    pageSlider->addTarget(weak, [weak] {
        if (auto self = weak.lock()) self->slidingEnded();
    }, ui::ControlEventTouchUpInside | ui::ControlEventTouchUpOutside);
    currentPageLabel = ui::Label::create({screen.width - 100, screen.height - 40, 90, 30});
    currentPageLabel->setTextAlignment(gfx::TextAlignment::Right);

    // The paging view, with a first page that shows nothing yet.
    curPageViewController = ui::PageViewController::create(ui::PageViewControllerTransitionStyle::Scroll);
    if (epubIsPhone()) {
        curPageViewController->view()->setFrame(epubIsTallPhoneScreen() ? gfx::Rect(0, 0, 320, 568)
                                                                        : gfx::Rect(0, 0, 320, 480));
    } else {
        curPageViewController->view()->setFrame({0, 0, 768, 1024});
    }
    curPageViewController->setDelegate(weak);
    curPageViewController->setDataSource(weak);
    view()->addSubview(curPageViewController->view());
    auto first = base::make<ContentViewController>();
    first->tag = 0;
    curContentViewController = first;
    curPageViewController->setViewControllers({first}, ui::PageViewControllerNavigationDirection::Forward, false);
    view()->addSubview(toolbar);
    view()->addSubview(searchBar);
    view()->addSubview(pageSlider);
    view()->addSubview(currentPageLabel);
    currentTextSize = 100;

    pageSlider->setThumbImage(gfx::Image::named("slider_ball.png"), ui::ControlStateNormal);
    if (auto min = gfx::Image::named("orangeSlide.png"))
        pageSlider->setMinimumTrackImage(min->stretchable(10, 0), ui::ControlStateNormal);
    if (auto max = gfx::Image::named("yellowSlide.png"))
        pageSlider->setMaximumTrackImage(max->stretchable(10, 0), ui::ControlStateNormal);

    searchResViewController = base::make<SearchResultsViewController>();
    searchResViewController->setEpubViewController(weak);
}

void EPubViewController::layoutTopBar() {
    // The search field takes the end of the bar that the toolbar's items
    // leave, up to the width it wants, and the toolbar ends where the field
    // begins: no item lies under the field, whatever the device. On the
    // phone the items stand closer together to leave the field more room.
    // A wider view (turned sideways) widens the toolbar and keeps the field
    // at the end.
    const float width = view()->bounds().size.width;
    toolbar->setItemSpacing(epubIsPhone() ? kPhoneItemSpacing : kItemSpacing);
    const float wanted = epubIsPhone() ? kPhoneSearchWidth : kSearchWidth;
    const float start = std::min(width, std::max(toolbar->itemsWidth(), width - wanted));
    toolbar->setFrame({0, 0, start, kBarHeight});
    searchBar->setFrame({start, 0, width - start, kBarHeight});
    toolbar->autoresizingMask = ui::FlexibleWidth;
    searchBar->autoresizingMask = ui::FlexibleLeftMargin;
}

void EPubViewController::teardown() {
    if (curPageViewController) {
        curPageViewController->setDelegate({});
        curPageViewController->setDataSource({});
    }
    if (chaptersPopover) chaptersPopover->dismiss(false);
    if (searchResultsPopover) searchResultsPopover->dismiss(false);
    if (loadedEpub) {
        for (const auto& chapter : loadedEpub->spineArray()) chapter->setDelegate({});
    }
    curPageViewController.reset();
    curContentViewController.reset();
    drawingPage_.reset();
    laidOutApart_.reset();
    pagesAhead_.clear();
    spares_.clear();
    ++countHold_;
    dropPaginationView();
    chaptersPopover.reset();
    searchResultsPopover.reset();
    searchResViewController.reset();
    chapterListViewController.reset();
    currentSearchResult.reset();
    terminateObserver_.remove();
    takeDownOpenFailureAlert();
    // The book is closed: its unpacked copy goes, also while pages made of
    // it are still let go of.
    if (loadedEpub) loadedEpub->removeCopy();
    loadedEpub.reset();
    ui::ViewController::teardown();
}

// ---- opening ----

void EPubViewController::loadEpub(const std::string& fileUrl) {
    view();
    curPageIndex = 1;
    totalPagesCount = 0;
    placeToKeep_.reset();
    drawingPage_.reset();
    laidOutApart_.reset();
    spares_.clear();
    ++countHold_;
    searching = false;
    epubLoaded = false;
    std::string path = fileUrl;
    if (auto url = base::Url::parse(fileUrl); url && url->isFileUrl()) path = url->path();
    if (loadedEpub) loadedEpub->removeCopy();
    takeDownOpenFailureAlert();
    loadedEpub = std::make_shared<EPub>(path, EPub::Deferred{});
    // OK on the alert of a book that cannot be opened closes the book, as
    // the PDF reader's alert does.
    openFailureAnswer_ = std::make_shared<OnceDismissed>([weak = weakSelf<EPubViewController>()] {
        auto self = weak.lock();
        if (!self) return;
        if (auto controller = self->bookController.lock()) controller->close();
    });
    loadedEpub->setAlertDelegate(openFailureAnswer_);
    curContentViewController->setLoadedEpub(loadedEpub);
    // The archive is unpacked and read off the main loop; meanwhile the
    // screen is as while it counts pages: "?/?", no paging by touch.
    paginating = true;
    curPageViewController->view()->setUserInteractionEnabled(false);
    currentPageLabel->setText("?/?");
    if (!terminateObserver_.isActive()) {
        auto weak = weakSelf<EPubViewController>();
        terminateObserver_ = base::NotificationCenter::defaultCenter().addObserver(
            weak, base::AppWillTerminate, {}, [weak](const base::Notification&) {
                // A quitting host never releases the book: its copy goes now.
                if (auto self = weak.lock(); self && self->loadedEpub) self->loadedEpub->removeCopy();
            });
    }
    // The web engine starts while the archive is unpacked: the first page
    // and the view the chapters are counted in are ready when it is read.
    // Their engine pages are made for documents without scripts, as most
    // books' chapters are (a chapter whose book declares its scripts is
    // given a page of the other kind as it loads).
    curContentViewController->view();
    curContentViewController->curWebView()->setScriptsDisabled(true);
    curContentViewController->curWebView()->prepare();
    auto counting = paginationViewFor(paginationWindow());
    counting->setScriptsDisabled(true);
    counting->prepare();
    loadedEpub->openInBackground([weak = weakSelf<EPubViewController>(), book = std::weak_ptr<EPub>(loadedEpub)] {
        auto self = weak.lock();
        if (self && self->loadedEpub == book.lock()) self->epubOpened();
    });
}

void EPubViewController::takeDownOpenFailureAlert() {
    if (!loadedEpub) return;
    if (auto alert = loadedEpub->openFailureAlert()) {
        alert->setDelegate({});
        if (alert->isVisible()) alert->dismiss(0, false);
    }
}

bool EPubViewController::isOpening() const { return loadedEpub && loadedEpub->isOpening(); }

void EPubViewController::epubOpened() {
    shrinkImages();
    epubLoaded = true;
    paginating = false;
    updatePagination();
    // The archive cannot be opened: besides the alert, the book says why.
    if (loadedEpub->couldNotOpen())
        if (auto controller = bookController.lock()) controller->documentCannotBeOpened();
}

void EPubViewController::shrinkImages() {
    // The pictures of "OEBPS/Images/" and every JPEG or PNG picture the
    // package lists, wherever it lies in the unpack folder, but those only
    // fixed pages show.
    const std::string root = loadedEpub->unpackFolder();
    std::vector<std::string> pictures;
    const std::string folder = root + "/OEBPS/Images/";
    for (const std::string& name : Files::list(folder)) {
        const auto dot = name.rfind('.');
        const std::string ext = dot == std::string::npos ? name : name.substr(dot + 1);
        if (ext == "jpg" || ext == "png") pictures.push_back(folder + name);
    }
    for (const std::string& path : loadedEpub->picturePaths())
        if (std::find(pictures.begin(), pictures.end(), path) == pictures.end()) pictures.push_back(path);
    // A fixed page is zoomed whole into the window: the pictures only fixed
    // pages show keep their size, or they would be made smaller twice.
    const auto& fixedOnly = loadedEpub->fixedPagePictures();
    std::erase_if(pictures, [&](const std::string& path) {
        return std::find(fixedOnly.begin(), fixedOnly.end(), path) != fixedOnly.end();
    });
    if (pictures.empty()) return;
    curContentViewController->view();
    const gfx::Rect frame = curContentViewController->curWebView()->frame();
    const float W = frame.size.width, H = frame.size.height;
    for (const std::string& path : pictures) {
        // The unpacked files are the book's own: a name that a link takes
        // out of the folder is not touched.
        if (!Files::resolvesInside(root, path)) continue;
        auto bytes = Files::readBytes(path);
        if (!bytes) continue;
        gfx::ImagePtr image = gfx::Image::fromBytesFitting(bytes->data(), bytes->size(), {0, 0});
        if (!image) continue;
        const float w = static_cast<float>(image->pixelSize().width);
        const float h = static_cast<float>(image->pixelSize().height);
        if (!(W < w || H < h)) continue;
        // Whole pixels: a picture drawn into a fraction of its last row or
        // column leaves that row or column half covered, a grey line.
        const gfx::Size exact = (W / H < w / h) ? gfx::Size(W, h / w * W) : gfx::Size(w / h * H, H);
        const gfx::Size size(std::max(1.0f, std::round(exact.width)), std::max(1.0f, std::round(exact.height)));
        const bool png = gfx::ImageCodec::sniff(bytes->data(), bytes->size()) == gfx::ImageCodec::Kind::Png;
        if (!writeShrunk(path, image, size, png))
            TRACE("picture %s could not be written smaller", Files::lastComponent(path).c_str());
    }
}

// ---- pagination ----

gfx::Rect EPubViewController::paginationWindow() const {
    // The window pages are shown in: the page's web view.
    return gfx::Rect({0, 0}, ContentViewController::webViewFrame().size);
}

void EPubViewController::updatePagination() {
    if (!epubLoaded || paginating) return;
    curPageViewController->view()->setUserInteractionEnabled(false);
    paginating = true;
    // The page looked at: the one shown, or the one a turn or a jump waits
    // for, which the page at the new size takes the place of.
    auto looked = currentPage() ? std::static_pointer_cast<ContentViewController>(currentPage()->shared_from_this())
                                : nullptr;
    curPageViewController->cancelWaiting();
    // The pages made ahead are of the text size left: they lend their web
    // views to the pages made now.
    std::vector<base::Strong<ContentViewController>> spare;
    for (const auto& [index, page] : pagesAhead_)
        if (page != looked && !isOnScreen(*page)) spare.push_back(page);
    spare.insert(spare.end(), spares_.begin(), spares_.end());
    spares_.clear();
    pagesAhead_.clear();
    ++countHold_;
    waitedInVain_.clear();
    totalPagesCount = 0;
    countedChapters_ = 0;
    placeToKeep_.reset();
    placeToShow_.reset();
    if (textFontChange) {
        textFontChange = false;
        dismissPopovers();
        // The place in the text of the page looked at is kept: the chapters
        // before it may count other pages at the new size, so its number
        // (and, within its chapter, its page) is found again once its
        // chapter is counted. Meanwhile the same page of its chapter is
        // shown at the new size, once it is drawn: until then the page shown
        // stays on screen.
        // (A page a quick turn holds, not made yet, is at the place its
        // number gives.)
        std::optional<std::pair<int, int>> place;
        if (looked && looked->isHeld()) place = looked->locate(looked->tag + 1);
        else if (looked) place = std::make_pair(looked->chapterIndex(), looked->currentPageInSpineIndex());
        if (place && place->first >= 0 && place->first < static_cast<int>(loadedEpub->spineArray().size()))
            placeToKeep_ = Place{place->first, place->second,
                                 loadedEpub->spineArray()[static_cast<std::size_t>(place->first)]->pageCount()};
        showOnceDrawn(makePage(looked ? looked->tag : 0, &spare));
    } else {
        curContentViewController->loadSpine();
    }
    if (loadedEpub->spineArray().empty() || loadedEpub->couldNotOpen()) {
        // Nothing to count: the book is open, empty, and can be closed (a
        // book that cannot be opened has said so).
        curPageIndex = 0;
        finishPagination();
        return;
    }
    paginateChapter(0);
    currentPageLabel->setText("?/?");
}

void EPubViewController::paginateChapter(std::size_t index) {
    const auto& chapter = loadedEpub->spineArray()[index];
    chapter->setDelegate(weakSelf<EPubViewController>());
    chapter->loadChapterWithWindowSize(paginationWindow(), currentTextSize, paginationViewFor(paginationWindow()));
}

void EPubViewController::countAfterNeighbours(std::size_t index) {
    // The count's loads follow one another without a pause, and the browser
    // may put a page's load behind them until the whole book is counted: a
    // page made ahead next to the shown one is let finish first, so that
    // the first swipe finds it laid out. A page that takes longer than
    // kNeighbourWait is not waited for again.
    std::erase_if(waitedInVain_, [](const auto& page) { return page.expired(); });
    for (const auto& [tag, page] : pagesAhead_) {
        const bool inVain = std::any_of(waitedInVain_.begin(), waitedInVain_.end(),
                                        [&page = page](const auto& weak) { return weak.lock() == page; });
        if (!page->isSettling() || inVain) continue;
        const unsigned hold = ++countHold_;
        auto weak = weakSelf<EPubViewController>();
        page->whenSettled([weak, hold, index] {
            auto self = weak.lock();
            if (!self || hold != self->countHold_ || !self->paginating || !self->loadedEpub) return;
            ++self->countHold_;
            self->countAfterNeighbours(index);
        });
        base::RunLoop::main().performAfter(
            kNeighbourWait, weak, [weak, hold, index, waited = base::Weak<ContentViewController>(page)] {
                auto self = weak.lock();
                if (!self || hold != self->countHold_ || !self->paginating || !self->loadedEpub) return;
                ++self->countHold_;
                self->waitedInVain_.push_back(waited);
                self->countAfterNeighbours(index);
            });
        return;
    }
    paginateChapter(index);
}

base::Strong<web::WebView> EPubViewController::paginationViewFor(const gfx::Rect& window) {
    if (!paginationView_) {
        paginationView_ = web::WebView::create(window);
        paginationView_->setHidden(true);
    }
    return paginationView_;
}

void EPubViewController::dropPaginationView() {
    if (!paginationView_) return;
    paginationView_->clearDelegate();
    paginationView_->stopLoading();
    paginationView_.reset();
}

void EPubViewController::chapterDidFinishLoad(Chapter* chapter) {
    if (!paginating || !loadedEpub) return;
    totalPagesCount = Chapter::addPages(totalPagesCount, chapter->pageCount());
    countedChapters_ = chapter->chapterIndex() + 1;
    if (placeToKeep_ && placeToKeep_->chapter == chapter->chapterIndex()) keepPlace(*chapter);
    if (placeToShow_ && placeToShow_->chapter == chapter->chapterIndex()) {
        const Jump jump = *std::exchange(placeToShow_, std::nullopt);
        loadSpine(jump.chapter, jump.page, currentSearchResult);
    }
    // A chapter found while it was counted to need its scripts off: the
    // pages that loaded it with them load it again without them.
    if (chapter->scriptsOff()) loadAgainWithoutScripts(*chapter);
    // A chapter not laid out in time in the shared view, and so laid out
    // apart, may still be running a script that never yields there: that
    // view, with the engine's page behind it, goes, and the next chapter is
    // counted in a new one, as it would be alone.
    if (chapter->countedApart()) dropPaginationView();
    const std::size_t next = static_cast<std::size_t>(chapter->chapterIndex()) + 1;
    if (next < loadedEpub->spineArray().size()) {
        currentPageLabel->setText("?/" + std::to_string(totalPagesCount));
        // The shown page's neighbours are made as soon as they are counted,
        // so that the first swipe after counting finds them laid out.
        if (ContentViewController* shown = currentPage()) makePagesAround(shown->tag);
        countAfterNeighbours(next);
        return;
    }
    // A page shown past the new total (and none to be drawn in its place)
    // is numbered the last.
    if (!drawingPage_ && totalPagesCount < curPageIndex) {
        curPageIndex = totalPagesCount;
        if (ContentViewController* shown = shownPage()) shown->tag = totalPagesCount - 1;
    }
    finishPagination();
}

void EPubViewController::loadAgainWithoutScripts(const Chapter& chapter) {
    std::vector<base::Strong<ContentViewController>> pages;
    if (curPageViewController && !curPageViewController->viewControllers().empty())
        pages.push_back(std::dynamic_pointer_cast<ContentViewController>(curPageViewController->viewControllers().front()));
    if (drawingPage_) pages.push_back(drawingPage_);
    if (ContentViewController* waiting = waitingPage())
        pages.push_back(std::static_pointer_cast<ContentViewController>(waiting->shared_from_this()));
    for (const auto& [index, page] : pagesAhead_) pages.push_back(page);
    for (const auto& page : pages)
        if (page && page->chapterIndex() == chapter.chapterIndex()) page->chapterScriptsTurnedOff();
    // A page kept to lend its layout lends none made with the scripts.
    std::erase_if(spares_, [&chapter](const auto& page) {
        return page->chapterIndex() == chapter.chapterIndex() && !page->curWebView()->scriptsDisabled();
    });
}

void EPubViewController::watchForHeldScripts(ContentViewController& page) {
    if (page.chapterIndex() < 0 || page.curWebView()->scriptsDisabled()) return;
    base::RunLoop::main().performAfter(
        Chapter::kLoadTimeLimit, weakSelf<EPubViewController>(),
        [weak = weakSelf<EPubViewController>(),
         held = base::Weak<ContentViewController>(std::static_pointer_cast<ContentViewController>(page.shared_from_this()))]() {
            auto self = weak.lock();
            auto waited = held.lock();
            if (!self || !waited || !self->loadedEpub || waited->isReady() || self->currentPage() != waited.get() ||
                waited->curWebView()->scriptsDisabled())
                return;
            // The page's chapter, scripts on, has not drawn it within the
            // time: it is laid out apart as well, with its scripts off, and
            // the first of the two to be drawn is shown.
            auto apart = base::make<ContentViewController>();
            apart->tag = waited->tag;
            apart->setCurrentTextSize(waited->currentTextSize());
            apart->setLoadedEpub(self->loadedEpub);
            apart->setScriptsOff(true);
            apart->loadSpine(waited->chapterIndex(), waited->currentPageInSpineIndex(), waited->currentSearchResult());
            self->laidOutApart_ = apart;
            apart->whenReady([weak, held, drawn = base::Weak<ContentViewController>(apart)] {
                auto screen = weak.lock();
                auto stillWaited = held.lock();
                auto withoutScripts = drawn.lock();
                if (!screen || !withoutScripts || screen->laidOutApart_ != withoutScripts) return;
                screen->laidOutApart_.reset();
                if (!stillWaited || stillWaited->isReady() || screen->currentPage() != stillWaited.get() ||
                    !screen->loadedEpub)
                    return;
                const auto& spine = screen->loadedEpub->spineArray();
                const auto& chapter = spine[static_cast<std::size_t>(withoutScripts->chapterIndex())];
                base::logEvent("epub", "chapter " + base::logFileName(chapter->spinePath()) +
                                           " is shown with its scripts off (its page was drawn without them first)");
                chapter->layOutWithScriptsOff();
                screen->showOnceDrawn(withoutScripts);
                screen->loadAgainWithoutScripts(*chapter);
            });
        });
}

void EPubViewController::keepPlace(const Chapter& chapter) {
    const Place place = *std::exchange(placeToKeep_, std::nullopt);
    // The page of the chapter that now holds the start of the text the kept
    // page began with (the same share of the chapter's pages), and its
    // number: the pages of the chapters before it, all counted by now, and
    // its own.
    const int pages = std::max(chapter.pageCount(), 1);
    int page = 0;
    if (place.pages > 0 && place.page > 0)
        page = static_cast<int>(std::min<long long>(static_cast<long long>(place.page) * pages / place.pages, pages - 1));
    const int before = std::max(totalPagesCount - chapter.pageCount(), 0);
    const int tag = Chapter::addPages(before, page);
    ContentViewController* current = currentPage();
    if (current && current->chapterIndex() == place.chapter && current->currentPageInSpineIndex() == page) {
        // The page looked at is that page already: only its number changes,
        // and the pages around it are made for the number.
        if (current == shownPage()) curPageIndex = tag + 1;
        if (current->tag != tag) {
            current->tag = tag;
            makePagesAround(tag);
        }
        return;
    }
    showOnceDrawn(getContentViewController(tag));
}

void EPubViewController::finishPagination() {
    paginating = false;
    placeToShow_.reset();
    // The label names the page shown; one still to be drawn in its place
    // (the place kept after a text size change) names itself once shown.
    if (drawingPage_) currentPageLabel->setText(countText());
    else showPosition(curPageIndex);
    curPageViewController->view()->setUserInteractionEnabled(true);
    if (ContentViewController* shown = currentPage()) makePagesAround(shown->tag);
}

// ---- pages ----

ContentViewController* EPubViewController::shownPage() const {
    if (!curPageViewController || curPageViewController->viewControllers().empty()) return nullptr;
    return dynamic_cast<ContentViewController*>(curPageViewController->viewControllers().front().get());
}

bool EPubViewController::isAtRest() const {
    if (!loadedEpub || isOpening() || paginating || searching) return false;
    if (curPageViewController && curPageViewController->isTurning()) return false;
    // The turn's slide of the page shown still runs.
    if (curPageViewController && curPageViewController->isViewLoaded() &&
        curPageViewController->view()->layer()->transitionAt(base::RunLoop::main().now()))
        return false;
    ContentViewController* shown = shownPage();
    return currentPage() == shown && (!shown || shown->isReady());
}

ContentViewController* EPubViewController::currentPage() const {
    if (drawingPage_) return drawingPage_.get();
    if (ContentViewController* waiting = waitingPage()) return waiting;
    return shownPage();
}

base::Strong<ContentViewController> EPubViewController::madeFor(int index) const {
    // The page shown serves its own place: a turn back to it while another
    // waits for its page ends that wait.
    if (auto shown = std::dynamic_pointer_cast<ContentViewController>(
            curPageViewController && !curPageViewController->viewControllers().empty()
                ? curPageViewController->viewControllers().front()
                : nullptr);
        shown && shown->tag == index && fitsNow(*shown))
        return shown;
    // A page made ahead for this place serves: its chapter is laid out
    // already. It stays among the pages ahead until the shown page moves, so
    // that a swipe given up and begun again finds it still.
    if (auto ahead = pagesAhead_.find(index); ahead != pagesAhead_.end() && fitsNow(*ahead->second))
        return ahead->second;
    // So does one quick turns passed, still being made (a turn back to it).
    if (curPageViewController)
        for (const auto& vc : curPageViewController->passedViewControllers())
            if (auto passed = std::dynamic_pointer_cast<ContentViewController>(vc);
                passed && passed->tag == index && !passed->isHeld() && fitsNow(*passed))
                return passed;
    return nullptr;
}

base::Strong<ContentViewController> EPubViewController::getContentViewController(
    int index, base::Strong<ContentViewController> held) {
    dismissPopovers();
    if (!held)
        if (auto made = madeFor(index)) return made;
    // Otherwise the pages made ahead that the place does not need lend what
    // they have: a layout of its chapter, or a web view whose engine page is
    // set up.
    // (Not those that serve a place next to the page looked at, nor a page
    // quicker turns passed, which is shown should it be drawn first.)
    ContentViewController* looked = currentPage();
    const int reach = aheadReach();
    std::vector<base::Strong<ContentViewController>> spare;
    for (const auto& [tag, page] : pagesAhead_)
        if (std::abs(tag - index) > kPagesAhead && page.get() != looked &&
            (!looked || std::abs(tag - looked->tag) > reach) && !isPassed(*page) && !isOnScreen(*page))
            spare.push_back(page);
    spare.insert(spare.end(), spares_.begin(), spares_.end());
    auto page = makePage(index, &spare, std::move(held));
    auto used = [&spare](const base::Strong<ContentViewController>& lender) {
        return std::find(spare.begin(), spare.end(), lender) == spare.end();
    };
    std::erase_if(pagesAhead_,
                  [&used](const auto& entry) { return used(entry.second) && entry.second->chapterIndex() < 0; });
    std::erase_if(spares_, used);
    // A page made for a place next to the page looked at, while the pages
    // around it are made (one at a time), is one of them: asked again, it
    // comes again, and it is not made twice.
    if (looked && looked->isReady() && index != looked->tag && std::abs(index - looked->tag) <= reach)
        pagesAhead_[index] = page;
    return page;
}

base::Strong<ContentViewController> EPubViewController::pageForTurn(int index, ContentViewController& from) {
    ContentViewController* waiting = waitingPage();
    if (waiting != &from || madeFor(index)) return getContentViewController(index);
    ContentViewController* underWay = underWayOnTheWay();
    if (!underWay) return getContentViewController(index);
    // The turn goes on from a page still being made, to a page not made:
    // that page is made once the page under way has settled, the page shown
    // moving on to each page on the way as it is drawn.
    dismissPopovers();
    auto page = newPage(index);
    page->holdLoad();
    underWay->whenSettled([weak = weakSelf<EPubViewController>()] {
        if (auto self = weak.lock()) self->loadHeldPage();
    });
    return page;
}

ContentViewController* EPubViewController::underWayOnTheWay() const {
    // (Only a page whose chapter runs no script: a script may keep its page
    // from ever settling, and it holds up no other page.)
    auto underWay = [](ContentViewController* page) {
        return page && page->isSettling() && !page->isHeld() && page->curWebView()->scriptsDisabled();
    };
    if (ContentViewController* waiting = waitingPage(); underWay(waiting)) return waiting;
    if (curPageViewController)
        for (const auto& vc : curPageViewController->passedViewControllers())
            if (auto* passed = dynamic_cast<ContentViewController*>(vc.get()); underWay(passed)) return passed;
    return nullptr;
}

void EPubViewController::loadHeldPage() {
    ContentViewController* waiting = waitingPage();
    if (!waiting || !waiting->isHeld() || !loadedEpub) return;
    if (ContentViewController* underWay = underWayOnTheWay()) {
        underWay->whenSettled([weak = weakSelf<EPubViewController>()] {
            if (auto self = weak.lock()) self->loadHeldPage();
        });
        return;
    }
    auto page = std::static_pointer_cast<ContentViewController>(waiting->shared_from_this());
    // (Made once: a page lending it its view may settle as it does, which
    // calls this again.)
    page->releaseHold();
    getContentViewController(page->tag, page);
    makePagesAround(page->tag, curPageViewController->passedViewControllers(), true);
    watchForHeldScripts(*page);
}

bool EPubViewController::isOnScreen(const ContentViewController& page) const {
    return &page == shownPage();
}

bool EPubViewController::mayLend(const ContentViewController& page) const {
    return !isOnScreen(page) && !isPassed(page) && &page != currentPage() && &page != waitingPage() &&
           &page != drawingPage_.get() && &page != curContentViewController.get();
}

bool EPubViewController::isPassed(const ContentViewController& page) const {
    if (!curPageViewController) return false;
    for (const auto& passed : curPageViewController->passedViewControllers())
        if (passed.get() == &page) return true;
    return false;
}

base::Strong<ContentViewController> EPubViewController::newPage(int index) const {
    auto page = base::make<ContentViewController>();
    page->tag = index;
    page->setCurrentTextSize(currentTextSize);
    page->setLoadedEpub(loadedEpub);
    page->setCurrentSearchResult(currentSearchResult);
    return page;
}

bool EPubViewController::fitsNow(const ContentViewController& page) const {
    return page.currentTextSize() == currentTextSize && page.currentSearchResult() == currentSearchResult;
}

bool EPubViewController::keptAsSpare(const ContentViewController& page) {
    return page.chapterIndex() >= 0 && !page.isSettling();
}

base::Strong<ContentViewController> EPubViewController::makePage(int index,
                                                                std::vector<base::Strong<ContentViewController>>* spare,
                                                                base::Strong<ContentViewController> held,
                                                                bool keepOneToLend) {
    auto page = held ? std::move(held) : newPage(index);
    if (spare) {
        // The page shown, the page looked at (or waited for, or being drawn
        // to be shown) and the pages quick turns passed lend nothing, wherever
        // they were kept before: lending empties a page, and the reader would
        // see it white. (They stay where they were kept, to lend once they
        // are none of these.)
        auto mayLendNow = [this, &page](const auto& other) { return other && other != page && mayLend(*other); };
        // A page no longer needed that has this page's chapter laid out
        // gives it its layout: one scroll instead of a load.
        for (auto it = spare->begin(); it != spare->end(); ++it) {
            if (mayLendNow(*it) && page->loadSpine(index + 1, **it)) {
                spare->erase(it);
                return page;
            }
        }
        // Else one gives its web view, its engine page made and set up: the
        // load starts at once. One of the same kind (its chapter's scripts
        // off or on, as this page's) first: the engine makes a new page for
        // a load of the other kind.
        const bool scriptsOff = chapterScriptsOff(index + 1);
        const auto kept = keepOneToLend ? std::count_if(spare->begin(), spare->end(),
                                                        [&mayLendNow](const auto& other) {
                                                            return mayLendNow(other) && keptAsSpare(*other);
                                                        })
                                        : 0;
        auto lends = [kept, &mayLendNow](const auto& other) {
            return mayLendNow(other) && other->curWebView() && !(kept == 1 && keptAsSpare(*other));
        };
        auto same = std::find_if(spare->begin(), spare->end(), [scriptsOff, &lends](const auto& other) {
            return lends(other) && other->curWebView()->scriptsDisabled() == scriptsOff;
        });
        if (same == spare->end()) same = std::find_if(spare->begin(), spare->end(), lends);
        if (same != spare->end() && page->loadSpineInViewOf(index + 1, **same)) {
            spare->erase(same);
            return page;
        }
    }
    page->loadSpine(index + 1);
    return page;
}

bool EPubViewController::chapterScriptsOff(int pageNumber) const {
    if (!loadedEpub) return true;
    int sum = 0;
    for (const auto& chapter : loadedEpub->spineArray()) {
        sum = Chapter::addPages(sum, chapter->pageCount());
        if (sum >= pageNumber) return chapter->scriptsOff();
    }
    return true;
}

void EPubViewController::showOnly(const base::Strong<ContentViewController>& page) {
    drawingPage_.reset();
    ui::ViewControllerList left = curPageViewController->viewControllers();
    curContentViewController = page;
    curPageViewController->setViewControllers({page}, ui::PageViewControllerNavigationDirection::Forward, false);
    // The label and the slider name the page shown.
    curPageIndex = page->tag + 1;
    showPosition(curPageIndex);
    makePagesAround(page->tag, left);
}

void EPubViewController::showOnceDrawn(const base::Strong<ContentViewController>& page) {
    // The page set by the screen from now on, the one looked at: a turn
    // waiting for its page is given up for it. The reader turns no way yet.
    curContentViewController = page;
    travel_ = 0;
    curPageViewController->cancelWaiting();
    // With no page shown yet, or a page ready (drawn, or one that says it
    // cannot be shown, or an empty one), it is shown at once.
    ContentViewController* shown = shownPage();
    if (!shown || shown == page.get() || page->isReady()) {
        showOnly(page);
        return;
    }
    // The page shown stays until this one has drawn its page: a new page's
    // web view shows nothing until its chapter is loaded, styled and turned
    // to the page, and a picture of it has come. The pages around it wait
    // for it to be laid out (see makePagesAround), and it is not among the
    // pages ahead (whose loads the count may wait for).
    drawingPage_ = page;
    if (auto ahead = pagesAhead_.find(page->tag); ahead != pagesAhead_.end() && ahead->second == page)
        pagesAhead_.erase(ahead);
    makePagesAround(page->tag);
    watchForHeldScripts(*page);
    page->whenReady([weak = weakSelf<EPubViewController>(), drawing = base::Weak<ContentViewController>(page)] {
        auto self = weak.lock();
        auto drawn = drawing.lock();
        if (self && drawn && self->drawingPage_ == drawn) self->showOnly(drawn);
    });
}

void EPubViewController::whenViewControllerReady(ui::PageViewController* pvc, ui::ViewController* vc,
                                                 std::function<void()> ready) {
    auto* page = dynamic_cast<ContentViewController*>(vc);
    // A turn wins over a page still to be drawn in the place it turns from.
    drawingPage_.reset();
    if (!page || page->isReady()) {
        ready();
        return;
    }
    // The page the turn waits for is the one looked at: the pages around it
    // are made now, so that the turns that follow find theirs. The pages
    // quicker turns passed on the way are among them, as they are (the
    // paging view shows them should they be drawn first). A page held is
    // made once the page under way on the way has settled, and the pages
    // around it then.
    if (ContentViewController* shown = shownPage()) travel_ = page->tag < shown->tag ? -1 : 1;
    page->whenReady(std::move(ready));
    if (page->isHeld()) {
        loadHeldPage();
        return;
    }
    makePagesAround(page->tag, pvc ? pvc->passedViewControllers() : ui::ViewControllerList{}, true);
    watchForHeldScripts(*page);
}

ContentViewController* EPubViewController::waitingPage() const {
    if (!curPageViewController) return nullptr;
    return dynamic_cast<ContentViewController*>(curPageViewController->waitingViewController().get());
}

void EPubViewController::makePagesAround(int tag, const ui::ViewControllerList& left, bool swiped) {
    if (!loadedEpub) return;
    // A newer call decides what is made from now on: the waits of older
    // ones end in nothing.
    const unsigned round = ++aroundRound_;
    ContentViewController* current = currentPage();
    ContentViewController* shown = shownPage();
    // Pages made before that serve no place any more; those with their
    // chapter laid out give it to the new pages of the same chapter, the
    // others their web views.
    std::vector<base::Strong<ContentViewController>> spare;
    // (A page quicker turns passed is not one: it is shown should it be
    // drawn first.)
    auto setAside = [&](const base::Strong<ContentViewController>& page) {
        if (page && page.get() != current && page->tag != tag && !isPassed(*page) && !isOnScreen(*page))
            spare.push_back(page);
    };
    // The page just left is the neighbour on its side: it is kept as it is
    // (not while counting, when it may have been made before its chapter
    // was counted again). One made for another search result (the page of
    // the hit picked before) or text size serves no place: it lends its
    // web view, its engine page set up, to the pages made next, as the
    // pages made ahead for the place left do, so that the next hit picked
    // finds one as a slider jump does.
    for (const auto& vc : paginating ? ui::ViewControllerList{} : left) {
        auto page = std::dynamic_pointer_cast<ContentViewController>(vc);
        if (!page || page->tag == tag || page->chapterIndex() < 0) continue;
        if (!fitsNow(*page)) {
            // (Not one of another text size: the count of the new size
            // still shows and lays out its place.)
            if (page->currentTextSize() == currentTextSize) setAside(page);
            continue;
        }
        if (auto there = pagesAhead_.find(page->tag); there != pagesAhead_.end() && there->second != page)
            setAside(there->second);
        pagesAhead_[page->tag] = page;
    }
    auto again = [weak = weakSelf<EPubViewController>(), tag, round, swiped] {
        auto self = weak.lock();
        if (!self || round != self->aroundRound_) return;
        if (ContentViewController* now = self->currentPage(); now && now->tag == tag)
            self->makePagesAround(tag, {}, swiped);
    };
    // The page looked at first: while it is being made (the first page, a
    // page jumped to), the pages around it wait until it is drawn, so that
    // their loads do not hold up the one looked at, its picture the last.
    // (A page turned to that is not drawn yet does not hold up the pages
    // after it: the turns go on.)
    if (!swiped && current && current->tag == tag && !current->isReady()) {
        // Pages still loading for another place are let go (their loads
        // stop); those laid out stay, to lend their layouts or views.
        std::erase_if(pagesAhead_, [tag](const auto& entry) {
            return entry.second->isSettling() && std::abs(entry.first - tag) > kPagesAhead;
        });
        current->whenReady(again);
        return;
    }
    // kPagesAhead pages on either side, so that quick turns, also after a
    // change of direction, find their pages laid out; one while the book is
    // being counted, so that the count shares the browser with fewer loads.
    // Only pages among those counted so far: while the book is counted, a
    // page whose number the chapters counted already reach lies where it
    // will stay, since later chapters only add pages after it. Nearest
    // first, those in the direction the reader turns before those behind
    // (after a jump, the next page, then the one before).
    std::vector<int> wanted;
    const int reach = aheadReach();
    const int way = travel_ < 0 ? -1 : 1;
    std::vector<int> offsets;
    if (travel_ == 0) {
        for (int d = 1; d <= reach; ++d) offsets.insert(offsets.end(), {d, -d});
    } else {
        for (int d = 1; d <= reach; ++d) offsets.push_back(d * way);
        for (int d = 1; d <= reach; ++d) offsets.push_back(-d * way);
    }
    for (int offset : offsets)
        if (const int index = tag + offset; index >= 0 && index < totalPagesCount) wanted.push_back(index);
    std::map<int, base::Strong<ContentViewController>> kept;
    auto shownServes = [&](int index) { return shown && shown->tag == index && fitsNow(*shown); };
    for (int index : wanted) {
        // (The page shown serves its place.)
        if (shownServes(index)) continue;
        auto ahead = pagesAhead_.find(index);
        if (ahead != pagesAhead_.end() && fitsNow(*ahead->second) && ahead->second->chapterIndex() >= 0) {
            kept[index] = ahead->second;
            pagesAhead_.erase(ahead);
        }
    }
    for (const auto& [index, page] : pagesAhead_) setAside(page);
    // Then the pages kept from before, laid out or with their engine pages
    // set up.
    spare.insert(spare.end(), spares_.begin(), spares_.end());
    spares_.clear();
    // One page at a time: each is made once the one made before it is drawn
    // (or has had kNeighbourWait), so that the browser lays out the page the
    // next turn most likely wants alone, and a jump meanwhile finds at most
    // one load under way. A page made before that is still under way is
    // waited for first.
    std::erase_if(aheadWaitedInVain_, [](const auto& page) { return page.expired(); });
    auto waitedInVain = [this](const ContentViewController* page) {
        return std::any_of(aheadWaitedInVain_.begin(), aheadWaitedInVain_.end(),
                           [page](const auto& weak) { return weak.lock().get() == page; });
    };
    ContentViewController* underWay = nullptr;
    for (int index : wanted)
        if (auto made = kept.find(index);
            made != kept.end() && !made->second->isReady() && !waitedInVain(made->second.get())) {
            underWay = made->second.get();
            break;
        }
    if (!underWay) {
        for (int index : wanted) {
            if (kept.count(index) || shownServes(index)) continue;
            auto page = makePage(index, &spare, nullptr, true);
            kept[index] = page;
            if (!page->isReady()) {
                underWay = page.get();
                break;
            }
        }
    }
    pagesAhead_ = std::move(kept);
    // The pages set aside that no page took are kept, a few, to lend their
    // layouts and views to the pages made next (one at a time); those still
    // loading for another place are let go, their loads stopped.
    for (const auto& page : spare)
        if (spares_.size() < kSparePages && keptAsSpare(*page) &&
            std::find(spares_.begin(), spares_.end(), page) == spares_.end())
            spares_.push_back(page);
    if (!underWay) return;
    underWay->whenReady(again);
    // One not drawn within the wait is not waited for again.
    base::RunLoop::main().performAfter(
        kNeighbourWait, weakSelf<EPubViewController>(),
        [weak = weakSelf<EPubViewController>(), round, again,
         waited = base::Weak<ContentViewController>(
             std::static_pointer_cast<ContentViewController>(underWay->shared_from_this()))] {
            auto self = weak.lock();
            if (!self || round != self->aroundRound_) return;
            self->aheadWaitedInVain_.push_back(waited);
            again();
        });
}

base::Strong<ui::ViewController> EPubViewController::viewControllerBeforeViewController(ui::PageViewController*,
                                                                                       ui::ViewController* vc) {
    auto* page = dynamic_cast<ContentViewController*>(vc);
    if (!page || page->tag < 1) return nullptr;
    return pageForTurn(page->tag - 1, *page);
}

base::Strong<ui::ViewController> EPubViewController::viewControllerAfterViewController(ui::PageViewController*,
                                                                                      ui::ViewController* vc) {
    auto* page = dynamic_cast<ContentViewController*>(vc);
    if (!page || page->tag >= totalPagesCount - 1) return nullptr;
    return pageForTurn(page->tag + 1, *page);
}

void EPubViewController::didTurnToViewControllers(ui::PageViewController*, const ui::ViewControllerList& previous) {
    // The label and the slider name the page shown from the moment it is
    // shown, while it slides in, not once the slide has ended; the pages
    // around it are made at once, so that the next turn finds its page. A
    // page still to be drawn for the place left is not wanted any more.
    drawingPage_.reset();
    if (ContentViewController* shown = shownPage()) {
        if (auto* left = previous.empty() ? nullptr : dynamic_cast<ContentViewController*>(previous.front().get()))
            travel_ = shown->tag < left->tag ? -1 : 1;
        curPageIndex = shown->tag + 1;
        showPosition(curPageIndex);
        // Around the page looked at: a page passed on the way to the page a
        // later turn waits for is shown as it comes, the wait going on (the
        // page waited for, if held, is made now).
        loadHeldPage();
        if (ContentViewController* looked = currentPage(); !looked->isHeld())
            makePagesAround(looked->tag, previous, true);
    }
}

void EPubViewController::didFinishAnimating(ui::PageViewController*, bool, const ui::ViewControllerList& previous,
                                            bool completed) {
    if (ContentViewController* shown = shownPage()) curPageIndex = shown->tag + 1;
    if (completed) showPosition(curPageIndex);
    // (Made as the turn showed its page already: this keeps the page left
    // among them when another turn came meanwhile.)
    // (Around the page a turn waits for, if one does.)
    ContentViewController* waiting = waitingPage();
    if (ContentViewController* looked = waiting ? waiting : shownPage(); looked && !looked->isHeld())
        makePagesAround(looked->tag, completed ? previous : ui::ViewControllerList{}, true);
}

bool EPubViewController::turnPage(bool forward) {
    if (!curPageViewController) return false;
    return curPageViewController->turnPage(forward ? ui::PageViewControllerNavigationDirection::Forward
                                                   : ui::PageViewControllerNavigationDirection::Reverse);
}

std::string EPubViewController::countText() const {
    return totalPagesCount > 0 ? "?/" + std::to_string(totalPagesCount) : std::string("?/?");
}

void EPubViewController::showPosition(int pageNumber) {
    // While the book is counted the total is not known, and after a text
    // size change neither is the number of the page shown until its chapter
    // is counted again: the label keeps the count's "?/N", and the slider
    // stays.
    if (paginating) {
        currentPageLabel->setText(countText());
        return;
    }
    currentPageLabel->setText(pageText(pageNumber, totalPagesCount));
    if (totalPagesCount > 0) pageSlider->setValue(static_cast<float>(static_cast<long long>(pageNumber) * 100 / totalPagesCount), true);
}

// ---- slider, text size, jumps ----

void EPubViewController::slidingStarted() {
    // While the book is counted its total is not known: the number of the
    // page the slider stands on among the pages counted so far.
    if (totalPagesCount <= 0) {
        currentPageLabel->setText(paginating ? "?/?" : "0/0");
        return;
    }
    int n = static_cast<int>(pageSlider->value() / 100 * static_cast<float>(totalPagesCount));
    if (n == 0) n = 1;
    currentPageLabel->setText(paginating ? std::to_string(n) + "/?" : pageText(n, totalPagesCount));
}

void EPubViewController::slidingEnded() {
    if (totalPagesCount <= 0) return;
    int n = static_cast<int>(pageSlider->value() / 100 * static_cast<float>(totalPagesCount));
    if (n < 1) n = 1;
    placeToKeep_.reset();
    placeToShow_.reset();
    // The label names the page shown until the page jumped to is.
    currentPageLabel->setText(paginating ? countText() : pageText(curPageIndex, totalPagesCount));
    showOnceDrawn(getContentViewController(n - 1));
}

void EPubViewController::increaseTextSizeClicked() {
    if (paginating || currentTextSize + kTextSizeStep > kMaxTextSize) return;
    textFontChange = true;
    currentTextSize += kTextSizeStep;
    updatePagination();
    if (currentTextSize == kMaxTextSize) incTextSizeButton->setEnabled(false);
    decTextSizeButton->setEnabled(true);
}

void EPubViewController::decreaseTextSizeClicked() {
    if (paginating || currentTextSize - kTextSizeStep < kMinTextSize) return;
    textFontChange = true;
    currentTextSize -= kTextSizeStep;
    updatePagination();
    if (currentTextSize == kMinTextSize) decTextSizeButton->setEnabled(false);
    incTextSizeButton->setEnabled(true);
}

void EPubViewController::loadSpine(int chapterIndex, int pageIndex, std::shared_ptr<SearchResult> result) {
    currentSearchResult = std::move(result);
    dismissPopovers();
    placeToKeep_.reset();
    placeToShow_.reset();
    if (!loadedEpub) return;
    const auto& spine = loadedEpub->spineArray();
    // A chapter the count has not reached yet has no page numbers: its page
    // is shown once it is counted, the page shown staying meanwhile.
    if (paginating && chapterIndex >= countedChapters_ && chapterIndex < static_cast<int>(spine.size())) {
        placeToShow_ = Jump{chapterIndex, pageIndex};
        return;
    }
    int n = pageIndex + 1;
    for (int c = 0; c < chapterIndex && c < static_cast<int>(spine.size()); ++c)
        n = Chapter::addPages(n, spine[static_cast<std::size_t>(c)]->pageCount());
    showOnceDrawn(getContentViewController(n - 1));
}

void EPubViewController::dismissPopovers() {
    if (chaptersPopover) chaptersPopover->dismiss(true);
    if (searchResultsPopover) searchResultsPopover->dismiss(true);
}

// ---- popovers ----

void EPubViewController::showChapterIndex() {
    if (!chaptersPopover) {
        chapterListViewController = base::make<ChapterListViewController>();
        chapterListViewController->setEpubViewController(weakSelf<EPubViewController>());
        chaptersPopover = ui::Popover::create(chapterListViewController);
        chaptersPopover->setPopoverContentSize({400, 600});
    }
    if (chaptersPopover->isPopoverVisible()) {
        chaptersPopover->dismiss(true);
    } else {
        chaptersPopover->presentFromItem(chapterListButton.get(), ui::PopoverArrowAny, true);
    }
}

void EPubViewController::searchBarSearchButtonClicked(ui::SearchBar* bar) {
    // A search needs every chapter's window: it waits for pagination, as
    // the done and text-size buttons do.
    if (paginating) return;
    if (!searchResultsPopover) {
        searchResultsPopover = ui::Popover::create(searchResViewController);
        searchResultsPopover->setPopoverContentSize({400, 600});
    }
    if (!searchResultsPopover->isPopoverVisible())
        searchResultsPopover->presentFromRect(bar->bounds(), bar, ui::PopoverArrowAny, true);
    if (!searching) {
        searching = true;
        searchResViewController->searchString(bar->text());
        bar->resignFirstResponder();
    }
}

void EPubViewController::searchBarTextDidChange(ui::SearchBar*, const std::string& text) {
    if (text.empty()) currentSearchResult.reset();
}

// ---- done ----

void EPubViewController::doneClicked() {
    if (paginating) return;
    if (auto controller = bookController.lock()) controller->close();
}

void EPubViewController::setIsHideBackBtn(bool hide) {
    isHideBackBtn = hide;
    if (!hide) return;
    view();
    std::vector<base::Strong<ui::BarButtonItem>> items;
    for (const auto& item : toolbar->items())
        if (item != doneButton) items.push_back(item);
    toolbar->setItems(items, true);
    layoutTopBar();
}
