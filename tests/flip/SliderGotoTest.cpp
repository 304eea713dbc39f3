// The slider turner's go-to: by index and id within the section, across
// sections, down to a sub-page, the go-back history, and the requests it
// refuses.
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
#include "platform/layer/Layer.h"
#include "platform/ui/Application.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <functional>

namespace slider_goto_test {

using namespace slidertest;

namespace {

std::vector<std::string> row(const SliderHarness& h) { return {h.idAtX(0), h.idAtX(kW), h.idAtX(2 * kW)}; }

// Lets an animated go-to land (the 0.3 s scroll, then a sub-page's own).
void land(SliderHarness& h) { h.run(1.0); }

} // namespace

TEST(SliderGoto, TargetsInTheSectionLandInTheirColumnWithBothNeighbours) {
    struct Case {
        const char* name;
        std::vector<std::string> ids;   // section pages (empty: the six-page section)
        std::string from;
        std::string to;
        std::vector<std::string> row;   // main pages at x = 0, W, 2W after landing
        float x;                        // the current column's x after landing
    };
    const std::vector<Case> cases = {
        {"first column forward", {}, "a0", "a4", {"a3", "a4", "a5"}, kW},
        {"first column to the last index", {}, "a0", "a5", {"", "a4", "a5"}, 2 * kW},
        {"two-page section", {"p0", "p1"}, "p0", "p1", {"p0", "p1", ""}, kW},
        {"last column back to page 0", {}, "a5", "a0", {"a0", "a1", ""}, 0},
        {"middle column back", {}, "a2", "a1", {"a0", "a1", "a2"}, kW},
        {"middle column forward", {}, "a2", "a4", {"a3", "a4", "a5"}, kW},
    };
    for (const bool animate : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(std::string(c.name) + (animate ? " animated" : " at once"));
            SliderHarness h(c.ids.empty() ? twoSectionBook() : oneSectionBook(c.ids));
            h.open();
            if (c.from != h.currentMainId()) {
                ASSERT_TRUE(h.turner->gotoPageWithPageID(c.from, false));
                ASSERT_EQ(h.currentMainId(), c.from);
            }
            NotificationLog log({"PageChangeRefreshTag"});
            const auto history = h.turner->goBackArray().size();
            EXPECT_TRUE(h.turner->gotoPageWithPageID(c.to, animate));
            if (animate) {
                // Under way: further go-tos are refused until the landing.
                EXPECT_TRUE(h.turner->isBusy);
                EXPECT_TRUE(h.turner->isGotoPage);
                land(h);
            }
            EXPECT_FALSE(h.turner->isBusy);
            EXPECT_FALSE(h.turner->isGotoPage);
            EXPECT_EQ(h.currentMainId(), c.to);
            // An empty place is a column with no page of this section in
            // view; only the places that hold pages are compared.
            const auto got = row(h);
            for (std::size_t i = 0; i < 3; ++i) {
                if (!c.row[i].empty()) {
                    EXPECT_EQ(got[i], c.row[i]) << "place " << i;
                }
            }
            EXPECT_EQ(h.current()->view()->frame().origin.x, c.x);
            EXPECT_EQ(h.turner->scrollView->contentOffset().x, c.x);
            EXPECT_EQ(h.turner->currentPageIndex, h.current()->pageIndex);
            EXPECT_TRUE(h.current()->page1Controller->isBeginView);
            EXPECT_EQ(h.turner->behaviorController->getPageController(), h.current()->page1Controller);
            EXPECT_EQ(log.texts("PageChangeRefreshTag"), std::vector<std::string>{c.to});
            EXPECT_GT(h.turner->goBackArray().size(), history);
            EXPECT_EQ(h.turner->goBackArray().back(), c.to);
            EXPECT_EQ(h.panel->refreshes.back().index, h.turner->currentPageIndex);
            EXPECT_TRUE(h.turner->scrollView->isScrollEnabled());
        }
    }
}

