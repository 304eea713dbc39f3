// The pill button: its outline and inner pill worked out from its bounds
// and boldness, and drawn in the title colours its exact state picks.
// Read back from the pixels Cairo drew.
#include "components/exercise/FlatPillButton.h"
#include "tests/components/exercise/QuizkitFixture.h"

#include "platform/gfx/BitmapContext.h"

namespace flat_pill_button_test {

using namespace quizkit;

// The two colours differ in red and blue, so a pixel of the outline tells which title colour was
// used.
constexpr gfx::Color kOrange{1, 0.5f, 0, 1};
constexpr gfx::Color kGrey{0.5f, 0.5f, 0.5f, 1};

// Calls draw directly, so no window is needed. The bitmap has the size of the bounds at scale 1,
// so pixel x, y covers the points from x to x + 1 and y to y + 1, and whatever the button leaves
// undrawn reads back with alpha 0.
gfx::ImagePtr render(FlatPillButton& button) {
    gfx::BitmapContext context(button.bounds().size, false, 1);
    button.draw(context, button.bounds());
    return context.image();
}

using FlatPillButtonTest = QuizkitTest;

TEST_F(FlatPillButtonTest, IsACustomButtonWithBlackAndWhiteTitlesInsetEightPoints) {
    auto plain = FlatPillButton::button();
    EXPECT_EQ(plain->buttonType(), ui::ButtonType::Custom);
    EXPECT_EQ(plain->frame(), gfx::Rect{});
    auto button = FlatPillButton::initWithFrame({5, 5, 150, 30});
    EXPECT_EQ(button->frame(), (gfx::Rect{5, 5, 150, 30}));
    for (const auto& b : {plain, button}) {
        EXPECT_EQ(b->titleColorForState(ui::ControlStateNormal), gfx::Color::black());
        EXPECT_EQ(b->titleColorForState(ui::ControlStateHighlighted), gfx::Color::white());
        EXPECT_EQ(b->titleEdgeInsets, (gfx::EdgeInsets{0, 8, 0, 8}));
        EXPECT_FALSE(b->bold);
    }
}

TEST_F(FlatPillButtonTest, OutlineAndInnerPillFollowTheBoundsAndBoldness) {
    struct Case {
        gfx::Size size;
        bool bold;
        float line, outlineInset, fillInset, radius;
    };
    // The outline is inset by its own line width, the inner pill by 2.5 times that width (2 gives
    // 5, 3 gives 7.5), and the radius is half the full height (44 gives 22). A plain 100 by 30
    // button thus has its outline at 2, 2, 96, 26 and its inner pill at 5, 5, 90, 20.
    const Case cases[] = {
        {{100, 30}, false, 2, 2, 5, 15},
        {{100, 30}, true, 3, 3, 7.5f, 15},
        {{150, 30}, false, 2, 2, 5, 15},
        {{60, 44}, true, 3, 3, 7.5f, 22},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << "x" << c.size.height << (c.bold ? " bold" : ""));
        auto button = FlatPillButton::initWithFrame({0, 0, c.size.width, c.size.height});
        button->setBold(c.bold);
        EXPECT_FLOAT_EQ(button->lineWidth(), c.line);
        EXPECT_FLOAT_EQ(button->cornerRadius(), c.radius);
        const float o = c.outlineInset, f = c.fillInset;
        EXPECT_EQ(button->outlineRect(), (gfx::Rect{o, o, c.size.width - 2 * o, c.size.height - 2 * o}));
        EXPECT_EQ(button->fillRect(), (gfx::Rect{f, f, c.size.width - 2 * f, c.size.height - 2 * f}));
    }
}

TEST_F(FlatPillButtonTest, TheExactStatePicksTheOutlineColourAndThePressedFill) {
    struct Case {
        const char* what;
        bool highlighted, selected, enabled;
        gfx::Color outline;
        bool filled;
    };
    // Only the disabled state on its own finds the grey. A combined state such as disabled and
    // selected has no title colour of its own and takes the normal orange. Pressed also stays
    // orange, although the highlighted title is white by default.
    const Case cases[] = {
        {"normal", false, false, true, kOrange, false},
        {"pressed", true, false, true, kOrange, true},
        {"selected", false, true, true, kOrange, false},
        {"disabled", false, false, false, kGrey, false},
        {"selected and pressed", true, true, true, kOrange, false},
        {"disabled and selected", false, true, false, kOrange, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        auto button = FlatPillButton::initWithFrame({0, 0, 100, 30});
        button->setTitleColor(kOrange, ui::ControlStateNormal);
        button->setTitleColor(kGrey, ui::ControlStateDisabled);
        button->setEnabled(c.enabled);
        button->setSelected(c.selected);
        button->setHighlighted(c.highlighted);
        auto image = render(*button);
        ASSERT_TRUE(image);
        // On the top of the outline (a 2-point line round y = 2).
        const auto line = pixel(*image, 50, 1);
        // Row 1 lies wholly inside the stroke, which covers y 1 to 3, so there is no partly
        // covered edge to blur the alpha.
        EXPECT_EQ(line.a, 255);
        EXPECT_NEAR(line.r, int(c.outline.r * 255), 2);
        // Half of 255 is 127.5, which the added 0.5 turns into 128 instead of cutting it to 127.
        EXPECT_NEAR(line.g, int(c.outline.g * 255 + 0.5f), 2);
        EXPECT_NEAR(line.b, int(c.outline.b * 255), 2);
        // The middle: filled only while pressed alone.
        const auto middle = pixel(*image, 50, 15);
        if (c.filled) {
            EXPECT_EQ(middle.a, 255);
            EXPECT_EQ(middle.r, 255);
            EXPECT_NEAR(middle.g, 128, 2);
        } else {
            EXPECT_EQ(middle.a, 0);
        }
        // Between the outline and the inner pill, and the rounded corners,
        // stay clear.
        EXPECT_EQ(pixel(*image, 50, 3).a, 0);
        // A square-cornered outline would cover both this pixel and the one at 98, 28.
        EXPECT_EQ(pixel(*image, 1, 1).a, 0);
        EXPECT_EQ(pixel(*image, 98, 28).a, 0);
    }
}

TEST_F(FlatPillButtonTest, ABoldOutlineIsThreePointsWide) {
    auto button = FlatPillButton::initWithFrame({0, 0, 100, 30});
    button->setTitleColor(kOrange, ui::ControlStateNormal);
    auto thin = render(*button);
    button->setBold(true);
    auto bold = render(*button);
    // Thin: y 1 to 3; bold: y 1.5 to 4.5.
    EXPECT_EQ(pixel(*thin, 50, 2).a, 255);
    // Row 3 is the telling one: just below the thin line, yet wholly inside the bold one.
    EXPECT_EQ(pixel(*thin, 50, 3).a, 0);
    EXPECT_EQ(pixel(*bold, 50, 3).a, 255);
    // Row 4 is only half covered by the bold line, so the first clear row is 5.
    EXPECT_EQ(pixel(*bold, 50, 5).a, 0);
    // Pressed and bold, the inner pill starts 7.5 points in.
    button->setHighlighted(true);
    auto pressed = render(*button);
    // Row 7 is cut in half by the pill's edge, so the rows on either side of it are read.
    EXPECT_EQ(pixel(*pressed, 50, 6).a, 0);
    EXPECT_EQ(pixel(*pressed, 50, 8).a, 255);
}

} // namespace flat_pill_button_test
