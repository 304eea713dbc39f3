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

#include <algorithm>

namespace slider_turner_test {

using namespace slidertest;

namespace {

// The start test relies on all three being recorded: it expects no post of any of them while the
// launch page shows.
const std::vector<std::string> kNames = {"PageChangeRefreshTag", "PageBeginDragging", "SliderPageSubPageChange"};

} // namespace

// Opening has two stages. openToLaunch() stops on the launch page with the start still scheduled,
// and running the loop just past startDelay lets the real pages load. What is checked before and
// after that step shows which stage does what.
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
    // One refresh although the page id is posted twice: the panel is told once, with index 0 of
    // the six pages "a0" to "a5".
    ASSERT_EQ(h.panel->refreshes.size(), 1u);
    EXPECT_EQ(h.panel->refreshes[0].index, 0);
    EXPECT_EQ(h.panel->refreshes[0].count, 6);
    // The behaviour controller runs the shown page.
    EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current()->page1Controller);
    EXPECT_TRUE(h.current()->page1Controller->isBeginView);
    EXPECT_FALSE(h.turner->navView->isHidden());
}

// With no page to show, the start is not even scheduled: the turner has no pending call right
// after the launch stage. The further second shows that nothing is loaded or recorded by another
// path.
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
    // A column counts once if it has anything loaded, however many sub-pages that is. The ids are
    // not compared, so two columns on the same main page would count as two.
    std::size_t count = 0;
    for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
        if (!SliderHarness::loadedPages(column).empty()) ++count;
    return count;
}

} // namespace

// Three columns serve six pages. From "a0" the first swipe only scrolls, as "a2" is already in the
// third column. From "a2" on, the row is shifted after each turn so that the current page is back
// in the middle at kW. At "a5" there is no next page to load, so the row stays at "a3", "a4", "a5"
// and the offset rests at 2 * kW; swiping back to "a4" needs no shift either.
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
    // The log was created after open(), so the posts begin with the first swipe, while the history
    // already holds "a0" from the start.
    std::vector<std::string> posted;
    std::vector<std::string> history = {"a0"};
    for (const auto& step : steps) {
        h.swipe(step.dx);
        SCOPED_TRACE(step.current);
        EXPECT_EQ(h.currentMainId(), step.current);
        EXPECT_EQ(row(h), step.row);
        EXPECT_EQ(h.turner->scrollView->contentOffset().x, step.offset);
        // Offset and column frame have to move together. If the columns were shifted without the
        // offset, the reader would see a neighbour instead of the current page.
        EXPECT_EQ(h.turner->getCurrentPageController()->view()->frame().origin.x, step.offset);
        // The turner and the column each keep a page index; recycling has to leave both on the
        // same page.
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
    // A swipe back adds an entry like any other swipe and removes none, so six swipes after "a0"
    // give seven entries, ending in "a5", "a4".
    EXPECT_EQ(h.turner->goBackArray(), history);
}

TEST(SliderSwipe, OldColumnIsReloadedFreshAtItsMainPage) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);   // a1 (one sub-page)
    h.swipeColumn(-kH * 0.6f);
    ASSERT_EQ(h.shownId(), "a1-0");
    // Held here because current() answers with another column after the next swipe, and it is the
    // column left behind that is examined.
    auto column = h.current();
    h.swipe(-kW * 0.6f);   // a2
    // a1's column shows its main page again, loaded but not begun.
    EXPECT_EQ(column->subPageIndex, -1);
    // Asserted, not just expected, because the lines below go through this pointer.
    ASSERT_TRUE(column->getCurrentPageController());
    EXPECT_EQ(column->getCurrentPageController()->currentPageEntity->entityid, "a1");
    EXPECT_FALSE(column->getCurrentPageController()->isBeginView);
    EXPECT_EQ(column->pageScrollView->contentOffset().y, 0);
}