TEST(SliderGoto, IndexOutsideTheSectionChangesNothing) {
    SliderHarness h;
    h.open();
    const auto history = h.turner->goBackArray();
    for (const int index : {-1, 6, 9}) {
        SCOPED_TRACE(index);
        EXPECT_FALSE(h.turner->gotoPage(index, true));
        EXPECT_FALSE(h.turner->confireGotoPageAnimate(index, true));
        EXPECT_EQ(h.currentMainId(), "a0");
        EXPECT_FALSE(h.turner->isBusy);
        EXPECT_EQ(h.turner->goBackArray(), history);
    }
    EXPECT_TRUE(h.turner->gotoPage(3, false));
    EXPECT_EQ(h.currentMainId(), "a3");
}

TEST(SliderGoto, GotoRefusedWhileBusyIsNotRecorded) {
    SliderHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a2", true));
    const auto history = h.turner->goBackArray();
    EXPECT_FALSE(h.turner->gotoPageWithPageID("a4", true));
    EXPECT_EQ(h.turner->goBackArray(), history);
    land(h);
    EXPECT_EQ(h.currentMainId(), "a2");
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a2"}));
    // Once landed, the next go-to is carried out.
    EXPECT_TRUE(h.turner->gotoPageWithPageID("a4", true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "a4");
}

TEST(SliderGoto, GotoThatCanMoveNothingEndsAsRefused) {
    SliderHarness h;
    h.open();
    // A backward target while the current column stands first can only
    // arise with the columns out of order; mark the first column as if it
    // still held a later page.
    h.current()->setPageIndex(3);
    h.turner->currentPageIndex = 3;
    EXPECT_FALSE(h.turner->gotoPageWithPageID("a1", true));
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_FALSE(h.turner->isGotoPage);
    EXPECT_TRUE(h.turner->endDecelerate);
    EXPECT_EQ(h.turner->currentPageIndex, 3);
    // Nothing is left blocking: the next go-to runs, and swiping works.
    h.current()->setPageIndex(0);
    h.turner->currentPageIndex = 0;
    EXPECT_TRUE(h.turner->gotoPageWithPageID("a1", true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "a1");
    h.swipe(-kW * 0.6f);
    EXPECT_EQ(h.currentMainId(), "a2");
}

TEST(SliderGoto, CurrentPageAndItsSubPagesAreTheColumnsOwn) {
    SliderHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a3", false));
    NotificationLog log({"PageChangeRefreshTag", "SliderPageSubPageChange"});
    // The page shown: the column answers, the turner posts no page change
    // and records nothing.
    const auto history = h.turner->goBackArray();
    EXPECT_TRUE(h.turner->gotoPageWithPageID("a3", true));
    EXPECT_FALSE(h.turner->isGotoPage);
    EXPECT_TRUE(log.texts("PageChangeRefreshTag").empty());
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), std::vector<int>{-1});
    EXPECT_EQ(h.turner->goBackArray(), history);
    EXPECT_EQ(h.turner->goBackArray().back(), "a3");
    // A sub-page of it: the column scrolls down to it.
    log.clear();
    EXPECT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));
    land(h);
    EXPECT_EQ(h.shownId(), "a3-1");
    EXPECT_EQ(h.currentMainId(), "a3");
    EXPECT_EQ(log.ints("SliderPageSubPageChange"), std::vector<int>{1});
    EXPECT_TRUE(log.texts("PageChangeRefreshTag").empty());
}

TEST(SliderGoto, SubPageOfAnotherPageGoesThereThenDownItsColumn) {
    for (const bool animate : {true, false}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        SliderHarness h;
        h.open();
        NotificationLog log({"PageChangeRefreshTag", "SliderPageSubPageChange"});
        EXPECT_TRUE(h.turner->gotoPageWithPageID("a3-2", animate));
        // The page change is posted for the page, then for the sub-page.
        EXPECT_EQ(log.texts("PageChangeRefreshTag"), (std::vector<std::string>{"a3", "a3-2"}));
        land(h);
        EXPECT_EQ(h.currentMainId(), "a3");
        EXPECT_EQ(h.shownId(), "a3-2");
        EXPECT_EQ(h.current()->subPageIndex, 2);
        EXPECT_EQ(log.ints("SliderPageSubPageChange"), std::vector<int>{2});
        EXPECT_FALSE(h.turner->isWithGotoSubPage);
        EXPECT_FALSE(h.turner->isBusy);
        EXPECT_FALSE(h.current()->isBusy);
        // The sub-page runs, its neighbours are loaded, nothing more.
        auto shown = h.current()->getCurrentPageController();
        EXPECT_TRUE(shown->isBeginView);
        EXPECT_EQ(h.turner->behaviorController->getPageController(), shown);
        EXPECT_EQ(SliderHarness::loadedPages(h.current()), (std::vector<std::string>{"a3-1", "a3-2", "a3-3"}));
        EXPECT_EQ(log.texts("PageChangeRefreshTag").size(), 2u);
    }
}

