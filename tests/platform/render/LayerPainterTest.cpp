// Pictures drawn in a user space turned against the device pixels: whatever
// way the painter bounds them, they must come out as Cairo draws a picture
// clipped to its rectangle (padded edges, bilinear, the opacity applied
// once), within the clip already in force, in groups, and partly off the
// target.
#include "platform/render/LayerPainter.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <string>

namespace layer_painter_test {

namespace {

using render::LayerPainter;

constexpr int kW = 160, kH = 120;
constexpr int kPicW = 48, kPicH = 36;

// A picture with hard colour steps and varying alpha (or none), so that
// misplaced or doubly weighted pixels show.
cairo_surface_t* makePicture(bool opaque = false) {
    cairo_surface_t* s = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kPicW, kPicH);
    cairo_t* c = cairo_create(s);
    for (int y = 0; y < kPicH; y += 6)
        for (int x = 0; x < kPicW; x += 6) {
            cairo_set_source_rgba(c, (x * 5 % 256) / 255.0, (y * 7 % 256) / 255.0, ((x + y) * 3 % 256) / 255.0,
                                  opaque ? 1.0 : 0.35 + 0.65 * ((x / 6 + y / 6) % 3) / 2.0);
            cairo_rectangle(c, x, y, 6, 6);
            cairo_fill(c);
        }
    cairo_destroy(c);
    return s;
}

// An opaque picture with rounded corners: translucent at its corners only.
cairo_surface_t* makeRoundedPicture() {
    cairo_surface_t* s = makePicture(true);
    cairo_t* c = cairo_create(s);
    const double r = 9;
    cairo_set_fill_rule(c, CAIRO_FILL_RULE_EVEN_ODD);
    cairo_rectangle(c, 0, 0, kPicW, kPicH);
    cairo_new_sub_path(c);
    cairo_arc(c, kPicW - r, r, r, -M_PI / 2, 0);
    cairo_arc(c, kPicW - r, kPicH - r, r, 0, M_PI / 2);
    cairo_arc(c, r, kPicH - r, r, M_PI / 2, M_PI);
    cairo_arc(c, r, r, r, M_PI, 3 * M_PI / 2);
    cairo_close_path(c);
    cairo_set_operator(c, CAIRO_OPERATOR_CLEAR);
    cairo_fill(c);
    cairo_destroy(c);
    return s;
}

struct Canvas {
    cairo_surface_t* surface;
    cairo_t* cr;
    explicit Canvas(cairo_format_t format = CAIRO_FORMAT_ARGB32)
        : surface(cairo_image_surface_create(format, kW, kH)), cr(cairo_create(surface)) {
        cairo_set_source_rgb(cr, 0.9, 0.95, 1);
        cairo_paint(cr);
    }
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;
    ~Canvas() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    std::uint32_t at(int x, int y) {
        cairo_surface_flush(surface);
        const unsigned char* row = cairo_image_surface_get_data(surface) + y * cairo_image_surface_get_stride(surface);
        return reinterpret_cast<const std::uint32_t*>(row)[x];
    }
};

struct Scene {
    const char* name;
    double tx, ty, angle, scale;   // the user space: translated, turned, scaled
    double opacity;
    // A clip already in force (a layer masking to its bounds): none, on
    // whole pixels or between them, a circle about the canvas's middle, or
    // the picture's own rectangle.
    enum Clip { None, WholePixels, BetweenPixels, Round, OwnEdges } clip;
    bool inGroup;   // drawn inside a pushed group
};

void placeUserSpace(cairo_t* cr, const Scene& s) {
    cairo_translate(cr, s.tx, s.ty);
    cairo_rotate(cr, s.angle);
    cairo_scale(cr, s.scale, s.scale);
}

void beginScene(cairo_t* cr, const Scene& s) {
    cairo_save(cr);
    if (s.clip == Scene::WholePixels || s.clip == Scene::BetweenPixels) {
        double offset = s.clip == Scene::WholePixels ? 0 : 0.4;
        cairo_rectangle(cr, 20 + offset, 15 + offset, 90, 70);
        cairo_clip(cr);
    } else if (s.clip == Scene::Round) {
        cairo_arc(cr, kW / 2.0, kH / 2.0, 50, 0, 2 * M_PI);
        cairo_clip(cr);
    } else if (s.clip == Scene::OwnEdges) {
        cairo_save(cr);
        placeUserSpace(cr, s);
        cairo_rectangle(cr, 0, 0, kPicW, kPicH);
        cairo_restore(cr);
        cairo_clip(cr);
    }
    if (s.inGroup) cairo_push_group(cr);
    placeUserSpace(cr, s);
}

void endScene(cairo_t* cr, const Scene& s) {
    cairo_identity_matrix(cr);
    if (s.inGroup) {
        cairo_pop_group_to_source(cr);
        cairo_paint(cr);
    }
    cairo_restore(cr);
}

// The scene drawn by the painter and by Cairo (clipped to the picture's
// rectangle, padded, bilinear, the opacity applied once), each on a fresh
// canvas: their largest channel difference, and how many pixels Cairo
// changed.
struct Comparison {
    int worst = 0;
    int changed = 0;
};

// On a window's surface (RGB24) the byte above the colours is unused, so
// only the colours are compared there.
Comparison paintedAgainstCairo(cairo_surface_t* picture, const Scene& s, bool unchanging,
                               cairo_format_t format = CAIRO_FORMAT_ARGB32) {
    Canvas painted(format), expected(format), untouched(format);
    beginScene(painted.cr, s);
    LayerPainter::paintPicture(painted.cr, picture, {kPicW, kPicH}, gfx::ImageOrientation::Up, 1,
                               gfx::Rect(0, 0, kPicW, kPicH), gfx::Rect(0, 0, kPicW, kPicH), s.opacity, unchanging);
    endScene(painted.cr, s);
    beginScene(expected.cr, s);
    cairo_rectangle(expected.cr, 0, 0, kPicW, kPicH);
    cairo_clip(expected.cr);
    cairo_set_source_surface(expected.cr, picture, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(expected.cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(expected.cr), CAIRO_FILTER_BILINEAR);
    cairo_paint_with_alpha(expected.cr, s.opacity);
    endScene(expected.cr, s);
    Comparison c;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x) {
            std::uint32_t p = painted.at(x, y), e = expected.at(x, y);
            c.changed += e != untouched.at(x, y);
            for (int shift : {24, 16, 8, 0}) {
                if (shift == 24 && format == CAIRO_FORMAT_RGB24) continue;
                c.worst = std::max(c.worst, std::abs(int((p >> shift) & 0xff) - int((e >> shift) & 0xff)));
            }
        }
    return c;
}

TEST(LayerPainter, TurnedPicturesMatchCairoClippedToTheirRectangle) {
    cairo_surface_t* picture = makePicture();
    const Scene scenes[] = {
        {"a twentieth of a turn, whole pixels", 60, 30, 0.314, 1, 1, Scene::None, false},
        {"against the clock, between pixels", 40.333, 50.75, -0.35, 1, 1, Scene::None, false},
        {"faded", 70.5, 20.2, 0.43, 1, 0.6, Scene::None, false},
        {"enlarged and turned", 30.25, 10.5, 0.2, 1.7, 1, Scene::None, false},
        {"within a clip on whole pixels", 50.1, 25.9, -0.6, 1.2, 0.8, Scene::WholePixels, false},
        {"within a clip between pixels", 50.1, 25.9, -0.6, 1.2, 0.8, Scene::BetweenPixels, false},
        {"inside a group", 64.6, 18.3, 0.9, 1, 0.9, Scene::None, false},
        {"in a group within a clip on whole pixels", 45.5, 60.5, -1.1, 1.3, 1, Scene::WholePixels, true},
        {"in a group within a clip between pixels", 45.5, 60.5, -1.1, 1.3, 1, Scene::BetweenPixels, true},
        {"partly off the canvas", 140.4, -20.6, 0.5, 1.5, 1, Scene::None, false},
        {"a quarter turn", 100, 10, M_PI / 2, 1, 1, Scene::None, false},
        {"upside down and faded", 120.5, 100.5, M_PI, 1, 0.5, Scene::None, false},
    };
    for (const Scene& s : scenes) {
        Comparison c = paintedAgainstCairo(picture, s, false);
        EXPECT_LE(c.worst, 2) << s.name;
        // The scene does show the picture.
        EXPECT_GT(c.changed, 300) << s.name;
    }
    cairo_surface_destroy(picture);
}

// The largest channel difference (colours only on a window's surface)
// between the scene drawn by the painter afresh and drawn by Cairo as the
// painter has it drawn: the picture (padded, bilinear) masked by its
// rectangle's coverage, filled under the clip in force at the opacity,
// within the whole pixels around it.
int paintedAgainstCairoMask(cairo_surface_t* picture, const Scene& s, cairo_format_t format) {
    Canvas painted(format), expected(format);
    beginScene(painted.cr, s);
    LayerPainter::paintPicture(painted.cr, picture, {kPicW, kPicH}, gfx::ImageOrientation::Up, 1,
                               gfx::Rect(0, 0, kPicW, kPicH), gfx::Rect(0, 0, kPicW, kPicH), s.opacity, false);
    endScene(painted.cr, s);
    cairo_t* cr = expected.cr;
    beginScene(cr, s);
    cairo_set_source_surface(cr, picture, 0, 0);
    cairo_pattern_set_extend(cairo_get_source(cr), CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double x0 = HUGE_VAL, y0 = HUGE_VAL, x1 = -HUGE_VAL, y1 = -HUGE_VAL;
    for (double ux : {0.0, double(kPicW)})
        for (double uy : {0.0, double(kPicH)}) {
            double dx = ux, dy = uy;
            cairo_matrix_transform_point(&m, &dx, &dy);
            x0 = std::min(x0, dx); x1 = std::max(x1, dx);
            y0 = std::min(y0, dy); y1 = std::max(y1, dy);
        }
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    x0 = std::floor(std::max(x0, cx0)); y0 = std::floor(std::max(y0, cy0));
    x1 = std::ceil(std::min(x1, cx1)); y1 = std::ceil(std::min(y1, cy1));
    if (x1 > x0 && y1 > y0) {
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, 0, 0, kPicW, kPicH);
        cairo_set_source_rgba(cr, 0, 0, 0, s.opacity);
        cairo_fill(cr);
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_reset_clip(cr);
        cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
    }
    endScene(cr, s);
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int shift : {24, 16, 8, 0}) {
                if (shift == 24 && format == CAIRO_FORMAT_RGB24) continue;
                worst = std::max(worst, std::abs(int((painted.at(x, y) >> shift) & 0xff) -
                                                 int((expected.at(x, y) >> shift) & 0xff)));
            }
    return worst;
}