// The drag goes 200 to the left and 200 back and is released without speed, so the offset ends
// where it began. The turner still takes the columns' touches away and has to give them back,
// though no page change follows.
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
    // At most 60 frames, one second: a deceleration that does not end fails the check below
    // instead of hanging the test.
    for (int i = 0; i < 60 && sv->isDecelerating(); ++i) h.run(1.0 / 60);
    EXPECT_FALSE(sv->isDecelerating());
    // The settle wait is pending; the columns wake up 0.05 s later.
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 1u);
    EXPECT_FALSE(h.current()->view()->userInteractionEnabled());
    // One millisecond past the delay is enough for the pending call to run, which ties the wake-up
    // to this constant and not to some longer wait.
    h.run(KXSliderFlipController::kBeginViewCurrentDelay + 0.001);
    EXPECT_TRUE(h.current()->view()->userInteractionEnabled());
    EXPECT_EQ(h.currentMainId(), "a0");
    // No post, no panel refresh and no history entry: arriving on the page already shown is not a
    // page change.
    EXPECT_TRUE(log.posts.empty());
    EXPECT_EQ(h.panel->refreshes.size(), refreshes);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    EXPECT_TRUE(sv->isScrollEnabled());
}

// The history is a trail of arrivals, not a set of pages. "a0" and "a1" each appear twice because
// another page lies between their entries.
TEST(SliderSwipe, SwipingBackAndForthRecordsEachArrival) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);
    h.swipe(kW * 0.6f);
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a1", "a0", "a1"}));
}

// With content as wide as the screen there is nowhere to scroll to. The two unused columns exist
// but are not in the scroll view, and even a swipe released at speed comes back to offset 0.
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

// The width is one screen per page up to the three columns: two pages give 2 * kW, and five pages
// still give 3 * kW, because further pages are reached by reloading columns. A column without a
// page of its own stays out of the scroll view.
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
    // The flag is on the second page, so scrolling has to be on at "p0" and go off on arrival at
    // "p1".
    spec.pages[1].byHand = false;
    SliderHarness h(spec);
    h.open();
    EXPECT_TRUE(h.turner->scrollView->isScrollEnabled());
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "p1");
    EXPECT_FALSE(h.turner->canScroll);
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
    // Looks again after a moment, because a delayed step after the arrival could switch scrolling
    // back on.
    h.run(0.1);
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
}

// Two states are kept apart here: canScroll, which follows the page, and the scroll view's own
// switch, which the notification sets directly. Posting true lets the reader swipe off "p0" while
// canScroll stays false, and posting false stops swipes on "p1" although that page allows them.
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
    // The same swipe that worked a moment ago now has no effect, so the lock stops the gesture
    // itself and not just the flag.
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.currentMainId(), "p1");
}

// ---- commands ----

TEST(SliderCommands, NextPreviousAndHomeStayInTheSection) {
    SliderHarness h;
    h.open();
    h.turner->prePage();
    // A command with no page to go to must not leave the turner marked busy.
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.currentMainId(), "a0");
    h.turner->nextPage();
    h.run(0.5);
    EXPECT_EQ(h.currentMainId(), "a1");
    h.turner->homePage();
    h.run(0.5);
    // Home in the fixture's default book is "a2".
    EXPECT_EQ(h.currentMainId(), "a2");
    h.turner->prePage();
    h.run(0.5);
    EXPECT_EQ(h.currentMainId(), "a1");
    // Jumps without animation to the last page of the section, so that the next command has
    // nothing left to turn to.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a5", false));
    h.turner->nextPage();
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.currentMainId(), "a5");
    // Next does not run on into the following section.
    EXPECT_EQ(h.turner->currentSectionIndex, 0);
}

