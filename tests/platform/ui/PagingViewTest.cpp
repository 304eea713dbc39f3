// The paging view with reusable pages: what reload builds and tells, the
// pages kept built two on either side of the current one and the others
// recycled by identifier, setting a page from code, drags that come to rest
// on a page, the gap between pages, and the controller whose view holds
// the paging view.
#include "UiFixture.h"

#include "platform/ui/PagingView.h"
#include "platform/ui/Touches.h"

#include <limits>
#include <string>

namespace paging_view_test {

namespace {

// Plays data source and delegate at once, so one log shows page requests and notices interleaved
// in the order they came. It tries the reuse queue before it makes a view and counts both
// outcomes, which lets a test tell recycling from building.
class Pages : public base::Object, public ui::PagingViewDataSource, public ui::PagingViewDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Pages() = default;

public:
    int count = 10;
    int made = 0;      // page views made new
    int reused = 0;    // page views taken back from the reuse queue
    std::string identifier = "page";
    // Tests clear this before the step they check, because the expected strings cover just that
    // step.
    uitest::Log log;   // the notices and the pages asked for, in order

    int numberOfPagesInPagingView(ui::PagingView*) override { return count; }
    base::Strong<ui::PageView> pagingViewPageAtIndex(ui::PagingView* paging, int index) override {
        log.add("page " + std::to_string(index));
        // Gives null when no page of this identifier waits for reuse; the made count goes up just
        // in that case.
        auto page = paging->dequeueReusablePageWithIdentifier(identifier);
        if (page) {
            ++reused;
        } else {
            ++made;
            page = ui::PageView::create(identifier);
        }
        // Set on both paths, since a recycled view may come from another index. The tests compare
        // this tag with the index to see that a view was prepared for its new place.
        page->tag = index;
        return page;
    }
    void pagingViewWillBeginPaging(ui::PagingView*) override { log.add("began"); }
    void pagingViewDidScrollToPage(ui::PagingView*, int index) override {
        log.add("scrolled " + std::to_string(index));
    }
};

// Sets up a paging view 400 wide inside the window's content, with no gap, so page i starts at 400
// × i. Nothing is reloaded here; each test does so after changing the gap, count or identifier it
// needs.
class PagingViewTest : public uitest::UiTest {
protected:
    void SetUp() override {
        UiTest::SetUp();
        pages = base::make<Pages>();
        paging = ui::PagingView::create(gfx::Rect{0, 0, 400, 300});
        // Both roles are handed over as weak pointers, so the fixture's own strong member is what
        // keeps the object alive during a test.
        paging->setDataSource(std::weak_ptr<ui::PagingViewDataSource>(pages));
        paging->setDelegate(std::weak_ptr<ui::PagingViewDelegate>(pages));
        content().addSubview(paging);
    }
    // Joins the built indexes with spaces, as in "2 3 4 5 6"; with no page built the result is
    // empty.
    std::string loaded() const {
        std::string out;
        for (int i : paging->loadedPageIndexes()) out += (out.empty() ? "" : " ") + std::to_string(i);
        return out;
    }

    base::Strong<Pages> pages;
    base::Strong<ui::PagingView> paging;
};

} // namespace

// At page 0 there are no neighbours on the left, so two on either side shrinks to 0 1 2. The began
// notice comes before the first request and the scrolled notice after the last. The content is 10
// × 400 = 4000 wide though just three pages are built.
TEST_F(PagingViewTest, ReloadBuildsTheCurrentPageFirstThenItsNeighboursAndTellsBothNotices) {
    EXPECT_EQ(paging->numberOfPages(), 0) << "nothing loads before reload";
    paging->reloadData();
    EXPECT_EQ(paging->numberOfPages(), 10);
    EXPECT_EQ(paging->currentPageIndex(), 0);
    EXPECT_EQ(pages->log.joined(), "began page 0 page 1 page 2 scrolled 0");
    EXPECT_EQ(loaded(), "0 1 2");
    ASSERT_TRUE(paging->currentPageView());
    EXPECT_EQ(paging->currentPageView()->tag, 0);
    EXPECT_EQ(paging->scrollView()->contentSize().width, 4000);
}