TEST(LayerPainter, TurnedPicturesAreSampledToTheBitAsCairoMasksThem) {
    // Turned pictures the painter samples itself (on pixman's general path
    // they are slow): opaque and translucent, turned either way, enlarged
    // and reduced, faded, off the canvas's edges (where the picture's edge
    // pixels repeat), within clips, in a group, on an image and on a
    // window's surface: every pixel as Cairo's mask gives it.
    cairo_surface_t* opaque = makePicture(true);
    cairo_surface_t* translucent = makePicture(false);
    const Scene scenes[] = {
        {"a twentieth of a turn", 60.25, 30.5, 0.314, 1, 1, Scene::None, false},
        {"against the clock, between pixels", 40.333, 50.75, -0.35, 1, 1, Scene::None, false},
        {"faded", 70.5, 20.2, 0.43, 1, 0.6, Scene::None, false},
        {"enlarged", 30.25, 10.5, 0.2, 1.7, 1, Scene::None, false},
        {"reduced", 50.5, 40.25, 1.1, 0.6, 1, Scene::None, false},
        {"twice its size, turned", 70.75, -10.5, 0.5, 2, 1, Scene::None, false},
        {"within a clip on whole pixels", 50.1, 25.9, -0.6, 1.2, 0.8, Scene::WholePixels, false},
        {"within a clip between pixels", 50.1, 25.9, -0.6, 1.2, 0.8, Scene::BetweenPixels, false},
        {"within a round clip", 55.6, 30, 0.7, 1, 1, Scene::Round, false},
        {"in a group", 64.6, 18.3, 0.9, 1, 0.9, Scene::None, true},
        {"partly off the canvas", 140.4, -20.6, 0.5, 1.5, 1, Scene::None, false},
        {"off the left and bottom", -15.5, 100.25, -0.8, 1.3, 1, Scene::None, false},
        {"upside down", 120.5, 100.5, M_PI, 1, 1, Scene::None, false},
    };
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
        for (cairo_surface_t* picture : {opaque, translucent})
            for (const Scene& s : scenes)
                EXPECT_EQ(paintedAgainstCairoMask(picture, s, format), 0)
                    << s.name << (picture == opaque ? " (opaque)" : " (translucent)")
                    << (format == CAIRO_FORMAT_RGB24 ? " on RGB24" : "");
    cairo_surface_destroy(opaque);
    cairo_surface_destroy(translucent);
}

