// The line view: its colour text, and the line it strokes, read back from
// the pixels Cairo drew.
#include "components/exercise/DrawLineView.h"

#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace draw_line_view_test {

struct Argb {
    int a, r, g, b;
};

Argb pixel(const gfx::Image& image, int x, int y) {
    const std::uint32_t p = image.pixelAt(x, y);
    return {int(p >> 24), int((p >> 16) & 0xff), int((p >> 8) & 0xff), int(p & 0xff)};
}

void expectNear(const Argb& got, const Argb& want, int tolerance = 2) {
    EXPECT_NEAR(got.a, want.a, tolerance);
    EXPECT_NEAR(got.r, want.r, tolerance);
    EXPECT_NEAR(got.g, want.g, tolerance);
    EXPECT_NEAR(got.b, want.b, tolerance);
}

TEST(DrawLineView, ColourTextReadsThreeHexPairsAfterTwoCharacters) {
    struct Case {
        const char* text;
        gfx::Color want;
    };
    const Case cases[] = {
        {"0xFF0000", {1, 0, 0, 1}},
        {"#0xff8000", {0, 0xf8 / 255.0f, 0, 1}},   // positions 2–7: "xf", "f8", "00"
        {"0x00ff00", {0, 1, 0, 1}},
        {"0x0000FFtrailing", {0, 0, 1, 1}},
        {"#FF0000", {0, 0, 0, 1}},                 // 7 characters: black
        {"1", {0, 0, 0, 1}},                       // the default
        {"", {0, 0, 0, 1}},
        {"0xF-1G2Z", {15 / 255.0f, 1 / 255.0f, 2 / 255.0f, 1}},   // a pair stops at a non-digit
        {"0xzz0000", {0, 0, 0, 1}},                // no leading digit gives 0
        {"0x\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9\xC3\xA9", {0, 0, 0, 1}},   // 8 characters, no digit read
        {"\xC3\xA9\xC3\xA9" "FF0000", {1, 0, 0, 1}},    // positions count characters, not bytes
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        const gfx::Color got = DrawLineView::colorOfText(c.text);
        EXPECT_FLOAT_EQ(got.r, c.want.r);
        EXPECT_FLOAT_EQ(got.g, c.want.g);
        EXPECT_FLOAT_EQ(got.b, c.want.b);
        EXPECT_FLOAT_EQ(got.a, 1.0f);
    }
}

TEST(DrawLineView, StrokesOneRoundEndedLineInItsColourAtItsAlpha) {
    auto view = DrawLineView::initWithFrame({0, 0, 40, 20});
    view->setLineColor("0x00FF00");
    view->setLineWidth(8);
    view->setLineAlpha(0.5f);
    view->setBeginPoint({10, 10});
    view->setEndPoint({30, 10});

    gfx::BitmapContext context({40, 20}, false, 1);
    view->draw(context, view->bounds());
    auto image = context.image();
    ASSERT_TRUE(image);

    // On the line: green at half opacity (premultiplied).
    expectNear(pixel(*image, 20, 10), {128, 0, 128, 0});
    expectNear(pixel(*image, 10, 7), {128, 0, 128, 0});
    // Round ends: 2 points beyond each end is covered (a butt end would
    // leave it clear), the corner of a square end is not.
    expectNear(pixel(*image, 32, 10), {128, 0, 128, 0});
    expectNear(pixel(*image, 7, 9), {128, 0, 128, 0});
    expectNear(pixel(*image, 33, 13), {0, 0, 0, 0});
    expectNear(pixel(*image, 6, 5), {0, 0, 0, 0});
    // Off the line: nothing.
    expectNear(pixel(*image, 20, 2), {0, 0, 0, 0});
    expectNear(pixel(*image, 20, 17), {0, 0, 0, 0});
}

TEST(DrawLineView, NewViewShowsNothingAndDefaultColourIsBlack) {
    auto view = DrawLineView::initWithFrame({0, 0, 20, 20});
    EXPECT_EQ(view->beginPoint, (gfx::Point{-100, -100}));
    EXPECT_EQ(view->endPoint, (gfx::Point{-100, -100}));
    view->setLineColor("1");
    view->setLineWidth(6);
    view->setLineAlpha(1);
    gfx::BitmapContext blank({20, 20}, false, 1);
    view->draw(blank, view->bounds());
    for (int y = 0; y < 20; y += 3)
        for (int x = 0; x < 20; x += 3) EXPECT_EQ(blank.image()->pixelAt(x, y), 0u) << x << "," << y;

    view->setBeginPoint({2, 10});
    view->setEndPoint({18, 10});
    gfx::BitmapContext drawn({20, 20}, false, 1);
    view->draw(drawn, view->bounds());
    expectNear(pixel(*drawn.image(), 10, 10), {255, 0, 0, 0});
}

} // namespace draw_line_view_test
