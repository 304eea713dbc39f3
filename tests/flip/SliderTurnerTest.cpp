// The slider turner: start of the book, the three columns and their
// recycling, swipes through the scroll view's delegate calls, the
// scroll lock notification, commands, orientation twin, close.
#include "SliderFixture.h"

#include "book/KXBookEntity.h"
#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXBehaviorController.h"
#include "page/KXPageController.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

using namespace slidertest;

namespace {

const std::vector<std::string> kNames = {"PageChangeRefreshTag", "PageBeginDragging", "SliderPageSubPageChange"};

} // namespace

TEST(SliderStart, LaunchPageThenFirstPagesAfterTheStartDelay) {
    SliderHarness h;
    NotificationLog log(kNames);
    h.openToLaunch();
    // The launch page shows in the first column; the panel hides, the pages
    // do not take touches yet.
    EXPECT_EQ(h.turner->page1Controller->currentPageEntity->entityid, "launch");
    EXPECT_TRUE(h.panel->view()->isHidden());
    EXPECT_FALSE(h.turner->scrollView->userInteractionEnabled());
    EXPECT_TRUE(log.posts.empty());

    h.run(h.book->startDelay + 0.01);
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_EQ(h.idAtX(0), "a0");
    EXPECT_EQ(h.idAtX(kW), "a1");
    EXPECT_FALSE(h.panel->view()->isHidden());
    EXPECT_TRUE(h.turner->scrollView->userInteractionEnabled());
    // The first page's id is posted twice (loading, then the start) and is
    // the first history entry.
    EXPECT_EQ(log.texts("PageChangeRefreshTag"), (std::vector<std::string>{"a0", "a0"}));
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    ASSERT_EQ(h.panel->refreshes.size(), 1u);
    EXPECT_EQ(h.panel->refreshes[0].index, 0);
    EXPECT_EQ(h.panel->refreshes[0].count, 6);
    // The behaviour controller runs the shown page.
    EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current()->page1Controller);
    EXPECT_TRUE(h.current()->page1Controller->isBeginView);
    EXPECT_FALSE(h.turner->navView->isHidden());
}

TEST(SliderStart, EmptySectionNeverStarts) {
    SliderHarness h(oneSectionBook({}));
    h.openToLaunch();
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 0u);
    h.run(1.0);
    EXPECT_TRUE(h.turner->goBackArray().empty());
    EXPECT_TRUE(h.loadedPages().empty());
}

// ---- swipes through the scroll view's delegate ----

namespace {

// Main page ids of the columns at x = 0, W, 2W.
std::vector<std::string> row(const SliderHarness& h) { return {h.idAtX(0), h.idAtX(kW), h.idAtX(2 * kW)}; }

// Distinct main pages with something loaded, over the three columns.
std::size_t loadedMainPages(const SliderHarness& h) {
    std::size_t count = 0;
    for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
        if (!SliderHarness::loadedPages(column).empty()) ++count;
    return count;
}

} // namespace

TEST(SliderSwipe, EachSwipeRecyclesTheColumnsAroundTheCurrentPage) {
    SliderHarness h;
    h.open();
    NotificationLog log(kNames);
    struct Step {
        float dx;
        std::string current;
        std::vector<std::string> row;
        float offset;
    };
    // Forward through the section, then back one page.
    const std::vector<Step> steps = {
        {-kW * 0.6f, "a1", {"a0", "a1", "a2"}, kW},
        {-kW * 0.6f, "a2", {"a1", "a2", "a3"}, kW},
        {-kW * 0.6f, "a3", {"a2", "a3", "a4"}, kW},
        {-kW * 0.6f, "a4", {"a3", "a4", "a5"}, kW},
        {-kW * 0.6f, "a5", {"a3", "a4", "a5"}, 2 * kW},
        {kW * 0.6f, "a4", {"a3", "a4", "a5"}, kW},
    };
    std::vector<std::string> posted;
    std::vector<std::string> history = {"a0"};
    for (const auto& step : steps) {
        h.swipe(step.dx);
        SCOPED_TRACE(step.current);
        EXPECT_EQ(h.currentMainId(), step.current);
        EXPECT_EQ(row(h), step.row);
        EXPECT_EQ(h.turner->scrollView->contentOffset().x, step.offset);
        EXPECT_EQ(h.turner->getCurrentPageController()->view()->frame().origin.x, step.offset);
        EXPECT_EQ(h.turner->currentPageIndex, h.current()->pageIndex);
        EXPECT_LE(loadedMainPages(h), 3u);
        // The new page is begun and runs the behaviours; the panel follows.
        EXPECT_TRUE(h.current()->page1Controller->isBeginView);
        EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current()->page1Controller);
        EXPECT_EQ(h.panel->refreshes.back().index, h.turner->currentPageIndex);
        posted.push_back(step.current);
        history.push_back(step.current);
    }
    EXPECT_EQ(log.texts("PageChangeRefreshTag"), posted);
    EXPECT_EQ(log.texts("PageBeginDragging").size(), steps.size());
    EXPECT_EQ(h.turner->goBackArray(), history);
}