TEST(LayerPainter, AStillTurnedPictureDrawnAgainGivesTheSamePixels) {
    // A picture that never changes, drawn frame after frame: standing still,
    // moved by whole pixels, moved within a pixel, faded, turned further,
    // in a group, partly clipped, partly off the canvas. Every frame must
    // show what Cairo draws, whatever the painter kept from earlier frames.
    cairo_surface_t* picture = makePicture();
    const Scene frames[] = {
        {"first", 60.25, 30.5, 0.314, 1, 1, Scene::None, false},
        {"again", 60.25, 30.5, 0.314, 1, 1, Scene::None, false},
        {"still", 60.25, 30.5, 0.314, 1, 1, Scene::None, false},
        {"moved by whole pixels", 57.25, 33.5, 0.314, 1, 1, Scene::None, false},
        {"moved within a pixel", 57.75, 33.5, 0.314, 1, 1, Scene::None, false},
        {"moved within a pixel, again", 57.75, 33.5, 0.314, 1, 1, Scene::None, false},
        {"moved within a pixel, still", 57.75, 33.5, 0.314, 1, 1, Scene::None, false},
        {"faded where it stands", 57.75, 33.5, 0.314, 1, 0.5, Scene::None, false},
        {"faded, again", 57.75, 33.5, 0.314, 1, 0.5, Scene::None, false},
        {"turned further", 57.75, 33.5, 0.4, 1, 0.5, Scene::None, false},
        {"turned further, again", 57.75, 33.5, 0.4, 1, 0.5, Scene::None, false},
        {"in a group", 58.75, 34.5, 0.4, 1, 0.5, Scene::None, true},
        {"in a group, again", 58.75, 34.5, 0.4, 1, 0.5, Scene::None, true},
        // Across the edges of a clip set before.
        {"at the clip's corner", 22.25, 12.5, 0.4, 1, 1, Scene::None, false},
        {"at the clip's corner, again", 22.25, 12.5, 0.4, 1, 1, Scene::None, false},
        {"clipped between pixels", 22.25, 12.5, 0.4, 1, 1, Scene::BetweenPixels, false},
        {"clipped between pixels, again", 22.25, 12.5, 0.4, 1, 1, Scene::BetweenPixels, false},
        {"clipped on whole pixels", 22.25, 12.5, 0.4, 1, 1, Scene::WholePixels, false},
        {"clipped on whole pixels, again", 22.25, 12.5, 0.4, 1, 1, Scene::WholePixels, false},
        // Across the canvas's edges.
        {"partly off the left", 4.25, 40.5, 0.4, 1, 1, Scene::None, false},
        {"partly off the left, again", 4.25, 40.5, 0.4, 1, 1, Scene::None, false},
        {"partly off the right", 140.25, 31.5, 0.4, 1, 1, Scene::None, false},
        {"partly off the right, again", 140.25, 31.5, 0.4, 1, 1, Scene::None, false},
        {"in sight again", 61.25, 31.5, 0.4, 1, 1, Scene::None, false},
    };
    for (const Scene& s : frames) EXPECT_LE(paintedAgainstCairo(picture, s, true).worst, 2) << s.name;
    cairo_surface_destroy(picture);
}

