#include "platform/render/ProjectiveMapper.h"

#include <cairo.h>
#include <gtest/gtest.h>
#include <pixman.h>

#include <cmath>
#include <cstring>
#include <vector>
#include <cstdint>

namespace projective_mapper_test {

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

// A picture with hard steps of colour and of opacity (premultiplied), so
// that a sample taken a 128th of a pixel off shows.
cairo_surface_t* steppedPicture(int w, int h) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
    cairo_t* c = cairo_create(s);
    for (int y = 0; y < h; y += 5)
        for (int x = 0; x < w; x += 7) {
            cairo_set_source_rgba(c, (x * 3 % 256) / 255.0, (y * 5 % 256) / 255.0, ((x + y) % 256) / 255.0,
                                  (x / 7 + y / 5) % 4 ? 1.0 : 0.55);
            cairo_rectangle(c, x, y, 7, 5);
            cairo_fill(c);
        }
    cairo_destroy(c);
    return s;
}

TEST(ProjectiveMapper, PerspectiveWarpMatchesPixmanToTheBit) {
    // The map in 16.16, rows X, Y and W over (x, y, 1) of a device pixel
    // centre; the mapper's own sampling must give the pixels of pixman's
    // SRC composite of the same picture (bilinear, not repeating) through
    // the same coverage: points within the picture, off its edges, with a
    // weight through zero and below it (a point's
    // coordinates too), and a weight close to zero.
    struct Case {
        const char* name;
        double m[3][3];
        int rw, rh, ox, oy;
    };
    const Case cases[] = {
        {"a flap turned away, within the picture", {{0.9, 0.05, 3}, {0.02, 1.1, -2}, {0.0015, 0.0005, 0.8}}, 200, 150, 0, 0},
        {"a flap reaching off every edge", {{1.3, 0.1, -40}, {-0.05, 1.2, -30}, {0.002, 0, 1}}, 203, 181, 7, 3},
        {"a weight through zero and below it", {{1, 0, 0}, {0, 1, 0}, {-1, 0, 40.5}}, 77, 20, 0, 0},
        {"a weight and a point below zero", {{-1, 0, 0}, {0, -1, 0}, {-1, 0, 40.5}}, 77, 20, 0, 0},
        {"a weight a little above zero", {{0.01, 0, 0.4}, {0, 0.01, 0.3}, {0.0001, 0.00002, 0.0002}}, 120, 40, 0, 0},
        // Every quotient whole: a floating one can fall just short of it.
        {"whole quotients", {{49 * 0.75, 49 * 0.125, 49 * 10}, {49 * 0.0625, 49 * 0.8, 49 * 5}, {0, 0, 49}}, 200, 150, 0, 0},
        {"a steep perspective, far off", {{0.3, 0.02, 10}, {0.01, 0.4, 5}, {0.004, 0.003, 0.05}}, 131, 97, 40, 20},
    };
    cairo_surface_t* picture = steppedPicture(256, 192);
    cairo_surface_flush(picture);
    unsigned char* src = cairo_image_surface_get_data(picture);
    const int srcStride = cairo_image_surface_get_stride(picture);
    uint32_t seed = 12345;
    auto next = [&] { return seed = seed * 1664525u + 1013904223u; };
    for (const Case& c : cases) {
        int32_t matrix[3][3];
        pixman_transform_t transform;
        for (int i = 0; i < 3; ++i)
            for (int j = 0; j < 3; ++j) transform.matrix[i][j] = matrix[i][j] = pixman_double_to_fixed(c.m[i][j]);
        // Coverage: none, full and partial, mixed in runs.
        const int maskStride = (c.rw + 3) & ~3;
        std::vector<uint8_t> mask(std::size_t(maskStride) * std::size_t(c.rh));
        for (std::size_t i = 0; i < mask.size(); ++i) {
            const uint32_t r = next() >> 24;
            mask[i] = r < 64 ? 0 : r < 160 ? 255 : uint8_t(r);
        }
        for (int y = 0; y < c.rh; y += 9) std::fill_n(mask.begin() + std::ptrdiff_t(y) * maskStride, c.rw, 0);
        std::vector<uint32_t> mine(std::size_t(c.rw) * std::size_t(c.rh), 0xdeadbeefu), theirs(mine.size(), 0);
        ASSERT_TRUE(ProjectiveMapper::warp(matrix, src, 256, 192, std::size_t(srcStride), mask.data(),
                                           std::size_t(maskStride), reinterpret_cast<unsigned char*>(mine.data()),
                                           std::size_t(c.rw) * 4, c.rw, c.rh, c.ox, c.oy))
            << c.name;
        pixman_image_t* s = pixman_image_create_bits(PIXMAN_a8r8g8b8, 256, 192, reinterpret_cast<uint32_t*>(src), srcStride);
        pixman_image_t* k = pixman_image_create_bits(PIXMAN_a8, c.rw, c.rh, reinterpret_cast<uint32_t*>(mask.data()), maskStride);
        pixman_image_t* d = pixman_image_create_bits(PIXMAN_a8r8g8b8, c.rw, c.rh, theirs.data(), c.rw * 4);
        ASSERT_TRUE(pixman_image_set_transform(s, &transform));
        pixman_image_set_filter(s, PIXMAN_FILTER_BILINEAR, nullptr, 0);
        pixman_image_set_repeat(s, PIXMAN_REPEAT_NONE);
        pixman_image_composite32(PIXMAN_OP_SRC, s, k, d, c.ox, c.oy, 0, 0, 0, 0, c.rw, c.rh);
        pixman_image_unref(s);
        pixman_image_unref(k);
        pixman_image_unref(d);
        int differing = 0, shown = 0;
        for (std::size_t i = 0; i < mine.size(); ++i) {
            differing += mine[i] != theirs[i];
            shown += theirs[i] != 0;
        }
        EXPECT_EQ(differing, 0) << c.name;
        // Enough of the picture lands in the box to tell.
        EXPECT_GT(shown, int(mine.size()) / 10) << c.name;
    }
    cairo_surface_destroy(picture);
}

