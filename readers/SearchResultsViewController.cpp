#include "readers/SearchResultsViewController.h"

#include "platform/base/RunLoop.h"
#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/base/Url.h"
#include "platform/gfx/CaseFold.h"
#include "platform/ui/Device.h"
#include "platform/ui/Label.h"
#include "platform/ui/TableViewCell.h"
#include "readers/Chapter.h"
#include "readers/EPub.h"
#include "readers/EPubViewController.h"
#include "readers/EpubHighlighter.h"
#include "readers/SearchResult.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <cstdio>

namespace {

constexpr const char* kSearchLimitTag = "search.load-limit";

// Occurrence count ignoring case in every script (no locale), each search
// going on right after the previous hit.
int countOccurrences(const std::string& text, const std::string& query) {
    if (query.empty()) return 0;
    const std::string foldedText = gfx::caseFolded(text);
    const std::string foldedQuery = gfx::caseFolded(query);
    if (foldedQuery.empty()) return 0;
    int count = 0;
    std::size_t from = 0;
    while ((from = foldedText.find(foldedQuery, from)) != std::string::npos) {
        ++count;
        from += foldedQuery.size();
    }
    return count;
}

} // namespace

bool SearchResultsViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::OrientationPortrait;
}

void SearchResultsViewController::loadView() {
    ui::ViewController::loadView();
    resultsTableView = ui::TableView::create(view()->bounds());
    // The list takes the size its view is given (the popover's panel), so
    // that its rows end where the panel does.
    resultsTableView->autoresizingMask = ui::FlexibleWidth | ui::FlexibleHeight;
    resultsTableView->setDataSource(weakSelf<SearchResultsViewController>());
    resultsTableView->setTableDelegate(weakSelf<SearchResultsViewController>());
    view()->addSubview(resultsTableView);
}

void SearchResultsViewController::teardown() {
    ++generation_;
    dropWebView();
    results.clear();
    ui::ViewController::teardown();
}

void SearchResultsViewController::dropWebView() {
    if (!searchWebView) return;
    searchWebView->clearDelegate();
    searchWebView->stopLoading();
    searchWebView.reset();
}

void SearchResultsViewController::searchString(const std::string& query) {
    ++generation_;
    dropWebView();
    results.clear();
    getResultsTableView()->reloadData();
    currentQuery = query;
    searchScriptsOff_ = false;
    searchString(query, 0);
}

void SearchResultsViewController::searchString(const std::string& query, int chapterIndex) {
    auto screen = epubViewController.lock();
    auto book = screen ? screen->getLoadedEpub() : nullptr;
    const int count = book ? static_cast<int>(book->spineArray().size()) : 0;
    // Chapters without a hit are passed over within this call.
    for (int i = chapterIndex; i < count; ++i) {
        currentChapterIndex = i;
        const auto& chapter = book->spineArray()[static_cast<std::size_t>(i)];
        if (!chapter->text() || countOccurrences(*chapter->text(), query) == 0) continue;
        // One off-screen view serves chapter after chapter, its frame set to
        // each chapter's window: no new page of the engine for each.
        if (!searchWebView) {
            searchWebView = web::WebView::create(chapter->windowSize());
            searchWebView->setHidden(true);
            searchWebView->setSilencesLeaving(true);
            searchWebView->setKeepsDocument(true);
        } else if (searchWebView->frame() != chapter->windowSize()) {
            searchWebView->setFrame(chapter->windowSize());
        }
        searchWebView->setFileRoot(chapter->contentRoot());
        searchWebView->setDelegate(weakSelf<SearchResultsViewController>());
        // A chapter the reader shows with its scripts off is searched so too.
        searchWebView->setScriptsDisabled(searchScriptsOff_ || chapter->scriptsOff());
        searchLoaded_ = false;
        searchWebView->load(base::Url::fileUrl(chapter->spinePath()).toString());
        awaitChapter();
        return;
    }
    endSearch();
}