TEST(SliderGoto, PageOfAnotherSectionSwitchesTheListsBeforeTheScroll) {
    struct Case {
        std::string to;
        std::vector<std::string> row;
        float x;
    };
    const std::vector<Case> cases = {
        {"b0", {"b0", "b1", ""}, 0},
        {"b2", {"b1", "b2", "b3"}, kW},
        {"b3", {"", "b2", "b3"}, 2 * kW},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.to);
        SliderHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a1", false));
        EXPECT_TRUE(h.turner->gotoPageWithPageID(c.to, true));
        // Before the landing the section lists and the navigation view
        // already belong to section 1.
        EXPECT_EQ(h.turner->currentSectionIndex, 1);
        EXPECT_EQ(h.turner->sectionPages, h.book->getSectionPages(1));
        EXPECT_TRUE(h.turner->navView->isSectionChange);
        EXPECT_EQ(h.turner->navView->allPageIdArr.size(), 4u);
        EXPECT_TRUE(h.turner->isWithSectionChange);
        land(h);
        EXPECT_FALSE(h.turner->isWithSectionChange);
        EXPECT_EQ(h.currentMainId(), c.to);
        EXPECT_EQ(h.turner->currentPageid, c.to);
        const auto got = row(h);
        for (std::size_t i = 0; i < 3; ++i) {
            if (!c.row[i].empty()) {
                    EXPECT_EQ(got[i], c.row[i]) << "place " << i;
                }
        }
        EXPECT_EQ(h.current()->view()->frame().origin.x, c.x);
        EXPECT_EQ(h.turner->scrollView->contentOffset().x, c.x);
        EXPECT_EQ(h.turner->scrollView->contentSize().width, 3 * kW);
        EXPECT_EQ(h.turner->currentPageIndex, h.current()->pageIndex);
        EXPECT_TRUE(h.current()->page1Controller->isBeginView);
        EXPECT_EQ(h.panel->refreshes.back().count, 4);
        // Swiping goes on inside the new section.
        h.swipe(c.x == 0 ? -kW * 0.6f : kW * 0.6f);
        EXPECT_EQ(h.turner->currentSectionIndex, 1);
        EXPECT_EQ(h.currentMainId().front(), 'b');
    }
}

TEST(SliderGoto, GoingBackWalksTheHistoryAndStopsAtItsStart) {
    SliderHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a2", true));
    land(h);
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a4", true));
    land(h);
    ASSERT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a2", "a4"}));

    EXPECT_TRUE(h.turner->returnToLastPage(true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "a2");
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a2"}));
    EXPECT_TRUE(h.turner->returnToLastPage(false));
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    // Fewer than two entries: NO, nothing changes.
    EXPECT_FALSE(h.turner->returnToLastPage(true));
    EXPECT_FALSE(h.turner->_isGoBack);
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    // After going back, the next ordinary go-to is recorded again.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a1", false));
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a1"}));
}

TEST(SliderGoto, AGotoAcrossSectionsIsRecordedOnceSoOneStepBackReturns) {
    SliderHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPageWithPageID("b2", true));
    land(h);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "b2"}));
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "a0");
    EXPECT_EQ(h.turner->currentSectionIndex, 0);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    // The next go-to is recorded again.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("b1", false));
    land(h);
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "b1"}));
}