// A cut picture drawn by the mapper and by Cairo (the map, a clip to the
// cut, the picture bilinear), each over a background on an 800 x 600
// target at `scale` pixels a point, within a clip rectangle or none: how
// many pixels differ (colours only on a window's surface) and how many
// Cairo's drawing changed. NO drawn when the mapper did not draw. With no
// cut, the whole picture (drawWhole, and Cairo's plain paint).
// A page's back as the curl lays it: the picture mirrored across the line
// at `angle` (radians) and `offset` points from its origin, then moved by
// (60, 40).
Homography mirroredAcross(double angle, double offset) {
    const double nx = std::cos(angle), ny = std::sin(angle);
    return Homography::affine(1 - 2 * nx * nx, -2 * nx * ny, -2 * nx * ny, 1 - 2 * ny * ny, 2 * offset * nx + 60,
                              2 * offset * ny + 40);
}

struct CutComparison {
    bool drawn = false;
    int differing = 0, changed = 0;
};

CutComparison cutAgainstCairo(cairo_surface_t* picture, const Homography& map,
                              const std::vector<render::PolygonPoint>& cut, double scale, bool clipped,
                              cairo_format_t format) {
    auto begin = [&](cairo_t* cr) {
        cairo_set_source_rgb(cr, 0.2, 0.6, 0.9);
        cairo_paint(cr);
        cairo_scale(cr, scale, scale);
        if (clipped) {
            cairo_rectangle(cr, 100, 60, 200, 150);
            cairo_clip(cr);
        }
    };
    cairo_surface_t* mappedSurface = cairo_image_surface_create(format, 800, 600);
    cairo_surface_t* expectedSurface = cairo_image_surface_create(format, 800, 600);
    cairo_t* mapped = cairo_create(mappedSurface);
    cairo_t* expected = cairo_create(expectedSurface);
    begin(mapped);
    begin(expected);
    CutComparison out;
    out.drawn = cut.empty() ? ProjectiveMapper::drawWhole(mapped, picture, map)
                            : ProjectiveMapper::drawCut(mapped, picture, map, cut);
    cairo_matrix_t m;
    cairo_matrix_init(&m, map.m[0][0], map.m[0][1], map.m[1][0], map.m[1][1], map.m[2][0], map.m[2][1]);
    cairo_transform(expected, &m);
    if (!cut.empty()) {
        for (const auto& q : cut) cairo_line_to(expected, q.x, q.y);
        cairo_close_path(expected);
        cairo_clip(expected);
    }
    cairo_set_source_surface(expected, picture, 0, 0);
    cairo_pattern_set_filter(cairo_get_source(expected), CAIRO_FILTER_BILINEAR);
    cairo_paint(expected);
    const uint32_t colours = format == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
    for (int y = 0; y < 600; ++y)
        for (int x = 0; x < 800; ++x) {
            const uint32_t e = pixelAt(expectedSurface, x, y) & colours;
            out.differing += (pixelAt(mappedSurface, x, y) & colours) != e;
            out.changed += e != (0xff3399e6u & colours);
        }
    cairo_destroy(mapped);
    cairo_destroy(expected);
    cairo_surface_destroy(mappedSurface);
    cairo_surface_destroy(expectedSurface);
    return out;
}

