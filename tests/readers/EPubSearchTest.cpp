#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Popover.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/TableView.h"
#include "platform/ui/TableViewCell.h"
#include "platform/ui/Label.h"
#include "readers/Chapter.h"
#include "readers/ChapterListViewController.h"
#include "readers/ContentViewController.h"
#include "readers/EPub.h"
#include "readers/EpubHighlighter.h"
#include "readers/SearchResult.h"
#include "readers/SearchResultsViewController.h"
#include "tests/readers/EpubScreenFixture.h"

#include <gtest/gtest.h>

#include <ostream>
#include <utility>
#include <vector>

using epubtest::ScreenFixture;

namespace {

class EPubSearchTest : public testing::Test, public ScreenFixture {
protected:
    base::Strong<EPubViewController> openBook() {
        return open(writeBook({"<p>Nothing here.</p>", "<p>The Lantern and the lantern.</p>", "<p>lantern</p>"}),
                    {2, 3, 1});
    }
    void search(EPubViewController& screen, const std::string& query) {
        screen.getSearchBar()->setText(query);
        screen.searchBarSearchButtonClicked(screen.getSearchBar().get());
    }
};

// Every chapter the search loads, in order: the chapter and whether the
// view it is loaded in runs the document's scripts, read at the end of each
// turn of the loop (a view loads one chapter at a time, over several turns).
class SearchLoads {
public:
    struct Load {
        int chapter;
        bool scripts;
        bool operator==(const Load&) const = default;
    };
    explicit SearchLoads(const base::Strong<EPubViewController>& screen) {
        hook_ = base::RunLoop::main().addPhaseHook(base::TurnPhase::Present,
                                                   [this, weak = base::Weak<EPubViewController>(screen)] {
                                                       if (auto shown = weak.lock()) look(*shown);
                                                   });
    }
    ~SearchLoads() { base::RunLoop::main().removePhaseHook(hook_); }
    // The loads recorded so far, and none from then on.
    std::vector<Load> take() { return std::exchange(loads_, {}); }

private:
    void look(EPubViewController& screen) {
        auto view =
            std::dynamic_pointer_cast<web::FakeWebView>(screen.getSearchResViewController()->getSearchWebView());
        if (!view) return;
        if (view != view_) {
            view_ = view;
            seen_ = 0;
        }
        const auto& spine = screen.getLoadedEpub()->spineArray();
        for (; seen_ < view->loads().size(); ++seen_)
            for (const auto& chapter : spine)
                if (base::Url::fileUrl(chapter->spinePath()).toString() == view->loads()[seen_])
                    loads_.push_back({chapter->chapterIndex(), !view->scriptsDisabled()});
    }
    base::RunLoop::HookToken hook_ = 0;
    base::Strong<web::FakeWebView> view_;
    std::size_t seen_ = 0;
    std::vector<Load> loads_;
};

std::ostream& operator<<(std::ostream& out, const SearchLoads::Load& load) {
    return out << "chapter " << load.chapter << (load.scripts ? " with its scripts" : " with its scripts off");
}

std::vector<int> resultChapters(EPubViewController& screen) {
    std::vector<int> chapters;
    for (const auto& result : screen.getSearchResViewController()->getResults())
        chapters.push_back(result->chapterIndex());
    return chapters;
}

} // namespace

// A chapter's hits come in the order of the text; they are listed page by
// page (position over the window width), in the order of the text within a
// page, whatever their positions across it.
TEST(EPubSearchRecords, ListedPageByPageInTheOrderOfTheText) {
    struct Case {
        const char* answer;
        float extent;
        std::vector<std::pair<int, std::string>> listed;  // page, text
    };
    const Case cases[] = {
        {R"([[10,300,"a"],[5,300,"b"],[0,20,"c"]])", 280, {{0, "c"}, {1, "a"}, {1, "b"}}},
        // Later lines of a page start further left: still in text order.
        {R"([[0,500,"end of line"],[20,10,"next line"],[40,900,"next page"],[60,30,"first page again"]])", 728,
         {{0, "end of line"}, {0, "next line"}, {0, "first page again"}, {1, "next page"}}},
        {R"([[0,1500,"100% \"sure\", 中"]])", 728, {{2, "100% \"sure\", 中"}}},
        // Entries of another form are left out; an answer that is no list
        // lists nothing.
        {R"([[1,2],[3,4,"x","y"],["5",6,"z"],[7,8,9],[5,6,"ok"]])", 280, {{0, "ok"}}},
        {R"({"a":1})", 280, {}},
        {"", 280, {}},
        {"[[0,20,", 280, {}},
    };
    for (const Case& c : cases) {
        std::vector<std::pair<int, std::string>> listed;
        for (const auto& [page, hit] :
             SearchResultsViewController::hitsByPage(SearchResultsViewController::parseHits(c.answer), c.extent))
            listed.emplace_back(page, hit.text);
        EXPECT_EQ(listed, c.listed) << c.answer;
    }
    EXPECT_EQ(SearchResultsViewController::detailText(SearchResult(0, 0, 0, "", "q")), "Chapter 0 - page 1");
}