TEST(SliderGoto, UnanimatedGotoLandsBeforeItReturnsUnlessThePageHasATransition) {
    auto spec = oneSectionBook({"p0", "p1", "p2"});
    spec.pages[1].effect = "noSuchEffect";   // reads as "10"
    spec.pages[2].effect = "transitionPush";
    SliderHarness h(spec);
    h.open();
    // Leaving p0 (no effect): landed at once.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p1", false));
    EXPECT_EQ(h.currentMainId(), "p1");
    EXPECT_FALSE(h.turner->isBusy);
    // Leaving p1 (effect "10"): at once as well.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p2", false));
    EXPECT_EQ(h.currentMainId(), "p2");
    // Leaving p2 (a transition): the landing waits for its end.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p0", false));
    EXPECT_TRUE(h.turner->isBusy);
    EXPECT_NE(h.turner->scrollView->layer()->animationForKey("animation"), nullptr);
    h.run(0.2);
    EXPECT_TRUE(h.turner->isBusy);
    h.run(0.3);
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_EQ(h.currentMainId(), "p0");
    EXPECT_TRUE(h.current()->page1Controller->isBeginView);
}

TEST(SliderGoto, ColumnsOutOfTheirPlacesEndTheGotoInsteadOfExchangingForEver) {
    SliderHarness h;
    h.open();
    for (const auto& column : {h.turner->page1Controller, h.turner->page2Controller, h.turner->page3Controller})
        column->view()->setFrame(gfx::Rect{5, 0, kW, kH});
    EXPECT_FALSE(h.turner->gotoPageWithPageID("a5", true));
    EXPECT_FALSE(h.turner->isBusy);
    EXPECT_FALSE(h.turner->isGotoPage);
    EXPECT_EQ(h.turner->currentPageIndex, 0);
    EXPECT_EQ(h.currentMainId(), "a0");
}

// The strip already over the column a go-to takes (a layout moved the
// columns under it): no scroll runs, so the go-to ends at once as one
// without animation does, after the page's transition when it has one.
TEST(SliderGoto, AnAnimatedGotoWhoseColumnIsUnderTheStripEndsWithoutAScroll) {
    struct Case {
        const char* name;
        std::string effect;   // of the page left
        bool atOnce;
    };
    for (const Case& c : {Case{"no transition", "", true}, Case{"a transition", "transitionPush", false}}) {
        SCOPED_TRACE(c.name);
        auto spec = oneSectionBook({"p0", "p1", "p2", "p3"});
        spec.pages[0].effect = c.effect;
        SliderHarness h(spec);
        h.open();
        h.turner->scrollView->setContentOffset({kW, 0}, false);
        h.turner->pressPageKey(KXPageTurner::PageKey::Next);
        EXPECT_EQ(h.turner->isTurning(), !c.atOnce);
        land(h);
        EXPECT_FALSE(h.turner->isTurning());
        EXPECT_EQ(h.currentMainId(), "p1");
        EXPECT_EQ(h.turner->scrollView->contentOffset().x, h.current()->view()->frame().origin.x);
        // Later keys turn.
        h.turner->pressPageKey(KXPageTurner::PageKey::Next);
        land(h);
        EXPECT_EQ(h.currentMainId(), "p2");
        EXPECT_FALSE(h.turner->isTurning());
    }
}

TEST(SliderGoto, GotoWhileTheLaunchPageShows) {
    SliderHarness h;
    h.openToLaunch();
    // A behaviour of the launch page asks for a page before the book began.
    EXPECT_TRUE(h.turner->gotoPageWithPageID("a2", false));
    EXPECT_EQ(h.currentMainId(), "a2");
    EXPECT_FALSE(h.turner->isBusy);
    h.run(h.book->startDelay + 0.01);
    // The start then runs from the index reached: only page 0 is laid out
    // afresh, so the page reached stays.
    EXPECT_EQ(h.currentMainId(), "a2");
}

