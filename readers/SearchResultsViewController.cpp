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

std::vector<std::string> split(const std::string& text, char separator) {
    std::vector<std::string> parts;
    std::size_t start = 0;
    for (;;) {
        std::size_t end = text.find(separator, start);
        parts.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos) break;
        start = end + 1;
    }
    return parts;
}

} // namespace

bool SearchResultsViewController::shouldAutorotateToInterfaceOrientation(int orientation) {
    return orientation == ui::OrientationPortrait;
}

void SearchResultsViewController::loadView() {
    ui::ViewController::loadView();
    resultsTableView = ui::TableView::create(view()->bounds());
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
        searchWebView = web::WebView::create(chapter->windowSize());
        searchWebView->setHidden(true);
        searchWebView->setFileRoot(chapter->contentRoot());
        searchWebView->setTextZoom(Chapter::textZoomFor(chapter->fontPercentSize()));
        searchWebView->setDelegate(weakSelf<SearchResultsViewController>());
        searchWebView->load(base::Url::fileUrl(chapter->spinePath()).toString());
        base::RunLoop::main().cancel(this, kSearchLimitTag);
        base::RunLoop::main().performAfter(Chapter::kLoadTimeLimit, weakSelf<SearchResultsViewController>(),
                                           [this, generation = generation_] { chapterTimedOut(generation); },
                                           kSearchLimitTag);
        return;
    }
    endSearch();
}

void SearchResultsViewController::chapterTimedOut(unsigned generation) {
    if (generation != generation_ || !searchWebView) return;
    TRACE("search: chapter %d was not laid out within %.0f s: passed over", currentChapterIndex,
          Chapter::kLoadTimeLimit);
    // What the chapter's marks answer from now on belongs to no search.
    ++generation_;
    chapterDone(generation_);
}

void SearchResultsViewController::endSearch() {
    base::RunLoop::main().cancel(this, kSearchLimitTag);
    if (auto screen = epubViewController.lock()) screen->setSearching(false);
}

void SearchResultsViewController::webViewDidFinishLoad(web::WebView& view) {
    if (&view != searchWebView.get()) return;
    auto screen = epubViewController.lock();
    auto book = screen ? screen->getLoadedEpub() : nullptr;
    if (!book || currentChapterIndex >= static_cast<int>(book->spineArray().size())) {
        dropWebView();
        endSearch();
        return;
    }
    const auto& chapter = book->spineArray()[static_cast<std::size_t>(currentChapterIndex)];
    const gfx::Rect frame = view.frame();
    std::vector<std::string> scripts =
        Chapter::styleScripts(frame.size.width, frame.size.height, chapter->fontPercentSize());
    // The layout script answers the paging axis: hits of a document written
    // vertically lie on pages one window high.
    layoutScriptIndex_ = scripts.size();
    vertical_ = false;
    scripts.push_back(Chapter::pageLayoutScript(frame.size.width, frame.size.height, chapter->fixedLayout()));
    scripts.push_back(epub::highlightScript(currentQuery));
    runScripts(std::move(scripts), 0, generation_);
}

void SearchResultsViewController::webViewDidFailLoad(web::WebView& view, const web::WebError& error) {
    if (&view != searchWebView.get()) return;
    TRACE("search: chapter %d did not load: %s", currentChapterIndex, error.description.c_str());
    dropWebView();
    // The search ends here; what was found stays, and a new search can run.
    endSearch();
}

void SearchResultsViewController::runScripts(std::vector<std::string> scripts, std::size_t next,
                                             unsigned generation) {
    if (generation != generation_ || !searchWebView) return;
    if (next >= scripts.size()) {
        searchWebView->evaluate("results", [weak = weakSelf<SearchResultsViewController>(),
                                            generation](std::optional<std::string> answer) {
            auto self = weak.lock();
            if (!self || generation != self->generation_) return;
            self->takeRecords(parseHitRecords(answer.value_or("")), 0, generation);
        });
        return;
    }
    const std::string script = scripts[next];
    searchWebView->evaluate(script, [weak = weakSelf<SearchResultsViewController>(), scripts = std::move(scripts),
                                     next, generation](std::optional<std::string> answer) mutable {
        auto self = weak.lock();
        if (!self) return;
        if (next == self->layoutScriptIndex_ && generation == self->generation_)
            self->vertical_ = answer == Chapter::kVerticalAxis;
        self->runScripts(std::move(scripts), next + 1, generation);
    });
}

std::vector<SearchResultsViewController::HitRecord> SearchResultsViewController::parseHitRecords(
    const std::string& text) {
    std::vector<HitRecord> records;
    if (text.empty()) return records;
    for (const std::string& record : split(text, ';')) {
        std::vector<std::string> fields = split(record, ',');
        if (fields.size() != 3) continue;
        records.push_back({base::readInt(fields[0]), base::readInt(fields[1]), fields[2]});
    }
    std::stable_sort(records.begin(), records.end(), [](const HitRecord& a, const HitRecord& b) {
        return a.left != b.left ? a.left < b.left : a.top < b.top;
    });
    return records;
}

void SearchResultsViewController::takeRecords(std::vector<HitRecord> records, std::size_t next,
                                              unsigned generation) {
    if (generation != generation_ || !searchWebView) return;
    if (next >= records.size()) {
        chapterDone(generation);
        return;
    }
    const HitRecord record = records[next];
    // A hit's position runs along the pages: across them, or down them for
    // a document written vertically.
    const gfx::Size bounds = searchWebView->bounds().size;
    const float width = static_cast<float>(vertical_ ? bounds.height : bounds.width);
    const int page = width > 0 ? base::toIntSaturating(static_cast<float>(record.left) / width) : 0;
    // The text comes from the page's escape(); anything else is not put into
    // a script, and the hit is listed without its neighbouring text.
    auto add = [weak = weakSelf<SearchResultsViewController>(), records = std::move(records), next, generation,
                page](std::optional<std::string> text) mutable {
        auto self = weak.lock();
        if (!self || generation != self->generation_) return;
        self->results.push_back(std::make_shared<SearchResult>(self->currentChapterIndex, page, 0, text.value_or(""),
                                                               self->currentQuery));
        self->takeRecords(std::move(records), next + 1, generation);
    };
    if (!epub::isEscapedText(record.escapedText)) {
        add(std::nullopt);
        return;
    }
    searchWebView->evaluate("unescape('" + record.escapedText + "')", std::move(add));
}

void SearchResultsViewController::chapterDone(unsigned generation) {
    base::RunLoop::main().cancel(this, kSearchLimitTag);
    dropWebView();
    base::RunLoop::main().post([weak = weakSelf<SearchResultsViewController>()] {
        if (auto self = weak.lock()) {
            if (self->resultsTableView) self->resultsTableView->reloadData();
        }
    });
    if (generation != generation_) return;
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