TEST(SliderSwipe, OldColumnIsReloadedFreshAtItsMainPage) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);   // a1 (one sub-page)
    h.swipeColumn(-kH * 0.6f);
    ASSERT_EQ(h.shownId(), "a1-0");
    auto column = h.current();
    h.swipe(-kW * 0.6f);   // a2
    // a1's column shows its main page again, loaded but not begun.
    EXPECT_EQ(column->subPageIndex, -1);
    ASSERT_TRUE(column->getCurrentPageController());
    EXPECT_EQ(column->getCurrentPageController()->currentPageEntity->entityid, "a1");
    EXPECT_FALSE(column->getCurrentPageController()->isBeginView);
    EXPECT_EQ(column->pageScrollView->contentOffset().y, 0);
}

TEST(SliderSwipe, SwipeThatReturnsToTheSamePageChangesNothingButStillSettles) {
    SliderHarness h;
    h.open();
    NotificationLog log({"PageChangeRefreshTag"});
    const auto refreshes = h.panel->refreshes.size();
    auto sv = h.turner->scrollView;
    sv->beginDrag(gfx::Point{500, 300});
    sv->dragBy(gfx::Point{-200, 0});
    sv->dragBy(gfx::Point{200, 0});
    sv->endDrag(gfx::Point{0, 0});
    // While the deceleration runs, the columns take no touches.
    EXPECT_TRUE(sv->isDecelerating());
    EXPECT_FALSE(h.current()->view()->userInteractionEnabled());
    for (int i = 0; i < 60 && sv->isDecelerating(); ++i) h.run(1.0 / 60);
    EXPECT_FALSE(sv->isDecelerating());
    // The settle wait is pending; the columns wake up 0.05 s later.
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 1u);
    EXPECT_FALSE(h.current()->view()->userInteractionEnabled());
    h.run(KXSliderFlipController::kBeginViewCurrentDelay + 0.001);
    EXPECT_TRUE(h.current()->view()->userInteractionEnabled());
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_TRUE(log.posts.empty());
    EXPECT_EQ(h.panel->refreshes.size(), refreshes);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    EXPECT_TRUE(sv->isScrollEnabled());
}

TEST(SliderSwipe, SwipingBackAndForthRecordsEachArrival) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);
    h.swipe(kW * 0.6f);
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a1", "a0", "a1"}));
}

TEST(SliderSwipe, OnePageSectionIsOneScreenWideAndRestsAtZero) {
    SliderHarness h(oneSectionBook({"only"}));
    h.open();
    EXPECT_EQ(h.turner->scrollView->contentSize().width, kW);
    EXPECT_EQ(h.turner->page1Controller->view()->superview(), h.turner->scrollView.get());
    EXPECT_EQ(h.turner->page2Controller->view()->superview(), nullptr);
    EXPECT_EQ(h.turner->page3Controller->view()->superview(), nullptr);
    h.swipe(-kW * 0.6f, -800);
    EXPECT_EQ(h.turner->scrollView->contentOffset().x, 0);
    EXPECT_EQ(h.currentMainId(), "only");
}

TEST(SliderSwipe, ContentWidthFollowsTheSectionPageCount) {
    struct Case {
        std::vector<std::string> ids;
        float width;
        bool middleIn;
        bool lastIn;
    };
    const std::vector<Case> cases = {
        {{"p0"}, kW, false, false},
        {{"p0", "p1"}, 2 * kW, true, false},
        {{"p0", "p1", "p2"}, 3 * kW, true, true},
        {{"p0", "p1", "p2", "p3", "p4"}, 3 * kW, true, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.ids.size());
        SliderHarness h(oneSectionBook(c.ids));
        h.open();
        auto sv = h.turner->scrollView.get();
        EXPECT_EQ(sv->contentSize().width, c.width);
        EXPECT_EQ(h.turner->middlePage()->view()->superview() == sv, c.middleIn);
        EXPECT_EQ(h.turner->lastPage()->view()->superview() == sv, c.lastIn);
    }
}

TEST(SliderSwipe, PageThatForbidsTurningKeepsScrollingOff) {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    spec.pages[1].byHand = false;
    SliderHarness h(spec);
    h.open();
    EXPECT_TRUE(h.turner->scrollView->isScrollEnabled());
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "p1");
    EXPECT_FALSE(h.turner->canScroll);
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
    h.run(0.1);
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
}

TEST(SliderSwipe, ScrollLockNotificationSwitchesSwipingWhateverCanScrollSays) {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    spec.pages[0].navigation = false;
    SliderHarness h(spec);
    h.open();
    EXPECT_FALSE(h.turner->canScroll);
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
    auto& center = base::NotificationCenter::defaultCenter();
    center.post("NotificationScrollEnabled", base::Value(true));
    EXPECT_TRUE(h.turner->scrollView->isScrollEnabled());
    EXPECT_FALSE(h.turner->canScroll);
    // A swipe now works, and the page reached sets scrolling anew.
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.currentMainId(), "p1");
    EXPECT_TRUE(h.turner->scrollView->isScrollEnabled());
    center.post("NotificationScrollEnabled", base::Value(false));
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.currentMainId(), "p1");
}