// The three pages make each outcome distinct: "p0" is where the book opens, so staying there means
// that nothing happened, "p1" is the home page and "p2" its twin. Status bar values 1 and 2 count
// as upright and 3 as lying.
TEST(SliderCommands, HomeOfAnUprightPortraitAndLandscapeBookGoesToTheHomeTwin) {
    struct Case {
        std::string homeLink;
        int statusBar;
        std::string expect;
    };
    const std::vector<Case> cases = {
        {"p2", 1, "p2"},   // upright: the twin
        {"p2", 2, "p2"},
        {"", 1, "p0"},     // upright without a twin: nothing happens
        {"p2", 3, "p1"},   // lying: the home page itself
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.statusBar) + " link \"" + c.homeLink + "\"");
        auto spec = oneSectionBook({"p0", "p1", "p2"});
        spec.bookType = "interact_book_hor_ver";
        spec.home = "p1";
        spec.pages[1].link = c.homeLink;
        // The device is held so before the book opens (turning it later
        // would turn the window and the book screen with it).
        ui::Application::shared().setStatusBarOrientation(c.statusBar);
        // A new harness is built for each case, after the orientation is set, so that the book
        // opens in it.
        SliderHarness h(spec);
        h.open();
        h.turner->homePage();
        h.run(0.5);
        EXPECT_EQ(h.currentMainId(), c.expect);

    }
}

// After two swipes the fields page1Controller to page3Controller no longer match the order on
// screen, so the setting must reach all three columns wherever they stand. Within a column it goes
// to the main page and not to page2Controller.
TEST(SliderCommands, AutoPlayReachesTheTopPageOfEveryColumn) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);
    h.swipe(-kW * 0.6f);   // the columns have rotated
    h.turner->setAutoPlay(true);
    EXPECT_TRUE(h.turner->_isAutoPlay);
    for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller}) {
        EXPECT_TRUE(column->page1Controller->isAutoPlay);
        EXPECT_FALSE(column->page2Controller->isAutoPlay);
    }
    h.turner->setAutoPlay(false);
    for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
        EXPECT_FALSE(column->page1Controller->isAutoPlay);
}

TEST(SliderCommands, EnablingAndDisablingTouches) {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    // Turning is forbidden on the page shown, so that the go-to part below can tell restoring
    // touches from restoring scrolling.
    spec.pages[0].navigation = false;
    SliderHarness h(spec);
    h.open();
    // Counts the columns that take touches, so 0 and 3 mean none and all of them.
    auto columnsTouchable = [&] {
        int n = 0;
        for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
            n += column->view()->userInteractionEnabled() ? 1 : 0;
        return n;
    };
    h.turner->disableAction();
    EXPECT_FALSE(h.turner->scrollView->userInteractionEnabled());
    EXPECT_EQ(columnsTouchable(), 0);
    h.turner->enableAction();
    EXPECT_TRUE(h.turner->scrollView->userInteractionEnabled());
    EXPECT_EQ(columnsTouchable(), 3);
    // After a go-to: scrolling follows the page's navigation flag, the
    // columns take touches.
    h.turner->goToPageDisableAction();
    EXPECT_EQ(columnsTouchable(), 0);
    h.turner->goToPageEnableAction();
    // Touches come back to the columns, yet scrolling stays off, because it is taken from the
    // page's navigation flag and "p0" has that off.
    EXPECT_FALSE(h.turner->scrollView->isScrollEnabled());
    EXPECT_EQ(columnsTouchable(), 3);
}

// The answer is yes when the neighbour exists and has another cover. From "p0" there is no
// previous page, and next goes from cover X to Y. From "p2" there is no next page, and the
// previous one has cover Y as well.
TEST(SliderCommands, CoverTestAtTheSectionEndsAnswersNo) {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    spec.pages[0].cover = "X";
    spec.pages[1].cover = "Y";
    spec.pages[2].cover = "Y";
    // The cover ids name pages too. They join the book's page list but not its section, so they do
    // not count as neighbours of "p0" or "p2".
    spec.pages.push_back(pageSpec("X"));
    spec.pages.push_back(pageSpec("Y"));
    SliderHarness h(spec);
    h.open();
    EXPECT_FALSE(h.turner->changeCover(KXSliderFlipController::kCoverPrevious));
    EXPECT_TRUE(h.turner->changeCover(KXSliderFlipController::kCoverNext));
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p2", true));
    h.run(0.5);
    EXPECT_FALSE(h.turner->changeCover(KXSliderFlipController::kCoverNext));
    // The previous page shares the cover shown.
    EXPECT_FALSE(h.turner->changeCover(KXSliderFlipController::kCoverPrevious));
}

