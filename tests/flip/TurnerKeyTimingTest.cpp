// Every turner is turning from the moment it takes a go-to until that go-to
// has ended: page keys pressed in a turn's first moments (a held key repeats
// about every 40 ms) are kept and turn once it has ended, and another turn
// asked for meanwhile (auto-play's own) starts nothing of its own. Each
// turner is opened the way the book screen does it, from the style choice.
#include "SliderFixture.h"

#include "book/KXPageEntity.h"
#include "flip/KXFlipBaseController.h"
#include "flip/KXFlipBaseViewController.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "panel/KXNavView.h"

#include "platform/base/EventLog.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace turner_key_timing_test {

namespace {

using Key = KXPageTurner::PageKey;
using Strings = std::vector<std::string>;

// The four turners by the strategy that makes them.
const char* const kStrategies[] = {KXFlipBaseViewController::kStrategySlide, "HARD_FLIP",
                                   KXFlipBaseViewController::kStrategyCornerCurl,
                                   KXFlipBaseViewController::kStrategyCurl};

// One section "p0".."p5", home page "p4" unless another is given.
slidertest::BookSpec sixPages(const std::string& home = "p4") {
    auto spec = slidertest::oneSectionBook({"p0", "p1", "p2", "p3", "p4", "p5"});
    spec.home = home;
    return spec;
}

// The book in the turner of a strategy, in a window, on the virtual clock,
// showing its first page; the pages each turner shows from then on are
// read from its "page" lines in the event log.
struct AnyTurner : slidertest::TurnerInWindow {
    // Left on the launch screen when `launched` is NO.
    explicit AnyTurner(const std::string& strategy, const std::string& home = "p4", bool launched = true)
        : TurnerInWindow(sixPages(home), strategy) {
        base::setEventLogSink([this](const std::string& line) {
            // "<time> page <id> section=..."
            const auto at = line.find(" page ");
            if (at == std::string::npos) return;
            const auto from = at + 6;
            shown.push_back(line.substr(from, line.find(' ', from) - from));
        });
        if (launched) open();
        else openToLaunch();
        shown.clear();
    }
    ~AnyTurner() { base::setEventLogSink({}); }

    const base::Strong<KXFlipBaseController>& turner = madeTurner;
    Strings shown;
};

// The six pages' book with the home page p0 and a launch screen of three
// seconds, in the turner of a strategy with a panel, left on the launch
// screen; the pages shown are read from the event log.
struct LaunchingTurner : slidertest::TurnerInWindow {
    static slidertest::BookSpec book() {
        auto spec = sixPages("p0");
        spec.startTime = "3";
        return spec;
    }
    explicit LaunchingTurner(const std::string& strategy) : TurnerInWindow(book(), strategy) {
        base::setEventLogSink([this](const std::string& line) {
            const auto at = line.find(" page ");
            if (at == std::string::npos) return;
            const auto from = at + 6;
            shown.push_back(line.substr(from, line.find(' ', from) - from));
        });
        panel = base::make<slidertest::RecordingPanel>();
        madeTurner->setControlPanelViewController(panel);
        openToLaunch();
    }
    ~LaunchingTurner() { base::setEventLogSink({}); }

    // YES while a page of the section shows and no turn runs.
    bool atRestOnAPage() const {
        auto page = madeTurner->currentPageEntity();
        return page && madeTurner->searchPageIndex(page->entityid) >= 0 && !madeTurner->isTurning();
    }

    const base::Strong<KXFlipBaseController>& turner = madeTurner;
    base::Strong<slidertest::RecordingPanel> panel;
    Strings shown;
};

} // namespace

// A page key pressed on the launch screen starts its go-to there, and the
// page it shows is the book's first: shown once (its title and sounds play
// once), with the panel and the navigation view as soon as it rests, and
// the end of the start delay shows nothing again. Home early, Home whose
// go-to still runs when the delay ends, Right; Left and Back have nowhere
// to go and leave the launch as it was.
TEST(TurnerKeyTiming, AGoToOnTheLaunchScreenShowsItsPageOnceWithThePanel) {
    struct Case {
        const char* name;
        Key key;
        double at;   // seconds after the launch screen showed (it lasts 3)
        Strings shown;
    };
    const Case cases[] = {
        {"Home", Key::Home, 0.1, {"p0"}},
        {"Home, its go-to running when the launch ends", Key::Home, 2.95, {"p0"}},
        {"Right", Key::Next, 0.1, {"p1"}},
        {"Left", Key::Previous, 0.1, {"p0"}},
        {"Back", Key::Back, 0.1, {"p0"}},
    };
    for (const Case& c : cases) {
        for (const char* strategy : kStrategies) {
            SCOPED_TRACE(std::string(c.name) + " in " + strategy);
            LaunchingTurner t(strategy);
            t.run(c.at);
            EXPECT_TRUE(t.panel->view()->isHidden());
            t.turner->pressPageKey(c.key);
            // Until well after the launch's end: a page at rest has its panel.
            int hiddenAtRest = 0;
            for (double clock = c.at; clock < 6; clock += 0.05) {
                t.run(0.05);
                if (t.atRestOnAPage() && t.panel->view()->isHidden()) ++hiddenAtRest;
            }
            EXPECT_EQ(hiddenAtRest, 0) << "moments a page rested without its panel";
            EXPECT_EQ(t.shown, c.shown);
            EXPECT_FALSE(t.panel->view()->isHidden());
            ASSERT_TRUE(t.atRestOnAPage());
            EXPECT_EQ(t.turner->currentPageEntity()->entityid, c.shown.back());
            ASSERT_TRUE(t.turner->getNavView());
            EXPECT_FALSE(t.turner->getNavView()->isHidden());
        }
    }
}

