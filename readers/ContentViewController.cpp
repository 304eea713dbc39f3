#include "readers/ContentViewController.h"

#include "platform/base/EventLog.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"
#include "readers/EpubHighlighter.h"
#include "readers/SearchResult.h"

#include <cmath>
#include <cstdio>
#include <utility>

namespace {

constexpr const char* kDirectionScript = "getComputedStyle(document.documentElement).direction";

// The turn, defined in the view's own script world: it scrolls the page to
// an offset and answers where the page is then ("x,y", whole pixels). From
// the first turn on, the page stays where the reader scrolled it: a scroll
// of the viewport made by anyone else (the document's own scripts) is undone
// before it is drawn, and the document's scroll listeners never hear of a
// viewport scroll. Every scroll of the turn is instant, whatever the
// document's scroll-behavior: a smooth one would still be on its way when
// the place is read, and the page would be taken back to where it started.
constexpr const char* kPageScrollScript = R"JS( function pageScroll(xOffset, yOffset) {
  var at = window.readerPageAt;
  var go = function (x, y) { window.scroll({left: x, top: y, behavior: "instant"}); };
  if (!at) {
    at = window.readerPageAt = {x: 0, y: 0};
    window.addEventListener("scroll", function (event) {
      if (event.target !== document) { return; }
      event.stopImmediatePropagation();
      if (window.scrollX != at.x || window.scrollY != at.y) { go(at.x, at.y); }
    }, true);
  }
  go(xOffset, yOffset || 0);
  at.x = window.scrollX;
  at.y = window.scrollY;
  return Math.round(at.x) + "," + Math.round(at.y);
} )JS";

// Where the page is once a frame has been made after the turn ("x,y", whole
// pixels): the place it is painted at, after whatever the document's scripts
// do to the scroll as a frame is made (its animation frames, its scroll
// listeners). Two animation frames are waited for, so that one whole frame
// lies between the turn and the answer.
constexpr const char* kPaintedPlaceScript =
    "new Promise(function (answer) { requestAnimationFrame(function () { requestAnimationFrame(function () {"
    " answer(Math.round(window.scrollX) + ',' + Math.round(window.scrollY)); }); }); })";

bool isPhone() { return ui::Device::current().userInterfaceIdiom() == ui::Idiom::Phone; }

bool isTallPhoneScreen() {
    const gfx::Size mode = ui::Screen::main().currentModeSize();
    return mode.width == 640 && mode.height == 1136;
}

} // namespace

ContentViewController::ContentViewController() = default;

gfx::Rect ContentViewController::webViewFrame() {
    if (isPhone()) return isTallPhoneScreen() ? gfx::Rect(20, 63, 280, 450) : gfx::Rect(20, 63, 280, 360);
    return {20, 63, 728, 862};
}

void ContentViewController::loadView() {
    ui::ViewController::loadView();
    view()->setBackgroundColor(gfx::Color::white());
    curWebView_ = web::WebView::create(webViewFrame());
    curWebView_->setBackgroundColor(gfx::Color::clear());
    curWebView_->setUserInteractionEnabled(false);
    // A chapter left for another holds no later load with its handlers.
    curWebView_->setSilencesLeaving(true);
    // The chapter stays at its column: no navigation or reload of its own
    // moves it.
    curWebView_->setKeepsDocument(true);
    curWebView_->setDelegate(weakSelf<ContentViewController>());
    view()->addSubview(curWebView_);
}

void ContentViewController::teardown() {
    ++generation_;
    onSettled_.clear();
    onReady_.clear();
    if (curWebView_) {
        curWebView_->clearDelegate();
        curWebView_->stopLoading();
    }
    currentSearchResult_.reset();
    loadedEpub_.reset();
    ui::ViewController::teardown();
}

void ContentViewController::loadSpine() { loadSpine(0, 0, nullptr); }