TEST(ProjectiveMapper, CutPicturesTurnedAgainstThePixelsMatchCairoToTheBit) {
    // A page's flap: its picture mirrored across a slanted fold (or turned),
    // cut by a polygon in its own pixels, over a background, on screens of
    // one and two pixels a point, within a clip rectangle or none, on an
    // image and on a window's surface. The mapper samples it itself and
    // must give Cairo's pixels, antialiased cut included.
    struct Case {
        const char* name;
        double angle;     // of the fold's normal; NAN for a turn instead
        double offset;    // the fold's distance from the origin
        double scale;     // device pixels a point
        bool clipped;     // within a clip rectangle on whole pixels
        cairo_format_t format;
    };
    const Case cases[] = {
        {"mirrored across a steep fold", 1.2, 180, 1, false, CAIRO_FORMAT_ARGB32},
        {"mirrored across a diagonal fold", M_PI / 4, 200, 1, false, CAIRO_FORMAT_ARGB32},
        {"mirrored across a shallow fold", 0.3, 170, 1, false, CAIRO_FORMAT_ARGB32},
        {"mirrored across a fold the other way", 2.0, 60, 1, false, CAIRO_FORMAT_ARGB32},
        {"mirrored, within a clip", 0.9, 190, 1, true, CAIRO_FORMAT_ARGB32},
        {"mirrored, two pixels a point", 1.1, 150, 2, false, CAIRO_FORMAT_ARGB32},
        {"mirrored, two pixels a point, within a clip", 0.7, 150, 2, true, CAIRO_FORMAT_ARGB32},
        {"mirrored, on a window's surface", 1.2, 180, 1, false, CAIRO_FORMAT_RGB24},
        {"turned", NAN, 0, 1, false, CAIRO_FORMAT_ARGB32},
    };
    cairo_surface_t* picture = steppedPicture(240, 180);
    // The part of the picture beyond a slanted line, in its own pixels.
    const std::vector<render::PolygonPoint> cut = {{60, 0}, {240, 0}, {240, 180}, {150, 180}};
    for (const Case& c : cases) {
        Homography map;
        if (std::isnan(c.angle)) {
            map = Homography::affine(std::cos(0.5), std::sin(0.5), -std::sin(0.5), std::cos(0.5), 150, 20);
        } else {
            map = mirroredAcross(c.angle, c.offset);
        }
        const CutComparison r = cutAgainstCairo(picture, map, cut, c.scale, c.clipped, c.format);
        ASSERT_TRUE(r.drawn) << c.name;
        EXPECT_EQ(r.differing, 0) << c.name;
        EXPECT_GT(r.changed, 5000) << c.name;
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, CutPicturesStandingUprightMatchCairoToTheBit) {
    // A page's flat part: its picture upright, cut by a slanted line, over a
    // background: at its own size on whole pixels (its pixels copied where
    // the cut covers them whole), moved within a pixel, enlarged, on a
    // screen of two pixels a point whose pixels the picture's are, partly
    // off the target, within a clip, on a window's surface. The mapper must
    // give Cairo's pixels.
    struct Case {
        const char* name;
        double scale, tx, ty;   // the map: the picture scaled, then moved (points)
        double screen;          // device pixels a point
        bool clipped;           // within a clip rectangle on whole pixels
        cairo_format_t format;
    };
    const Case cases[] = {
        {"at its own size, on whole pixels", 1, 60, 40, 1, false, CAIRO_FORMAT_ARGB32},
        {"at the origin", 1, 0, 0, 1, false, CAIRO_FORMAT_ARGB32},
        {"its pixels a screen's of two pixels a point", 0.5, 30, 20, 2, false, CAIRO_FORMAT_ARGB32},
        {"partly off the target", 1, 650, -40, 1, false, CAIRO_FORMAT_ARGB32},
        {"partly off the target's left", 1, -100, 500, 1, false, CAIRO_FORMAT_ARGB32},
        {"within a clip", 1, 60, 40, 1, true, CAIRO_FORMAT_ARGB32},
        {"on a window's surface", 1, 61, 39, 1, false, CAIRO_FORMAT_RGB24},
        {"moved within a pixel", 1, 60.3, 40.75, 1, false, CAIRO_FORMAT_ARGB32},
        {"moved right within a pixel", 1, 60.3, 40, 1, false, CAIRO_FORMAT_ARGB32},
        {"moved down within a pixel", 1, 60, 40.5, 1, false, CAIRO_FORMAT_ARGB32},
        {"enlarged", 1.5, 20, 10, 1, false, CAIRO_FORMAT_ARGB32},
        {"at twice its size", 1, 20, 10, 2, false, CAIRO_FORMAT_ARGB32},
    };
    cairo_surface_t* picture = steppedPicture(240, 180);
    const std::vector<render::PolygonPoint> cut = {{60, 0}, {240, 0}, {240, 180}, {150, 180}};
    for (const Case& c : cases) {
        const Homography map = Homography::affine(c.scale, 0, 0, c.scale, c.tx, c.ty);
        const CutComparison r = cutAgainstCairo(picture, map, cut, c.screen, c.clipped, c.format);
        ASSERT_TRUE(r.drawn) << c.name;
        EXPECT_EQ(r.differing, 0) << c.name;
        EXPECT_GT(r.changed, 2000) << c.name;
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, CutsDrawnOneAfterAnotherEachMatchCairoToTheBit) {
    // The coverage of a cut lives in a buffer kept from cut to cut: a cut
    // drawn after others of other sizes and shapes (wider, narrower, taller)
    // must not show any of theirs, nor any of a cut the mapper refused (its
    // points lie beyond what 16.16 holds: left to Cairo, its coverage
    // filled but never drawn).
    struct Case {
        const char* name;
        std::vector<render::PolygonPoint> cut;
        double angle, offset, scale;
        bool drawn = true;
    };
    const Case cases[] = {
        {"a wide flap, two pixels a point", {{0, 0}, {240, 0}, {240, 180}, {0, 180}}, 1.2, 180, 2},
        {"a narrow strip", {{200, 0}, {240, 0}, {240, 180}, {220, 180}}, 0.9, 190, 1},
        {"a flap far beyond the fixed point's reach", {{40000, 0}, {40240, 0}, {40240, 180}, {40000, 180}}, 0,
         20140, 1, false},
        {"a low triangle", {{120, 180}, {240, 100}, {240, 180}}, 0.4, 150, 1},
        {"a tall slanted flap, two pixels a point", {{60, 0}, {240, 0}, {240, 180}, {150, 180}}, 1.4, 120, 2},
        {"a small corner", {{210, 150}, {240, 150}, {240, 180}}, 1.0, 200, 1},
    };
    cairo_surface_t* picture = steppedPicture(240, 180);
    for (const Case& c : cases) {
        const CutComparison r = cutAgainstCairo(picture, mirroredAcross(c.angle, c.offset), c.cut, c.scale, false, CAIRO_FORMAT_ARGB32);
        ASSERT_EQ(r.drawn, c.drawn) << c.name;
        if (!c.drawn) continue;
        EXPECT_EQ(r.differing, 0) << c.name;
        EXPECT_GT(r.changed, 100) << c.name;
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, WholePicturesOnTheTargetsPixelsMatchCairoToTheBit) {
    // The new page under a curl: a picture (with see-through cells) drawn
    // whole, its pixels the target's, over a background: the mapper copies
    // its rows and must give Cairo's pixels, wherever the picture and the
    // clip leave it; a picture moved within a pixel, scaled or turned it
    // leaves to Cairo.
    struct Case {
        const char* name;
        double scale, angle, tx, ty; // the map: scaled, turned, then moved (points)
        double screen;               // device pixels a point
        bool clipped;                // within a clip rectangle on whole pixels
        cairo_format_t format;
        bool drawn;  // by the mapper
        int changed; // at least, by Cairo's drawing
    };
    const Case cases[] = {
        {"at its own size, on whole pixels", 1, 0, 60, 40, 1, false, CAIRO_FORMAT_ARGB32, true, 30000},
        {"at the origin", 1, 0, 0, 0, 1, false, CAIRO_FORMAT_ARGB32, true, 30000},
        {"its pixels a screen's of two pixels a point", 0.5, 0, 30, 20, 2, false, CAIRO_FORMAT_ARGB32, true, 30000},
        {"partly off the target's right and bottom", 1, 0, 650, 500, 1, false, CAIRO_FORMAT_ARGB32, true, 10000},
        {"partly off the target's left and top", 1, 0, -100, -50, 1, false, CAIRO_FORMAT_ARGB32, true, 10000},
        {"within a clip", 1, 0, 60, 40, 1, true, CAIRO_FORMAT_ARGB32, true, 20000},
        {"within a clip, two pixels a point", 0.5, 0, 90, 50, 2, true, CAIRO_FORMAT_ARGB32, true, 20000},
        {"beside the clip", 1, 0, 500, 300, 1, true, CAIRO_FORMAT_ARGB32, true, 0},
        {"on a window's surface", 1, 0, 61, 39, 1, false, CAIRO_FORMAT_RGB24, true, 30000},
        {"moved within a pixel", 1, 0, 60.5, 40, 1, false, CAIRO_FORMAT_ARGB32, false, 0},
        {"enlarged", 1.5, 0, 20, 10, 1, false, CAIRO_FORMAT_ARGB32, false, 0},
        {"turned", 1, 0.3, 200, 10, 1, false, CAIRO_FORMAT_ARGB32, false, 0},
    };
    cairo_surface_t* picture = steppedPicture(240, 180);
    for (const Case& c : cases) {
        const double cs = c.scale * std::cos(c.angle), sn = c.scale * std::sin(c.angle);
        const Homography map = Homography::affine(cs, sn, -sn, cs, c.tx, c.ty);
        const CutComparison r = cutAgainstCairo(picture, map, {}, c.screen, c.clipped, c.format);
        ASSERT_EQ(r.drawn, c.drawn) << c.name;
        if (!c.drawn) continue;
        EXPECT_EQ(r.differing, 0) << c.name;
        EXPECT_GE(r.changed, c.changed) << c.name;
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, PaddedPicturesUprightInFixedPointAreLeftToPixman) {
    // A picture squeezed almost edge-on and turned by a hair: in 16.16 its
    // map is upright, which pixman scales on its fast path; the mapper
    // leaves it (NO, nothing drawn). Turned clearly, the mapper draws it.
    Canvas canvas;
    cairo_surface_t* picture = steppedPicture(240, 180);
    std::vector<unsigned char> mask(std::size_t(64) * 100, 255);
    cairo_matrix_t upright, turned;
    cairo_matrix_init(&upright, 1 / 0.28463, 2.38e-9, 0, 0.5, -100, -20);
    cairo_matrix_init(&turned, std::cos(0.3), std::sin(0.3), -std::sin(0.3), std::cos(0.3), 20, 10);
    EXPECT_FALSE(ProjectiveMapper::drawPaddedThroughMask(canvas.surface, picture, upright, mask.data(), 64, 100, 50,
                                                         64, 100, 132, 100));
    EXPECT_EQ(pixelAt(canvas.surface, 130, 100), 0u);
    EXPECT_TRUE(ProjectiveMapper::drawPaddedThroughMask(canvas.surface, picture, turned, mask.data(), 64, 100, 50,
                                                        64, 100, 132, 100));
    EXPECT_NE(pixelAt(canvas.surface, 130, 100), 0u);
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, CutPicturesLeaveToCairoWhatTheyCannotMatch) {
    // A round clip, a group with its own origin, a picture of another
    // format: nothing is drawn and NO is answered, for Cairo to draw.
    cairo_surface_t* picture = steppedPicture(240, 180);
    const std::vector<render::PolygonPoint> cut = {{60, 0}, {240, 0}, {240, 180}, {150, 180}};
    const Homography map = Homography::affine(0, 1, 1, 0, 50, 30);
    {
        Canvas canvas;
        cairo_arc(canvas.cr, 200, 150, 100, 0, 2 * M_PI);
        cairo_clip(canvas.cr);
        EXPECT_FALSE(ProjectiveMapper::drawCut(canvas.cr, picture, map, cut));
        EXPECT_EQ(pixelAt(canvas.surface, 200, 150), 0u);
    }
    {
        Canvas canvas;
        cairo_rectangle(canvas.cr, 13, 17, 300, 300);
        cairo_clip(canvas.cr);
        cairo_push_group(canvas.cr);
        EXPECT_FALSE(ProjectiveMapper::drawCut(canvas.cr, picture, map, cut));
        cairo_pattern_destroy(cairo_pop_group(canvas.cr));
    }
    {
        Canvas canvas;
        cairo_surface_t* rgb = cairo_image_surface_create(CAIRO_FORMAT_RGB24, 240, 180);
        EXPECT_FALSE(ProjectiveMapper::drawCut(canvas.cr, rgb, map, cut));
        cairo_surface_destroy(rgb);
    }
    cairo_surface_destroy(picture);
}

TEST(ProjectiveMapper, PerspectiveDrawnStraightOverTheScreenMatchesTheWarpPaintedOver) {
    // At full opacity, onto an image within one clip rectangle on whole
    // pixels or none, the warp goes straight over the screen's pixels: they
    // must be those Cairo gives painting the warped picture over them (the
    // picture taken by drawing it alone, as it is, with the SOURCE
    // operator, which takes the warped copy).
    struct Case {
        const char* name;
        cairo_format_t format;
        double angle, zoom, cx, cy;
        int clipX, clipY, clipW, clipH;   // clipW 0: none
    };
    const Case cases[] = {
        {"within the screen", CAIRO_FORMAT_ARGB32, 0.7, 1.3, 400, 300, 0, 0, 0, 0},
        {"a window's pixels", CAIRO_FORMAT_RGB24, -0.9, 1.6, 380, 310, 0, 0, 0, 0},
        {"cut by a clip rectangle", CAIRO_FORMAT_ARGB32, 1.1, 1.8, 400, 300, 251, 97, 200, 301},
        {"off the left and top edges", CAIRO_FORMAT_RGB24, 0.5, 2.5, 60, 40, 0, 0, 0, 0},
        {"a clip beside the left edge", CAIRO_FORMAT_ARGB32, -1.3, 3.0, 100, 300, 0, 0, 157, 600},
    };
    cairo_surface_t* picture = steppedPicture(256, 256);
    // What lies under the flap: steps of colour, opaque.
    auto under = [](cairo_surface_t* target) {
        cairo_t* c = cairo_create(target);
        for (int y = 0; y < 600; y += 9)
            for (int x = 0; x < 800; x += 11) {
                cairo_set_source_rgb(c, (x % 256) / 255.0, (y % 256) / 255.0, ((x * y) % 256) / 255.0);
                cairo_rectangle(c, x, y, 11, 9);
                cairo_fill(c);
            }
        cairo_destroy(c);
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Homography map = yFlip(c.angle, 500, c.zoom, c.cx, c.cy);
        cairo_surface_t* straight = cairo_image_surface_create(c.format, 800, 600);
        cairo_surface_t* painted = cairo_image_surface_create(c.format, 800, 600);
        cairo_surface_t* bare = cairo_image_surface_create(c.format, 800, 600);
        under(straight);
        under(painted);
        under(bare);
        Canvas alone;
        cairo_t* a = cairo_create(straight);
        cairo_t* b = cairo_create(painted);
        for (cairo_t* each : {a, b, alone.cr})
            if (c.clipW) {
                cairo_rectangle(each, c.clipX, c.clipY, c.clipW, c.clipH);
                cairo_clip(each);
            }
        const std::uint64_t before = ProjectiveMapper::straightDrawCount();
        ASSERT_TRUE(ProjectiveMapper::draw(a, picture, map, 1.0));
        EXPECT_EQ(ProjectiveMapper::straightDrawCount(), before + 1);
        cairo_set_operator(alone.cr, CAIRO_OPERATOR_SOURCE);
        ASSERT_TRUE(ProjectiveMapper::draw(alone.cr, picture, map, 1.0));
        EXPECT_EQ(ProjectiveMapper::straightDrawCount(), before + 1);
        cairo_set_source_surface(b, alone.surface, 0, 0);
        cairo_paint(b);
        cairo_surface_flush(straight);
        cairo_surface_flush(painted);
        cairo_surface_flush(bare);
        const unsigned char* pa = cairo_image_surface_get_data(straight);
        const unsigned char* pb = cairo_image_surface_get_data(painted);
        const unsigned char* pu = cairo_image_surface_get_data(bare);
        const int stride = cairo_image_surface_get_stride(straight);
        const std::uint32_t keep = c.format == CAIRO_FORMAT_RGB24 ? 0x00ffffffu : 0xffffffffu;
        int differing = 0, shown = 0;
        for (int y = 0; y < 600; ++y)
            for (int x = 0; x < 800; ++x) {
                const std::uint32_t u = reinterpret_cast<const std::uint32_t*>(pa + y * stride)[x];
                const std::uint32_t v = reinterpret_cast<const std::uint32_t*>(pb + y * stride)[x];
                const std::uint32_t w = reinterpret_cast<const std::uint32_t*>(pu + y * stride)[x];
                differing += (u & keep) != (v & keep);
                shown += (u & keep) != (w & keep);
            }
        EXPECT_EQ(differing, 0);
        // The flap shows over a good part of the screen.
        EXPECT_GT(shown, 10000);
        cairo_destroy(a);
        cairo_destroy(b);
        cairo_surface_destroy(straight);
        cairo_surface_destroy(painted);
        cairo_surface_destroy(bare);
    }
    {
        // Faded, or within a round clip: painted as before.
        Canvas canvas;
        const std::uint64_t before = ProjectiveMapper::straightDrawCount();
        ASSERT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, yFlip(0.7, 500, 1.3, 400, 300), 0.5));
        cairo_arc(canvas.cr, 400, 300, 150, 0, 2 * M_PI);
        cairo_clip(canvas.cr);
        ASSERT_TRUE(ProjectiveMapper::draw(canvas.cr, picture, yFlip(0.7, 500, 1.3, 400, 300), 1.0));
        EXPECT_EQ(ProjectiveMapper::straightDrawCount(), before);
    }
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

} // namespace projective_mapper_test