TEST(EPubHighlighterScript, TheQueryCannotLeaveItsString) {
    for (const std::string& script :
         {epub::highlightScript("x\"); alert(1); (\""), epub::searchScript("x\"); alert(1); (\"")})
        EXPECT_NE(script.find("(\"x\\\"); alert(1); (\\\"\""), std::string::npos) << script.substr(script.size() - 40);
    EXPECT_TRUE(epub::isEscapedText("100%25%20sure%u4E2D"));
    EXPECT_FALSE(epub::isEscapedText("x');alert(1);//"));
}

// Only chapters whose text holds the query are laid out; each hit's page is
// its position over the window width, and its text is kept as it came.
TEST_F(EPubSearchTest, SearchesChaptersWithHitsInOrder) {
    auto screen = openBook();
    web::FakeWebView::setAnswer(epub::searchScript("LANTERN"), R"([[0,800,"The Lantern"],[40,20,"100% sure"]])");
    const std::size_t viewsBefore = web::FakeWebView::views().size();
    search(*screen, "LANTERN");
    EXPECT_TRUE(screen->isSearching());
    ASSERT_EQ(web::FakeWebView::views().size(), viewsBefore + 1) << "chapter 0 has no hit and is passed over";
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());

    auto searcher = screen->getSearchResViewController();
    const auto& results = searcher->getResults();
    ASSERT_EQ(results.size(), 4u);  // two hits in each of chapters 1 and 2
    EXPECT_EQ(results[0]->chapterIndex(), 1);
    EXPECT_EQ(results[0]->pageIndex(), 0);
    EXPECT_EQ(results[0]->neighboringText(), "100% sure");
    EXPECT_EQ(results[1]->pageIndex(), 1);  // 800 / 728
    EXPECT_EQ(results[1]->neighboringText(), "The Lantern");
    EXPECT_EQ(results[2]->chapterIndex(), 2);
    EXPECT_EQ(results[0]->originatingQuery(), "LANTERN");
    EXPECT_TRUE(screen->getSearchResultsPopover()->isPopoverVisible());

    auto table = searcher->getResultsTableView();
    EXPECT_EQ(table->numberOfRowsInSection(0), 4);
    auto cell = searcher->cellForRowAtIndexPath(table.get(), {0, 1});
    EXPECT_EQ(cell->textLabel()->text(), "...The Lantern...");
    EXPECT_EQ(cell->detailTextLabel()->text(), "Chapter 1 - page 2");

    // Picking a hit of chapter 1, page 1 shows page 2 + 2 = 4 of the book
    // (once drawn), and that page marks the query.
    searcher->didSelectRowAtIndexPath(table.get(), {0, 1});
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->getCurPageIndex(), 4);
    auto page = screen->shownPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->tag, 3);
    EXPECT_EQ(page->currentSearchResult(), results[1]);
    bool marked = false;
    for (const auto& s : webViewOf(*page)->scripts()) marked |= s.find("\"LANTERN\"") != std::string::npos;
    EXPECT_TRUE(marked);
    // Clearing the search text: pages made from now on mark nothing.
    screen->searchBarTextDidChange(screen->getSearchBar().get(), "");
    EXPECT_FALSE(screen->getCurrentSearchResult());
}