// A hurried reader's go-tos on the launch screen, on the clock: Home (the
// first page here), early or still scrolling when the launch comes, the
// panel's go-to, a behaviour's go-to at once, page keys. The launch then
// shows the first page without recording it again, so the history holds
// each page once, and a step back from the first page does nothing, as
// after a plain launch; a page shown on the launch screen before it stays
// one step back.
TEST(SliderGoto, GotosOnTheLaunchScreenRecordTheFirstPageOnce) {
    using Key = KXPageTurner::PageKey;
    using Strings = std::vector<std::string>;
    struct Case {
        const char* name;
        double at;   // seconds after the launch page showed
        std::function<void(KXSliderFlipController&)> input;
        Strings history;
        bool back;               // a step back from the page shown starts a change
        std::string afterBack;   // the page shown then
    };
    const Case cases[] = {
        {"nothing", 0.1, [](KXSliderFlipController&) {}, {"p0"}, false, "p0"},
        {"Home", 0.1, [](KXSliderFlipController& t) { t.pressPageKey(Key::Home); }, {"p0"}, false, "p0"},
        {"Home scrolling when the launch comes", 0.4,
         [](KXSliderFlipController& t) { t.pressPageKey(Key::Home); }, {"p0"}, false, "p0"},
        {"the panel's go-to", 0.1, [](KXSliderFlipController& t) { t.gotoPage(0, true); }, {"p0"}, false, "p0"},
        {"a behaviour's go-to at once", 0.1,
         [](KXSliderFlipController& t) { t.gotoPageWithPageID("p0", false); }, {"p0"}, false, "p0"},
        {"Right", 0.1, [](KXSliderFlipController& t) { t.pressPageKey(Key::Next); }, {"p1"}, false, "p1"},
        {"Right, then Left", 0.1,
         [](KXSliderFlipController& t) {
             t.pressPageKey(Key::Next);
             t.pressPageKey(Key::Previous);
         },
         {"p1", "p0"}, true, "p1"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderHarness h(oneSectionBook({"p0", "p1", "p2", "p3"}));
        ASSERT_EQ(h.book->homepageid, "p0");
        h.openToLaunch();
        h.run(c.at);
        c.input(*h.turner);
        h.run(h.book->startDelay + 2);
        ASSERT_FALSE(h.turner->isTurning());
        EXPECT_EQ(h.turner->goBackArray(), c.history);
        ASSERT_EQ(h.shownId(), c.history.back());
        EXPECT_EQ(h.turner->returnToLastPage(true), c.back);
        land(h);
        EXPECT_EQ(h.shownId(), c.afterBack);
        EXPECT_EQ(h.turner->goBackArray(), (Strings(c.history.begin(), c.history.end() - (c.back ? 1 : 0))));
        // A second step back has nowhere to go.
        EXPECT_FALSE(h.turner->returnToLastPage(true));
        EXPECT_EQ(h.shownId(), c.afterBack);
    }
}

// A go-to that first moves the current column to the middle (the first page
// to the last, the last to the first) and a go-to into another section both
// run the request a second time inside the turner: it is logged and recorded
// once, so one step back returns to the page it left.
TEST(SliderGoto, AGotoRunAgainInsideTheTurnerIsLoggedAndRecordedOnce) {
    SliderHarness h(oneSectionBook({"p0", "p1", "p2", "p3", "p4"}));
    h.open();
    std::vector<std::string> gotos;
    base::setEventLogSink([&gotos](const std::string& line) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind("turner goto", 0) == 0) gotos.push_back(text);
    });
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p4", true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "p4");
    ASSERT_TRUE(h.turner->gotoPageWithPageID("p0", true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "p0");
    base::setEventLogSink({});
    EXPECT_EQ(gotos, (std::vector<std::string>{"turner goto p4 animate=1", "turner goto p0 animate=1"}));
    EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"p0", "p4", "p0"}));
    EXPECT_TRUE(h.turner->returnToLastPage(false));
    land(h);
    EXPECT_EQ(h.currentMainId(), "p4");

    SliderHarness two;
    two.open();
    std::vector<std::string> crossing;
    base::setEventLogSink([&crossing](const std::string& line) {
        const std::string text = line.substr(line.find(' ') + 1);
        if (text.rfind("turner goto", 0) == 0) crossing.push_back(text);
    });
    ASSERT_TRUE(two.turner->gotoPageWithPageID("b2", true));
    land(two);
    base::setEventLogSink({});
    EXPECT_EQ(crossing, (std::vector<std::string>{"turner goto b2 animate=1"}));
}