void SearchResultsViewController::awaitChapter() {
    base::RunLoop::main().cancel(this, kSearchLimitTag);
    // With its scripts off nothing of the chapter's own can hold it: it is
    // waited for, however slowly it loads.
    if (searchWebView->scriptsDisabled()) return;
    base::RunLoop::main().performAfter(Chapter::kLoadTimeLimit, weakSelf<SearchResultsViewController>(),
                                       [this, generation = generation_] { chapterTimedOut(generation); },
                                       kSearchLimitTag);
}

void SearchResultsViewController::chapterTimedOut(unsigned generation) {
    if (generation != generation_ || !searchWebView) return;
    TRACE("search: chapter %d was not laid out within %.0f s: searched again with its scripts off",
          currentChapterIndex, Chapter::kLoadTimeLimit);
    // A slow chapter is not passed over: its hits would be missing from the
    // list. What its view answers from now on belongs to no search, and the
    // view (the engine may still be running the chapter's scripts) goes; the
    // chapter is searched again in a view of its own with its scripts off,
    // and waited for.
    ++generation_;
    dropWebView();
    searchScriptsOff_ = true;
    searchString(currentQuery, currentChapterIndex);
}

void SearchResultsViewController::endSearch() {
    base::RunLoop::main().cancel(this, kSearchLimitTag);
    dropWebView();
    if (auto screen = epubViewController.lock()) screen->setSearching(false);
}

void SearchResultsViewController::webViewDidStartLoad(web::WebView& view) {
    // A load of the chapter after it had loaded: the view loads it again by
    // itself, its engine having lost the page while it was searched. What
    // the lost page answers (none) does not count; the chapter is searched
    // again once it has loaded again, within a time limit of its own while
    // its scripts run.
    if (&view != searchWebView.get() || !searchLoaded_) return;
    searchLoaded_ = false;
    ++generation_;
    awaitChapter();
}

void SearchResultsViewController::webViewDidFinishLoad(web::WebView& view) {
    if (&view != searchWebView.get()) return;
    searchLoaded_ = true;
    auto screen = epubViewController.lock();
    auto book = screen ? screen->getLoadedEpub() : nullptr;
    if (!book || currentChapterIndex >= static_cast<int>(book->spineArray().size())) {
        dropWebView();
        endSearch();
        return;
    }
    const auto& chapter = book->spineArray()[static_cast<std::size_t>(currentChapterIndex)];
    const gfx::Rect frame = view.frame();
    // The scripts go out together and run in order: the style rules, the
    // layout script, whose answer tells the paging axis (hits of a document
    // written vertically lie on pages one window high), and the marking,
    // whose answer brings every hit of the chapter.
    const unsigned generation = generation_;
    vertical_ = false;
    fixedPage_ = false;
    // The style rules are the view's own and the layout runs in the view's
    // own script world, as for the count: a chapter that redefines
    // insertRule or removes the style elements added to it does not keep
    // its columns from being cut.
    view.setStyleRules(Chapter::readerStyleRules(frame.size.width, frame.size.height, chapter->fontPercentSize(),
                                                 chapter->fixedLayout()),
                       [](std::optional<std::string>) {});
    view.evaluateIsolated(Chapter::pageLayoutScript(frame.size.width, frame.size.height, chapter->fontPercentSize(),
                                                    chapter->fixedLayout()),
                  [weak = weakSelf<SearchResultsViewController>(), generation](std::optional<std::string> axis) {
                      auto self = weak.lock();
                      if (!self || generation != self->generation_) return;
                      self->vertical_ = axis == Chapter::kVerticalAxis;
                      self->fixedPage_ = axis == Chapter::kFixedPage;
                  });
    // The hits are found and measured where the document's scripts cannot
    // reach either: what they redefine (its text searching, its boxes) does
    // not move or hide them.
    view.evaluateIsolated(epub::searchScript(currentQuery),
                  [weak = weakSelf<SearchResultsViewController>(), generation](std::optional<std::string> answer) {
                      if (auto self = weak.lock()) self->takeHits(answer, generation);
                  });
}

void SearchResultsViewController::webViewDidFailLoad(web::WebView& view, const web::WebError& error) {
    if (&view != searchWebView.get()) return;
    TRACE("search: chapter %d did not load: %s", currentChapterIndex, error.description.c_str());
    dropWebView();
    // The search ends here; what was found stays, and a new search can run.
    endSearch();
}