// A chapter's hits, however many, come with the answer of the one script
// that marks them: no script goes to the chapter after it, and the hits of
// a page are listed in the order of the text, not by their position across
// the page.
TEST_F(EPubSearchTest, AChaptersHitsComeInOneAnswerInTheOrderOfTheText) {
    auto screen = open(writeBook({"<p>lantern</p>"}), {3});
    std::vector<std::size_t> scriptsPerSearch;
    for (int hits : {1, 30}) {
        // Hits in the order of the text: on each page, a line's last word
        // and then the first words of the lines below it.
        std::string list = "[", records;
        for (int i = 0; i < hits; ++i) {
            const int page = i * 3 / hits;
            const int left = page * 728 + (i % 3 == 0 ? 600 : 10 * (i % 3));
            const std::string top = std::to_string(i * 20), at = std::to_string(left), text = "hit" + std::to_string(i);
            list += std::string(i ? "," : "") + "[" + top + "," + at + ",\"" + text + "\"]";
            records += top + "," + at + "," + text + ";";
            web::FakeWebView::setAnswer("unescape('" + text + "')", text);
        }
        // The marking script's answer (whichever form it takes), and what
        // the page keeps in `results`.
        web::FakeWebView::setAnswer("(function (query", list + "]");
        web::FakeWebView::setAnswer("results", records);
        search(*screen, "lantern");
        const auto view = web::FakeWebView::views().back();
        base::RunLoop::main().runUntilIdle();
        ASSERT_FALSE(screen->isSearching());
        ASSERT_EQ(view->loads().size(), 1u);
        scriptsPerSearch.push_back(view->scripts().size());
        EXPECT_EQ(view->scripts().back().rfind("(function (query", 0), 0u) << "nothing after the marking";

        const auto& results = screen->getSearchResViewController()->getResults();
        ASSERT_EQ(results.size(), static_cast<std::size_t>(hits));
        for (int i = 0; i < hits; ++i) {
            const auto& result = *results[static_cast<std::size_t>(i)];
            EXPECT_EQ(result.neighboringText(), "hit" + std::to_string(i)) << hits << " hits";
            EXPECT_EQ(result.pageIndex(), i * 3 / hits) << hits << " hits";
        }
    }
    EXPECT_EQ(scriptsPerSearch[0], scriptsPerSearch[1]) << "as many scripts for 30 hits as for 1";
}

// Case is folded for every letter: a query finds its words in capitals of
// any script, and only the chapter that holds them is laid out.
TEST_F(EPubSearchTest, QueriesFoldCaseInEveryScript) {
    auto screen = open(writeBook({"<p>Un \u00c9T\u00c9 chaud.</p>",
                                  "<p>\u0423\u043b\u0438\u0446\u044b "
                                  "\u041c\u041e\u0421\u041a\u0412\u0410.</p>",
                                  "<p>Die STRASSE.</p>", "<p>Nothing.</p>"}),
                       {1, 1, 1, 1});
    struct Case { const char* query; int chapter; };
    const Case cases[] = {{"\u00e9t\u00e9", 0},
                          {"\u043c\u043e\u0441\u043a\u0432\u0430", 1},
                          {"stra\u00dfe", 2}};
    for (const Case& c : cases) {
        const std::size_t viewsBefore = web::FakeWebView::views().size();
        search(*screen, c.query);
        ASSERT_EQ(web::FakeWebView::views().size(), viewsBefore + 1) << c.query;
        const auto view = web::FakeWebView::views().back();
        ASSERT_FALSE(view->loads().empty());
        const auto& chapter = screen->getLoadedEpub()->spineArray()[static_cast<std::size_t>(c.chapter)];
        EXPECT_EQ(view->loads().back(), base::Url::fileUrl(chapter->spinePath()).toString()) << c.query;
        base::RunLoop::main().runUntilIdle();
        EXPECT_FALSE(screen->isSearching());
    }
}

TEST_F(EPubSearchTest, QueriesWithoutHitsEndAtOnce) {
    auto screen = openBook();
    for (const char* query : {"", "absent"}) {
        search(*screen, query);
        EXPECT_FALSE(screen->isSearching()) << query;
        EXPECT_TRUE(screen->getSearchResViewController()->getResults().empty()) << query;
    }
}

// A chapter that fails to load ends the search; a later search runs.
TEST_F(EPubSearchTest, AFailedLoadEndsTheSearch) {
    auto screen = openBook();
    web::FakeWebView::failUrl(base::Url::fileUrl(screen->getLoadedEpub()->spineArray()[1]->spinePath()).toString());
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    search(*screen, "lantern");
    EXPECT_TRUE(screen->isSearching());
}

