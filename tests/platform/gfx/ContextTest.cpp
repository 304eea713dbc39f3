/*
 * Checks 2D drawing by painting into small bitmaps and reading single pixels back. A test sets up
 * a context, draws, takes image() and compares chosen pixels, often again after more drawing on
 * the same context. Most contexts use scale 1, so that a point equals a device pixel and the
 * coordinates can be read directly. Sample points are mostly kept away from edges, where smoothing
 * could mix colours. Covered are fills, strokes, clips, blending, images, shadows, gradients,
 * transforms and the retained bitmap.
 */
#include "ImageFixtures.h"

#include "platform/gfx/Bitmap.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Context.h"

#include <gtest/gtest.h>

using namespace gfx;
using namespace gfxtest;

namespace {

// A missing image gives a marker that none of the exact colour comparisons here expect, so the
// check fails without a null pointer being followed.
std::uint32_t px(const ImagePtr& image, int x, int y) { return image ? image->pixelAt(x, y) : 0xDEADBEEFu; }
// Alpha sits in the top byte of a pixel, followed by red, green and blue.
int alphaOf(std::uint32_t p) { return int(p >> 24); }

} // namespace

TEST(BitmapContext, SizeScaleAndStartingPixels) {
    BitmapContext ctx({10.5f, 4}, false, 2);
    // The pixel size is the size in points times the scale: 10.5 * 2 = 21 and 4 * 2 = 8. The last
    // pixel is therefore (20, 7), read below.
    EXPECT_EQ(ctx.pixelSize(), (PixelSize{21, 8}));
    auto blank = ctx.image();
    ASSERT_TRUE(blank);
    EXPECT_EQ(blank->scale(), 2);
    EXPECT_EQ(blank->size(), (Size{10.5f, 4}));
    EXPECT_EQ(px(blank, 20, 7), 0u);

    BitmapContext opaque({3, 3}, true, 1);
    EXPECT_EQ(px(opaque.image(), 1, 1), kBlack);
    // Half-transparent white over an opaque bitmap changes the colour but must leave the alpha at
    // 255.
    opaque.setFillColor(Color::white().withAlpha(0.5f));
    opaque.fillRect(Rect(0, 0, 3, 3));
    EXPECT_EQ(alphaOf(px(opaque.image(), 1, 1)), 255);

    // A context made without a scale takes the screen's, so 5 points become 10 pixels. The setting
    // outlives this test; the contexts constructed in the tests below pass their own scale and do
    // not depend on it.
    setScreenScale(2);
    BitmapContext screen({5, 5});
    EXPECT_EQ(screen.pixelSize(), (PixelSize{10, 10}));
    EXPECT_FALSE(BitmapContext({0, 5}, false, 1).image());
}

TEST(Context, FillRulesStrokesAndClip) {
    BitmapContext ctx({30, 30}, false, 1);
    ctx.setFillColor(Color::red());
    // Two nested rectangles wound the same way. The centre lies inside both: two crossings are
    // even, which leaves a hole under EvenOdd, while a winding of two is not zero and fills under
    // NonZero.
    auto squares = [&] {
        ctx.addRect(Rect(0, 0, 30, 30));
        ctx.addRect(Rect(10, 10, 10, 10));
    };
    squares();
    ctx.fillPath(FillRule::EvenOdd);
    EXPECT_EQ(px(ctx.image(), 15, 15), 0u);  // the hole
    EXPECT_EQ(px(ctx.image(), 5, 5), kRed);
    squares();
    ctx.fillPath(FillRule::NonZero);
    EXPECT_EQ(px(ctx.image(), 15, 15), kRed);

    BitmapContext s({30, 30}, false, 1);
    s.setStrokeColor(Color::blue());
    s.setLineWidth(4);
    s.strokeRect(Rect(5, 5, 20, 20));
    // The line is centred on the edge at x = 5 and 4 wide, so it covers x from 3 to 7 and leaves
    // the middle empty.
    EXPECT_EQ(px(s.image(), 5, 15), kBlue);
    EXPECT_EQ(px(s.image(), 15, 15), 0u);

    BitmapContext c({20, 20}, false, 1);
    c.save();
    c.clipToRect(Rect(0, 0, 10, 20));
    c.setFillColor(Color::green());
    // The fill asks for the full 20 points, but the clip stops it at x = 10.
    c.fillRect(Rect(0, 0, 20, 20));
    c.restore();
    EXPECT_EQ(px(c.image(), 5, 5), kGreen);
    EXPECT_EQ(px(c.image(), 15, 5), 0u);
}