// ---- orientation ----

TEST(SliderOrientation, TurningFollowsAUsableTwinOfTheOtherOrientation) {
    // Following needs three things: the new orientation differs from the page's own, the page
    // names a twin, and the twin is in the book. "h0" lies, so 1 and 2 lead to "v0" while 3 and 4
    // leave it; "hm" names "ghost", which is not among the pages, and "he" names nothing.
    struct Case {
        std::string from;
        int orientation;
        bool follows;
    };
    const std::vector<Case> cases = {
        {"h0", 1, true},  {"h0", 2, true},  {"h0", 3, false}, {"h0", 4, false},
        {"hm", 1, false},   // the twin is missing from the pack
        {"he", 1, false},   // no twin
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.from + " " + std::to_string(c.orientation));
        auto spec = oneSectionBook({"h0", "v0", "hm", "he"});
        spec.bookType = "interact_book_hor_ver";
        spec.pages[0].link = "v0";
        spec.pages[1].vertical = true;
        spec.pages[1].width = 768;
        spec.pages[1].height = 1024;
        spec.pages[2].link = "ghost";
        SliderHarness h(spec);
        h.open();
        // The book opens on "h0", so the other starting pages need a go-to first.
        if (c.from != "h0") {
            ASSERT_TRUE(h.turner->gotoPageWithPageID(c.from, false));
        }
        const gfx::Rect before = h.flipViewController->view()->frame();
        // checkOrientation() answers a looser question than whether the pages will follow. It says
        // yes for "hm", whose twin is missing, and for "h0" in its own orientation; just "he",
        // without a twin, gets no.
        EXPECT_EQ(h.turner->checkOrientation(c.orientation), c.from != "he");
        h.turner->changeToOrientation(c.orientation);
        EXPECT_TRUE(h.turner->navView->isHidden());
        if (c.follows) {
            // The width of "v0". Every frame below has to be laid out anew from it, since column
            // positions and content width are multiples of the page width: 0, 768 and 1536, with
            // 2304 in all.
            const float w = 768;
            EXPECT_EQ(h.currentMainId(), "v0");
            EXPECT_EQ(h.flipViewController->view()->frame().size.width, w);
            EXPECT_EQ(h.turner->scrollView->frame().size.height, 1024);
            EXPECT_EQ(h.turner->scrollView->contentSize().width, 3 * w);
            EXPECT_EQ(h.turner->firstPage()->view()->frame().origin.x, 0);
            EXPECT_EQ(h.turner->middlePage()->view()->frame().origin.x, w);
            EXPECT_EQ(h.turner->lastPage()->view()->frame().origin.x, 2 * w);
            EXPECT_EQ(h.current()->pageScrollView->frame().size.width, w);
            // Compared with the column's own position and not with a number, as what matters is
            // that the column now holding "v0" is the one in view.
            EXPECT_EQ(h.turner->scrollView->contentOffset().x, h.current()->view()->frame().origin.x);
        } else {
            EXPECT_EQ(h.currentMainId(), c.from);
            // When no twin is followed, the view keeps the size it had before the call.
            EXPECT_EQ(h.flipViewController->view()->frame().size.width, before.size.width);
            EXPECT_EQ(h.turner->scrollView->frame().size.width, kW);
        }
    }
}

// ---- close and teardown ----

TEST(SliderClose, CloseDuringTheStartDelayRunsNothingLater) {
    SliderHarness h;
    h.openToLaunch();
    // At this point the start is still scheduled, and close() has to cancel it.
    h.turner->close();
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 0u);
    h.run(2.0);
    // A start that ran after all would have recorded "a0" and loaded pages. The launch page has to
    // be gone too, as the close unloads it.
    EXPECT_TRUE(h.turner->goBackArray().empty());
    EXPECT_TRUE(h.loadedPages().empty());
}

