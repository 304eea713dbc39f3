// The sound button's drawing: its picture over the whole button, the ring's
// square centred in the button, the ring painted from the top clockwise as
// far as the progress goes in a green gradient band, and the loading
// spinner turning until stopped. Read back from the pixels Cairo drew.
#include "components/exercise/AudioButton.h"
#include "tests/components/exercise/QuizkitFixture.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/ui/ImageView.h"

#include <algorithm>
#include <cmath>
#include <numbers>
#include <vector>

using namespace quizkit;

namespace {

gfx::ImagePtr render(AudioButton& button) {
    const gfx::Size size = button.bounds().size;
    gfx::BitmapContext context({std::max(size.width, 1.0f), std::max(size.height, 1.0f)}, false, 1);
    button.draw(context, button.bounds());
    return context.image();
}

bool painted(const gfx::Image& image, int x, int y) {
    return pixel(image, x, y).a > 100;
}

} // namespace

using AudioButtonTest = QuizkitTest;

TEST_F(AudioButtonTest, StartsGreenEmptyAndClearShowingThePlayPicture) {
    auto button = AudioButton::initWithFrame({0, 0, 50, 50});
    EXPECT_FLOAT_EQ(button->r, 0.1f);
    EXPECT_FLOAT_EQ(button->g, 1.0f);
    EXPECT_FLOAT_EQ(button->b, 0.1f);
    EXPECT_FLOAT_EQ(button->a, 1.0f);
    EXPECT_FLOAT_EQ(button->progress, 0);
    EXPECT_EQ(button->backgroundColor(), gfx::Color::clear());
    EXPECT_FALSE(button->isHidden());
    EXPECT_FLOAT_EQ(button->alpha(), 1);
    ASSERT_TRUE(button->image);
    EXPECT_EQ(button->image, named("play.png"));
    EXPECT_FALSE(button->loadingView);
}

TEST_F(AudioButtonTest, TheRingLiesInTheLargestSquareCentredInTheButton) {
    struct Case {
        gfx::Size size;
        int side, x0, y0;
    };
    const Case cases[] = {
        {{50, 50}, 50, 0, 0},
        {{60, 50}, 50, 5, 0},
        {{50, 60}, 50, 0, 5},
        {{51.7f, 60}, 51, 0, 4},     // side cut to 51; (60 − 51) / 2 in whole numbers
        {{60, 50.5f}, 50, 5, 0},
        {{0, 0}, 0, 0, 0},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.size.width << " x " << c.size.height);
        const auto sq = AudioButton::ringSquare(c.size);
        EXPECT_EQ(sq.side, c.side);
        EXPECT_EQ(sq.x0, c.x0);
        EXPECT_EQ(sq.y0, c.y0);
        auto button = AudioButton::initWithFrame({0, 0, c.size.width, c.size.height});
        button->image = nullptr;
        render(*button);
        const float s = float(c.side), x = float(c.x0), y = float(c.y0);
        EXPECT_EQ(button->outerCircleRect, (gfx::Rect{x, y, s, s}));
        EXPECT_EQ(button->innerCircleRect, (gfx::Rect{x + 3, y + 3, s - 6, s - 6}));
    }
    // Sizes that are not numbers draw no ring.
    const auto bad = AudioButton::ringSquare({std::nanf(""), 50});
    EXPECT_EQ(bad.side, 0);
}

TEST_F(AudioButtonTest, TheRingGrowsClockwiseFromTheTopWithTheProgress) {
    // Points of the painted band (radius 22 to 24 round the centre of a
    // 50-point button) by their angle from the top, clockwise.
    struct Point {
        const char* where;
        int x, y;
        float angle;   // degrees, clockwise from the top
    };
    const Point points[] = {
        {"just right of the top", 29, 2, 11},
        {"upper right", 41, 8, 45},
        {"just above the right", 47, 20, 79},
        {"just below the right", 47, 29, 101},
        {"lower right", 41, 41, 135},
        {"lower left", 8, 41, 225},
        {"upper left", 8, 8, 315},
        {"just left of the top", 20, 2, 349},
    };
    for (float progress : {0.0f, 0.25f, 0.5f, 1.0f}) {
        SCOPED_TRACE(progress);
        auto button = AudioButton::initWithFrame({0, 0, 50, 50});
        button->image = nullptr;
        button->setProgress(progress);
        auto image = render(*button);
        ASSERT_TRUE(image);
        for (const auto& p : points) {
            SCOPED_TRACE(p.where);
            EXPECT_EQ(painted(*image, p.x, p.y), p.angle < progress * 360);
        }
        // Inside the band and outside the square nothing is painted, nor in
        // the middle (no picture).
        for (auto [x, y] : {std::pair{41 - 3, 8 + 3}, {25, 25}, {0, 0}, {49, 49}}) EXPECT_FALSE(painted(*image, x, y));
    }
}