TEST(Context, BlendModesAlphaAndStateStack) {
    BitmapContext ctx({10, 10}, false, 1);
    ctx.setFillColor(Color::red());
    ctx.fillRect(Rect(0, 0, 10, 10));
    ctx.save();
    // Copy writes the source as it is. Blending half-transparent blue normally over the red would
    // have kept some red and an alpha of 255; here the alpha is 0.5 * 255, rounded to 128, and the
    // red byte is 0.
    ctx.setBlendMode(BlendMode::Copy);
    ctx.setFillColor(Color::blue().withAlpha(0.5f));
    ctx.fillRect(Rect(0, 0, 5, 10));  // replaces: half-transparent blue
    ctx.setBlendMode(BlendMode::Clear);
    // Clear erases whatever the fill colour is. It covers x from 5 to 7, so the red at x = 8
    // survives.
    ctx.fillRect(Rect(5, 0, 2, 10));
    ctx.restore();
    EXPECT_EQ(ctx.blendMode(), BlendMode::Normal);
    EXPECT_EQ(ctx.fillColor(), Color::red());
    auto image = ctx.image();
    EXPECT_EQ(alphaOf(px(image, 2, 2)), 128);
    EXPECT_EQ(px(image, 2, 2) & 0x00FF0000u, 0u);
    EXPECT_EQ(px(image, 6, 2), 0u);
    EXPECT_EQ(px(image, 8, 2), kRed);
    ctx.clearRect(Rect(8, 0, 2, 2));
    EXPECT_EQ(px(ctx.image(), 8, 1), 0u);

    BitmapContext a({4, 4}, false, 1);
    // The context's alpha multiplies the colour's: 0.5 * 0.5 * 255 is about 64.
    a.setAlpha(0.5f);
    a.setFillColor(Color::white().withAlpha(0.5f));
    a.fillRect(Rect(0, 0, 4, 4));
    EXPECT_NEAR(alphaOf(px(a.image(), 1, 1)), 64, 1);
}

TEST(Context, DrawImageHonoursOrientation) {
    auto rg = row({kRed, kGreen});
    struct Case {
        ImageOrientation o;
        std::uint32_t first, second;  // along the long side: left→right or top→bottom
    } cases[] = {
        {ImageOrientation::Up, kRed, kGreen},           {ImageOrientation::Down, kGreen, kRed},
        {ImageOrientation::Left, kGreen, kRed},         {ImageOrientation::Right, kRed, kGreen},
        {ImageOrientation::UpMirrored, kGreen, kRed},   {ImageOrientation::DownMirrored, kRed, kGreen},
        {ImageOrientation::LeftMirrored, kRed, kGreen}, {ImageOrientation::RightMirrored, kGreen, kRed},
    };
    for (const auto& c : cases) {
        auto image = rg->withOrientation(c.o);
        // The sideways orientations turn the 2 by 1 row into a 1 by 2 column. Sizing the context
        // from the oriented image keeps the drawing at one source pixel per device pixel, so
        // colours compare exactly.
        Size s = image->size();
        BitmapContext ctx(s, false, 1);
        ctx.drawImage(image, Rect({0, 0}, s));
        auto out = ctx.image();
        bool vertical = s.height > s.width;
        EXPECT_EQ(px(out, 0, 0), c.first) << int(c.o);
        EXPECT_EQ(vertical ? px(out, 0, 1) : px(out, 1, 0), c.second) << int(c.o);
    }
    // Scaled into a larger rectangle the picture fills it.
    BitmapContext big({20, 10}, false, 1);
    big.drawImage(rg, Rect(0, 0, 20, 10));
    EXPECT_EQ(px(big.image(), 0, 9), kRed);
    EXPECT_EQ(px(big.image(), 19, 0), kGreen);
}

TEST(Context, StretchableImagesKeepTheirCaps) {
    auto rgb = row({kRed, kGreen, kBlue});
    BitmapContext ctx({30, 1}, false, 1);
    // With a left cap of 1, the column after it stretches and the rest stays fixed: in 30 pixels
    // red keeps x = 0, green fills 1 to 28 and blue keeps 29.
    ctx.drawImage(rgb->stretchable(1, 0), Rect(0, 0, 30, 1));
    auto out = ctx.image();
    EXPECT_EQ(px(out, 0, 0), kRed);
    EXPECT_EQ(px(out, 1, 0), kGreen);
    EXPECT_EQ(px(out, 15, 0), kGreen);
    EXPECT_EQ(px(out, 28, 0), kGreen);
    EXPECT_EQ(px(out, 29, 0), kBlue);

    // Resizable with caps of 2 on either side of a 5-pixel row.
    auto five = row({kRed, kRed, kWhite, kBlue, kBlue});
    BitmapContext r({12, 1}, false, 1);
    // The caps take 4 of the 12 pixels, so the single white one spreads over the other 8, from x =
    // 2 to 9.
    r.drawImage(five->resizable(0, 2, 0, 2), Rect(0, 0, 12, 1));
    auto o = r.image();
    EXPECT_EQ(px(o, 1, 0), kRed);
    EXPECT_EQ(px(o, 6, 0), kWhite);
    EXPECT_EQ(px(o, 10, 0), kBlue);
    // A cap of 0 scales the picture whole.
    BitmapContext w({6, 1}, false, 1);
    w.drawImage(rgb->stretchable(0, 0), Rect(0, 0, 6, 1));
    EXPECT_EQ(px(w.image(), 0, 0), kRed);
    EXPECT_EQ(px(w.image(), 5, 0), kBlue);
}