// A chapter that has not loaded by the time limit is not passed over: it
// is searched again in a view with its scripts off, and then waited for
// however long it takes; the chapters after it run their scripts again.
// One that never loads either way keeps the search running (no time ends
// it with its hits missing), and a new search can still run.
TEST_F(EPubSearchTest, AChapterNotLoadedInTimeIsSearchedWithItsScriptsOffAndWaitedFor) {
    auto screen = openBook();
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"lantern"]])");
    const auto& spine = screen->getLoadedEpub()->spineArray();
    web::FakeWebView::stallUrlWithScripts(base::Url::fileUrl(spine[1]->spinePath()).toString());
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(screen->isSearching());
    EXPECT_TRUE(screen->getSearchResViewController()->getResults().empty());
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    std::vector<int> chapters;
    for (const auto& result : screen->getSearchResViewController()->getResults())
        chapters.push_back(result->chapterIndex());
    EXPECT_EQ(chapters, (std::vector<int>{1, 2}));

    // Stalled with its scripts off too: still searching, long after.
    web::FakeWebView::stallUrl(base::Url::fileUrl(spine[1]->spinePath()).toString());
    search(*screen, "lantern");
    for (int i = 0; i < 100; ++i) {
        base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
        base::RunLoop::main().runUntilIdle();
    }
    EXPECT_TRUE(screen->isSearching());
    EXPECT_TRUE(screen->getSearchResViewController()->getResults().empty());
    ASSERT_TRUE(screen->getSearchResViewController()->getSearchWebView());
    EXPECT_TRUE(screen->getSearchResViewController()->getSearchWebView()->scriptsDisabled());
    search(*screen, "lantern");
    EXPECT_TRUE(screen->isSearching());
}

// Only the chapter not loaded in time is searched with its scripts off: the
// chapters after it, in the same search, load with their scripts on.
TEST_F(EPubSearchTest, TheChaptersAfterOneSearchedWithItsScriptsOffRunTheirScripts) {
    auto screen = open(writeBook({"<p>lantern</p>", "<p>lantern</p>", "<p>lantern</p>"}), {1, 1, 1});
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"lantern"]])");
    web::FakeWebView::stallUrlWithScripts(
        base::Url::fileUrl(screen->getLoadedEpub()->spineArray()[0]->spinePath()).toString());
    SearchLoads loads(screen);
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(loads.take(), (std::vector<SearchLoads::Load>{{0, true}, {0, false}, {1, true}, {2, true}}));
    EXPECT_EQ(resultChapters(*screen), (std::vector<int>{0, 1, 2}));
}

// A search that ended on a chapter searched with its scripts off (it failed
// to load that way too) leaves nothing behind: the next search loads its
// chapters with their scripts on.
TEST_F(EPubSearchTest, ASearchAfterOneEndedOnAChapterWithItsScriptsOffRunsTheScripts) {
    auto screen = open(writeBook({"<p>lantern</p>", "<p>lantern and candle</p>", "<p>candle</p>"}), {1, 1, 1});
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"lantern"]])");
    web::FakeWebView::setAnswer(epub::searchScript("candle"), R"([[0,20,"candle"]])");
    const std::string first = base::Url::fileUrl(screen->getLoadedEpub()->spineArray()[0]->spinePath()).toString();
    web::FakeWebView::stallUrlWithScripts(first);
    web::FakeWebView::failUrl(first);
    SearchLoads loads(screen);
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching()) << "ended by the failed load";
    EXPECT_EQ(loads.take(), (std::vector<SearchLoads::Load>{{0, true}, {0, false}}));

    search(*screen, "candle");
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    EXPECT_EQ(loads.take(), (std::vector<SearchLoads::Load>{{1, true}, {2, true}}));
    EXPECT_EQ(resultChapters(*screen), (std::vector<int>{1, 2}));
}

// A chapter the layout script finds written vertically is paged down its
// columns: a hit's position counts in window heights, and the page made for
// the hit scrolls down to its column.
TEST_F(EPubSearchTest, AVerticalChapterIsPagedDownItsColumns) {
    auto screen = openBook();
    const gfx::Size window = ContentViewController::webViewFrame().size;
    web::FakeWebView::setAnswer(Chapter::pageLayoutScript(window.width, window.height, 100, false),
                                Chapter::kVerticalAxis);
    // 1500 is on the second page down (862 high), the third across (728 wide).
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,1500,"lantern"]])");
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    const auto& results = screen->getSearchResViewController()->getResults();
    ASSERT_EQ(results.size(), 2u);
    for (const auto& result : results) EXPECT_EQ(result->pageIndex(), 1) << result->chapterIndex();
    auto searcher = screen->getSearchResViewController();
    searcher->didSelectRowAtIndexPath(searcher->getResultsTableView().get(), {0, 0});
    base::RunLoop::main().runUntilIdle();
    auto page = screen->shownPage();
    ASSERT_TRUE(page);
    EXPECT_TRUE(page->isShowingItsPage());
    const auto& scripts = webViewOf(*page)->scripts();
    ASSERT_GE(scripts.size(), 3u);
    EXPECT_EQ(scripts.end()[-3], "pageScroll(0,862.000000)") << "then the hits marked there, then the painted check";
    EXPECT_EQ(scripts.end()[-2], epub::highlightScript("lantern"));
}