std::optional<std::pair<int, int>> ContentViewController::locate(int pageNumber) const {
    if (pageNumber < 1) pageNumber = 1;
    if (!loadedEpub_) return std::nullopt;
    int sum = 0;
    for (const auto& chapter : loadedEpub_->spineArray()) {
        sum = Chapter::addPages(sum, chapter->pageCount());
        if (sum >= pageNumber) return std::make_pair(chapter->chapterIndex(), chapter->pageCount() - 1 - sum + pageNumber);
    }
    return std::nullopt;
}

void ContentViewController::loadSpine(int pageNumber) {
    view();
    held_ = false;
    if (auto place = locate(pageNumber)) {
        loadSpine(place->first, place->second, currentSearchResult_);
        return;
    }
    // A number past the pages counted so far lies in no chapter.
    ++generation_;
    showing_ = false;
    drawn_ = false;
    settling_ = false;
    chapterIndex_ = -1;
    currentPageInSpineIndex_ = 0;
    showNothing();
}

void ContentViewController::takeWebViewOf(ContentViewController& donor) {
    view();
    // The two pages swap web views: the donor's comes here, in this page's
    // place; the donor is left with this page's, which has shown nothing.
    auto taken = donor.curWebView_;
    auto given = curWebView_;
    const gfx::Rect frame = given->frame();
    given->removeFromSuperview();
    taken->removeFromSuperview();
    taken->setFrame(frame);
    view()->insertSubview(taken, 0);
    curWebView_ = taken;
    curWebView_->setDelegate(weakSelf<ContentViewController>());
    donor.curWebView_ = given;
    given->setDelegate(donor.weakSelf<ContentViewController>());
    if (donor.isViewLoaded()) donor.view()->insertSubview(given, 0);
    donor.becomeEmpty();
}

void ContentViewController::becomeEmpty() {
    ++generation_;
    held_ = false;
    chapterIndex_ = -1;
    showing_ = false;
    drawn_ = false;
    const bool wasSettling = settling_;
    settling_ = false;
    showFailureNote(false);
    // Whoever waited for it to be shown waits no more: it shows nothing now
    // and is not to be shown. Whoever waited for it to settle goes on.
    onReady_.clear();
    if (!wasSettling) return;
    auto keep = strongSelf<ContentViewController>();
    auto calls = std::exchange(onSettled_, {});
    for (auto& call : calls) call();
}

bool ContentViewController::loadSpine(int pageNumber, ContentViewController& donor) {
    const auto place = locate(pageNumber);
    if (!place || &donor == this || !donor.showing_ || donor.chapterIndex_ != place->first ||
        donor.loadedEpub_ != loadedEpub_ || donor.currentTextSize_ != currentTextSize_ ||
        donor.currentSearchResult_ != currentSearchResult_ || !donor.curWebView_)
        return false;
    const bool rightToLeft = donor.rightToLeft_, vertical = donor.vertical_;
    takeWebViewOf(donor);
    ++generation_;
    held_ = false;
    showFailureNote(false);
    chapterIndex_ = place->first;
    currentPageInSpineIndex_ = place->second;
    rightToLeft_ = rightToLeft;
    vertical_ = vertical;
    gotoPageInCurrentSpine(currentPageInSpineIndex_);
    return true;
}

bool ContentViewController::loadSpineInViewOf(int pageNumber, ContentViewController& donor) {
    if (&donor == this || !donor.curWebView_) return false;
    takeWebViewOf(donor);
    loadSpine(pageNumber);
    return true;
}

void ContentViewController::showNothing() {
    showFailureNote(false);
    making(false);
    // A view that never loaded shows nothing already.
    if (!curWebView_->url().empty()) curWebView_->load("");
    becameReady();
}