TEST(SliderGoto, AGotoToASubPageIsRecordedOnceSoBackReturnsToThePageBefore) {
    for (const bool animate : {true, false}) {
        SCOPED_TRACE(animate ? "animated" : "at once");
        SliderHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-2", animate));
        land(h);
        ASSERT_EQ(h.shownId(), "a3-2");
        EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0", "a3-2"}));
        EXPECT_TRUE(h.turner->returnToLastPage(animate));
        land(h);
        EXPECT_EQ(h.currentMainId(), "a0");
        EXPECT_EQ(h.shownId(), "a0");
        EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"a0"}));
    }
}

TEST(SliderGoto, ARequestThatMovesNothingLeavesNoEntry) {
    // Refused by the column, which is still moving down to a sub-page.
    {
        SliderHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3", false));
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));
        ASSERT_TRUE(h.current()->isBusy);
        const auto history = h.turner->goBackArray();
        EXPECT_FALSE(h.turner->gotoPageWithPageID("a3-3", true));
        EXPECT_EQ(h.turner->goBackArray(), history);
        land(h);
        EXPECT_EQ(h.shownId(), "a3-1");
    }
    // A backward target that no column can take (the columns out of order).
    {
        SliderHarness h;
        h.open();
        h.current()->setPageIndex(3);
        h.turner->currentPageIndex = 3;
        const auto history = h.turner->goBackArray();
        EXPECT_FALSE(h.turner->gotoPageWithPageID("a1", true));
        EXPECT_EQ(h.turner->goBackArray(), history);
    }
}

TEST(SliderGoto, BackAfterTurningTheDeviceShowsAPageOfTheScreensOrientation) {
    // Two landscape pages, each followed by its portrait twin.
    BookSpec spec;
    spec.bookType = "interact_book_hor_ver";
    spec.sections = {{"h0", "v0", "h1", "v1"}};
    spec.home = "h0";
    for (const auto& id : {"h0", "v0", "h1", "v1"}) spec.pages.push_back(pageSpec(id));
    for (std::size_t i = 0; i < 4; i += 2) {
        spec.pages[i].link = spec.pages[i + 1].id;
        spec.pages[i + 1].link = spec.pages[i].id;
        spec.pages[i + 1].vertical = true;
        spec.pages[i + 1].width = kH;
        spec.pages[i + 1].height = kW;
    }
    spec.pages.push_back(pageSpec("launch"));
    auto& app = ui::Application::shared();
    {
        // The device turns: the twin shown is no history entry of its own.
        app.setStatusBarOrientation(3);
        SliderHarness h(spec);
        h.open();
        ASSERT_EQ(h.currentMainId(), "h0");
        app.setStatusBarOrientation(1);
        h.turner->changeToOrientation(1);
        land(h);
        ASSERT_EQ(h.currentMainId(), "v0");
        EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"h0"}));
    }
    {
        // Held upright, the reader goes on to a portrait page, then back:
        // the page before, recorded as the landscape h0, is shown as its
        // portrait twin.
        SliderHarness h(spec);
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("v1", true));
        land(h);
        ASSERT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"h0", "v1"}));
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        land(h);
        EXPECT_EQ(h.currentMainId(), "v0");
        EXPECT_EQ(h.turner->goBackArray(), (std::vector<std::string>{"h0"}));
    }
    app.setStatusBarOrientation(3);
}