std::vector<SearchResultsViewController::HitRecord> SearchResultsViewController::parseHits(const std::string& answer) {
    std::vector<HitRecord> hits;
    const nlohmann::json list = nlohmann::json::parse(answer, nullptr, false);
    if (!list.is_array()) return hits;
    for (const nlohmann::json& entry : list) {
        if (!entry.is_array() || entry.size() != 3 || !entry[0].is_number() || !entry[1].is_number() ||
            !entry[2].is_string())
            continue;
        hits.push_back({base::toIntSaturating(entry[0].get<double>()), base::toIntSaturating(entry[1].get<double>()),
                        entry[2].get<std::string>()});
    }
    return hits;
}

std::vector<std::pair<int, SearchResultsViewController::HitRecord>> SearchResultsViewController::hitsByPage(
    std::vector<HitRecord> hits, float pageExtent) {
    std::vector<std::pair<int, HitRecord>> listed;
    listed.reserve(hits.size());
    for (HitRecord& hit : hits) {
        const int page = pageExtent > 0 ? base::toIntSaturating(static_cast<float>(hit.left) / pageExtent) : 0;
        listed.emplace_back(page, std::move(hit));
    }
    // A page's hits keep the order of the text.
    std::stable_sort(listed.begin(), listed.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    return listed;
}

void SearchResultsViewController::takeHits(const std::optional<std::string>& answer, unsigned generation) {
    if (generation != generation_ || !searchWebView) return;
    // A hit's position runs along the pages: across them, or down them for
    // a document written vertically.
    const gfx::Size bounds = searchWebView->bounds().size;
    // A chapter of a fixed page size is one page.
    const float extent = fixedPage_ ? 0.0f : static_cast<float>(vertical_ ? bounds.height : bounds.width);
    for (auto& [page, hit] : hitsByPage(parseHits(answer.value_or("")), extent))
        results.push_back(std::make_shared<SearchResult>(currentChapterIndex, page, 0, std::move(hit.text), currentQuery));
    chapterDone(generation);
}

void SearchResultsViewController::chapterDone(unsigned generation) {
    base::RunLoop::main().cancel(this, kSearchLimitTag);
    base::RunLoop::main().post([weak = weakSelf<SearchResultsViewController>()] {
        if (auto self = weak.lock()) {
            if (self->resultsTableView) self->resultsTableView->reloadData();
        }
    });
    if (generation != generation_) return;
    searchScriptsOff_ = false;
    searchString(currentQuery, currentChapterIndex + 1);
}

// ---- the list ----

std::string SearchResultsViewController::detailText(const SearchResult& result) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "Chapter %d - page %d", result.chapterIndex(), result.pageIndex() + 1);
    return buf;
}

int SearchResultsViewController::numberOfRowsInSection(ui::TableView*, int) {
    return static_cast<int>(results.size());
}

base::Strong<ui::TableViewCell> SearchResultsViewController::cellForRowAtIndexPath(ui::TableView* tableView,
                                                                                   const ui::IndexPath& indexPath) {
    auto cell = tableView->dequeueReusableCellWithIdentifier("Cell");
    if (!cell) cell = ui::TableViewCell::create(ui::TableViewCellStyle::Subtitle, "Cell");
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(results.size())) return cell;
    const SearchResult& result = *results[static_cast<std::size_t>(indexPath.row)];
    cell->textLabel()->setAdjustsFontSizeToFitWidth(true);
    cell->textLabel()->setText("..." + result.neighboringText() + "...");
    if (cell->detailTextLabel()) cell->detailTextLabel()->setText(detailText(result));
    return cell;
}

void SearchResultsViewController::didSelectRowAtIndexPath(ui::TableView*, const ui::IndexPath& indexPath) {
    if (indexPath.row < 0 || indexPath.row >= static_cast<int>(results.size())) return;
    auto result = results[static_cast<std::size_t>(indexPath.row)];
    if (auto screen = epubViewController.lock())
        screen->loadSpine(result->chapterIndex(), result->pageIndex(), result);
}