TEST(SliderClose, CloseAfterASwipeLeavesNothingScheduledAndCleansTheCurrentPage) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f, 0);
    ASSERT_EQ(h.currentMainId(), "a1");
    // A second swipe leaves its settle wait pending.
    auto sv = h.turner->scrollView;
    // Driven by hand so that the test can stop as soon as the deceleration ends, while the delayed
    // step after it is still waiting. Close then meets a turner with work pending.
    sv->beginDrag(gfx::Point{500, 300});
    sv->dragBy(gfx::Point{-600, 0});
    sv->endDrag(gfx::Point{0, 0});
    for (int i = 0; i < 60 && sv->isDecelerating(); ++i) h.run(1.0 / 60);
    ASSERT_GT(base::RunLoop::main().pendingCount(h.turner.get()), 0u);
    // Taken before the close, so that the check at the end looks at the column that was current
    // when the book closed.
    auto column = h.current();
    h.turner->close();
    // The columns schedule delayed calls under their own pointers, so an empty list for the turner
    // alone would not show that they are quiet.
    for (const auto& c : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
        EXPECT_EQ(base::RunLoop::main().pendingCount(c.get()), 0u);
    EXPECT_EQ(base::RunLoop::main().pendingCount(h.turner.get()), 0u);
    EXPECT_TRUE(SliderHarness::loadedPages(column).empty());
}

TEST(SliderClose, TeardownTakesTheColumnsOutAndStopsListening) {
    // Held by pointer so that the harness can be destroyed in the middle of the test.
    auto h = std::make_unique<SliderHarness>();
    h->open();
    auto& center = base::NotificationCenter::defaultCenter();
    const auto observers = center.observerCount();
    // A strong reference keeps this view alive past the turner, so that its superview can still be
    // asked for. The turner itself is held weakly, or the test would keep it from going.
    base::Strong<ui::View> columnView = h->turner->page1Controller->view();
    base::Weak<KXSliderFlipController> weak = h->turner;
    h.reset();
    // References waiting in the release pool would keep the turner alive, so the pool is drained
    // before the weak pointer is checked.
    base::drainReleasePool();
    EXPECT_TRUE(weak.expired());
    EXPECT_EQ(columnView->superview(), nullptr);
    EXPECT_LT(center.observerCount(), observers);
    // Nobody answers a scroll lock any more.
    center.post("NotificationScrollEnabled", base::Value(false));
}

// ---- event log ----

TEST(SliderLog, PageChangesAndCommandsAreLogged) {
    std::vector<std::string> lines;
    // The sink writes into the local vector by reference. The harness lives in an inner block, so
    // it is torn down while the sink is still set and the vector still exists.
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line); });
    {
        SliderHarness h;
        h.open();
        h.swipe(-kW * 0.6f);
        h.turner->nextPage();
        h.run(0.5);
        h.turner->returnToLastPage(true);
        h.run(0.5);
        h.turner->homePage();
        h.run(0.5);
    }
    base::setEventLogSink({});
    // Searches for a part of a line, so whatever stands before the text does not matter.
    auto has = [&](const std::string& text) {
        for (const auto& line : lines)
            if (line.find(text) != std::string::npos) return true;
        return false;
    };
    // Each page line gives the history's length and what changed in it.
    EXPECT_TRUE(has(" page a0 section=0 index=0 sub=-1 depth=1 history=+a0"));
    EXPECT_TRUE(has(" page a1 section=0 index=1 sub=-1 depth=2 history=+a1"));
    EXPECT_TRUE(has(" turner next"));
    EXPECT_TRUE(has(" page a2 section=0 index=2 sub=-1 depth=3 history=+a2"));
    EXPECT_TRUE(has(" turner back animate=1"));
    // Going back removes an entry and adds none: the depth falls from 3 to 2 and the change reads
    // -a2, although the page shown is "a1".
    EXPECT_TRUE(has(" page a1 section=0 index=1 sub=-1 depth=2 history=-a2"));
    EXPECT_TRUE(has(" turner home"));
}