TEST(Context, ShadowFollowsTheShape) {
    BitmapContext ctx({40, 40}, false, 1);
    // The shape spans 10 to 20 and its unblurred shadow 15 to 25. Point 15 lies in both, 22 in the
    // shadow alone and 8 in neither.
    ctx.setShadow({5, 5}, 0, Color::black());
    ctx.setFillColor(Color::red());
    ctx.fillRect(Rect(10, 10, 10, 10));
    auto hard = ctx.image();
    EXPECT_EQ(px(hard, 15, 15), kRed);     // the shape on top
    EXPECT_EQ(px(hard, 22, 22), kBlack);   // its shadow, down and right
    EXPECT_EQ(px(hard, 8, 8), 0u);

    BitmapContext soft({40, 40}, false, 1);
    soft.setShadow({0, 0}, 6, Color::black());
    soft.setFillColor(Color::red());
    soft.fillRect(Rect(15, 15, 10, 10));
    // The shape ends at x = 25, so this pixel lies just outside it and can be reached by nothing
    // but the blur, which must be partly transparent there.
    int edge = alphaOf(px(soft.image(), 27, 20));
    EXPECT_GT(edge, 0);
    EXPECT_LT(edge, 255);
    soft.clearShadow();
    soft.fillRect(Rect(0, 0, 2, 2));
    EXPECT_EQ(px(soft.image(), 4, 1), 0u);
}

TEST(Context, GradientsFillTheClip) {
    BitmapContext ctx({100, 4}, false, 1);
    std::vector<GradientStop> stops = {{0, Color::red()}, {1, Color::blue()}};
    ctx.clipToRect(Rect(0, 0, 100, 4));
    // The gradient runs from x = 10 to 90. Pixel 50 has its centre at 50.5, just over half way, so
    // red and blue are both near 128.
    ctx.drawLinearGradient(stops, {10, 0}, {90, 0}, GradientDrawsBeforeStart);
    auto out = ctx.image();
    EXPECT_EQ(px(out, 2, 1), kRed);   // before the start, drawn
    EXPECT_EQ(px(out, 95, 1), 0u);    // after the end, not
    std::uint32_t mid = px(out, 50, 1);
    EXPECT_NEAR(int((mid >> 16) & 0xFF), 128, 4);
    EXPECT_NEAR(int(mid & 0xFF), 128, 4);

    BitmapContext radial({20, 20}, false, 1);
    // Without flags nothing is painted outside the radius of 8, and the corner is about 13 away
    // from the centre.
    radial.drawRadialGradient(stops, {10, 10}, 0, {10, 10}, 8, 0);
    EXPECT_GT(int((px(radial.image(), 10, 10) >> 16) & 0xFF), 200);
    EXPECT_EQ(px(radial.image(), 0, 0), 0u);
}

TEST(Context, TransformsIncludeTheScale) {
    BitmapContext ctx({10, 10}, false, 2);
    AffineTransform t = ctx.currentTransform();
    EXPECT_EQ(t, AffineTransform::scale(2, 2));
    // The order matters: the origin moves to x = 5 and the turn then happens around it. The 2 by 2
    // square lands on x from 3 to 5 and y from 0 to 2, which at scale 2 is pixels 6 to 9 across
    // and 0 to 3 down.
    ctx.translate(5, 0);
    ctx.rotate(float(M_PI / 2));
    ctx.setFillColor(Color::green());
    ctx.fillRect(Rect(0, 0, 2, 2));  // turned clockwise: lands left of x = 5, below y = 0
    auto out = ctx.image();
    EXPECT_EQ(px(out, 8, 1), kGreen);
    EXPECT_EQ(px(out, 11, 1), 0u);
}

TEST(Bitmap, RetainedPixelsWithAChangeCounter) {
    // The size is given in pixels here, unlike for a context: 8 by 4 at scale 2 is 4 by 2 points.
    Bitmap bitmap({8, 4}, 2);
    EXPECT_EQ(bitmap.size(), (Size{4, 2}));
    EXPECT_EQ(bitmap.changeCount(), 0u);
    bitmap.pixels()[0] = kBlue;
    bitmap.markChanged();
    {
        // The context draws into the bitmap's own pixels without clearing them, so the blue
        // written above is still there in the snapshot. Drawing does not move the counter; two
        // markChanged() calls make it 2, so whoever changes pixels has to report it.
        auto ctx = bitmap.makeContext();
        ctx->setFillColor(Color::red());
        ctx->fillRect(Rect(3.5f, 1.5f, 0.5f, 0.5f));  // the last device pixel
    }
    bitmap.markChanged();
    EXPECT_EQ(bitmap.changeCount(), 2u);
    auto snap = bitmap.snapshot();
    EXPECT_EQ(px(snap, 0, 0), kBlue);
    EXPECT_EQ(px(snap, 7, 3), kRed);
    EXPECT_TRUE(Bitmap({0, 4}).isEmpty());
}