// The largest channel difference between the scene drawn by the painter
// with the picture taken as unchanging (so that it may be kept) and drawn
// afresh.
int keptAgainstAfresh(cairo_surface_t* picture, const Scene& s) {
    Canvas kept, afresh;
    for (Canvas* c : {&kept, &afresh}) {
        beginScene(c->cr, s);
        LayerPainter::paintPicture(c->cr, picture, {kPicW, kPicH}, gfx::ImageOrientation::Up, 1,
                                   gfx::Rect(0, 0, kPicW, kPicH), gfx::Rect(0, 0, kPicW, kPicH), s.opacity,
                                   c == &kept);
        endScene(c->cr, s);
    }
    int worst = 0;
    for (int y = 0; y < kH; ++y)
        for (int x = 0; x < kW; ++x)
            for (int shift : {24, 16, 8, 0})
                worst = std::max(worst, std::abs(int((kept.at(x, y) >> shift) & 0xff) -
                                                 int((afresh.at(x, y) >> shift) & 0xff)));
    return worst;
}

TEST(LayerPainter, AStillTurnedPictureShownSeveralWaysAtOnceIsKeptEachWay) {
    // One picture shown by two or three layers standing still (the same leaf
    // turned one way on one page and another way on the next), drawn in
    // turn frame after frame: after the first frames no way of drawing it
    // goes through a coverage mask again, and every frame shows the very
    // pixels drawing it afresh gives.
    cairo_surface_t* picture = makePicture();
    const Scene ways[] = {
        {"one way", 60.25, 30.5, 0.314, 1, 1, Scene::None, false},
        {"another way, faded", 30.75, 40.25, -0.35, 1, 0.9, Scene::None, false},
        {"a third way, in a group within a clip", 45.5, 20.5, 0.6, 1, 1, Scene::WholePixels, true},
    };
    for (int shown : {2, 3}) {
        std::uint64_t masked = 0;
        for (int frame = 0; frame < 5; ++frame) {
            if (frame == 2) masked = LayerPainter::maskedPictureCount();
            for (int i = 0; i < shown; ++i)
                EXPECT_EQ(keptAgainstAfresh(picture, ways[i]), 0)
                    << ways[i].name << ", frame " << frame << ", " << shown << " ways";
        }
        // Each frame draws every way afresh once, for the comparison.
        EXPECT_EQ(LayerPainter::maskedPictureCount() - masked, std::uint64_t(3 * shown)) << shown << " ways";
    }
    cairo_surface_destroy(picture);
}