// ---- column layout services ----

TEST(SliderLayout, RolesBelongToPositionsNotToFields) {
    SliderHarness h;
    h.open();
    // Puts the columns back in field order, which gives the test a known starting point.
    h.turner->resetPageLayout();
    EXPECT_EQ(h.turner->firstPage(), h.turner->page1Controller);
    EXPECT_EQ(h.turner->middlePage(), h.turner->page2Controller);
    EXPECT_EQ(h.turner->lastPage(), h.turner->page3Controller);
    // The current column first, at index 1: the views rotate right and the
    // column now first (the old last one) loads page 0.
    h.turner->currentPageIndex = 1;
    h.turner->setCurrentPageController(h.turner->page1Controller);
    h.turner->arrangePage();
    // The order on screen goes from 1, 2, 3 to 3, 1, 2. The fields keep their columns, so code
    // that needs the left neighbour has to ask firstPage() and not page1Controller.
    EXPECT_EQ(h.turner->firstPage(), h.turner->page3Controller);
    EXPECT_EQ(h.turner->middlePage(), h.turner->page1Controller);
    EXPECT_EQ(h.turner->lastPage(), h.turner->page2Controller);
    EXPECT_EQ(h.turner->page3Controller->pageIndex, 0);
    // The current column has moved from 0 to kW, and the offset has to move with it.
    EXPECT_EQ(h.turner->scrollView->contentOffset().x, kW);
}

// Page 0 in the first column and page 5, the last of six, in the third already stand where they
// belong. There is no page beyond them to make room for, so arranging has to leave columns, pages
// and offset alone.
TEST(SliderLayout, ArrangeAtTheSectionEndsMovesAndLoadsNothing) {
    struct Case {
        int index;
        int column;   // 1 first, 3 last
    };
    for (const Case& c : {Case{0, 1}, Case{5, 3}}) {
        SCOPED_TRACE(c.index);
        SliderHarness h;
        h.open();
        h.turner->resetPageLayout();
        auto current = c.column == 1 ? h.turner->page1Controller : h.turner->page3Controller;
        h.turner->setCurrentPageController(current);
        h.turner->currentPageIndex = c.index;
        // Copies of the loaded pages and the offset, taken after the set-up and just before the
        // call, so that arrangePage() alone answers for a difference.
        const auto before = h.loadedPages();
        const float offset = h.turner->scrollView->contentOffset().x;
        h.turner->arrangePage();
        EXPECT_EQ(h.loadedPages(), before);
        EXPECT_EQ(h.turner->scrollView->contentOffset().x, offset);
        EXPECT_EQ(h.turner->firstPage(), h.turner->page1Controller);
        EXPECT_EQ(h.turner->lastPage(), h.turner->page3Controller);
    }
}

TEST(SliderLayout, ArrangeAroundTheMiddleReloadsBothNeighbours) {
    SliderHarness h;
    h.open();
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "a1");
    auto first = h.turner->firstPage();
    auto last = h.turner->lastPage();
    // Mark the neighbours' shown pages as begun: a reload makes them fresh.
    first->page1Controller->beginView();
    last->page1Controller->beginView();
    h.turner->arrangePage();
    // The neighbours keep their pages, "a0" and "a2". The begun mark being gone shows that they
    // were loaded again and not skipped because the page was the same.
    EXPECT_EQ(first->currentPageEntity->entityid, "a0");
    EXPECT_EQ(last->currentPageEntity->entityid, "a2");
    EXPECT_FALSE(first->page1Controller->isBeginView);
    EXPECT_FALSE(last->page1Controller->isBeginView);
}

