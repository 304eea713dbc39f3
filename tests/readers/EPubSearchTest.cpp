#include "platform/base/RunLoop.h"
#include "platform/base/Url.h"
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

} // namespace

TEST(EPubSearchRecords, OrderedByPositionThenHeight) {
    auto records = SearchResultsViewController::parseHitRecords("10,300,a;5,300,b;0,20,c;");
    ASSERT_EQ(records.size(), 3u);
    EXPECT_EQ(records[0].escapedText, "c");
    EXPECT_EQ(records[1].escapedText, "b");
    EXPECT_EQ(records[2].escapedText, "a");
    EXPECT_TRUE(SearchResultsViewController::parseHitRecords("").empty());
    EXPECT_EQ(SearchResultsViewController::parseHitRecords("1,2;3,4,x,y;5,6,ok").size(), 1u);
    EXPECT_EQ(SearchResultsViewController::detailText(SearchResult(0, 0, 0, "", "q")), "Chapter 0 - page 1");
}

TEST(EPubHighlighterScript, TheQueryCannotLeaveItsString) {
    const std::string script = epub::highlightScript("x\"); alert(1); (\"");
    EXPECT_NE(script.find("(\"x\\\"); alert(1); (\\\"\")"), std::string::npos);
    EXPECT_TRUE(epub::isEscapedText("100%25%20sure%u4E2D"));
    EXPECT_FALSE(epub::isEscapedText("x');alert(1);//"));
}

// Only chapters whose text holds the query are laid out; each hit's page is
// its position over the window width, and its text is decoded once.
TEST_F(EPubSearchTest, SearchesChaptersWithHitsInOrder) {
    auto screen = openBook();
    web::FakeWebView::setAnswer("results", "0,800,The%20Lantern;40,20,lantern%20and;");
    web::FakeWebView::setAnswer("unescape('The%20Lantern')", "The Lantern");
    web::FakeWebView::setAnswer("unescape('lantern%20and')", "100% sure");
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

    // Picking a hit of chapter 1, page 1 shows page 2 + 2 = 4 of the book,
    // and that page marks the query.
    searcher->didSelectRowAtIndexPath(table.get(), {0, 1});
    EXPECT_EQ(screen->getCurPageIndex(), 4);
    auto page = screen->shownPage();
    ASSERT_TRUE(page);
    EXPECT_EQ(page->currentSearchResult(), results[1]);
    base::RunLoop::main().runUntilIdle();
    bool marked = false;
    for (const auto& s : webViewOf(*page)->scripts()) marked |= s.find("\"LANTERN\"") != std::string::npos;
    EXPECT_TRUE(marked);
    // Clearing the search text: pages made from now on mark nothing.
    screen->searchBarTextDidChange(screen->getSearchBar().get(), "");
    EXPECT_FALSE(screen->getCurrentSearchResult());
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

// A chapter whose layout never ends is passed over after the time limit:
// the chapters after it are still searched, and a new search can run.
TEST_F(EPubSearchTest, AChapterThatNeverLoadsIsPassedOver) {
    auto screen = openBook();
    web::FakeWebView::setAnswer("results", "0,20,lantern;");
    web::FakeWebView::setAnswer("unescape('lantern')", "lantern");
    web::FakeWebView::stallUrl(base::Url::fileUrl(screen->getLoadedEpub()->spineArray()[1]->spinePath()).toString());
    search(*screen, "lantern");
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(screen->isSearching());
    EXPECT_TRUE(screen->getSearchResViewController()->getResults().empty());
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(screen->isSearching());
    const auto& results = screen->getSearchResViewController()->getResults();
    ASSERT_EQ(results.size(), 1u);
    EXPECT_EQ(results[0]->chapterIndex(), 2);
    search(*screen, "lantern");
    EXPECT_TRUE(screen->isSearching());
    base::RunLoop::main().advance(Chapter::kLoadTimeLimit);
    base::RunLoop::main().runUntilIdle();
}

// A chapter the layout script finds written vertically is paged down its
// columns: a hit's position counts in window heights, and the page made for
// the hit scrolls down to its column.
TEST_F(EPubSearchTest, AVerticalChapterIsPagedDownItsColumns) {
    auto screen = openBook();
    const gfx::Size window = ContentViewController::webViewFrame().size;
    web::FakeWebView::setAnswer(Chapter::pageLayoutScript(window.width, window.height), Chapter::kVerticalAxis);
    // 1500 is on the second page down (862 high), the third across (728 wide).
    web::FakeWebView::setAnswer("results", "0,1500,lantern;");
    web::FakeWebView::setAnswer("unescape('lantern')", "lantern");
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
    EXPECT_EQ(webViewOf(*page)->scripts().back(), "window.scroll(0,862.000000)");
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
    EXPECT_EQ(screen->getCurPageIndex(), 6);
    base::RunLoop::main().runUntilIdle();
    EXPECT_FALSE(popover->isPopoverVisible());
}