// A chapter the layout script finds to be one fixed page has all its hits
// on that page, wherever they lie in its document.
TEST_F(EPubSearchTest, AFixedPageChapterHasItsHitsOnItsOnePage) {
    auto screen = openBook();
    const gfx::Size window = ContentViewController::webViewFrame().size;
    web::FakeWebView::setAnswer(Chapter::pageLayoutScript(window.width, window.height, 100, false),
                                Chapter::kFixedPage);
    web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"a"],[0,1500,"b"]])");
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    const auto& results = screen->getSearchResViewController()->getResults();
    ASSERT_EQ(results.size(), 4u);
    for (const auto& result : results) EXPECT_EQ(result->pageIndex(), 0) << result->neighboringText();
}

TEST_F(EPubSearchTest, SearchWaitsForPaginationAndASecondPressOnlyShows) {
    const std::string path = writeBook({"<p>lantern</p>"});
    auto screen = base::make<EPubViewController>(EPubViewController::layoutNameForDevice());
    screen->loadEpub(base::Url::fileUrl(path).toString());
    ASSERT_TRUE(screen->isPaginating());
    search(*screen, "lantern");
    EXPECT_FALSE(screen->isSearching());
    paginate(*screen);
    search(*screen, "lantern");
    EXPECT_TRUE(screen->isSearching());
    const std::string first = screen->getSearchResViewController()->getCurrentQuery();
    screen->getSearchBar()->setText("other");
    screen->searchBarSearchButtonClicked(screen->getSearchBar().get());
    EXPECT_EQ(screen->getSearchResViewController()->getCurrentQuery(), first);
    base::RunLoop::main().runUntilIdle();
}

// The results popover stays on the screen, and its list ends where the
// popover does, on every device and in either orientation.
TEST_F(EPubSearchTest, TheResultsPopoverAndItsListStayOnTheScreen) {
    for (const char* device : {"tablet", "phone", "phone-tall"}) {
        for (int orientation : {ui::OrientationPortrait, ui::OrientationLandscapeLeft}) {
            SCOPED_TRACE(std::string(device) + " in orientation " + std::to_string(orientation));
            ASSERT_TRUE(ui::Device::current().useProfile(device));
            ui::Application::shared().setStatusBarOrientation(orientation);
            auto screen = openBook();
            web::FakeWebView::setAnswer(epub::searchScript("lantern"), R"([[0,20,"a lantern"]])");
            search(*screen, "lantern");
            base::RunLoop::main().runUntilIdle();
            auto popover = screen->getSearchResultsPopover();
            ASSERT_TRUE(popover && popover->isPopoverVisible());
            const gfx::Rect panel = popover->panelFrame();
            const gfx::Size upright = ui::Application::shared().uprightSize();
            EXPECT_GE(panel.minX(), 0);
            EXPECT_GE(panel.minY(), 0);
            EXPECT_LE(panel.maxX(), upright.width);
            EXPECT_LE(panel.maxY(), upright.height);
            const gfx::Rect list = screen->getSearchResViewController()->getResultsTableView()->frame();
            EXPECT_EQ(list.minX(), 0);
            EXPECT_EQ(list.minY(), 0);
            EXPECT_EQ(list.size.width, panel.size.width);
            EXPECT_EQ(list.size.height, panel.size.height);
            popover->dismiss(false);
        }
    }
}

TEST_F(EPubSearchTest, ChapterListJumpsToTheFirstPageOfAChapter) {
    auto screen = openBook();
    screen->showChapterIndex();
    auto popover = screen->getChaptersPopover();
    ASSERT_TRUE(popover);
    EXPECT_TRUE(popover->isPopoverVisible());
    auto list = std::dynamic_pointer_cast<ChapterListViewController>(popover->contentViewController());
    ASSERT_TRUE(list);
    auto table = list->tableView();
    EXPECT_EQ(list->numberOfRowsInSection(table.get(), 0), 3);
    EXPECT_EQ(list->cellForRowAtIndexPath(table.get(), {0, 1})->textLabel()->text(), "Chapter 2");
    list->didSelectRowAtIndexPath(table.get(), {0, 2});
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(screen->getCurPageIndex(), 6);
    EXPECT_EQ(screen->shownPage()->tag, 5);
    EXPECT_FALSE(popover->isPopoverVisible());
}
