// A slider go-to whose scroll a touch stops before its first frame (a drag
// that begins within a frame of a key): the go-to ends as any go-to ends.
// The turner settles on the page shown and learns it (the panel, the
// listeners and the history with it), stays free for keys and drags, and
// a column's own sub-page go-to cut short by a vertical drag does the same.
#include "SliderFixture.h"

#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXPageController.h"

#include "platform/base/EventLog.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <optional>
#include <string>
#include <vector>

namespace slider_goto_cut_short_test {

namespace {

using slidertest::kH;
using slidertest::kW;
using slidertest::NotificationLog;
using slidertest::SliderHarness;
using Key = KXPageTurner::PageKey;
using Strings = std::vector<std::string>;

// Until the pages rest after a go-to's scroll or a drag.
void rest(SliderHarness& h) {
    h.settle();
    h.run(ui::ScrollView::kAnimationDuration + 0.2);
}

Strings historyTail(const SliderHarness& h, std::size_t n) {
    const auto& all = h.turner->goBackArray();
    return Strings(all.end() - static_cast<std::ptrdiff_t>(std::min(n, all.size())), all.end());
}

} // namespace

TEST(SliderGotoCutShort, ADragBeginningBeforeAGoTosFirstFrameEndsItOnThePageShown) {
    struct Case {
        const char* name;
        std::string from;      // the page shown before the go-to
        std::optional<Key> key;  // a page key; else a go-to by id
        std::string target;    // the go-to's page (by id)
        float dx;              // the drag: points and velocity
        float velocity;
        std::string landsOn;   // the page shown once everything rests
        Strings history;       // the end of the go-back history then
    };
    const Case cases[] = {
        // The go-to ends on a1, the page shown; the fling goes on to a2.
        {"Left, then a quick drag toward the next page", "a1", Key::Previous, "", -300, -6000, "a2", {"a1", "a2"}},
        // Taken back: the pages stay on a1, which the panel is told.
        {"Left, then a short slow drag", "a1", Key::Previous, "", -40, 0, "a1", {"a0", "a1"}},
        {"a go-to two pages on, then a short drag", "a1", std::nullopt, "a3", -40, 0, "a1", {"a0", "a1"}},
        // A sub-page of another page: its page is not reached, nor the
        // sub-page after it.
        {"a go-to to another page's sub-page", "a2", std::nullopt, "a3-2", -40, 0, "a2", {"a0", "a2"}},
        // The section has been left: the go-to ends on its own page.
        {"a go-to into another section", "a1", std::nullopt, "b2", -40, 0, "b2", {"a1", "b2"}},
        // A step back takes the page shown off the history; the page it
        // stays on is shown again, so it ends the history again.
        {"Back, then a short slow drag", "a2", Key::Back, "", -40, 0, "a2", {"a0", "a2"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        SliderHarness h;
        std::vector<std::string> refused;
        base::setEventLogSink([&refused](const std::string& line) {
            if (line.find("refused") != std::string::npos) refused.push_back(line);
        });
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID(c.from, false));
        rest(h);
        ASSERT_EQ(h.currentMainId(), c.from);
        NotificationLog posts({KXSliderFlipController::kPageChangeRefreshTag});

        if (c.key)
            h.turner->pressPageKey(*c.key);
        else
            ASSERT_TRUE(h.turner->gotoPageWithPageID(c.target, true));
        ASSERT_TRUE(h.turner->isTurning());
        h.run(0.005);
        h.swipe(c.dx, c.velocity);
        rest(h);

        EXPECT_EQ(h.currentMainId(), c.landsOn);
        EXPECT_EQ(h.shownId(), c.landsOn);
        // The page shown runs on (a go-to cut short back onto its own page
        // does not end it), and the landing asked for nothing more.
        const auto loaded = SliderHarness::loadedPages(h.current());
        EXPECT_NE(std::find(loaded.begin(), loaded.end(), c.landsOn), loaded.end());
        EXPECT_TRUE(h.current()->page1Controller->isBeginView);
        EXPECT_TRUE(refused.empty()) << refused.front();
        EXPECT_FALSE(h.turner->isTurning());
        EXPECT_FALSE(h.turner->isBusy);
        EXPECT_FALSE(h.turner->isGotoPage);
        EXPECT_EQ(historyTail(h, 2), c.history);
        // The panel and the listeners were last told the page shown.
        ASSERT_FALSE(h.panel->refreshes.empty());
        EXPECT_EQ(h.panel->refreshes.back().index, h.current()->pageIndex);
        EXPECT_EQ(h.turner->currentPageIndex, h.current()->pageIndex);
        ASSERT_FALSE(posts.texts(KXSliderFlipController::kPageChangeRefreshTag).empty());
        EXPECT_EQ(posts.texts(KXSliderFlipController::kPageChangeRefreshTag).back(), c.landsOn);

        // The turner is free: a key turns a page, and so does a drag.
        const int index = h.turner->currentPageIndex;
        h.turner->pressPageKey(Key::Next);
        rest(h);
        EXPECT_EQ(h.turner->currentPageIndex, index + 1);
        EXPECT_EQ(h.panel->refreshes.back().index, index + 1);
        h.swipe(300, 1000);
        EXPECT_EQ(h.turner->currentPageIndex, index);
        base::setEventLogSink({});
    }
}

TEST(SliderGotoCutShort, AVerticalDragCuttingAColumnsGoToShortLeavesTheColumnOnTheSubPageShown) {
    SliderHarness h;
    h.open();
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a3", false));
    rest(h);
    auto column = h.current();
    ASSERT_EQ(h.currentMainId(), "a3");
    NotificationLog posts({KXSliderPageController::kSubPageChangeNotification});

    ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));
    ASSERT_TRUE(column->isBusy);
    h.run(0.005);
    h.swipeColumn(-40);
    rest(h);
    // The main page stays, and the column knows it shows it.
    EXPECT_EQ(h.shownId(), "a3");
    EXPECT_EQ(column->subPageIndex, -1);
    EXPECT_FALSE(column->isBusy);
    EXPECT_FALSE(column->isGotoPage);
    ASSERT_FALSE(posts.ints(KXSliderPageController::kSubPageChangeNotification).empty());
    EXPECT_EQ(posts.ints(KXSliderPageController::kSubPageChangeNotification).back(), -1);

    // Its go-tos and drags work again.
    ASSERT_TRUE(h.turner->gotoPageWithPageID("a3-1", true));
    rest(h);
    EXPECT_EQ(h.shownId(), "a3-1");
    EXPECT_EQ(column->subPageIndex, 1);
    h.swipeColumn(-300, -2000);
    EXPECT_EQ(h.shownId(), "a3-2");
    EXPECT_EQ(column->subPageIndex, 2);
}

} // namespace slider_goto_cut_short_test