void ContentViewController::showFailureNote(bool show) {
    if (!show) {
        if (failureNote_) failureNote_->removeFromSuperview();
        failureNote_.reset();
        return;
    }
    // The web view says so itself when its engine cannot show pages.
    if (failureNote_ || curWebView_->cannotBeShown()) return;
    // A plain panel over the web view with one centred line, as the web
    // view's own.
    auto note = ui::View::create(curWebView_->frame());
    note->autoresizingMask = ui::FlexibleAll;
    note->setBackgroundColor(gfx::Color::fromWhite(0.92f));
    auto label = ui::Label::create(note->bounds());
    label->autoresizingMask = ui::FlexibleAll;
    label->setText(web::WebView::kCannotBeShownText);
    label->setTextColor(gfx::Color::fromWhite(0.3f));
    label->setTextAlignment(gfx::TextAlignment::Center);
    label->setNumberOfLines(0);
    note->addSubview(label);
    view()->addSubview(note);
    failureNote_ = note;
}

void ContentViewController::loadSpine(int chapterIndex, int pageIndex, std::shared_ptr<SearchResult> result) {
    view();
    held_ = false;
    currentSearchResult_ = std::move(result);
    currentPageInSpineIndex_ = pageIndex;
    ++generation_;
    showing_ = false;
    drawn_ = false;
    settling_ = false;
    failed_ = false;
    showFailureNote(false);
    const auto* spine = loadedEpub_ ? &loadedEpub_->spineArray() : nullptr;
    if (!spine || chapterIndex < 0 || chapterIndex >= static_cast<int>(spine->size())) {
        chapterIndex_ = -1;
        showNothing();
        return;
    }
    chapterIndex_ = chapterIndex;
    const auto& chapter = (*spine)[static_cast<std::size_t>(chapterIndex)];
    curWebView_->setFileRoot(loadedEpub_->unpackFolder());
    // A chapter whose scripts undo its layout or its turn runs without them.
    curWebView_->setScriptsDisabled(chapter->scriptsOff() || scriptsOff_);
    // A chapter whose file lies outside the book has no path: an empty page.
    if (chapter->spinePath().empty()) {
        showNothing();
        return;
    }
    making(true);
    // The chapter is laid out in the reader's columns from its start.
    curWebView_->setLoadStyleRules(styleRules());
    curWebView_->load(base::Url::fileUrl(chapter->spinePath()).toString());
    settling_ = true;
}

void ContentViewController::making(bool making) {
    // The engine pictures a page in the making only when the page is drawn
    // at its place (see settle): the pictures of every step of its load,
    // layout and turn would be seen by no one, and taking them slows the
    // making on the engine's own processor.
    curWebView_->setPicturesPaused(making);
}

void ContentViewController::chapterScriptsTurnedOff() {
    if (chapterIndex_ < 0 || !loadedEpub_ || curWebView_->scriptsDisabled()) return;
    const auto& chapter = loadedEpub_->spineArray()[static_cast<std::size_t>(chapterIndex_)];
    if (!chapter->scriptsOff()) return;
    loadSpine(chapterIndex_, currentPageInSpineIndex_, currentSearchResult_);
}

void ContentViewController::holdLoad() {
    held_ = true;
    settling_ = true;
}

void ContentViewController::whenSettled(std::function<void()> fn) {
    if (fn) onSettled_.push_back(std::move(fn));
}

bool ContentViewController::isReady() const { return !settling_ && (!showing_ || drawn_); }

void ContentViewController::whenReady(std::function<void()> fn) {
    if (!fn) return;
    if (isReady()) {
        fn();
        return;
    }
    onReady_.push_back(std::move(fn));
}

void ContentViewController::becameReady() {
    if (!isReady()) return;
    auto keep = strongSelf<ContentViewController>();
    auto calls = std::exchange(onReady_, {});
    for (auto& call : calls) call();
}

void ContentViewController::settle(bool shown) {
    showing_ = shown;
    drawn_ = false;
    settling_ = false;
    // A page whose chapter could not be loaded says so.
    showFailureNote(!shown && chapterIndex_ >= 0 && failed_);
    auto keep = strongSelf<ContentViewController>();
    const unsigned generation = generation_;
    auto calls = std::exchange(onSettled_, {});
    for (auto& call : calls) call();
    if (generation != generation_) return;
    if (!shown) {
        making(false);
        becameReady();
        return;
    }
    // Ready once the web view shows a picture of the page as it was turned
    // to (a view that shows no pictures of its own: on the next turn).
    curWebView_->whenDrawn([weak = weakSelf<ContentViewController>(), generation] {
        auto self = weak.lock();
        if (!self || generation != self->generation_ || !self->showing_) return;
        self->making(false);
        self->drawn_ = true;
        self->becameReady();
    });
}