TEST(LayerPainter, UprightPicturesMovedWithinAPixelMatchCairo) {
    // Opaque and translucent pictures at their own size, and opaque ones
    // with rounded corners, moved by fractions of a pixel (or by whole
    // pixels), as a sliding page or a moving strip moves them, on an image
    // surface and on a window's surface.
    cairo_surface_t* opaque = makePicture(true);
    cairo_surface_t* translucent = makePicture(false);
    cairo_surface_t* rounded = makeRoundedPicture();
    const Scene scenes[] = {
        {"right by a third", 40.333, 30, 0, 1, 1, Scene::None, false},
        {"right by a quarter", 10.25, 0, 0, 1, 1, Scene::None, false},
        {"partly off the left", -20.75, 10, 0, 1, 1, Scene::None, false},
        {"partly off the right", 140.6, 50, 0, 1, 1, Scene::None, false},
        {"partly off the bottom", 60.5, 100, 0, 1, 1, Scene::None, false},
        {"within a clip on whole pixels", 8.7, 60, 0, 1, 1, Scene::WholePixels, false},
        {"across a clip between pixels", 8.7, 60, 0, 1, 1, Scene::BetweenPixels, false},
        {"within a clip between pixels", 40.5, 30, 0, 1, 1, Scene::BetweenPixels, false},
        {"clipped to its own edges", 40.333, 30, 0, 1, 1, Scene::OwnEdges, false},
        {"within a round clip", 55.6, 45, 0, 1, 1, Scene::Round, false},
        {"across a round clip", 20.6, 45, 0, 1, 1, Scene::Round, false},
        {"in a group clipped to its own edges", 70.75, 50, 0, 1, 1, Scene::OwnEdges, true},
        {"in a group", 30.1, 20, 0, 1, 1, Scene::None, true},
        {"in a group within a clip", 100.9, 70, 0, 1, 1, Scene::WholePixels, true},
        {"faded", 40.333, 30, 0, 1, 0.5, Scene::None, false},
        {"down by a fraction too", 40.333, 30.5, 0, 1, 1, Scene::None, false},
        {"whole pixels", 40, 30, 0, 1, 1, Scene::None, false},
        {"whole pixels, partly off the left", -20, 10, 0, 1, 1, Scene::None, false},
        {"whole pixels, within a clip between pixels", 40, 30, 0, 1, 1, Scene::BetweenPixels, false},
        {"whole pixels, in a group within a clip", 100, 70, 0, 1, 1, Scene::WholePixels, true},
    };
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
        for (cairo_surface_t* picture : {opaque, translucent, rounded})
            for (const Scene& s : scenes) {
                Comparison c = paintedAgainstCairo(picture, s, true, format);
                const char* kind = picture == opaque ? " (opaque)" : picture == rounded ? " (rounded)" : " (translucent)";
                EXPECT_LE(c.worst, 2) << s.name << kind << (format == CAIRO_FORMAT_RGB24 ? " on RGB24" : "");
                EXPECT_GT(c.changed, 100) << s.name;
            }
    cairo_surface_destroy(opaque);
    cairo_surface_destroy(translucent);
    cairo_surface_destroy(rounded);
}

