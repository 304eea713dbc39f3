#pragma once
// What the page-turn benchmarks share: where the sample book is, and a
// full-screen Cairo picture the frames are drawn into.
#include <cairo.h>

#include <cstdlib>
#include <string>

namespace benchsupport {

// The sample book's folder: BOOKLOOM_SAMPLE_BOOK when it is set, else
// `built`, the folder the build packs it into.
inline std::string sampleBookDir(const char* built) {
    if (const char* dir = std::getenv("BOOKLOOM_SAMPLE_BOOK")) return dir;
    return built;
}

// A 1024x768-point ARGB32 picture and its Cairo context, cleared between
// frames; at `scale` pixels a point (a screen of two pixels a point is
// 2048x1536 pixels), the context's user space being the points.
struct FrameTarget {
    static constexpr int kWidth = 1024;
    static constexpr int kHeight = 768;

    cairo_surface_t* surface;
    cairo_t* cr;
    explicit FrameTarget(int scale = 1)
        : surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, kWidth * scale, kHeight * scale)),
          cr(cairo_create(surface)) {
        cairo_scale(cr, scale, scale);
    }
    FrameTarget(const FrameTarget&) = delete;
    FrameTarget& operator=(const FrameTarget&) = delete;
    ~FrameTarget() {
        cairo_destroy(cr);
        cairo_surface_destroy(surface);
    }
    // Every pixel transparent.
    void clear() {
        cairo_save(cr);
        cairo_set_operator(cr, CAIRO_OPERATOR_CLEAR);
        cairo_paint(cr);
        cairo_restore(cr);
    }
};

} // namespace benchsupport
