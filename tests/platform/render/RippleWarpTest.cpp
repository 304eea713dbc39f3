// The ripple drawn on the CPU: where each pixel takes its picture from, its
// light, and what it leaves alone.
#include "platform/render/RippleWarp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <vector>

namespace ripple_warp_test {

namespace {

using layer::Ripple;

struct Picture {
    int width = 0, height = 0;
    std::vector<std::uint32_t> pixels;
    std::uint32_t at(int x, int y) const { return pixels[std::size_t(y) * std::size_t(width) + std::size_t(x)]; }
};

Picture warped(const Picture& source, const Ripple& ripple, double scale) {
    Picture out{source.width, source.height, std::vector<std::uint32_t>(source.pixels.size(), 0xdeadbeefu)};
    render::rippleWarp(source.pixels.data(), out.pixels.data(), source.width, source.height,
                       std::size_t(source.width) * 4, ripple, scale);
    return out;
}

Ripple ringsAt(float front) {
    Ripple r;
    r.centre = {32, 32};
    r.front = front;
    r.trail = 20;
    r.wavelength = 8;
    r.amplitude = 3;
    return r;
}

// Every pixel of the band shows the picture at the point its radius moves it
// to. The picture's alpha is a ramp across it (colour 0, so no light
// changes it), and a bilinear read of a ramp is the ramp at the point read:
// the alpha seen is where the pixel looked.
TEST(RippleWarp, EachPixelLooksAlongItsRadiusByTheRipplesMove) {
    struct Case {
        double scale;
        float front;
    };
    for (const Case c : {Case{1, 30}, Case{1, 45}, Case{2, 30}, Case{1.5, 38}}) {
        SCOPED_TRACE(testing::Message() << "scale " << c.scale << " front " << c.front);
        const int n = int(64 * c.scale);
        const double slope = 250.0 / (2 * (n - 1));
        Picture source{n, n, std::vector<std::uint32_t>(std::size_t(n) * std::size_t(n))};
        for (int y = 0; y < n; ++y)
            for (int x = 0; x < n; ++x)
                source.pixels[std::size_t(y) * std::size_t(n) + std::size_t(x)] =
                    std::uint32_t(std::lround((x + y) * slope)) << 24;
        const Ripple ripple = ringsAt(c.front);
        const Picture out = warped(source, ripple, c.scale);
        int moved = 0;
        for (int y = 0; y < n; ++y) {
            for (int x = 0; x < n; ++x) {
                const double dx = x + 0.5 - 32 * c.scale, dy = y + 0.5 - 32 * c.scale;
                const double d = std::hypot(dx, dy);
                const double move = ripple.shift(d / c.scale) * c.scale;
                const double sx = std::clamp(x + dx / d * move, 0.0, n - 1.0);
                const double sy = std::clamp(y + dy / d * move, 0.0, n - 1.0);
                const double expected = (sx + sy) * slope;
                const double seen = double(out.at(x, y) >> 24);
                ASSERT_NEAR(seen, expected, 2.0) << x << "," << y << " move " << move;
                if (std::fabs(move) >= 1) ++moved;
                if (d / c.scale < ripple.inner() - 1 || d / c.scale > ripple.outer() + 1) {
                    ASSERT_EQ(out.at(x, y), source.at(x, y)) << x << "," << y;
                }
            }
        }
        EXPECT_GT(moved, n); // a ring of pixels, not a stray few
    }
}

// The slope of the water lightens and darkens the colour, never past what
// a premultiplied pixel can hold; a still ripple, one outside the picture
// and empty sizes copy or leave the pixels as they are.
TEST(RippleWarp, LightKeepsPixelsPremultipliedAndStillWaterCopies) {
    const int n = 64;
    for (std::uint32_t grey : {0xff808080u, 0x80606060u, 0x40202020u}) {
        SCOPED_TRACE(testing::Message() << std::hex << grey);
        Picture source{n, n, std::vector<std::uint32_t>(std::size_t(n) * n, grey)};
        const Picture out = warped(source, ringsAt(36), 1);
        const std::uint32_t base = grey & 0xff;
        int lighter = 0, darker = 0;
        for (std::uint32_t p : out.pixels) {
            const std::uint32_t a = p >> 24;
            ASSERT_EQ(a, grey >> 24);
            for (int shift : {16, 8, 0}) ASSERT_LE((p >> shift) & 0xff, a);
            const std::uint32_t blue = p & 0xff;
            lighter += blue > base;
            darker += blue < base;
        }
        EXPECT_GT(lighter, n);
        EXPECT_GT(darker, n);
    }

    Picture stripes{n, n, std::vector<std::uint32_t>(std::size_t(n) * n)};
    for (std::size_t i = 0; i < stripes.pixels.size(); ++i)
        stripes.pixels[i] = (i % n) / 4 % 2 ? 0xffff0000u : 0xff0000ffu;
    Ripple still = ringsAt(36);
    still.amplitude = 0;
    Ripple beyond = ringsAt(200); // its band lies past every corner
    for (const Ripple& r : {still, beyond}) EXPECT_EQ(warped(stripes, r, 1).pixels, stripes.pixels);
    // A scale that is not positive draws nothing.
    EXPECT_EQ(warped(stripes, ringsAt(36), 0).pixels, std::vector<std::uint32_t>(stripes.pixels.size(), 0xdeadbeefu));
}

// Both pictures in one pass match each picture warped on its own and then
// drawn in turn, the new one over the old, at their opacities; a missing
// picture is an empty one.
TEST(RippleWarp, OnePassBlendMatchesEachPictureWarpedAndDrawnInTurn) {
    const int n = 64;
    Picture from{n, n, std::vector<std::uint32_t>(std::size_t(n) * n)};
    Picture to = from;
    for (int y = 0; y < n; ++y) {
        for (int x = 0; x < n; ++x) {
            const std::size_t i = std::size_t(y) * n + std::size_t(x);
            from.pixels[i] = (x / 5 + y / 7) % 2 ? 0xffd04020u : 0xff2040d0u;
            // The new picture is translucent in its lower half.
            to.pixels[i] = y < n / 2 ? 0xff30a050u : 0x80104018u;
        }
    }
    const Ripple ripple = ringsAt(36);
    const Picture warpedFrom = warped(from, ripple, 1), warpedTo = warped(to, ripple, 1);
    struct Case {
        float fromOpacity, toOpacity;
        bool withFrom, withTo;
    };
    for (const Case c : {Case{1, 0, true, true}, Case{0, 1, true, true}, Case{0.5f, 0.5f, true, true},
                         Case{0.3f, 0.7f, true, true}, Case{0.6f, 0.4f, false, true}, Case{0.6f, 0.4f, true, false}}) {
        SCOPED_TRACE(testing::Message() << c.fromOpacity << " / " << c.toOpacity << " from " << c.withFrom << " to "
                                        << c.withTo);
        std::vector<std::uint32_t> out(from.pixels.size(), 0xdeadbeefu);
        render::rippleBlend(c.withFrom ? from.pixels.data() : nullptr, c.fromOpacity,
                            c.withTo ? to.pixels.data() : nullptr, c.toOpacity, out.data(), n, n, std::size_t(n) * 4,
                            ripple, 1);
        for (std::size_t i = 0; i < out.size(); ++i) {
            const std::uint32_t f = c.withFrom ? warpedFrom.pixels[i] : 0, t = c.withTo ? warpedTo.pixels[i] : 0;
            const double topAlpha = double(t >> 24) / 255 * c.toOpacity;
            for (int shift : {24, 16, 8, 0}) {
                const double expected = double((t >> shift) & 0xff) * c.toOpacity +
                                        double((f >> shift) & 0xff) * c.fromOpacity * (1 - topAlpha);
                ASSERT_NEAR(double((out[i] >> shift) & 0xff), expected, 4.0) << "pixel " << i << " shift " << shift;
            }
        }
    }
}

// The rows are worked eight pixels at a time where the processor can and
// four at a time where it cannot: both draw the same pixels, on sizes that
// are a multiple of neither, padded rows, several scales and points of the
// transition, and pictures missing or faded out.
TEST(RippleWarp, EightPixelsAtATimeDrawTheSameAsFour) {
    struct Case {
        int width, height, pad;
        double scale, progress;
        bool withFrom, withTo;
    };
    for (const Case c : {Case{61, 47, 0, 1, 0.5, true, true}, Case{130, 97, 3, 1.5, 0.3, true, true},
                         Case{203, 150, 5, 1, 0.65, false, true}, Case{66, 64, 0, 2, 0.6, true, false},
                         Case{17, 203, 1, 1.25, 0.45, true, true}}) {
        SCOPED_TRACE(testing::Message() << c.width << "x" << c.height << " scale " << c.scale << " at " << c.progress);
        const int rowPixels = c.width + c.pad;
        const std::size_t stride = std::size_t(rowPixels) * 4;
        // Translucent premultiplied pictures whose pixels all differ from
        // their neighbours.
        auto picture = [&](int seed) {
            std::vector<std::uint32_t> p(std::size_t(rowPixels) * std::size_t(c.height));
            for (int y = 0; y < c.height; ++y) {
                for (int x = 0; x < rowPixels; ++x) {
                    const std::uint32_t a = std::uint32_t(96 + (x * 7 + y * 13 + seed) % 160);
                    auto channel = [&](int k) { return a * std::uint32_t((x * 3 + y * 5 + k * seed) % 256) / 255; };
                    p[std::size_t(y) * std::size_t(rowPixels) + std::size_t(x)] =
                        (a << 24) | (channel(1) << 16) | (channel(2) << 8) | channel(3);
                }
            }
            return p;
        };
        const std::vector<std::uint32_t> from = picture(11), to = picture(29);
        layer::TransitionFrame frame;
        frame.type = layer::TransitionType::RippleEffect;
        frame.progress = c.progress;
        const Ripple ripple = *frame.parts({float(c.width / c.scale), float(c.height / c.scale)}).front().ripple;
        auto draw = [&](bool wide) {
            render::setRippleWideRows(wide);
            std::vector<std::uint32_t> warped(from.size(), 0xdeadbeefu), blended(from.size(), 0xdeadbeefu);
            render::rippleWarp(from.data(), warped.data(), c.width, c.height, stride, ripple, c.scale);
            render::rippleBlend(c.withFrom ? from.data() : nullptr, float(1 - c.progress),
                                c.withTo ? to.data() : nullptr, float(c.progress), blended.data(), c.width, c.height,
                                stride, ripple, c.scale);
            render::setRippleWideRows(true);
            return std::pair{warped, blended};
        };
        const auto [wideWarp, wideBlend] = draw(true);
        const auto [narrowWarp, narrowBlend] = draw(false);
        EXPECT_EQ(wideWarp, narrowWarp);
        EXPECT_EQ(wideBlend, narrowBlend);
        // The ripple moved a good part of the picture.
        int moved = 0;
        for (int y = 0; y < c.height; ++y)
            for (int x = 0; x < c.width; ++x) {
                const std::size_t i = std::size_t(y) * std::size_t(rowPixels) + std::size_t(x);
                moved += wideWarp[i] != from[i];
            }
        EXPECT_GT(moved, c.width * c.height / 10);
    }
}

} // namespace

} // namespace ripple_warp_test