void ContentViewController::webViewDidStartLoad(web::WebView& view) {
    // A load of the chapter: also one the web view starts by itself, its
    // engine having lost the page. What was asked of the page before is
    // over, and the page is laid out and scrolled anew once it has loaded.
    if (&view != curWebView_.get() || chapterIndex_ < 0 || view.url().empty()) return;
    making(true);
    ++generation_;
    showing_ = false;
    drawn_ = false;
    settling_ = true;
    failed_ = false;
    showFailureNote(false);
}

void ContentViewController::webViewDidFailLoad(web::WebView& view, const web::WebError& error) {
    // A load given up for a newer one is not this page's end.
    if (&view != curWebView_.get() || error.code == web::WebView::kErrorCancelled || !settling_) return;
    failed_ = true;
    settle(false);
}

bool ContentViewController::fixedLayout() const {
    return loadedEpub_ && chapterIndex_ >= 0 && chapterIndex_ < static_cast<int>(loadedEpub_->spineArray().size()) &&
           loadedEpub_->spineArray()[static_cast<std::size_t>(chapterIndex_)]->fixedLayout();
}

std::string ContentViewController::styleRules() const {
    const gfx::Rect frame = curWebView_->frame();
    return Chapter::readerStyleRules(frame.size.width, frame.size.height, currentTextSize_, fixedLayout()) +
           "highlight {background-color: yellow;}\n" + "::highlight(" + epub::kHitsHighlightName +
           ") {background-color: yellow;}\n";
}

std::string ContentViewController::layoutScript() const {
    const gfx::Rect frame = curWebView_->frame();
    return Chapter::pageLayoutScript(frame.size.width, frame.size.height, currentTextSize_, fixedLayout());
}

void ContentViewController::restyle(int pageIndex) {
    // The reader's rules again and the layout; then the same page, checked
    // again.
    const unsigned generation = generation_;
    curWebView_->setStyleRules(styleRules(), [](std::optional<std::string>) {});
    curWebView_->evaluateIsolated(layoutScript(), [weak = weakSelf<ContentViewController>(), generation,
                                                   pageIndex](std::optional<std::string> answer) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->vertical_ = answer == Chapter::kVerticalAxis;
        self->turnTo(pageIndex, true);
    });
}

void ContentViewController::webViewDidFinishLoad(web::WebView& view) {
    if (&view != curWebView_.get() || chapterIndex_ < 0) return;
    std::vector<std::string> scripts{layoutScript()};
    // The columns of a right-to-left document run leftwards: its pages are
    // scrolled to in that direction. The direction is read where the
    // document's scripts cannot redefine what it reads.
    const unsigned generation = generation_;
    view.evaluateIsolated(kDirectionScript,
                          [weak = weakSelf<ContentViewController>(), generation](std::optional<std::string> direction) {
                              auto self = weak.lock();
                              if (self && generation == self->generation_) self->rightToLeft_ = direction == "rtl";
                          });
    runScripts(std::move(scripts), generation);
}