TEST_F(AudioButtonTest, TheBandIsAGradientOfTheRingColourLightenedInItsMiddle) {
    struct Case {
        float r, g, b;
        const char* strongest;
    };
    const Case cases[] = {{0.1f, 1.0f, 0.1f, "green"}, {1.0f, 0.0f, 0.0f, "red"}, {0.0f, 0.0f, 1.0f, "blue"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.strongest);
        auto button = AudioButton::initWithFrame({0, 0, 50, 50});
        button->image = nullptr;
        button->setColour(c.r, c.g, c.b, 1);
        button->setProgress(1);
        auto image = render(*button);
        const auto px = pixel(*image, 41, 8);
        EXPECT_EQ(px.a, 255);
        const int channels[] = {px.r, px.g, px.b};
        const float wanted[] = {c.r, c.g, c.b};
        for (int i = 0; i < 3; ++i) {
            // Full channels stay full; the others are lifted toward half
            // (the lighter stop adds 0.5), never to full.
            if (wanted[i] >= 1) EXPECT_GE(channels[i], 250);
            else {
                EXPECT_GT(channels[i], int(wanted[i] * 255) + 40);
                EXPECT_LT(channels[i], 200);
            }
        }
    }
    // A colour of alpha 0 hides the ring.
    auto hidden = AudioButton::initWithFrame({0, 0, 50, 50});
    hidden->image = nullptr;
    hidden->setColour(0, 0, 0, 0);
    hidden->setProgress(1);
    auto image = render(*hidden);
    EXPECT_LT(pixel(*image, 41, 8).a, 140);   // only the lighter stop's 0.5 alpha
}

TEST_F(AudioButtonTest, AWideButtonCentresItsRingAndThePictureFillsTheButton) {
    auto button = AudioButton::initWithFrame({0, 0, 60, 50});
    const std::vector<std::uint32_t> solid(10 * 10, 0xff204060u);
    button->image = gfx::Image::fromPixels({10, 10}, solid);
    button->setProgress(0.25f);
    auto image = render(*button);
    // The picture is scaled over the whole button.
    for (auto [x, y] : {std::pair{1, 1}, {58, 48}, {30, 25}}) {
        const auto px = pixel(*image, x, y);
        EXPECT_EQ(px.a, 255);
        EXPECT_NEAR(px.b, 0x60, 3);
    }
    // The ring is 5 points in from the left: upper right painted green, the
    // lower right not.
    const auto ring = pixel(*image, 46, 8);
    EXPECT_GE(ring.g, 250);
    EXPECT_NEAR(pixel(*image, 46, 41).b, 0x60, 3);
}

TEST_F(AudioButtonTest, TheSpinnerTurnsUntilStoppedWithTheRingHidden) {
    auto button = AudioButton::initWithFrame({0, 0, 50, 50});
    content().addSubview(button);
    button->startSpin();
    ASSERT_TRUE(button->loadingView);
    EXPECT_EQ(button->loadingView->superview(), button.get());
    EXPECT_EQ(button->loadingView->frame(), (gfx::Rect{3, 3, 44, 44}));
    EXPECT_EQ(button->loadingView->image(), named("loading"));
    EXPECT_FALSE(button->loadingView->isHidden());
    EXPECT_FLOAT_EQ(button->a, 0);
    auto spin = button->loadingView->layer()->animationForKey("rotationAnimation");
    ASSERT_TRUE(spin);
    auto* basic = dynamic_cast<const layer::BasicAnimation*>(spin.get());
    ASSERT_TRUE(basic);
    EXPECT_EQ(basic->keyPath, "transform.rotation.z");
    EXPECT_DOUBLE_EQ(basic->duration, 2.0);
    ASSERT_TRUE(basic->toValue);
    EXPECT_EQ(*basic->toValue, layer::PropertyValue(2 * std::numbers::pi));

    // Each turn that ends starts the next one.
    loop().runFor(5.1);
    auto later = button->loadingView->layer()->animationForKey("rotationAnimation");
    ASSERT_TRUE(later);
    EXPECT_NE(later, spin);

    button->stopSpin();
    EXPECT_FALSE(button->loadingView->layer()->hasAnimations());
    EXPECT_TRUE(button->loadingView->isHidden());
    EXPECT_FLOAT_EQ(button->g, 1.0f);
    EXPECT_FLOAT_EQ(button->a, 1.0f);
    loop().runFor(5);
    EXPECT_FALSE(button->loadingView->layer()->hasAnimations());

    // Started again, the same spinner view is used.
    auto view = button->loadingView;
    button->startSpin();
    EXPECT_EQ(button->loadingView, view);
    EXPECT_FALSE(view->isHidden());
}
