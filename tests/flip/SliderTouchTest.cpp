// Slider pages turned and scrolled by touches delivered through the window,
// as the reader's fingers do.
#include "SliderFixture.h"

#include "book/KXPageEntity.h"
#include "flip/KXSliderFlipController.h"
#include "flip/KXSliderPageController.h"
#include "page/KXPageController.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/ScrollView.h"
#include "platform/ui/Touches.h"

#include <gtest/gtest.h>

using namespace slidertest;

TEST(SliderTouch, FingersTurnPagesAndScrollDownEverySubPage) {
    SliderHarness h;
    h.open();
    auto drag = [&](gfx::Point from, gfx::Point to) {
        ui::Touches::drag(from, to, 0.2, 12);
        h.run(1.0);
    };
    // Inside the page area in either orientation of the test screen.
    const gfx::Point mid{380, 380};
    for (int i = 0; i < 4; ++i) drag({mid.x + 300, mid.y}, {mid.x - 300, mid.y});
    ASSERT_EQ(h.currentMainId(), "a4");
    drag({mid.x, mid.y + 250}, {mid.x, mid.y - 250});
    EXPECT_EQ(h.shownId(), "a4-0");
    drag({mid.x, mid.y + 250}, {mid.x, mid.y - 250});
    EXPECT_EQ(h.shownId(), "a4-1");
    drag({mid.x, mid.y - 250}, {mid.x, mid.y + 250});
    EXPECT_EQ(h.shownId(), "a4-0");
}