TEST(SliderLayout, LoadingTheFirstPagesOnlyFromIndexZero) {
    SliderHarness h;
    h.open();
    NotificationLog log({"PageChangeRefreshTag"});
    h.turner->loadPage(3);
    // From any index but 0 the call just takes over the index here: nothing is posted and nothing
    // enters the history.
    EXPECT_EQ(h.turner->currentPageIndex, 3);
    EXPECT_TRUE(log.posts.empty());
    EXPECT_EQ(h.turner->goBackArray(), std::vector<std::string>{"a0"});
    // From 0 the first page is laid out and told again, but not recorded
    // twice in a row: a step back from it would go nowhere.
    h.turner->loadPage(0);
    EXPECT_EQ(h.turner->goBackArray(), std::vector<std::string>{"a0"});
    EXPECT_EQ(log.texts("PageChangeRefreshTag"), std::vector<std::string>{"a0"});
    EXPECT_EQ(h.idAtX(0), "a0");
    EXPECT_EQ(h.idAtX(kW), "a1");
    // After another page it is recorded.
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "a1");
    h.turner->loadPage(0);
    // "a0" is in the history already, but "a1" was the last entry, so it is added again. Just a
    // repeat directly after itself is left out.
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a1", "a0"}));
    EXPECT_EQ(h.currentMainId(), "a0");
}

TEST(SliderLayout, EnteringTheLastPageOfATwoPageSection) {
    BookSpec spec;
    spec.sections = {{"a0", "a1", "a2"}, {"b0", "b1"}};
    for (const auto& id : {"a0", "a1", "a2", "b0", "b1", "launch"}) spec.pages.push_back(pageSpec(id));
    SliderHarness h(spec);
    h.open();
    // "a2" ends a section of three, so its column rests at 2 * kW. That place does not exist in
    // the two-page section entered next, whose content ends there.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a2", false));
    ASSERT_TRUE(h.turner->gotoPageWithPageID("b1", true));
    h.run(0.5);
    EXPECT_EQ(h.currentMainId(), "b1");
    // The last page of two belongs in the middle position, at kW, and not in the last one as in
    // longer sections.
    EXPECT_EQ(h.current()->view()->frame().origin.x, kW);
    EXPECT_EQ(h.turner->scrollView->contentOffset().x, kW);
    EXPECT_EQ(h.idAtX(0), "b0");
    EXPECT_EQ(h.turner->scrollView->contentSize().width, 2 * kW);
    // Swiping back shows that the neighbour at 0 is really reachable after the change of section.
    h.swipe(kW * 0.6f);
    EXPECT_EQ(h.currentMainId(), "b0");
}

TEST(SliderLayout, ASwipeDoesNotCancelThePrintThrottlesReArm) {
    SliderHarness h;
    h.open();
    h.turner->print(nullptr);
    EXPECT_FALSE(h.turner->canPrient);
    EXPECT_TRUE(h.turner->printRecoveryPending());
    // The swipe (well within the second) cancels the turner's own delayed
    // calls when its deceleration begins; the re-arm is not one of them.
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "a1");
    EXPECT_TRUE(h.turner->printRecoveryPending());
    // The recovery still comes within the second, so the swipe neither cancelled nor restarted it.
    h.run(1.0);
    EXPECT_TRUE(h.turner->canPrient);
}

TEST(SliderLog, SubPageShownIsLoggedWithItsPosition) {
    std::vector<std::string> lines;
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line); });
    {
        SliderHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));
        h.run(1.0);
    }
    base::setEventLogSink({});
    // The go-to to the sub-page is one entry of the history, and one page
    // line: the page above it, passed on the way, writes none.
    const std::vector<std::string> expected = {" page a3-1 section=0 index=3 sub=1 depth=2 history=+a3-1"};
    std::vector<std::string> pageLines;
    // Leaves out the opening page's own line and cuts each other line down to its page part, so
    // that whole lines can be compared.
    for (const auto& line : lines)
        if (auto at = line.find(" page "); at != std::string::npos && line.find(" page a0 ") == std::string::npos)
            pageLines.push_back(line.substr(at));
    EXPECT_EQ(pageLines, expected);
}