TEST(LayerPainter, UprightPicturesShownAtTwiceTheirSizeMatchCairoToTheBit) {
    // Pictures of one pixel a point on a screen of two pixels a point: at
    // twice their size, on whole and half device pixels and between them,
    // partly off the target, within clips and groups. Opaque pictures are
    // sampled by the painter itself and must match Cairo exactly; the
    // others are Cairo's own.
    cairo_surface_t* opaque = makePicture(true);
    cairo_surface_t* translucent = makePicture(false);
    const Scene scenes[] = {
        {"on whole pixels", 20, 10, 0, 2, 1, Scene::None, false},
        {"on an odd pixel", 21, 11, 0, 2, 1, Scene::None, false},
        {"right by a third of a pixel", 20.333, 10, 0, 2, 1, Scene::None, false},
        {"right by a fraction, sliding", 13.71, 24, 0, 2, 1, Scene::None, false},
        {"partly off the left", -30.25, 20, 0, 2, 1, Scene::None, false},
        {"partly off the right and bottom", 101.5, 71, 0, 2, 1, Scene::None, false},
        {"partly off the top", 30, -25, 0, 2, 1, Scene::None, false},
        {"within a clip on whole pixels", 8.7, 6, 0, 2, 1, Scene::WholePixels, false},
        {"across a clip between pixels", 8.7, 6, 0, 2, 1, Scene::BetweenPixels, false},
        {"within a round clip", 25.5, 15, 0, 2, 1, Scene::Round, false},
        {"clipped to its own edges", 30.333, 20, 0, 2, 1, Scene::OwnEdges, false},
        {"in a group within a clip", 12.9, 8, 0, 2, 1, Scene::WholePixels, true},
        {"faded", 20.5, 10, 0, 2, 0.5, Scene::None, false},
        {"down by a fraction", 20, 10.5, 0, 2, 1, Scene::None, false},
        // A hair off twice (float transforms leave a millionth or so): half
        // a pixel a device pixel in 16.16, moved to agree with the exact map
        // at the composite's middle, a few 65536ths off at its edges.
        {"a hair over twice, clipped to its own edges", 20, 10, 0, 2.0000041, 1, Scene::OwnEdges, false},
        {"a hair under twice, on whole pixels", 21, 11, 0, 1.999996, 1, Scene::None, false},
        {"a hair over twice, sliding", 13.71, 24.25, 0, 2.000007, 1, Scene::None, false},
        {"a hair over twice, across a clip between pixels", 8.7, 6, 0, 2.000005, 1, Scene::BetweenPixels, false},
        {"a hair over twice, partly off the right and bottom", 101.5, 71, 0, 2.000002, 1, Scene::None, false},
        {"a hair under twice, partly off the left", -30.25, 20, 0, 1.999993, 1, Scene::WholePixels, false},
        {"a hair over twice, in a group within a clip", 12.9, 8, 0, 2.000006, 1, Scene::WholePixels, true},
        {"a hair over twice, within a round clip", 25.5, 15, 0, 2.000003, 1, Scene::Round, false},
        // Only its left column partly covered within the clip: Cairo would
        // composite that column about another middle, so all is Cairo's.
        {"a hair over twice, its left column alone left to Cairo", 30.5, 20, 0, 2.000014, 1, Scene::WholePixels,
         false},
    };
    for (cairo_format_t format : {CAIRO_FORMAT_ARGB32, CAIRO_FORMAT_RGB24})
        for (cairo_surface_t* picture : {opaque, translucent})
            for (const Scene& s : scenes) {
                Comparison c = paintedAgainstCairo(picture, s, true, format);
                const char* kind = picture == opaque ? " (opaque)" : " (translucent)";
                EXPECT_EQ(c.worst, 0) << s.name << kind << (format == CAIRO_FORMAT_RGB24 ? " on RGB24" : "");
                EXPECT_GT(c.changed, 100) << s.name;
            }
    cairo_surface_destroy(opaque);
    cairo_surface_destroy(translucent);
}

TEST(LayerPainter, TurnedPictureLargerThanAnyMaskIsStillDrawnAndBounded) {
    // A picture stretched far beyond the canvas: only what the canvas shows
    // is drawn, with the same pixels as Cairo's clipped paint, whether or not
    // it may be kept.
    cairo_surface_t* picture = makePicture();
    const Scene s{"huge", -30000.5, -20000.25, 0.3, 2000, 1, Scene::None, false};
    for (bool unchanging : {false, true, true}) {
        Comparison c = paintedAgainstCairo(picture, s, unchanging);
        EXPECT_LE(c.worst, 2);
        EXPECT_EQ(c.changed, kW * kH);
    }
    cairo_surface_destroy(picture);
}

} // namespace

} // namespace layer_painter_test