TEST_F(PagingViewTest, SettingAPageKeepsTwoOnEitherSideBuiltAndRecyclesTheRestByIdentifier) {
    struct Case {
        int index;
        const char* loaded;
        const char* asked;   // pages asked for, in order
    };
    // Each step starts from the pages the one before left built, so their order matters. Going
    // from 0 to 4 needs 2 to 6; 2 is still there, so 4 is asked for first, then 3, 5 and 6. Going
    // from 9 to 8 needs 6 to 9 and asks for 6 alone.
    const Case steps[] = {
        {4, "2 3 4 5 6", "began page 4 page 3 page 5 page 6 scrolled 4"},
        {9, "7 8 9", "began page 9 page 7 page 8 scrolled 9"},
        {8, "6 7 8 9", "began page 6 scrolled 8"},
        {0, "0 1 2", "began page 0 page 1 page 2 scrolled 0"},
    };
    paging->reloadData();
    for (const auto& s : steps) {
        SCOPED_TRACE(s.index);
        pages->log.clear();
        paging->setCurrentPageIndex(s.index, false);
        EXPECT_EQ(paging->currentPageIndex(), s.index);
        EXPECT_EQ(loaded(), s.loaded);
        EXPECT_EQ(pages->log.joined(), s.asked);
        EXPECT_EQ(paging->scrollView()->contentOffset().x, 400.0f * float(s.index));
        for (int i : paging->loadedPageIndexes()) {
            auto page = paging->pageViewAtIndex(i);
            EXPECT_EQ(page->tag, i);
            EXPECT_EQ(page->superview(), paging->scrollView().get());
        }
    }
    // Never more than five built plus what waits for reuse: later pages take
    // recycled views.
    EXPECT_LE(pages->made, 5 + 3);
    // The reload and the four steps ask for 3 + 4 + 3 + 1 + 3 = 14 pages, so at most eight made
    // means at least six taken back.
    EXPECT_GT(pages->reused, 0);
}

TEST_F(PagingViewTest, PagesWithoutAnIdentifierOrOfAnotherIdentifierAreNotHandedBack) {
    pages->identifier = "";
    paging->reloadData();
    paging->setCurrentPageIndex(9, false);
    EXPECT_EQ(pages->reused, 0);
    // Three pages for the reload and three for 7 to 9; none of the first three could be taken
    // back.
    EXPECT_EQ(pages->made, 6);
    pages->identifier = "a";
    paging->setCurrentPageIndex(0, false);
    EXPECT_FALSE(paging->dequeueReusablePageWithIdentifier("")) << "pages without identifier are dropped";
    // Pages "a" go back to the queue; the new pages ask for "b" and get none.
    pages->identifier = "b";
    paging->setCurrentPageIndex(9, false);
    EXPECT_EQ(pages->reused, 0);
    // Called on the paging view directly, so the reused count stays as it was. It shows that the
    // "a" pages were waiting all along and were passed over because of their identifier.
    EXPECT_TRUE(paging->dequeueReusablePageWithIdentifier("a"));
    EXPECT_FALSE(paging->dequeueReusablePageWithIdentifier("b"));
}

TEST_F(PagingViewTest, AnIndexOutsideThePagesChangesNothingAndTellsNothing) {
    paging->reloadData();
    pages->log.clear();
    // With ten pages the last valid index is 9, so 10 tests the boundary itself.
    for (int index : {-1, 10, 1000}) paging->setCurrentPageIndex(index, true);
    EXPECT_EQ(paging->currentPageIndex(), 0);
    EXPECT_EQ(pages->log.joined(), "");
    EXPECT_EQ(loaded(), "0 1 2");
}

// Pages and notices follow the target index without waiting for the animation. Page 3 needs 1 to
// 5, of which 1 and 2 are already built.
TEST_F(PagingViewTest, AnAnimatedSetTellsScrolledAtOnceAndTheOffsetArrivesLater) {
    paging->reloadData();
    pages->log.clear();
    paging->setCurrentPageIndex(3, true);
    EXPECT_EQ(pages->log.joined(), "began page 3 page 4 page 5 scrolled 3");
    EXPECT_LT(paging->scrollView()->contentOffset().x, 1200.0f);
    loop().advance(1.0);
    EXPECT_EQ(paging->scrollView()->contentOffset().x, 1200.0f);
    EXPECT_EQ(pages->log.joined(), "began page 3 page 4 page 5 scrolled 3") << "the animation's end tells nothing more";
}

