#include "platform/render/ProjectiveMapper.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>

namespace {

using render::Homography;
using render::ProjectiveMapper;

// A 256×256 opaque picture whose red and green channels encode the pixel's
// column and row, so the colour found anywhere in a mapped copy tells which
// source point landed there.
cairo_surface_t* coordinatePicture() {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 256, 256);
    cairo_surface_flush(s);
    unsigned char* data = cairo_image_surface_get_data(s);
    int stride = cairo_image_surface_get_stride(s);
    for (int y = 0; y < 256; ++y)
        for (int x = 0; x < 256; ++x)
            reinterpret_cast<uint32_t*>(data + y * stride)[x] = 0xff000000u | uint32_t(x) << 16 | uint32_t(y) << 8;
    cairo_surface_mark_dirty(s);
    return s;
}

uint32_t pixelAt(cairo_surface_t* s, int x, int y) {
    cairo_surface_flush(s);
    return reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(s) + y * cairo_image_surface_get_stride(s))[x];
}

// Rotation by `angle` about the vertical axis through the picture's centre,
// seen with perspective (eye at distance d), centred at (cx, cy) on screen,
// after scaling the picture by `zoom`.
Homography yFlip(double angle, double d, double zoom, double cx, double cy) {
    Homography r;
    r.m[0][0] = std::cos(angle);
    r.m[0][2] = std::sin(angle) / d;
    return Homography::translation(-128, -128)
        .then(Homography::scale(zoom, zoom))
        .then(r)
        .then(Homography::translation(cx, cy));
}

struct Canvas {
    cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 800, 600);
    cairo_t* cr = cairo_create(surface);
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
};

TEST(ProjectiveMapper, PerspectiveMapLandsEverySourcePointWithinAPixel) {
    cairo_surface_t* picture = coordinatePicture();
    struct Case { double angle, zoom; } cases[] = {{0.0, 1.5}, {0.6, 2.0}, {-1.2, 2.0}, {1.45, 1.0}};
    for (const auto& c : cases) {
        Canvas canvas;
        // A user-space offset in the context is honoured too.
        cairo_translate(canvas.cr, 10, -20);
        Homography map = yFlip(c.angle, 500, c.zoom, 390, 320);
        ASSERT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, map, 1.0)) << c.angle;
        Homography toDevice = map.then(Homography::translation(10, -20));
        auto inverse = toDevice.inverted();
        ASSERT_TRUE(inverse);
        int checked = 0;
        double worst = 0, total = 0;
        for (int y = 0; y < 600; y += 7)
            for (int x = 0; x < 800; x += 5) {
                auto src = inverse->apply(x + 0.5, y + 0.5);
                if (!src) continue;
                // Stay clear of the edges, where bilinear sampling blends in transparency.
                if ((*src)[0] < 2 || (*src)[0] > 254 || (*src)[1] < 2 || (*src)[1] > 254) continue;
                uint32_t p = pixelAt(canvas.surface, x, y);
                ASSERT_EQ(p >> 24, 0xffu) << c.angle << " at " << x << "," << y;
                double u = ((p >> 16) & 0xff) + 0.5, v = ((p >> 8) & 0xff) + 0.5;
                double du = std::fabs(u - (*src)[0]), dv = std::fabs(v - (*src)[1]);
                worst = std::max({worst, du, dv});
                total += du + dv;
                checked += 2;
            }
        // The channels hold whole pixels, so rounding alone gives up to one
        // pixel of difference and half a pixel on average.
        EXPECT_GT(checked, 200) << c.angle;
        EXPECT_LE(worst, 1.2) << "angle " << c.angle;
        EXPECT_LE(total / checked, 0.6) << "angle " << c.angle;
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, PartBehindTheEyeIsCutAway) {
    cairo_surface_t* picture = coordinatePicture();
    Canvas canvas;
    // Eye 100 from a 512-wide picture turned 60°: its far half goes behind the eye.
    Homography map = yFlip(1.05, 100, 2.0, 400, 300);
    auto polygon = ProjectiveMapper::visiblePolygon(256, 256, map);
    ASSERT_GE(polygon.size(), 3u);
    for (const auto& p : polygon) EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
    EXPECT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, map, 1.0));
    // Where the plane maps to no visible point, nothing was written.
    auto inverse = map.inverted();
    int blank = 0, drawn = 0;
    for (int y = 0; y < 600; y += 6)
        for (int x = 0; x < 800; x += 6) {
            auto src = inverse->applyHomogeneous(x + 0.5, y + 0.5);
            bool visible = src[2] > 0 && src[0] / src[2] > 1 && src[0] / src[2] < 255 && src[1] / src[2] > 1 &&
                           src[1] / src[2] < 255;
            // Only points whose source lies in front of the eye are visible.
            if (visible) {
                auto back = map.applyHomogeneous(src[0] / src[2], src[1] / src[2]);
                visible = back[2] > ProjectiveMapper::kMinW * 10;
            }
            uint32_t p = pixelAt(canvas.surface, x, y);
            if (!visible && p == 0) ++blank;
            if (visible && (p >> 24) == 0xff) ++drawn;
        }
    EXPECT_GT(blank, 1000);
    EXPECT_GT(drawn, 100);
    // Entirely behind the eye: nothing at all.
    Homography behind = Homography::translation(0, 0);
    behind.m[2][2] = -1;
    EXPECT_TRUE(ProjectiveMapper::visiblePolygon(256, 256, behind).empty());
    EXPECT_FALSE(ProjectiveMapper::draw(canvas.cr, picture, behind, 1.0));
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, CullingClippingAndOpacity) {
    cairo_surface_t* picture = coordinatePicture();
    {
        // Turned past 90°: the back faces the viewer.
        Canvas canvas;
        Homography away = yFlip(2.6, 500, 1.0, 400, 300);
        EXPECT_FALSE(ProjectiveMapper::draw(canvas.cr, picture, away, 1.0, true));
        EXPECT_EQ(pixelAt(canvas.surface, 400, 300), 0u);
        EXPECT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, away, 1.0, false));
        EXPECT_EQ(pixelAt(canvas.surface, 400, 300) >> 24, 0xffu);
        // A mirrored user space turns the unmapped sense too: not culled.
        Canvas mirrored;
        cairo_translate(mirrored.cr, 800, 0);
        cairo_scale(mirrored.cr, -1, 1);
        EXPECT_TRUE(ProjectiveMapper::draw(mirrored.cr, picture, yFlip(0.3, 500, 1.0, 400, 300), 1.0, true));
        EXPECT_FALSE(ProjectiveMapper::draw(mirrored.cr, picture, yFlip(2.6, 500, 1.0, 400, 300), 1.0, true));
    }
    {
        // Edge-on: nothing to draw.
        Canvas canvas;
        EXPECT_FALSE(ProjectiveMapper::draw(canvas.cr, picture, yFlip(M_PI / 2, 500, 1.0, 400, 300), 1.0));
    }
    {
        Canvas canvas;
        cairo_rectangle(canvas.cr, 0, 0, 400, 600);
        cairo_clip(canvas.cr);
        ASSERT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, yFlip(0.4, 500, 1.5, 400, 300), 0.5));
        uint32_t inside = pixelAt(canvas.surface, 390, 300);
        EXPECT_NEAR(double(inside >> 24), 128, 1);
        EXPECT_EQ(pixelAt(canvas.surface, 410, 300), 0u);
    }
    cairo_surface_destroy(picture);
}

} // namespace