void ContentViewController::runScripts(std::vector<std::string> scripts, unsigned generation) {
    // The style rules and the scripts go out together and run in order,
    // after the direction query; the layout script (the first) tells the
    // paging axis, and once the last script has answered, the page scrolls
    // to its column. The style rules are the view's own, and the layout and
    // the marking of a search's hits (at the turn) run where the document's
    // scripts cannot reach (as when the chapter is counted and searched), so
    // that the page is laid out as it was counted, with the reader's rules
    // whatever the document redefines or removes, and its hits are marked as
    // they were found.
    curWebView_->setStyleRules(styleRules(), [](std::optional<std::string>) {});
    for (std::size_t i = 0; i < scripts.size(); ++i) {
        auto answered = [weak = weakSelf<ContentViewController>(), generation, isLayout = i == 0,
                         isLast = i + 1 == scripts.size()](std::optional<std::string> answer) {
            auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            if (isLayout) self->vertical_ = answer == Chapter::kVerticalAxis;
            if (isLast) self->gotoPageInCurrentSpine(self->currentPageInSpineIndex_);
        };
        curWebView_->evaluateIsolated(scripts[i], std::move(answered));
    }
}

void ContentViewController::gotoPageInCurrentSpine(int pageIndex) {
    // Not shown at the page asked for until the turn is seen painted there.
    showing_ = false;
    drawn_ = false;
    settling_ = true;
    making(true);
    turnTo(pageIndex, false);
}

void ContentViewController::showWithScriptsOff() {
    const auto& spine = loadedEpub_->spineArray();
    const auto& chapter = spine[static_cast<std::size_t>(chapterIndex_)];
    base::logEvent("epub", "chapter " + base::logFileName(chapter->spinePath()) +
                               " is shown with its scripts off (they undo its page turn)");
    // This chapter only, from now on (its other pages and counts too): the
    // view runs the scripts of the next chapter it loads. The load starts
    // the page's layout and turn anew.
    chapter->layOutWithScriptsOff();
    curWebView_->setScriptsDisabled(true);
    curWebView_->load(base::Url::fileUrl(chapter->spinePath()).toString());
}

void ContentViewController::turnTo(int pageIndex, bool restyled) {
    const gfx::Size bounds = curWebView_->bounds().size;
    char call[64];
    double x = 0, y = 0;
    if (vertical_) {
        // Written vertically: the columns run downwards, one window high.
        y = pageIndex * static_cast<double>(bounds.height);
        std::snprintf(call, sizeof call, "pageScroll(0,%f)", y);
    } else {
        const double along = pageIndex * static_cast<double>(bounds.width);
        x = rightToLeft_ && along > 0 ? -along : along;
        std::snprintf(call, sizeof call, "pageScroll(%f)", x);
    }
    // The turn runs where the document's scripts cannot reach: what they
    // define or redefine (scroll, scrollTo, a pageScroll of their own, a
    // listener that scrolls back) does not keep the page from its column.
    curWebView_->evaluateIsolated(kPageScrollScript, [](std::optional<std::string>) {});
    curWebView_->evaluateIsolated(call, [](std::optional<std::string>) {});
    // A search's hits are marked where the page now is (and painted
    // elsewhere): marking every hit of the chapter would lay the whole
    // chapter out again before the page's first picture.
    if (currentSearchResult_)
        curWebView_->evaluateIsolated(epub::highlightScript(currentSearchResult_->originatingQuery()),
                                      [](std::optional<std::string>) {});
    curWebView_->evaluateIsolated(kPaintedPlaceScript, [weak = weakSelf<ContentViewController>(),
                                                        generation = generation_, pageIndex, restyled, x,
                                                        y](std::optional<std::string> at) {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        // The page checks it is painted at the column asked for. One that is
        // not (the document's scripts undid its layout or its scroll) is
        // styled and laid out again, once, and turned again; one that is
        // still not is loaded again with the chapter's scripts off.
        char asked[64];
        std::snprintf(asked, sizeof asked, "%.0f,%.0f", std::round(x), std::round(y));
        if (at && *at != asked && self->chapterIndex_ >= 0) {
            TRACE("page %d of chapter %d shows %s, not %s", pageIndex, self->chapterIndex_, at->c_str(), asked);
            if (!restyled) {
                self->restyle(pageIndex);
                return;
            }
            if (!self->curWebView_->scriptsDisabled()) {
                self->showWithScriptsOff();
                return;
            }
        }
        self->settle(true);
    });
}