TEST_F(PagingViewTest, DragsComeToRestOnAPageAndTellTheNoticesEvenWhenTheyComeBack) {
    paging->setGapBetweenPages(20);
    paging->reloadData();
    struct Case {
        const char* what;
        gfx::Point from, to;
        double seconds;
        int page;
        const char* log;
    };
    // The drags build on one another. With the gap a page step is 420, so the slow drag of 30 is
    // far below half a step and returns to page 1. The last one needs only 0 to 2, all still
    // built, so no page is asked for.
    const Case cases[] = {
        {"a fling to the left shows the next page", {350, 150}, {150, 150}, 0.1, 1,
         "began page 3 scrolled 1"},
        {"a slow short drag comes back", {200, 150}, {170, 150}, 1.0, 1, "began scrolled 1"},
        {"a fling to the right shows the page before", {50, 150}, {300, 150}, 0.1, 0,
         "began scrolled 0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pages->log.clear();
        ui::Touches::drag(c.from, c.to, c.seconds, 10);
        // Gives the scroll time to come to rest before the index, offset and log are read.
        loop().advance(1.0);
        EXPECT_EQ(paging->currentPageIndex(), c.page);
        EXPECT_EQ(paging->scrollView()->contentOffset().x, 420.0f * float(c.page));
        EXPECT_EQ(pages->log.joined(), c.log);
    }
}

TEST_F(PagingViewTest, TheGapSeparatesPagesAndFollowsTheViewsSize) {
    paging->setGapBetweenPages(30);
    paging->reloadData();
    paging->setCurrentPageIndex(2, false);
    // The scroll view is wider than its parent by the gap, so one page step is 400 + 30 = 430.
    // Page 3 then starts at 1290 and page 2 rests at 860, while the pages themselves stay 400
    // wide.
    EXPECT_EQ(paging->scrollView()->frame(), (gfx::Rect{0, 0, 430, 300}));
    EXPECT_EQ(paging->pageViewAtIndex(3)->frame(), (gfx::Rect{1290, 0, 400, 300}));
    EXPECT_EQ(paging->scrollView()->contentOffset().x, 860);
    EXPECT_TRUE(paging->clipsToBounds()) << "the gap never shows beside the view";

    // The step becomes 200 + 30 = 230. The offset must be worked out again from the page index:
    // the old 860 would lie between pages 3 and 4.
    paging->setFrame(gfx::Rect{0, 0, 200, 100});
    EXPECT_EQ(paging->scrollView()->frame(), (gfx::Rect{0, 0, 230, 100}));
    EXPECT_EQ(paging->pageViewAtIndex(3)->frame(), (gfx::Rect{690, 0, 200, 100}));
    EXPECT_EQ(paging->scrollView()->contentOffset().x, 460) << "the current page stays in view";
    EXPECT_EQ(paging->scrollView()->contentSize().width, 2300);

    // NaN compares false with everything, so a plain test for less than zero would let it through.
    for (float bad : {-5.0f, std::numeric_limits<float>::quiet_NaN()}) {
        paging->setGapBetweenPages(bad);
        EXPECT_EQ(paging->gapBetweenPages(), 0);
    }
}

TEST_F(PagingViewTest, ReloadDropsEveryPageAndKeepsTheCurrentIndexInsideTheNewCount) {
    paging->reloadData();
    paging->setCurrentPageIndex(8, false);
    // This strong reference keeps the page alive across the reload, so its missing superview can
    // be checked afterwards.
    auto old = paging->currentPageView();
    pages->count = 3;
    pages->log.clear();
    // Reset because the move to page 8 may already have reused views; only the reload's own
    // requests should count.
    pages->reused = 0;
    paging->reloadData();
    // Index 8 is beyond the new last page, so it becomes 3 − 1 = 2, and that page is built first.
    EXPECT_EQ(paging->currentPageIndex(), 2);
    EXPECT_EQ(pages->log.joined(), "began page 2 page 0 page 1 scrolled 2");
    EXPECT_FALSE(old->superview());
    EXPECT_EQ(pages->reused, 0) << "reload empties the reuse queue";

    pages->count = 0;
    pages->log.clear();
    paging->reloadData();
    EXPECT_EQ(loaded(), "");
    EXPECT_FALSE(paging->currentPageView());
    EXPECT_EQ(pages->log.joined(), "") << "no page, no notice";
}

namespace {

// Answers the page requests from within the controller itself. Its tags start at 100, so a page
// carrying one can be recognised as made here.
class Controller : public ui::PagingViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Controller() = default;

public:
    int numberOfPagesInPagingView(ui::PagingView*) override { return 2; }
    base::Strong<ui::PageView> pagingViewPageAtIndex(ui::PagingView*, int index) override {
        auto page = ui::PageView::create("c");
        page->tag = 100 + index;
        return page;
    }
    std::vector<int> scrolled;
    void pagingViewDidScrollToPage(ui::PagingView*, int index) override { scrolled.push_back(index); }
};

} // namespace

// The test sets neither data source nor delegate, so the tag 100 and the single scrolled notice
// show that the controller is already connected. The frame is changed on the controller's view
// alone, and the paging view has to follow it.
TEST_F(PagingViewTest, TheControllersViewHoldsAPagingViewThatFillsItAndAsksTheController) {
    auto controller = base::make<Controller>();
    auto paging2 = controller->pagingView();
    ASSERT_TRUE(paging2);
    EXPECT_EQ(paging2->superview(), controller->view().get());
    controller->view()->setFrame(gfx::Rect{0, 0, 300, 200});
    EXPECT_EQ(paging2->frame(), (gfx::Rect{0, 0, 300, 200}));
    paging2->reloadData();
    EXPECT_EQ(paging2->numberOfPages(), 2);
    EXPECT_EQ(paging2->currentPageView()->tag, 100);
    EXPECT_EQ(controller->scrolled, std::vector<int>{0});
}

} // namespace paging_view_test