TEST(SliderGoto, TurningTheDeviceOnAnyPageKeepsTheShownColumnAtTheScrollOffset) {
    // A landscape section and a portrait one, each page the twin of the page
    // at its index in the other.
    BookSpec spec;
    spec.bookType = "interact_book_hor_ver";
    spec.sections = {{"h0", "h1", "h2"}, {"v0", "v1", "v2"}};
    spec.home = "h0";
    for (int i = 0; i < 3; ++i) {
        auto h = pageSpec("h" + std::to_string(i));
        auto v = pageSpec("v" + std::to_string(i));
        h.link = v.id;
        v.link = h.id;
        v.vertical = true;
        v.width = kH;
        v.height = kW;
        spec.pages.push_back(h);
        spec.pages.push_back(v);
    }
    spec.pages.push_back(pageSpec("launch"));
    auto& app = ui::Application::shared();
    app.setStatusBarOrientation(3);
    SliderHarness h(spec);
    h.open();
    ASSERT_EQ(h.currentMainId(), "h0");
    auto turn = [&](int orientation) {
        app.setStatusBarOrientation(orientation);
        h.turner->changeToOrientation(orientation);
        land(h);
    };
    // The page shown is the current column's, and that column stands where
    // the pages are scrolled to.
    auto expectShown = [&](const std::string& id) {
        EXPECT_EQ(h.currentMainId(), id);
        auto column = h.current();
        ASSERT_TRUE(column);
        EXPECT_EQ(column->view()->frame().origin.x, h.turner->scrollView->contentOffset().x);
        EXPECT_EQ(column->view()->frame().size.width, h.turner->scrollView->bounds().size.width);
    };
    // Turn, go on, turn twice, back: every page shown is of the screen's
    // orientation, and back returns to the page before.
    turn(1);
    expectShown("v0");
    h.turner->nextPage();
    land(h);
    expectShown("v1");
    turn(3);
    expectShown("h1");
    turn(1);
    expectShown("v1");
    h.turner->nextPage();
    land(h);
    expectShown("v2");
    turn(3);
    expectShown("h2");
    turn(1);
    expectShown("v2");
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    land(h);
    expectShown("v1");
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    land(h);
    expectShown("v0");
    app.setStatusBarOrientation(3);
}

TEST(SliderGoto, HomeOnTheCoverLeavesNoEntrySoBackAfterASwipeShowsTheCover) {
    SliderHarness h(oneSectionBook({"cover", "p1", "p2"}));
    h.open();
    ASSERT_EQ(h.currentMainId(), "cover");
    h.turner->homePage();
    land(h);
    EXPECT_EQ(h.currentMainId(), "cover");
    EXPECT_EQ(h.turner->goBackArray(), std::vector<std::string>{"cover"});
    h.swipe(-kW * 0.6f);
    ASSERT_EQ(h.currentMainId(), "p1");
    EXPECT_TRUE(h.turner->returnToLastPage(true));
    land(h);
    EXPECT_EQ(h.currentMainId(), "cover");
    EXPECT_EQ(h.turner->goBackArray(), std::vector<std::string>{"cover"});
    // The history's start: no further step back.
    EXPECT_FALSE(h.turner->returnToLastPage(true));
}

TEST(SliderGoto, AGotoToThePageShownIsNotRecorded) {
    struct Case {
        const char* name;
        std::function<void(SliderHarness&)> reach;   // from a0 to the page shown
        std::function<bool(SliderHarness&)> again;   // the go-to to the page shown
        std::vector<std::string> history;            // before and after it
        std::string shown;
    };
    const std::vector<Case> cases = {
        {"by id", [](SliderHarness& h) { h.turner->gotoPageWithPageID("a2", true); },
         [](SliderHarness& h) { return h.turner->gotoPageWithPageID("a2", true); }, {"a0", "a2"}, "a2"},
        {"by index", [](SliderHarness& h) { h.turner->gotoPage(2, true); },
         [](SliderHarness& h) { return h.turner->gotoPage(2, false); }, {"a0", "a2"}, "a2"},
        {"a sub-page shown", [](SliderHarness& h) { h.turner->gotoPageWithPageID("a3-1", true); },
         [](SliderHarness& h) { return h.turner->gotoPageWithPageID("a3-1", true); }, {"a0", "a3-1"}, "a3-1"},
        {"the main page above the sub-page shown is a change",
         [](SliderHarness& h) { h.turner->gotoPageWithPageID("a3-1", true); },
         [](SliderHarness& h) { return h.turner->gotoPageWithPageID("a3", true); }, {"a0", "a3-1", "a3"}, "a3"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SliderHarness h;
        h.open();
        c.reach(h);
        land(h);
        EXPECT_TRUE(c.again(h));
        land(h);
        EXPECT_EQ(h.shownId(), c.shown);
        EXPECT_EQ(h.turner->goBackArray(), c.history);
        // One step back leaves the page shown.
        EXPECT_TRUE(h.turner->returnToLastPage(true));
        land(h);
        EXPECT_NE(h.shownId(), c.shown);
        EXPECT_EQ(h.shownId(), c.history[c.history.size() - 2]);
    }
}

} // namespace slider_goto_test