TEST(TurnerKeyTiming, KeysInATurnsFirstMomentsWaitForItsEndOnEveryTurner) {
    for (const char* strategy : kStrategies) {
        SCOPED_TRACE(strategy);
        AnyTurner t(strategy);
        ASSERT_EQ(t.turner->currentPageIndex, 0);
        // Three presses 40 ms apart: the first turns, the last one pressed
        // in the turn is kept for its end.
        t.turner->pressPageKey(Key::Next);
        EXPECT_TRUE(t.turner->isTurning());
        t.run(0.04);
        t.turner->pressPageKey(Key::Next);
        t.run(0.04);
        t.turner->pressPageKey(Key::Next);
        EXPECT_TRUE(t.turner->waitingPageKey());
        EXPECT_EQ(t.turner->currentPageIndex, 1);
        t.run(4);
        EXPECT_EQ(t.shown, (Strings{"p1", "p2"}));
        EXPECT_EQ(t.turner->currentPageIndex, 2);
        EXPECT_FALSE(t.turner->isTurning());
        EXPECT_FALSE(t.turner->waitingPageKey());
    }
}

TEST(TurnerKeyTiming, AnotherTurnAskedForInATurnsFirstMomentsStartsNothing) {
    // Auto-play turns by the turner's next page, as the page's own steps do.
    struct Case {
        const char* name;
        bool keyFirst;
        Strings shown;
    };
    for (const Case& c : {Case{"auto-play's turn, then Home 40 ms later", false, {"p1", "p4"}},
                          Case{"Home, then auto-play's turn 40 ms later", true, {"p4"}}}) {
        for (const char* strategy : kStrategies) {
            SCOPED_TRACE(std::string(c.name) + " in " + strategy);
            AnyTurner t(strategy);
            if (c.keyFirst)
                t.turner->pressPageKey(Key::Home);
            else
                t.turner->nextPage();
            t.run(0.04);
            if (c.keyFirst)
                t.turner->nextPage();
            else
                t.turner->pressPageKey(Key::Home);
            t.run(4);
            EXPECT_EQ(t.shown, c.shown);
            EXPECT_EQ(t.turner->currentPageid, c.shown.back());
            EXPECT_FALSE(t.turner->isTurning());
        }
    }
}

// A key pressed while the launch screen shows starts a go-to under it; the
// launch then shows the first page. Whether that go-to ended before the
// launch or still runs when it comes, every turner ends up at rest on the
// page shown (the slider's strip on the current column), a step back goes
// nowhere, and the keys after the launch turn.
TEST(TurnerKeyTiming, KeysDuringTheLaunchScreenLeaveTheTurnerFreeAfterIt) {
    struct Case {
        const char* name;
        Key key;
        double at;   // seconds after the launch screen showed (it lasts 0.5)
    };
    const Case cases[] = {
        {"Home, its go-to over before the launch ends", Key::Home, 0.1},
        {"Home, its go-to running when the launch ends", Key::Home, 0.4},
        {"Right during the launch", Key::Next, 0.1},
    };
    for (const Case& c : cases) {
        for (const char* strategy : kStrategies) {
            SCOPED_TRACE(std::string(c.name) + " in " + strategy);
            AnyTurner t(strategy, "p0", false);
            t.run(c.at);
            t.turner->pressPageKey(c.key);
            t.run(2);
            EXPECT_FALSE(t.turner->isTurning());
            EXPECT_FALSE(t.turner->waitingPageKey());
            const int index = t.turner->currentPageIndex;
            ASSERT_GE(index, 0);
            ASSERT_LT(index, 4);
            ASSERT_FALSE(t.shown.empty());
            EXPECT_EQ(t.shown.back(), "p" + std::to_string(index));
            // The page's behaviours are those of the page shown.
            ASSERT_TRUE(t.turner->currentPageEntity());
            EXPECT_EQ(t.turner->currentPageEntity()->entityid, "p" + std::to_string(index));
            if (auto slider = std::dynamic_pointer_cast<KXSliderFlipController>(t.turner)) {
                auto column = slider->getCurrentPageController();
                ASSERT_TRUE(column);
                EXPECT_EQ(slider->scrollView->contentOffset().x, column->view()->frame().origin.x);
            }
            // As after a plain launch, no page was shown before this one
            // (the launch page is none): a step back does nothing.
            t.shown.clear();
            EXPECT_FALSE(t.turner->returnToLastPage(true));
            t.run(2);
            EXPECT_TRUE(t.shown.empty());
            EXPECT_EQ(t.turner->currentPageIndex, index);

            t.shown.clear();
            t.turner->pressPageKey(Key::Next);
            t.run(2);
            t.turner->pressPageKey(Key::Next);
            t.run(2);
            EXPECT_EQ(t.shown, (Strings{"p" + std::to_string(index + 1), "p" + std::to_string(index + 2)}));
            EXPECT_EQ(t.turner->currentPageIndex, index + 2);
            EXPECT_FALSE(t.turner->isTurning());
        }
    }
}

} // namespace turner_key_timing_test