TEST(SliderLog, ThePageLinesChangesReplayTheHistory) {
    // The page lines write only what changed in the history; replayed from
    // the first, they give the history as it stands at every line.
    std::vector<std::string> model;
    std::size_t longest = 0;
    int pageLines = 0;
    SliderHarness* shown = nullptr;
    // The assertions return from this lambda and not from the test, which is why it must return
    // nothing. A failed one skips the rest of that line.
    base::setEventLogSink([&](const std::string& line) {
        const auto at = line.find(" page ");
        if (at == std::string::npos) return;
        ++pageLines;
        // Measured from the page part on, so that what comes before it does not count towards the
        // limit checked at the end.
        longest = std::max(longest, line.size() - at);
        const auto depthAt = line.find(" depth=");
        const auto historyAt = line.find(" history=");
        ASSERT_NE(depthAt, std::string::npos);
        ASSERT_NE(historyAt, std::string::npos);
        std::string change = line.substr(historyAt + 9);
        // The changes are separated by commas and applied from left to right: "-a2,+b1" would drop
        // "a2" from the end of the model and then add "b1". For the last item, end is the size of
        // the string, so the next start lies past it and the loop ends.
        for (std::size_t from = 0; from < change.size();) {
            std::size_t end = change.find(',', from);
            if (end == std::string::npos) end = change.size();
            const std::string item = change.substr(from, end - from);
            // A sign and at least one letter of an id; without this the reads of item[0] and
            // substr(1) would have nothing to work on.
            ASSERT_GE(item.size(), 2u) << line;
            if (item[0] == '+') {
                model.push_back(item.substr(1));
            } else {
                ASSERT_EQ(item[0], '-') << line;
                ASSERT_FALSE(model.empty()) << line;
                // Entries leave from the end alone, so the id named must be the model's last.
                // Popping without this check could hide a wrong id behind a right depth.
                EXPECT_EQ(model.back(), item.substr(1)) << line;
                model.pop_back();
            }
            from = end + 1;
        }
        // The number is cut out between the two labels, 7 being the length of " depth=", so
        // history= has to follow depth= directly.
        EXPECT_EQ(std::to_string(model.size()), line.substr(depthAt + 7, historyAt - depthAt - 7)) << line;
        if (shown) {
            EXPECT_EQ(model, shown->turner->goBackArray()) << line;
        }
    });
    {
        SliderHarness h;
        // Set before open(), so that the very first page line is compared with the turner's
        // history as well.
        shown = &h;
        h.open();
        // Each round goes "a0", "a1", "a2", "a1", "a0": four arrivals, with no page twice in a
        // row. Twenty rounds add 80 entries to the opening one, which gives the history real
        // length before the other ways of moving are tried.
        for (int round = 0; round < 20; ++round) {
            h.swipe(-kW * 0.6f);
            h.swipe(-kW * 0.6f);
            h.swipe(kW * 0.6f);
            h.swipe(kW * 0.6f);
        }
        // The rest mixes the ways in which the history can grow or shrink: another section, steps
        // back, a sub-page, a go-to to the page already shown, home and a last swipe.
        ASSERT_TRUE(h.turner->gotoPageWithPageID("b1", true));   // another section
        h.run(1.0);
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        h.run(1.0);
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        h.run(1.0);
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));   // a sub-page
        h.run(1.0);
        EXPECT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));   // the page shown
        h.run(1.0);
        h.turner->homePage();
        h.run(1.0);
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        h.run(1.0);
        h.swipe(-kW * 0.6f);
        EXPECT_EQ(model, h.turner->goBackArray());
        // Cleared while the harness still exists, so that a line written during its teardown does
        // not reach through a dangling pointer.
        shown = nullptr;
    }
    base::setEventLogSink({});
    // Guards against a test that passes because hardly a line was seen: the rounds account for 80,
    // and the opening page and the later moves take the count above that.
    EXPECT_GT(pageLines, 80);
    // A line stays as long as one change, however long the history grows.
    EXPECT_LT(longest, 80u);
}

} // namespace slider_turner_test
