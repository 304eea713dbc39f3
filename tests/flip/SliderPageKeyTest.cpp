// Page keys pressed while the slider turns: the last one is kept and turns
// once the turn has ended; a go-to or the book's close drops it.
#include "SliderFixture.h"

#include "flip/KXSliderFlipController.h"

#include "platform/base/EventLog.h"
#include "platform/ui/ScrollView.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace slider_page_key_test {

namespace {

using slidertest::kH;
using slidertest::kW;
using slidertest::SliderHarness;
using Key = KXPageTurner::PageKey;

// Until the pages rest after a go-to's scroll or a drag.
void rest(SliderHarness& h) {
    h.settle();
    // This gives an animated scroll that begins late, such as the turn of a waiting key, time to
    // end before a test looks at the page.
    h.run(ui::ScrollView::kAnimationDuration + 0.2);
}

// The first key is already turning "a1" to "a2" when the others arrive 0.05 s apart, so they have
// to wait. One place holds them: three Next keys still end on "a3", one page past "a2", and Next
// followed by Previous ends on "a1", because the Previous took the place of the Next.
TEST(SliderPageKey, KeysPressedDuringATurnTurnOncePageMoreAfterIt) {
    struct Case {
        const char* name;
        std::vector<Key> duringTurn;
        std::string landsOn;
    };
    // Section 0 holds "a0".."a5"; the first key turns from "a1" to "a2".
    for (const Case& c : {Case{"one key", {Key::Next}, "a3"},
                          Case{"three keys: one waits", {Key::Next, Key::Next, Key::Next}, "a3"},
                          Case{"the last key pressed counts", {Key::Next, Key::Previous}, "a1"}}) {
        SCOPED_TRACE(c.name);
        SliderHarness h;
        h.open();
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a1", false));
        rest(h);
        ASSERT_EQ(h.currentMainId(), "a1");

        h.turner->pressPageKey(Key::Next);
        ASSERT_TRUE(h.turner->isTurning());
        for (Key key : c.duringTurn) {
            h.run(0.05);
            h.turner->pressPageKey(key);
        }
        ASSERT_TRUE(h.turner->waitingPageKey());
        rest(h);
        EXPECT_EQ(h.currentMainId(), c.landsOn);
        EXPECT_FALSE(h.turner->waitingPageKey());
        EXPECT_FALSE(h.turner->isTurning());
        // Nothing more turns afterwards.
        rest(h);
        // Keys queued one behind the other would show here: three of them would carry the pages on
        // from "a3" to "a5".
        EXPECT_EQ(h.currentMainId(), c.landsOn);
    }
}

// The drag takes "a0" to "a1" and the key pressed during the slide takes "a1" to "a2". The key
// pressed with the finger still down adds no page of its own, or the pages would end on "a3".
TEST(SliderPageKey, AKeyPressedWhileTheDraggedPagesSlideTurnsAfterThem) {
    SliderHarness h;
    h.open();
    auto sv = h.turner->scrollView;
    sv->beginDrag(gfx::Point{kW / 2, kH / 2});
    sv->dragBy(gfx::Point{-300, 0});
    h.run(1.0 / 60);
    h.turner->pressPageKey(Key::Next);
    sv->endDrag(gfx::Point{-800, 0});
    ASSERT_TRUE(h.turner->isTurning());
    h.turner->pressPageKey(Key::Next);
    rest(h);
    EXPECT_EQ(h.currentMainId(), "a2");
}

TEST(SliderPageKey, AGoToOrTheCloseDropsTheKeyWaiting) {
    std::vector<std::string> lines;
    // Keeps each line from after its first space. A line without a space is kept whole, since npos
    // + 1 wraps to 0.
    base::setEventLogSink([&](const std::string& line) { lines.push_back(line.substr(line.find(' ') + 1)); });
    {
        SCOPED_TRACE("a go-to while the pages slide");
        SliderHarness h;
        h.open();
        auto sv = h.turner->scrollView;
        sv->beginDrag(gfx::Point{kW / 2, kH / 2});
        sv->dragBy(gfx::Point{-300, 0});
        h.run(1.0 / 60);
        sv->endDrag(gfx::Point{-800, 0});
        h.turner->pressPageKey(Key::Next);
        ASSERT_TRUE(h.turner->waitingPageKey());
        h.run(0.05);
        // The waiting key has to go at once, before the go-to's own scroll ends; kept until then,
        // it would turn "a4" on to "a5".
        ASSERT_TRUE(h.turner->gotoPageWithPageID("a4", true));
        EXPECT_FALSE(h.turner->waitingPageKey());
        rest(h);
        EXPECT_EQ(h.currentMainId(), "a4");
    }
    {
        SCOPED_TRACE("the close during a turn");
        SliderHarness h;
        h.open();
        h.turner->pressPageKey(Key::Next);
        h.run(0.05);
        h.turner->pressPageKey(Key::Next);
        ASSERT_TRUE(h.turner->waitingPageKey());
        h.turner->close();
        EXPECT_FALSE(h.turner->waitingPageKey());
        // Drops what was logged up to the close, so that a "turner next" line found below can only
        // come from a key that ran after it.
        lines.clear();
        rest(h);
        for (const auto& line : lines) EXPECT_EQ(line.find("turner next"), std::string::npos) << line;
    }
    // The sink writes into the local vector by reference, so it is taken out before the vector
    // goes.
    base::setEventLogSink({});
}

} // namespace

} // namespace slider_page_key_test
