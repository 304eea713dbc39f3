#include "platform/render/LayerPainter.h"
#include "platform/render/ProjectiveMapper.h"

#include "platform/base/BandPool.h"

#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <functional>
#include <mutex>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build functions for AVX2 beside the rest, rows of
// a moved picture are blended eight pixels at a time on processors that
// have it.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define SHIFTED_ROWS_WIDE 1
#include <immintrin.h>
#else
#define SHIFTED_ROWS_WIDE 0
#endif

namespace render {

using layer::ContentsGravity;
using layer::LayerState;

namespace {

void setColor(cairo_t* cr, gfx::Color c, double opacity) {
    gfx::Color k = c.clamped();
    cairo_set_source_rgba(cr, k.r, k.g, k.b, k.a * opacity);
}

bool finiteRect(const gfx::Rect& r) {
    return std::isfinite(r.origin.x) && std::isfinite(r.origin.y) && std::isfinite(r.size.width) &&
           std::isfinite(r.size.height);
}

// Raw pixel space → oriented pixel space of a picture of w × h pixels.
cairo_matrix_t orientationMatrix(gfx::ImageOrientation orientation, double w, double h) {
    int o = static_cast<int>(orientation);
    cairo_matrix_t m;
    cairo_matrix_init_identity(&m);
    if (o >= 4) cairo_matrix_init(&m, -1, 0, 0, 1, w, 0);   // mirrored horizontally first
    cairo_matrix_t r;
    switch (o % 4) {
    case 1: cairo_matrix_init(&r, -1, 0, 0, -1, w, h); break;   // down: 180°
    case 2: cairo_matrix_init(&r, 0, -1, 1, 0, 0, w); break;    // left: 90° anticlockwise
    case 3: cairo_matrix_init(&r, 0, 1, -1, 0, h, 0); break;    // right: 90° clockwise
    default: cairo_matrix_init_identity(&r); break;
    }
    cairo_matrix_t out;
    cairo_matrix_multiply(&out, &m, &r);
    return out;
}

// Three passes of a box blur approximate a Gaussian.
void boxBlur(unsigned char* data, int w, int h, int stride, int radius) {
    if (radius <= 0 || w <= 0 || h <= 0) return;
    std::vector<unsigned char> line(std::max(w, h));
    int window = 2 * radius + 1;
    for (int pass = 0; pass < 3; ++pass) {
        for (int y = 0; y < h; ++y) {
            unsigned char* row = data + y * stride;
            int sum = 0;
            for (int x = -radius; x <= radius; ++x) sum += (x >= 0 && x < w) ? row[x] : 0;
            for (int x = 0; x < w; ++x) {
                line[x] = static_cast<unsigned char>(sum / window);
                int out = x - radius, in = x + radius + 1;
                sum += (in < w ? row[in] : 0) - (out >= 0 ? row[out] : 0);
            }
            std::copy(line.begin(), line.begin() + w, row);
        }
        for (int x = 0; x < w; ++x) {
            int sum = 0;
            for (int y = -radius; y <= radius; ++y) sum += (y >= 0 && y < h) ? data[y * stride + x] : 0;
            for (int y = 0; y < h; ++y) {
                line[y] = static_cast<unsigned char>(sum / window);
                int out = y - radius, in = y + radius + 1;
                sum += (in < h ? data[in * stride + x] : 0) - (out >= 0 ? data[out * stride + x] : 0);
            }
            for (int y = 0; y < h; ++y) data[y * stride + x] = line[y];
        }
    }
}

// Sides of a coverage mask, in device pixels, beyond which a turned picture
// is clipped by Cairo instead.
constexpr int kMaxMaskSide = 4096;

// Pictures drawn through a coverage mask so far.
std::atomic<std::uint64_t> maskedPictures{0};

// Draws the current source of `cr` within `shown` (user space) through a
// coverage mask of that rectangle, at `opacity`. Cairo clips to a turned
// rectangle scanline span by scanline span, one composite per span; the
// mask lets the picture go in one composite. The mask is the rectangle
// filled under the clip in force, so it holds the coverage of their
// intersection, and the picture then goes through it unclipped. Only for
// image targets whose device pixels the user space reaches through the
// matrix alone (no device scale, whole-pixel device offset). NO when it
// does not apply and nothing was drawn.
// Whether `cr` draws into an image whose pixels its matrix alone reaches
// (no device scale, a whole-pixel device offset).
bool drawsOnImagePixels(cairo_t* cr) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    double dsx = 0, dsy = 0, dox = 0, doy = 0;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    cairo_surface_get_device_offset(target, &dox, &doy);
    return dsx == 1 && dsy == 1 && dox == std::floor(dox) && doy == std::floor(doy);
}

// The bounding box of `r` mapped through `m`.
void boundsThrough(const cairo_matrix_t& m, const gfx::Rect& r, double* x0, double* y0, double* x1, double* y1) {
    *x0 = HUGE_VAL; *y0 = HUGE_VAL; *x1 = -HUGE_VAL; *y1 = -HUGE_VAL;
    for (double ux : {double(r.minX()), double(r.maxX())})
        for (double uy : {double(r.minY()), double(r.maxY())}) {
            double dx = ux, dy = uy;
            cairo_matrix_transform_point(&m, &dx, &dy);
            *x0 = std::min(*x0, dx); *x1 = std::max(*x1, dx);
            *y0 = std::min(*y0, dy); *y1 = std::max(*y1, dy);
        }
}

// Draws the source of `cr` (a picture, bilinear and padded, set in the
// user space `m`) over its target through `mask` (an A8 picture on the
// target's pixels), in the identity space, as cairo_mask draws it but
// sampled by the mapper: pixman samples a turned picture on its slow
// general path. NO when it does not apply and nothing was drawn.
bool maskedBySampling(cairo_t* cr, cairo_pattern_t* mask, const cairo_matrix_t& m) {
    cairo_pattern_t* source = cairo_get_source(cr);
    cairo_surface_t* picture = nullptr;
    cairo_surface_t* coverage = nullptr;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER || cairo_pattern_get_type(source) != CAIRO_PATTERN_TYPE_SURFACE ||
        cairo_pattern_get_extend(source) != CAIRO_EXTEND_PAD ||
        cairo_pattern_get_filter(source) != CAIRO_FILTER_BILINEAR ||
        cairo_pattern_get_surface(source, &picture) != CAIRO_STATUS_SUCCESS ||
        cairo_pattern_get_type(mask) != CAIRO_PATTERN_TYPE_SURFACE ||
        cairo_pattern_get_surface(mask, &coverage) != CAIRO_STATUS_SUCCESS ||
        cairo_surface_get_type(coverage) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(coverage) != CAIRO_FORMAT_A8)
        return false;
    cairo_matrix_t maskMatrix;
    cairo_pattern_get_matrix(mask, &maskMatrix);
    if (maskMatrix.xx != 1 || maskMatrix.yy != 1 || maskMatrix.xy != 0 || maskMatrix.yx != 0 || maskMatrix.x0 != 0 ||
        maskMatrix.y0 != 0)
        return false;
    // The mask's pixel (0, 0) lies on device pixel (-mx, -my).
    double mx = 0, my = 0;
    cairo_surface_get_device_offset(coverage, &mx, &my);
    if (mx != std::floor(mx) || my != std::floor(my) || std::fabs(mx) > 1 << 20 || std::fabs(my) > 1 << 20)
        return false;
    // Device → picture: out of the user space the picture was set in, then
    // through the pattern's matrix.
    cairo_matrix_t toPattern, deviceToPicture = m;
    cairo_pattern_get_matrix(source, &toPattern);
    if (cairo_matrix_invert(&deviceToPicture) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&deviceToPicture, &deviceToPicture, &toPattern);
    cairo_surface_flush(coverage);
    const int w = cairo_image_surface_get_width(coverage), h = cairo_image_surface_get_height(coverage);
    const int x0 = int(-mx), y0 = int(-my);
    return ProjectiveMapper::drawPaddedThroughMask(cairo_get_group_target(cr), picture, deviceToPicture,
                                                   cairo_image_surface_get_data(coverage),
                                                   cairo_image_surface_get_stride(coverage), x0, y0, w, h,
                                                   x0 + w / 2.0, y0 + h / 2.0);
}

bool paintThroughCoverageMask(cairo_t* cr, const gfx::Rect& shown, double opacity) {
    if (!drawsOnImagePixels(cr)) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    boundsThrough(m, shown, &x0, &y0, &x1, &y1);
    // Only what the clip lets through needs a mask.
    double cx0 = 0, cy0 = 0, cx1 = 0, cy1 = 0;
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx0, &cy0, &cx1, &cy1);
    x0 = std::floor(std::max(x0, cx0)); y0 = std::floor(std::max(y0, cy0));
    x1 = std::ceil(std::min(x1, cx1)); y1 = std::ceil(std::min(y1, cy1));
    bool finite = std::isfinite(x0) && std::isfinite(y0) && std::isfinite(x1) && std::isfinite(y1);
    if (!finite || x1 - x0 > kMaxMaskSide || y1 - y0 > kMaxMaskSide) {
        cairo_set_matrix(cr, &m);
        return false;
    }
    if (x1 > x0 && y1 > y0) {
        // A clip on whole pixels bounds the mask and changes no coverage.
        cairo_rectangle(cr, x0, y0, x1 - x0, y1 - y0);
        cairo_clip(cr);
        cairo_push_group_with_content(cr, CAIRO_CONTENT_ALPHA);
        cairo_set_matrix(cr, &m);
        cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
        cairo_set_source_rgba(cr, 0, 0, 0, std::min(1.0, opacity));
        cairo_fill(cr);
        // Back in the identity space, with the picture as the source again.
        cairo_pattern_t* mask = cairo_pop_group(cr);
        cairo_reset_clip(cr);
        if (!maskedBySampling(cr, mask, m)) cairo_mask(cr, mask);
        cairo_pattern_destroy(mask);
        maskedPictures.fetch_add(1, std::memory_order_relaxed);
    }
    cairo_set_matrix(cr, &m);
    return true;
}

// Pixels of a kept turned picture, at most.
constexpr double kMaxKeptPixels = 1024.0 * 1024.0;
// Ways of drawing one picture kept at once: a picture that several layers
// show (the same leaf on two pages) is drawn as many ways a frame.
constexpr int kKeptWays = 3;

// A turned picture as drawn lately, kept with the picture (whose pixels
// never change) for as long as it stands still: drawn again where it was
// kept, it gives the very pixels drawing it afresh gives, for the price of
// a copy (moved by whole pixels, within a unit or two: Cairo places the
// picture's points in fixed point anew). A way of drawing it is kept once
// it comes again among the last few ways the picture was drawn (a moving
// picture never does).
struct KeptTurnedPicture {
    struct Way {
        double xx = 0, yx = 0, xy = 0, yy = 0;   // the user space's turn and scale
        double fx = 0, fy = 0;                   // its offset within a pixel
        cairo_matrix_t toPattern{};
        double sx = 0, sy = 0, sw = 0, sh = 0;   // the rectangle shown
        double opacity = 0;
        bool operator==(const Way& o) const {
            return xx == o.xx && yx == o.yx && xy == o.xy && yy == o.yy && fx == o.fx && fy == o.fy &&
                   toPattern.xx == o.toPattern.xx && toPattern.yx == o.toPattern.yx &&
                   toPattern.xy == o.toPattern.xy && toPattern.yy == o.toPattern.yy &&
                   toPattern.x0 == o.toPattern.x0 && toPattern.y0 == o.toPattern.y0 && sx == o.sx && sy == o.sy &&
                   sw == o.sw && sh == o.sh && opacity == o.opacity;
        }
    };
    struct Raster {
        Way way;
        cairo_surface_t* pixels = nullptr;
        int dx = 0, dy = 0;   // its place from the whole-pixel part of the user space's offset
        std::uint64_t used = 0;
    };
    std::mutex mutex;
    // The last ways drawn, the latest first.
    Way recent[kKeptWays];
    int recentCount = 0;
    Raster rasters[kKeptWays];
    std::uint64_t draws = 0;
    KeptTurnedPicture() = default;
    KeptTurnedPicture(const KeptTurnedPicture&) = delete;
    KeptTurnedPicture& operator=(const KeptTurnedPicture&) = delete;
    ~KeptTurnedPicture() {
        for (Raster& r : rasters)
            if (r.pixels) cairo_surface_destroy(r.pixels);
    }
    Raster* rasterFor(const Way& way) {
        for (Raster& r : rasters)
            if (r.pixels && r.way == way) return &r;
        return nullptr;
    }
    // Notes a way drawn: YES when it is among the last ways drawn.
    bool seenAgain(const Way& way) {
        int at = 0;
        while (at < recentCount && !(recent[at] == way)) ++at;
        const bool again = at < recentCount;
        if (!again && recentCount < kKeptWays) ++recentCount;
        for (int i = std::min(at, kKeptWays - 1); i > 0; --i) recent[i] = recent[i - 1];
        recent[0] = way;
        return again;
    }
    // Where a new way goes: an empty raster, else the one drawn longest ago.
    Raster& freeRaster() {
        Raster* out = &rasters[0];
        for (Raster& r : rasters) {
            if (!r.pixels) return r;
            if (r.used < out->used) out = &r;
        }
        return *out;
    }
};

KeptTurnedPicture* keptTurnedPicture(cairo_surface_t* picture) {
    static cairo_user_data_key_t kKeptKey;
    static std::mutex mutex;
    std::lock_guard lock(mutex);
    if (auto* kept = static_cast<KeptTurnedPicture*>(cairo_surface_get_user_data(picture, &kKeptKey))) return kept;
    auto* kept = new KeptTurnedPicture();
    if (cairo_surface_set_user_data(picture, &kKeptKey, kept,
                                    [](void* p) { delete static_cast<KeptTurnedPicture*>(p); }) != CAIRO_STATUS_SUCCESS) {
        delete kept;
        return nullptr;
    }
    return kept;
}

// The source of `cr` drawn within `shown` through a coverage mask, alone on
// a transparent picture: the `w` × `h` device pixels from (x0, y0) on, as
// drawing it on the target of `cr` adds them. They are drawn on a picture
// of the target's own size and place, so that Cairo samples the picture at
// the very points it samples it at there (where it puts a picture's points
// in fixed point depends on where the drawing lies on its target). Only
// where the drawing lies within the clip in force on the target. Null when
// it could not be drawn.
cairo_surface_t* turnedPictureAlone(cairo_t* cr, const gfx::Rect& shown, double opacity, int x0, int y0, int w,
                                    int h) {
    cairo_surface_t* target = cairo_get_group_target(cr);
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    double dox = 0, doy = 0;
    cairo_surface_get_device_offset(target, &dox, &doy);
    // Only the pixels drawn are touched of this picture's fresh memory.
    cairo_surface_t* whole = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, tw, th);
    cairo_surface_set_device_offset(whole, dox, doy);
    cairo_t* wc = cairo_create(whole);
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    cairo_set_matrix(wc, &m);
    cairo_set_source(wc, cairo_get_source(cr));
    bool drawn = paintThroughCoverageMask(wc, shown, opacity) && cairo_status(wc) == CAIRO_STATUS_SUCCESS;
    cairo_destroy(wc);
    cairo_surface_t* out = nullptr;
    if (drawn && cairo_surface_status(whole) == CAIRO_STATUS_SUCCESS) {
        out = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
        if (cairo_surface_status(out) == CAIRO_STATUS_SUCCESS) {
            cairo_surface_flush(whole);
            cairo_surface_flush(out);
            const unsigned char* from = cairo_image_surface_get_data(whole);
            unsigned char* to = cairo_image_surface_get_data(out);
            const std::size_t fromStride = std::size_t(cairo_image_surface_get_stride(whole));
            const std::size_t toStride = std::size_t(cairo_image_surface_get_stride(out));
            // Device space → the whole picture's pixels; what lies off it
            // stays transparent, as nothing is drawn there on the target.
            const int px = x0 + int(dox), py = y0 + int(doy);
            const int cx0 = std::max(px, 0), cx1 = std::min(px + w, tw);
            for (int y = std::max(py, 0); from && to && cx1 > cx0 && y < std::min(py + h, th); ++y)
                std::memcpy(to + std::size_t(y - py) * toStride + std::size_t(cx0 - px) * 4,
                            from + std::size_t(y) * fromStride + std::size_t(cx0) * 4, std::size_t(cx1 - cx0) * 4);
            cairo_surface_mark_dirty(out);
        } else {
            cairo_surface_destroy(out);
            out = nullptr;
        }
    }
    cairo_surface_destroy(whole);
    return out;
}

// Draws the source of `cr` (the picture `picture` through `toPattern`)
// within `shown` from its kept raster when it stands as when kept, keeping
// it when it is drawn the same way twice running. Only where the whole
// picture lies within a clip on whole pixels, so that the raster holds all
// of it and the clip takes none of its coverage. NO when nothing was drawn.
bool paintKeptTurnedPicture(cairo_t* cr, cairo_surface_t* picture, const cairo_matrix_t& toPattern,
                            const gfx::Rect& shown, double opacity) {
    if (!drawsOnImagePixels(cr)) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double x0 = 0, y0 = 0, x1 = 0, y1 = 0;
    boundsThrough(m, shown, &x0, &y0, &x1, &y1);
    x0 = std::floor(x0); y0 = std::floor(y0);
    x1 = std::ceil(x1); y1 = std::ceil(y1);
    double ox = std::floor(m.x0), oy = std::floor(m.y0);
    if (!std::isfinite(x0) || !std::isfinite(y0) || !std::isfinite(x1) || !std::isfinite(y1) ||
        !std::isfinite(ox) || !std::isfinite(oy) || x1 <= x0 || y1 <= y0 ||
        (x1 - x0) * (y1 - y0) > kMaxKeptPixels)
        return false;

    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool within = clip->status == CAIRO_STATUS_SUCCESS && clip->num_rectangles == 1 &&
                  clip->rectangles[0].x <= x0 && clip->rectangles[0].y <= y0 &&
                  clip->rectangles[0].x + clip->rectangles[0].width >= x1 &&
                  clip->rectangles[0].y + clip->rectangles[0].height >= y1;
    cairo_rectangle_list_destroy(clip);
    cairo_set_matrix(cr, &m);
    if (!within) return false;

    KeptTurnedPicture* kept = keptTurnedPicture(picture);
    if (!kept) return false;
    KeptTurnedPicture::Way way;
    way.xx = m.xx; way.yx = m.yx; way.xy = m.xy; way.yy = m.yy;
    way.fx = m.x0 - ox; way.fy = m.y0 - oy;
    way.toPattern = toPattern;
    way.sx = shown.origin.x; way.sy = shown.origin.y; way.sw = shown.size.width; way.sh = shown.size.height;
    way.opacity = opacity;

    std::lock_guard lock(kept->mutex);
    KeptTurnedPicture::Raster* raster = kept->rasterFor(way);
    if (!raster) {
        if (!kept->seenAgain(way)) return false;
        // Drawn this way lately: keep it.
        cairo_surface_t* pixels = turnedPictureAlone(cr, shown, opacity, int(x0), int(y0), int(x1 - x0), int(y1 - y0));
        if (!pixels) return false;
        raster = &kept->freeRaster();
        if (raster->pixels) cairo_surface_destroy(raster->pixels);
        raster->pixels = pixels;
        raster->way = way;
        raster->dx = int(x0 - ox);
        raster->dy = int(y0 - oy);
    }
    raster->used = ++kept->draws;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_set_source_surface(cr, raster->pixels, ox + raster->dx, oy + raster->dy);
    cairo_paint(cr);
    cairo_restore(cr);
    return true;
}

// Where a picture whose pixels never change is opaque, worked out once and
// kept with it: whether every pixel is, and for each row the columns
// [first, end) that are all opaque (none when the opaque pixels of the row
// do not lie in one run): a picture translucent only at its rounded corners
// is opaque across most of each row.
struct PictureOpacity {
    bool opaque = false;
    std::vector<std::pair<int, int>> rows;
};

const PictureOpacity& pictureOpacity(cairo_surface_t* picture) {
    static cairo_user_data_key_t kOpacityKey;
    static const PictureOpacity kUnknown;
    static std::mutex mutex;
    if (cairo_surface_get_type(picture) != CAIRO_SURFACE_TYPE_IMAGE) return kUnknown;
    std::lock_guard lock(mutex);
    if (const void* known = cairo_surface_get_user_data(picture, &kOpacityKey))
        return *static_cast<const PictureOpacity*>(known);
    auto* answer = new PictureOpacity;
    cairo_format_t format = cairo_image_surface_get_format(picture);
    if (format == CAIRO_FORMAT_RGB24) {
        answer->opaque = true;
    } else if (format == CAIRO_FORMAT_ARGB32) {
        cairo_surface_flush(picture);
        const unsigned char* data = cairo_image_surface_get_data(picture);
        int w = cairo_image_surface_get_width(picture), h = cairo_image_surface_get_height(picture);
        std::size_t stride = std::size_t(cairo_image_surface_get_stride(picture));
        answer->opaque = data != nullptr;
        if (data) answer->rows.resize(std::size_t(std::max(h, 0)));
        for (int y = 0; data && y < h; ++y) {
            const auto* row = reinterpret_cast<const std::uint32_t*>(data + std::size_t(y) * stride);
            int first = 0, end = w;
            while (first < w && (row[first] >> 24) != 0xff) ++first;
            while (end > first && (row[end - 1] >> 24) != 0xff) --end;
            std::uint32_t all = 0xff000000u;
            for (int x = first; x < end; ++x) all &= row[x];
            if (all != 0xff000000u) first = end = 0;
            answer->rows[std::size_t(y)] = {first, end};
            if (first != 0 || end != w) answer->opaque = false;
        }
    }
    if (cairo_surface_set_user_data(picture, &kOpacityKey, answer,
                                    [](void* d) { delete static_cast<PictureOpacity*>(d); }) != CAIRO_STATUS_SUCCESS) {
        delete answer;
        return kUnknown;
    }
    return *answer;
}

// One row of a picture moved right by a fraction of a pixel: each pixel
// blends two neighbours with the weight in 128ths Cairo's bilinear filter
// gives them (the vertical weight being zero), the same pixels to the bit.
// `u` is the source column of the first pixel's left neighbour; columns
// beyond the picture repeat its edge. `Over`: the blended pixels go over
// the row's pixels (premultiplied, as pixman rounds it: each channel of the
// row times the blend's transparency, divided by 255 rounded, plus the
// blend's channel); else they replace them (an opaque picture).
#if SHIFTED_ROWS_WIDE
// As the four-at-a-time loop of blendShiftedRow below, eight pixels at a
// time from pixel i on (the same sums in each 16-bit lane); answers where
// it stopped.
template <bool Over>
__attribute__((target("avx2"))) int blendShiftedEight(const std::uint32_t* src, int srcWidth, std::uint32_t* dst,
                                                      int count, int u, int weight, int i) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i right = _mm256_set1_epi16(short(weight)), left = _mm256_set1_epi16(short(128 - weight));
    const __m256i ones = _mm256_set1_epi16(0xff), half = _mm256_set1_epi16(0x80), by257 = _mm256_set1_epi16(0x101);
    for (; i + 8 <= count && u + i + 8 < srcWidth; i += 8) {
        const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + u + i));
        const __m256i q = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(src + u + i + 1));
        const __m256i lo = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(p, zero), left),
                                                              _mm256_mullo_epi16(_mm256_unpacklo_epi8(q, zero), right)),
                                             7);
        const __m256i hi = _mm256_srli_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(p, zero), left),
                                                              _mm256_mullo_epi16(_mm256_unpackhi_epi8(q, zero), right)),
                                             7);
        __m256i out = _mm256_packus_epi16(lo, hi);
        if constexpr (Over) {
            const __m256i under = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(dst + i));
            const __m256i clearLo =
                _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(lo, 0xff), 0xff), ones);
            const __m256i clearHi =
                _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(hi, 0xff), 0xff), ones);
            const __m256i uLo = _mm256_mulhi_epu16(
                _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpacklo_epi8(under, zero), clearLo), half), by257);
            const __m256i uHi = _mm256_mulhi_epu16(
                _mm256_adds_epu16(_mm256_mullo_epi16(_mm256_unpackhi_epi8(under, zero), clearHi), half), by257);
            out = _mm256_adds_epu8(out, _mm256_packus_epi16(uLo, uHi));
        }
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(dst + i), out);
    }
    return i;
}

bool wideShiftedRows() {
    static const bool can = __builtin_cpu_supports("avx2");
    return can;
}
#endif

template <bool Over>
void blendShiftedRow(const std::uint32_t* src, int srcWidth, std::uint32_t* dst, int count, int u, int weight) {
    auto blendOne = [&](int i) {
        int a = std::clamp(u + i, 0, srcWidth - 1), b = std::clamp(u + i + 1, 0, srcWidth - 1);
        std::uint32_t p = src[a], q = src[b], out = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            std::uint32_t c = (((p >> shift) & 0xff) * std::uint32_t(128 - weight) +
                               ((q >> shift) & 0xff) * std::uint32_t(weight)) >> 7;
            out |= c << shift;
        }
        if constexpr (Over) {
            const std::uint32_t under = dst[i], clear = 255 - (out >> 24);
            std::uint32_t mixed = 0;
            for (int shift = 0; shift < 32; shift += 8) {
                const std::uint32_t t = ((under >> shift) & 0xff) * clear + 0x80;
                const std::uint32_t c = std::min<std::uint32_t>(255, ((out >> shift) & 0xff) + ((t * 257) >> 16));
                mixed |= c << shift;
            }
            out = mixed;
        }
        dst[i] = out;
    };
    int i = 0;
    for (; i < count && u + i < 0; ++i) blendOne(i);
#if SHIFTED_ROWS_WIDE
    if (count - i >= 8 && wideShiftedRows()) i = blendShiftedEight<Over>(src, srcWidth, dst, count, u, weight, i);
#endif
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i right = _mm_set1_epi16(short(weight)), left = _mm_set1_epi16(short(128 - weight));
    const __m128i ones = _mm_set1_epi16(0xff), half = _mm_set1_epi16(0x80), by257 = _mm_set1_epi16(0x101);
    for (; i + 4 <= count && u + i + 4 < srcWidth; i += 4) {
        __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + u + i));
        __m128i q = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + u + i + 1));
        __m128i lo = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpacklo_epi8(p, zero), left),
                                                  _mm_mullo_epi16(_mm_unpacklo_epi8(q, zero), right)), 7);
        __m128i hi = _mm_srli_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_unpackhi_epi8(p, zero), left),
                                                  _mm_mullo_epi16(_mm_unpackhi_epi8(q, zero), right)), 7);
        __m128i out = _mm_packus_epi16(lo, hi);
        if constexpr (Over) {
            const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
            const __m128i clearLo = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff), ones);
            const __m128i clearHi = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff), ones);
            const __m128i uLo = _mm_mulhi_epu16(
                _mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(under, zero), clearLo), half), by257);
            const __m128i uHi = _mm_mulhi_epu16(
                _mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(under, zero), clearHi), half), by257);
            out = _mm_adds_epu8(out, _mm_packus_epi16(uLo, uHi));
        }
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), out);
    }
#endif
    for (; i < count; ++i) blendOne(i);
}

// Writes the pixels of `shown` (user space, under the current matrix `m`,
// which only scales and moves) that lie in device rows and columns it
// covers whole and within the clip: `rows(x, y, count, to)` writes `count`
// pixels of device row y from device column x on into `to`; with
// `inBands`, for rows that cost more than a copy, the rows are written at
// once on the band pool (`rows` then writes nothing but its row, and
// scratch of its own only per thread). The rest of
// `shown` (the partly covered rows and columns at its sides, the pixels a
// clip between pixels covers in part) is left to Cairo, with the source of
// `cr`, when `restAgrees(xc, yc)` (the centre of the device extents of
// Cairo's composite of the rest) holds; else nothing is drawn. NO when it
// does not apply and nothing was drawn.
template <class Rows>
bool paintWholeColumns(cairo_t* cr, const cairo_matrix_t& m, const gfx::Rect& shown, Rows&& rows) {
    return paintWholeColumns(cr, m, shown, rows, [](double, double) { return true; });
}

template <class Rows, class Agrees>
bool paintWholeColumns(cairo_t* cr, const cairo_matrix_t& m, const gfx::Rect& shown, Rows&& rows,
                       Agrees&& restAgrees, bool inBands = false) {
    if (!drawsOnImagePixels(cr) || cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return false;
    cairo_surface_t* target = cairo_get_group_target(cr);
    cairo_format_t targetFormat = cairo_image_surface_get_format(target);
    // On a window's surface (RGB24) the byte above the colours is unused; the
    // colours come out of the blend as on an ARGB32 target.
    if (targetFormat != CAIRO_FORMAT_ARGB32 && targetFormat != CAIRO_FORMAT_RGB24) return false;
    if (m.xy != 0 || m.yx != 0 || !(m.xx > 0) || !(m.yy > 0)) return false;
    double sx0 = shown.minX() * m.xx + m.x0, sx1 = shown.maxX() * m.xx + m.x0;
    double sy0 = shown.minY() * m.yy + m.y0, sy1 = shown.maxY() * m.yy + m.y0;
    if (!std::isfinite(sx0) || !std::isfinite(sx1) || !std::isfinite(sy0) || !std::isfinite(sy1)) return false;
    // The rows and columns covered whole.
    double cx0 = std::ceil(sx0), cx1 = std::floor(sx1);
    const double cy0 = std::ceil(sy0), cy1 = std::floor(sy1);
    if (!(cx1 > cx0) || !(cy1 > cy0)) return false;

    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* clip = cairo_copy_clip_rectangle_list(cr);
    bool wholePixels = clip->status == CAIRO_STATUS_SUCCESS;
    for (int i = 0; wholePixels && i < clip->num_rectangles; ++i) {
        const cairo_rectangle_t& r = clip->rectangles[i];
        wholePixels = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                      r.height == std::floor(r.height);
    }
    // The pixels written here: the columns covered whole, within the whole
    // pixels of the clip. A clip between pixels (a page masked to its bounds
    // where the scroll offset left it) keeps its edge pixels for Cairo. The
    // renderer clips only to convex shapes (bounds, square or rounded,
    // turned or not), so a clip that holds the corners of a rectangle holds
    // all of it. The corners are taken a 256th of a pixel in, the precision
    // of Cairo's edges.
    double rx0 = cx0, rx1 = cx1, ry0 = cy0, ry1 = cy1;
    if (!wholePixels) {
        double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
        cairo_clip_extents(cr, &ex0, &ey0, &ex1, &ey1);
        rx0 = std::max(rx0, std::ceil(ex0));
        rx1 = std::min(rx1, std::floor(ex1));
        ry0 = std::max(ry0, std::ceil(ey0));
        ry1 = std::min(ry1, std::floor(ey1));
        constexpr double kIn = 1.0 / 256;
        bool holds = rx1 > rx0 && ry1 > ry0 && cairo_in_clip(cr, rx0 + kIn, ry0 + kIn) &&
                     cairo_in_clip(cr, rx1 - kIn, ry0 + kIn) && cairo_in_clip(cr, rx0 + kIn, ry1 - kIn) &&
                     cairo_in_clip(cr, rx1 - kIn, ry1 - kIn);
        if (!holds) {
            cairo_set_matrix(cr, &m);
            cairo_rectangle_list_destroy(clip);
            return false;
        }
    }
    cairo_set_matrix(cr, &m);
    cairo_rectangle_t inside{rx0, ry0, rx1 - rx0, ry1 - ry0};
    int pieces = wholePixels ? clip->num_rectangles : 1;
    const cairo_rectangle_t* rectangles = wholePixels ? clip->rectangles : &inside;

    double dox = 0, doy = 0;
    cairo_surface_get_device_offset(target, &dox, &doy);
    int dstW = cairo_image_surface_get_width(target), dstH = cairo_image_surface_get_height(target);

    // The rest, for Cairo: the partly covered rows and columns at the sides,
    // and the pixels a clip between pixels covers in part.
    const double bx0 = std::floor(sx0), bx1 = std::ceil(sx1), by0 = std::floor(sy0), by1 = std::ceil(sy1);
    std::vector<cairo_rectangle_t> rest;
    auto part = [&](double x0, double y0, double x1, double y1) {
        if (x1 > x0 && y1 > y0) rest.push_back({x0, y0, x1 - x0, y1 - y0});
    };
    part(bx0, by0, bx1, ry0);
    part(bx0, ry1, bx1, by1);
    part(bx0, ry0, rx0, ry1);
    part(rx1, ry0, bx1, ry1);
    // The rest within `shown` and the clip: where Cairo composites it.
    auto clipRest = [&] {
        cairo_new_path(cr);
        cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        for (const cairo_rectangle_t& r : rest) cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        cairo_clip(cr);
    };
    if (!rest.empty()) {
        cairo_save(cr);
        clipRest();
        double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
        cairo_clip_extents(cr, &ex0, &ey0, &ex1, &ey1);
        cairo_restore(cr);
        ex0 = std::max(ex0, -dox);
        ey0 = std::max(ey0, -doy);
        ex1 = std::min(ex1, dstW - dox);
        ey1 = std::min(ey1, dstH - doy);
        if (ex1 > ex0 && ey1 > ey0 && !restAgrees((ex0 + ex1) / 2, (ey0 + ey1) / 2)) {
            cairo_rectangle_list_destroy(clip);
            return false;
        }
    }

    cairo_surface_flush(target);
    unsigned char* dstData = cairo_image_surface_get_data(target);
    std::size_t dstStride = std::size_t(cairo_image_surface_get_stride(target));
    if (dstData) {
        for (int i = 0; i < pieces; ++i) {
            const cairo_rectangle_t& r = rectangles[i];
            // Device space → the target's pixels.
            int x0 = int(std::max({rx0, r.x, -dox}) + dox), x1 = int(std::min({rx1, r.x + r.width, dstW - dox}) + dox);
            int y0 = int(std::max({ry0, r.y, -doy}) + doy), y1 = int(std::min({ry1, r.y + r.height, dstH - doy}) + doy);
            if (x1 <= x0 || y1 <= y0) continue;
            auto band = [&](int first, int end) {
                for (int y = y0 + first; y < y0 + end; ++y)
                    rows(int(x0 - dox), int(y - doy), x1 - x0,
                         reinterpret_cast<std::uint32_t*>(dstData + std::size_t(y) * dstStride) + x0);
            };
            // Each row writes only itself: rows that are more than copies
            // are drawn in bands at once (copied rows are done sooner by one
            // thread than handed to others).
            if (inBands) base::BandPool::shared().runRows(y1 - y0, x1 - x0, band);
            else band(0, y1 - y0);
            cairo_surface_mark_dirty_rectangle(target, x0, y0, x1 - x0, y1 - y0);
        }
    }
    cairo_rectangle_list_destroy(clip);

    if (!rest.empty()) {
        clipRest();
        cairo_set_matrix(cr, &m);
        cairo_paint(cr);
    }
    return true;
}

// Draws the source of `cr`, a picture standing upright at its own size and
// moved right by a fraction of a pixel (whole pixels down), within `shown`:
// Cairo samples each pixel bilinearly from four neighbours, though two
// carry no weight. An opaque picture standing on whole pixels is copied as
// it is (going over anything, it replaces it). The columns the picture
// covers whole are blended here a row at a time, within the clip; the
// partly covered columns at its sides are left to Cairo. A picture that is
// not opaque goes over what is there, except across the opaque run of each
// row (`opacity`). NO when it does not apply and nothing was drawn.
bool paintShiftedPicture(cairo_t* cr, cairo_surface_t* picture, const cairo_matrix_t& toPattern,
                         const gfx::Rect& shown, const PictureOpacity& opacity) {
    cairo_format_t format = cairo_image_surface_get_format(picture);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    if (m.xx != 1 || m.yy != 1 || m.xy != 0 || m.yx != 0) return false;
    if (toPattern.xx != 1 || toPattern.yy != 1 || toPattern.xy != 0 || toPattern.yx != 0) return false;
    // Where the picture's origin lands in device space.
    double tx = m.x0 - toPattern.x0, ty = m.y0 - toPattern.y0;
    // On whole pixels an opaque picture is copied; a translucent one is left
    // to Cairo.
    if (!std::isfinite(tx) || !std::isfinite(ty) || ty != std::floor(ty)) return false;
    if (tx == std::floor(tx) && !opacity.opaque) return false;
    if (std::fabs(tx) > 1 << 20 || std::fabs(ty) > 1 << 20) return false;

    // pixman's sample point for column x lies at x - tx, in 16.16.
    std::int64_t v = std::llround(-tx * 65536.0);
    int u0 = int(v >> 16), weight = int((v >> 9) & 0x7f);
    cairo_surface_flush(picture);
    const unsigned char* srcData = cairo_image_surface_get_data(picture);
    int srcW = cairo_image_surface_get_width(picture), srcH = cairo_image_surface_get_height(picture);
    std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(picture));
    if (!srcData || srcW <= 0 || srcH <= 0) return false;
    return paintWholeColumns(cr, m, shown, [&](int x, int y, int count, std::uint32_t* to) {
        const int u = x + u0;
        const int row = std::clamp(int(y - ty), 0, srcH - 1);
        const auto* from = reinterpret_cast<const std::uint32_t*>(srcData + std::size_t(row) * srcStride);
        if (opacity.opaque) {
            if (weight == 0 && u >= 0 && u + count <= srcW) std::copy_n(from + u, count, to);
            else blendShiftedRow<false>(from, srcW, to, count, u, weight);
            return;
        }
        // Pixels blended from two opaque neighbours are opaque: going
        // over the row leaves them as they are, so they are copied.
        int in0 = 0, in1 = 0;
        if (std::size_t(row) < opacity.rows.size()) {
            const auto [first, end] = opacity.rows[std::size_t(row)];
            if (end > first) {
                in0 = first == 0 ? 0 : std::clamp(first - u, 0, count);
                in1 = end == srcW ? count : std::clamp(end - 1 - u, 0, count);
            }
        }
        if (in1 <= in0) {
            blendShiftedRow<true>(from, srcW, to, count, u, weight);
            return;
        }
        blendShiftedRow<true>(from, srcW, to, in0, u, weight);
        blendShiftedRow<false>(from, srcW, to + in0, in1 - in0, u + in0, weight);
        blendShiftedRow<true>(from, srcW, to + in1, count - in1, u + in1, weight);
    });
}

#if SHIFTED_ROWS_WIDE
// Each 128-bit half: a column and the next blended down (16-bit channels);
// the two device pixels between them, weighted across by `even` and `odd`.
__attribute__((target("avx2"))) inline __m256i doubledPairs(__m256i columns, __m256i even, __m256i odd) {
    const __m256i pairs = _mm256_unpacklo_epi16(columns, _mm256_unpackhi_epi64(columns, columns));
    const __m256i a = _mm256_srli_epi32(_mm256_madd_epi16(pairs, even), 14);
    const __m256i b = _mm256_srli_epi32(_mm256_madd_epi16(pairs, odd), 14);
    return _mm256_packs_epi32(a, b);
}

// Two rows' pixels blended down in 128ths, 16-bit channels.
__attribute__((target("avx2"))) inline __m256i doubledDown(__m256i t, __m256i b, __m256i upper, __m256i lower) {
    return _mm256_add_epi16(_mm256_mullo_epi16(t, upper), _mm256_mullo_epi16(b, lower));
}

// As the four-columns-at-a-time loop of doubledRow below, eight source
// columns (sixteen device pixels) at a time from pixel i and column c on
// (the same sums in each 128-bit half); answers the pixel where it stopped.
__attribute__((target("avx2"))) int doubledSixteen(const std::uint32_t* top, const std::uint32_t* bottom,
                                                   int srcWidth, int c, int dy, int dxEven, int count,
                                                   std::uint32_t* to, int i) {
    const __m256i zero = _mm256_setzero_si256();
    const __m256i upper = _mm256_set1_epi16(short(128 - dy)), lower = _mm256_set1_epi16(short(dy));
    const int dxOdd = dxEven + 64;
    const __m256i even = _mm256_set1_epi32(int((std::uint32_t(dxEven) << 16) | std::uint32_t(128 - dxEven)));
    const __m256i odd = _mm256_set1_epi32(int((std::uint32_t(dxOdd) << 16) | std::uint32_t(128 - dxOdd)));
    for (; i + 16 <= count && c >= 0 && c + 8 < srcWidth; i += 16, c += 8) {
        const __m256i t0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + c));
        const __m256i t1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(top + c + 1));
        const __m256i b0 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + c));
        const __m256i b1 = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(bottom + c + 1));
        // Halves: columns c, c+1 | c+4, c+5 (pixels i..i+3 | i+8..i+11),
        // then c+2, c+3 | c+6, c+7 (pixels i+4..i+7 | i+12..i+15).
        const __m256i first = _mm256_packus_epi16(
            doubledPairs(doubledDown(_mm256_unpacklo_epi8(t0, zero), _mm256_unpacklo_epi8(b0, zero), upper, lower),
                         even, odd),
            doubledPairs(doubledDown(_mm256_unpacklo_epi8(t1, zero), _mm256_unpacklo_epi8(b1, zero), upper, lower),
                         even, odd));
        const __m256i second = _mm256_packus_epi16(
            doubledPairs(doubledDown(_mm256_unpackhi_epi8(t0, zero), _mm256_unpackhi_epi8(b0, zero), upper, lower),
                         even, odd),
            doubledPairs(doubledDown(_mm256_unpackhi_epi8(t1, zero), _mm256_unpackhi_epi8(b1, zero), upper, lower),
                         even, odd));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i), _mm256_permute2x128_si256(first, second, 0x20));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(to + i + 8), _mm256_permute2x128_si256(first, second, 0x31));
    }
    return i;
}
#endif

// One row of an opaque picture shown at twice its size: `count` pixels
// sampled bilinearly as pixman samples them, the first at `x` and each next
// half a source pixel on (16.16, the half-pixel already taken off), between
// source rows `top` and `bottom` weighted by `dy` in 128ths, the source
// padded at its sides: each channel's column blend of the two rows, in
// 128ths, then the blend of two columns, in 128ths of those, cut down once.
void doubledRow(const std::uint32_t* top, const std::uint32_t* bottom, int srcWidth, std::int64_t x, int dy,
                int count, std::uint32_t* to) {
    auto one = [&](std::int64_t at) {
        const int c = int(at >> 16), dx = int((at >> 9) & 0x7f);
        const int l = std::clamp(c, 0, srcWidth - 1), r = std::clamp(c + 1, 0, srcWidth - 1);
        std::uint32_t out = 0;
        for (int k = 0; k < 32; k += 8) {
            const std::uint32_t left = ((top[l] >> k) & 0xff) * std::uint32_t(128 - dy) +
                                       ((bottom[l] >> k) & 0xff) * std::uint32_t(dy);
            const std::uint32_t right = ((top[r] >> k) & 0xff) * std::uint32_t(128 - dy) +
                                        ((bottom[r] >> k) & 0xff) * std::uint32_t(dy);
            out |= ((left * std::uint32_t(128 - dx) + right * std::uint32_t(dx)) >> 14) << k;
        }
        return out;
    };
    int i = 0;
#if defined(__SSE2__)
    // From a point in the first half of a source pixel on, two device
    // pixels fall between the same two source columns, weighted by dx and
    // dx + 64: four columns at a time give eight pixels.
    if (i < count && (x & 0x8000)) {
        to[i++] = one(x);
        x += 0x8000;
    }
    const int dxEven = int((x >> 9) & 0x7f), dxOdd = dxEven + 64;
    const __m128i zero = _mm_setzero_si128();
    const __m128i upper = _mm_set1_epi16(short(128 - dy)), lower = _mm_set1_epi16(short(dy));
    const __m128i even = _mm_set1_epi32(int((std::uint32_t(dxEven) << 16) | std::uint32_t(128 - dxEven)));
    const __m128i odd = _mm_set1_epi32(int((std::uint32_t(dxOdd) << 16) | std::uint32_t(128 - dxOdd)));
    auto twoPixels = [&](__m128i columns) {
        // Left and right of each channel side by side, then across.
        const __m128i pairs = _mm_unpacklo_epi16(columns, _mm_unpackhi_epi64(columns, columns));
        const __m128i a = _mm_srli_epi32(_mm_madd_epi16(pairs, even), 14);
        const __m128i b = _mm_srli_epi32(_mm_madd_epi16(pairs, odd), 14);
        return _mm_packs_epi32(a, b);
    };
#if SHIFTED_ROWS_WIDE
    if (count - i >= 16 && wideShiftedRows()) {
        const int from = i;
        i = doubledSixteen(top, bottom, srcWidth, int(x >> 16), dy, dxEven, count, to, i);
        x += std::int64_t(i - from) * 0x8000;
    }
#endif
    for (int c = int(x >> 16); i + 8 <= count && c >= 0 && c + 4 < srcWidth; i += 8, c += 4, x += 0x40000) {
        const __m128i t0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c));
        const __m128i t1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(top + c + 1));
        const __m128i b0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + c));
        const __m128i b1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(bottom + c + 1));
        auto down = [&](__m128i t, __m128i b, bool high) {
            const __m128i tt = high ? _mm_unpackhi_epi8(t, zero) : _mm_unpacklo_epi8(t, zero);
            const __m128i bb = high ? _mm_unpackhi_epi8(b, zero) : _mm_unpacklo_epi8(b, zero);
            return _mm_add_epi16(_mm_mullo_epi16(tt, upper), _mm_mullo_epi16(bb, lower));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i),
                         _mm_packus_epi16(twoPixels(down(t0, b0, false)), twoPixels(down(t1, b1, false))));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(to + i + 4),
                         _mm_packus_epi16(twoPixels(down(t0, b0, true)), twoPixels(down(t1, b1, true))));
    }
#endif
    for (; i < count; ++i, x += 0x8000) to[i] = one(x);
}

// Pixels of a picture (premultiplied) over a row: each channel of what is
// under times what the pixel leaves clear, divided by 255 rounded, added
// with saturation, as Cairo's blend does it.
void overRow(const std::uint32_t* src, std::uint32_t* dst, int count) {
    int i = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128i ones = _mm_set1_epi16(0xff), half = _mm_set1_epi16(0x80), by257 = _mm_set1_epi16(0x101);
    for (; i + 4 <= count; i += 4) {
        const __m128i over = _mm_loadu_si128(reinterpret_cast<const __m128i*>(src + i));
        const __m128i under = _mm_loadu_si128(reinterpret_cast<const __m128i*>(dst + i));
        const __m128i lo = _mm_unpacklo_epi8(over, zero), hi = _mm_unpackhi_epi8(over, zero);
        const __m128i clearLo = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(lo, 0xff), 0xff), ones);
        const __m128i clearHi = _mm_xor_si128(_mm_shufflehi_epi16(_mm_shufflelo_epi16(hi, 0xff), 0xff), ones);
        const __m128i uLo =
            _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpacklo_epi8(under, zero), clearLo), half), by257);
        const __m128i uHi =
            _mm_mulhi_epu16(_mm_adds_epu16(_mm_mullo_epi16(_mm_unpackhi_epi8(under, zero), clearHi), half), by257);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + i), _mm_adds_epu8(over, _mm_packus_epi16(uLo, uHi)));
    }
#endif
    for (; i < count; ++i) {
        const std::uint32_t p = src[i], under = dst[i], clear = 255 - (p >> 24);
        std::uint32_t mixed = 0;
        for (int shift = 0; shift < 32; shift += 8) {
            const std::uint32_t t = ((under >> shift) & 0xff) * clear + 0x80;
            mixed |= std::min<std::uint32_t>(255, ((p >> shift) & 0xff) + ((t * 257) >> 16)) << shift;
        }
        dst[i] = mixed;
    }
}

// Draws the source of `cr`, a picture standing upright at half the device's
// pixels (a picture of one pixel a point on a screen of two, or a hair off
// that), within `shown`: the rows and columns the picture covers whole,
// sampled here as pixman samples them (each device pixel's centre taken to
// the picture in 16.16, bilinear in 128ths, the picture padded), copied
// when the picture is opaque, else gone over what is there; the rest left
// to Cairo. NO when it does not apply and nothing was drawn.
bool paintDoubledPicture(cairo_t* cr, cairo_surface_t* picture, const cairo_matrix_t& toPattern,
                         const gfx::Rect& shown, const PictureOpacity& opacity) {
    cairo_format_t format = cairo_image_surface_get_format(picture);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    // Device → picture: half a pixel a device pixel, no turn.
    cairo_matrix_t toDevicePattern = m;
    if (cairo_matrix_invert(&toDevicePattern) != CAIRO_STATUS_SUCCESS) return false;
    cairo_matrix_multiply(&toDevicePattern, &toDevicePattern, &toPattern);
    if (toDevicePattern.xy != 0 || toDevicePattern.yx != 0) return false;
    const double ox = toDevicePattern.x0, oy = toDevicePattern.y0;
    if (!std::isfinite(ox) || !std::isfinite(oy) || std::fabs(ox) > 1 << 20 || std::fabs(oy) > 1 << 20)
        return false;
    cairo_surface_flush(picture);
    const unsigned char* srcData = cairo_image_surface_get_data(picture);
    int srcW = cairo_image_surface_get_width(picture), srcH = cairo_image_surface_get_height(picture);
    std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(picture));
    if (!srcData || srcW <= 0 || srcH <= 0) return false;
    // pixman's sample point of device pixel x: (x + ½)·½ + ox, less half a
    // source pixel for the bilinear filter, in 16.16.
    std::int64_t startX = std::llround(ox * 65536.0) + 0x4000 - 0x8000;
    std::int64_t startY = std::llround(oy * 65536.0) + 0x4000 - 0x8000;
    // Half a pixel a device pixel in 16.16 and its move, for a composite
    // about (xc, yc); NO for any other map.
    auto fixedAbout = [&](double xc, double yc, std::int64_t* fx, std::int64_t* fy) {
        std::int32_t fixed[3][3];
        int xOffset = 0, yOffset = 0;
        ProjectiveMapper::cairoFixedMap(toDevicePattern, xc, yc, fixed, &xOffset, &yOffset);
        if (fixed[0][0] != 0x8000 || fixed[1][1] != 0x8000 || fixed[0][1] != 0 || fixed[1][0] != 0) return false;
        *fx = std::int64_t(fixed[0][2]) + std::int64_t(xOffset) * 0x8000 + 0x4000 - 0x8000;
        *fy = std::int64_t(fixed[1][2]) + std::int64_t(yOffset) * 0x8000 + 0x4000 - 0x8000;
        return true;
    };
    std::function<bool(double, double)> restAgrees = [](double, double) { return true; };
    // A map a hair off half a pixel (float transforms leave the scale of a
    // picture drawn at the screen's a few millionths off) is half in 16.16,
    // and moved so that pixman and the exact map agree at the middle of
    // Cairo's composite: its pixels are sampled as pixman samples that map,
    // where the rest left to Cairo is composited about a middle that gives
    // the same map.
    if (toDevicePattern.xx != 0.5 || toDevicePattern.yy != 0.5) {
        constexpr double kHair = 1.0 / 262144;
        if (!(std::fabs(toDevicePattern.xx - 0.5) < kHair && std::fabs(toDevicePattern.yy - 0.5) < kHair)) return false;
        double dox = 0, doy = 0;
        cairo_surface_get_device_offset(cairo_get_group_target(cr), &dox, &doy);
        if (dox != 0 || doy != 0) return false;
        // Cairo composites the picture over its clip to `shown`, within the
        // target.
        cairo_surface_t* target = cairo_get_group_target(cr);
        cairo_save(cr);
        cairo_new_path(cr);
        cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
        cairo_clip(cr);
        cairo_identity_matrix(cr);
        double ex0 = 0, ey0 = 0, ex1 = 0, ey1 = 0;
        cairo_clip_extents(cr, &ex0, &ey0, &ex1, &ey1);
        cairo_restore(cr);
        ex0 = std::max(ex0, 0.0);
        ey0 = std::max(ey0, 0.0);
        ex1 = std::min(ex1, double(cairo_image_surface_get_width(target)));
        ey1 = std::min(ey1, double(cairo_image_surface_get_height(target)));
        if (!(ex1 > ex0) || !(ey1 > ey0) || !fixedAbout((ex0 + ex1) / 2, (ey0 + ey1) / 2, &startX, &startY))
            return false;
        restAgrees = [&, startX, startY](double xc, double yc) {
            std::int64_t fx = 0, fy = 0;
            return fixedAbout(xc, yc, &fx, &fy) && fx == startX && fy == startY;
        };
    }
    return paintWholeColumns(cr, m, shown, [&](int x, int y, int count, std::uint32_t* to) {
        const std::int64_t vy = startY + std::int64_t(y) * 0x8000;
        const int row = int(vy >> 16), dy = int((vy >> 9) & 0x7f);
        const auto rowAt = [&](int r) {
            return reinterpret_cast<const std::uint32_t*>(srcData + std::size_t(std::clamp(r, 0, srcH - 1)) * srcStride);
        };
        const std::int64_t at = startX + std::int64_t(x) * 0x8000;
        if (opacity.opaque) {
            doubledRow(rowAt(row), rowAt(row + 1), srcW, at, dy, count, to);
            return;
        }
        thread_local std::vector<std::uint32_t> sampled;
        if (sampled.size() < std::size_t(count)) sampled.resize(std::size_t(count));
        doubledRow(rowAt(row), rowAt(row + 1), srcW, at, dy, count, sampled.data());
        overRow(sampled.data(), to, count);
    }, restAgrees, true);
}

} // namespace

bool LayerPainter::turnedAgainstPixels(const cairo_matrix_t& m) {
    // Terms this much smaller than the largest move no point by a
    // measurable part of a pixel (a residue of a quarter turn's cosine is
    // 6e-17): they count as zero.
    const double tiny = 1e-9 * std::max({std::fabs(m.xx), std::fabs(m.yx), std::fabs(m.xy), std::fabs(m.yy)});
    const bool upright = std::fabs(m.xy) <= tiny && std::fabs(m.yx) <= tiny;
    const bool quarter = std::fabs(m.xx) <= tiny && std::fabs(m.yy) <= tiny;
    return !upright && !quarter;
}

std::uint64_t LayerPainter::maskedPictureCount() { return maskedPictures.load(std::memory_order_relaxed); }

void LayerPainter::roundedRectPath(cairo_t* cr, const gfx::Rect& rect, double radius) {
    gfx::Rect r = rect.standardized();
    radius = std::min({radius, r.size.width / 2.0, r.size.height / 2.0});
    if (!(radius > 0)) {
        cairo_rectangle(cr, r.origin.x, r.origin.y, r.size.width, r.size.height);
        return;
    }
    double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    cairo_new_sub_path(cr);
    cairo_arc(cr, x1 - radius, y0 + radius, radius, -M_PI / 2, 0);
    cairo_arc(cr, x1 - radius, y1 - radius, radius, 0, M_PI / 2);
    cairo_arc(cr, x0 + radius, y1 - radius, radius, M_PI / 2, M_PI);
    cairo_arc(cr, x0 + radius, y0 + radius, radius, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr);
}

void LayerPainter::boundsPath(cairo_t* cr, const LayerState& state) {
    roundedRectPath(cr, state.bounds, state.cornerRadius);
}

double LayerPainter::deviceScale(cairo_t* cr) {
    cairo_matrix_t m;
    cairo_get_matrix(cr, &m);
    double s = std::max(std::hypot(m.xx, m.yx), std::hypot(m.xy, m.yy));
    return std::isfinite(s) && s > 0 ? std::clamp(s, 0.05, 16.0) : 1.0;
}

void LayerPainter::paint(cairo_t* cr, const LayerState& state, double opacity, const gfx::Image* bitmapPicture) {
    if (!(opacity > 0) || !finiteRect(state.bounds)) return;
    paintShadow(cr, state, opacity, bitmapPicture);
    paintBody(cr, state, opacity, bitmapPicture);
}

void LayerPainter::paintBody(cairo_t* cr, const LayerState& state, double opacity, const gfx::Image* bitmapPicture) {
    if (!(opacity > 0) || !finiteRect(state.bounds)) return;
    paintBackground(cr, state, opacity);
    // Pictures that fill or fit square bounds keep within them by
    // themselves; a clip to the bounds would only cost (and, between pixels,
    // keep the pictures from being blended a row at a time).
    bool within = !(state.cornerRadius > 0) && (state.contentsGravity == ContentsGravity::Resize ||
                                                state.contentsGravity == ContentsGravity::ResizeAspect);
    bool clip = state.masksToBounds && !within;
    if (clip) {
        cairo_save(cr);
        boundsPath(cr, state);
        cairo_clip(cr);
    }
    paintContents(cr, state, opacity, bitmapPicture);
    paintDrawnContents(cr, state, opacity);
    if (clip) cairo_restore(cr);
    paintBorder(cr, state, opacity);
}

void LayerPainter::paintBackground(cairo_t* cr, const LayerState& state, double opacity) {
    if (state.backgroundColor.isClear() || state.bounds.isEmpty()) return;
    setColor(cr, state.backgroundColor, opacity);
    cairo_new_path(cr);
    boundsPath(cr, state);
    cairo_fill(cr);
}

void LayerPainter::paintBorder(cairo_t* cr, const LayerState& state, double opacity) {
    double width = state.borderWidth;
    if (!(width > 0) || state.borderColor.isClear() || state.bounds.isEmpty()) return;
    // The border lies inside the bounds.
    width = std::min({width, state.bounds.width() / 2.0, state.bounds.height() / 2.0});
    setColor(cr, state.borderColor, opacity);
    cairo_new_path(cr);
    roundedRectPath(cr, state.bounds.inset(float(width / 2), float(width / 2)),
                    std::max(0.0, state.cornerRadius - width / 2));
    cairo_set_line_width(cr, width);
    cairo_stroke(cr);
}

gfx::Rect LayerPainter::gravityRect(ContentsGravity gravity, const gfx::Rect& bounds, gfx::Size c) {
    gfx::Rect b = bounds.standardized();
    float w = c.width, h = c.height;
    switch (gravity) {
    case ContentsGravity::Resize:
        return b;
    case ContentsGravity::ResizeAspect:
    case ContentsGravity::ResizeAspectFill: {
        if (!(w > 0) || !(h > 0)) return b;
        float sx = b.size.width / w, sy = b.size.height / h;
        float s = gravity == ContentsGravity::ResizeAspect ? std::min(sx, sy) : std::max(sx, sy);
        w *= s;
        h *= s;
        return {b.midX() - w / 2, b.midY() - h / 2, w, h};
    }
    default:
        break;
    }
    float x = b.midX() - w / 2, y = b.midY() - h / 2;
    switch (gravity) {
    case ContentsGravity::Top: y = b.minY(); break;
    case ContentsGravity::Bottom: y = b.maxY() - h; break;
    case ContentsGravity::Left: x = b.minX(); break;
    case ContentsGravity::Right: x = b.maxX() - w; break;
    case ContentsGravity::TopLeft: x = b.minX(); y = b.minY(); break;
    case ContentsGravity::TopRight: x = b.maxX() - w; y = b.minY(); break;
    case ContentsGravity::BottomLeft: x = b.minX(); y = b.maxY() - h; break;
    case ContentsGravity::BottomRight: x = b.maxX() - w; y = b.maxY() - h; break;
    default: break;
    }
    return {x, y, w, h};
}

void LayerPainter::paintPicture(cairo_t* cr, cairo_surface_t* surface, gfx::PixelSize pixels,
                                gfx::ImageOrientation orientation, double pointsPerPixel,
                                const gfx::Rect& source, const gfx::Rect& target, double opacity,
                                bool unchanging) {
    if (!surface || pixels.isEmpty() || !(opacity > 0) || !(pointsPerPixel > 0)) return;
    if (!(source.size.width > 0) || !(source.size.height > 0) || target.isEmpty()) return;
    if (!finiteRect(source) || !finiteRect(target)) return;
    bool swapped = static_cast<int>(orientation) % 4 >= 2;
    double ow = (swapped ? pixels.height : pixels.width) * pointsPerPixel;
    double oh = (swapped ? pixels.width : pixels.height) * pointsPerPixel;

    // raw pixels → oriented pixels → oriented points → user space.
    cairo_matrix_t toUser = orientationMatrix(orientation, pixels.width, pixels.height);
    double sx = target.size.width / source.size.width, sy = target.size.height / source.size.height;
    cairo_matrix_t place;
    cairo_matrix_init(&place, pointsPerPixel * sx, 0, 0, pointsPerPixel * sy, target.origin.x - source.origin.x * sx,
                      target.origin.y - source.origin.y * sy);
    cairo_matrix_multiply(&toUser, &toUser, &place);
    cairo_matrix_t toPattern = toUser;
    if (cairo_matrix_invert(&toPattern) != CAIRO_STATUS_SUCCESS) return;

    // Only the picture's own extent shows: a contents rectangle reaching
    // outside the unit square leaves that part transparent.
    double x0 = target.origin.x - source.origin.x * sx, y0 = target.origin.y - source.origin.y * sy;
    gfx::Rect extent(float(x0), float(y0), float(ow * sx), float(oh * sy));
    gfx::Rect shown = extent.intersection(target);
    if (shown.isEmpty()) return;

    cairo_save(cr);
    cairo_new_path(cr);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
    cairo_pattern_set_matrix(pattern, &toPattern);
    // Padding keeps the edges crisp; the clip (or mask) below bounds the
    // picture.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_set_source(cr, pattern);
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    bool turned = LayerPainter::turnedAgainstPixels(ctm);
    bool drawn = turned && unchanging && paintKeptTurnedPicture(cr, surface, toPattern, shown, opacity);
    if (!turned && unchanging && opacity >= 1)
        drawn = paintShiftedPicture(cr, surface, toPattern, shown, pictureOpacity(surface)) ||
                paintDoubledPicture(cr, surface, toPattern, shown, pictureOpacity(surface));
    if (!drawn && (!turned || !paintThroughCoverageMask(cr, shown, opacity))) {
        cairo_rectangle(cr, shown.origin.x, shown.origin.y, shown.size.width, shown.size.height);
        cairo_clip(cr);
        if (opacity >= 1) cairo_paint(cr);
        else cairo_paint_with_alpha(cr, opacity);
    }
    cairo_pattern_destroy(pattern);
    cairo_restore(cr);
}

void LayerPainter::paintContents(cairo_t* cr, const LayerState& state, double opacity,
                                 const gfx::Image* bitmapPicture) {
    const gfx::Image* image = state.contents ? state.contents.get() : bitmapPicture;
    if (!image || state.bounds.isEmpty()) return;
    gfx::PixelSize px = image->pixelSize();
    if (px.isEmpty()) return;
    double scale = state.contentsScale > 0 && std::isfinite(state.contentsScale) ? state.contentsScale : 1.0;
    bool swapped = static_cast<int>(image->orientation()) % 4 >= 2;
    double cw = (swapped ? px.height : px.width) / scale, ch = (swapped ? px.width : px.height) / scale;
    const gfx::Rect& unit = state.contentsRect;
    gfx::Rect source(float(unit.origin.x * cw), float(unit.origin.y * ch), float(unit.size.width * cw),
                     float(unit.size.height * ch));
    if (!(source.size.width > 0) || !(source.size.height > 0)) return;
    gfx::Rect target = gravityRect(state.contentsGravity, state.bounds, source.size);
    if (image->isStretchable() && state.contentsGravity == ContentsGravity::Resize &&
        image->orientation() == gfx::ImageOrientation::Up && unit == gfx::Rect(0, 0, 1, 1) && !target.isEmpty()) {
        // A stretchable picture filling the bounds keeps its caps at their
        // own size and stretches only the band between them, in nine parts,
        // each drawn from its own pixels alone (no blending across a cap's
        // edge). Caps too wide (or tall) for the bounds share what there is.
        const gfx::EdgeInsets caps = image->capInsets();
        auto capPixels = [&](float c, double limit) {
            return std::isfinite(c) && c > 0 ? std::min(std::round(double(c) * image->scale()), limit) : 0.0;
        };
        const double L = capPixels(caps.left, px.width), R = capPixels(caps.right, px.width - L);
        const double T = capPixels(caps.top, px.height), B = capPixels(caps.bottom, px.height - T);
        double l = L / scale, r = R / scale, t = T / scale, b = B / scale;
        const gfx::Rect d = target.standardized();
        if (l + r > d.size.width) {
            const double k = d.size.width / (l + r);
            l *= k;
            r *= k;
        }
        if (t + b > d.size.height) {
            const double k = d.size.height / (t + b);
            t *= k;
            b *= k;
        }
        const double sx[4] = {0, L, px.width - R, double(px.width)}, sy[4] = {0, T, px.height - B, double(px.height)};
        const double dx[4] = {d.minX(), d.minX() + l, d.maxX() - r, d.maxX()};
        const double dy[4] = {d.minY(), d.minY() + t, d.maxY() - b, d.maxY()};
        for (int j = 0; j < 3; ++j) {
            for (int i = 0; i < 3; ++i) {
                const int pw = int(sx[i + 1] - sx[i]), ph = int(sy[j + 1] - sy[j]);
                if (pw <= 0 || ph <= 0) continue;
                cairo_surface_t* part =
                    cairo_surface_create_for_rectangle(image->cairoSurface(), sx[i], sy[j], pw, ph);
                paintPicture(cr, part, gfx::PixelSize{pw, ph}, gfx::ImageOrientation::Up, 1.0 / scale,
                             gfx::Rect(0, 0, float(pw / scale), float(ph / scale)),
                             gfx::Rect(float(dx[i]), float(dy[j]), float(dx[i + 1] - dx[i]), float(dy[j + 1] - dy[j])),
                             opacity, false);
                cairo_surface_destroy(part);
            }
        }
        return;
    }
    paintPicture(cr, image->cairoSurface(), px, image->orientation(), 1.0 / scale, source, target, opacity, true);
}

void LayerPainter::paintDrawnContents(cairo_t* cr, const LayerState& state, double opacity) {
    const gfx::Image* image = state.drawnContents.get();
    if (!image || state.bounds.isEmpty()) return;
    gfx::PixelSize px = image->pixelSize();
    if (px.isEmpty()) return;
    // The drawn picture covers the bounds whatever its pixel size.
    paintPicture(cr, image->cairoSurface(), px, gfx::ImageOrientation::Up, 1.0,
                 gfx::Rect(0, 0, float(px.width), float(px.height)), state.bounds.standardized(), opacity, true);
}

bool LayerPainter::hasShadow(const LayerState& state) {
    return state.shadowOpacity > 0 && !state.shadowColor.isClear() && !state.bounds.isEmpty() &&
           finiteRect(state.bounds);
}

cairo_surface_t* LayerPainter::makeShadowMask(const LayerState& state, const gfx::Image* bitmapPicture, double k,
                                              int* margin) {
    if (!hasShadow(state) || !(k > 0)) return nullptr;
    double radius = std::isfinite(state.shadowRadius) ? std::max(0.0f, state.shadowRadius) : 0.0;
    int blur = int(std::lround(std::min(radius * k / 2, 256.0)));
    *margin = 3 * blur + 2;
    const gfx::Rect b = state.bounds.standardized();
    double pw = b.size.width * k + 2 * *margin, ph = b.size.height * k + 2 * *margin;
    if (!(pw < 8192) || !(ph < 8192)) return nullptr;
    cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, int(std::ceil(pw)), int(std::ceil(ph)));
    if (cairo_surface_status(mask) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(mask);
        return nullptr;
    }
    cairo_t* m = cairo_create(mask);
    cairo_translate(m, *margin, *margin);
    cairo_scale(m, k, k);
    cairo_translate(m, -b.origin.x, -b.origin.y);
    paintBody(m, state, 1, bitmapPicture);
    cairo_destroy(m);
    cairo_surface_flush(mask);
    boxBlur(cairo_image_surface_get_data(mask), cairo_image_surface_get_width(mask),
            cairo_image_surface_get_height(mask), cairo_image_surface_get_stride(mask), blur);
    cairo_surface_mark_dirty(mask);
    return mask;
}

void LayerPainter::paintShadowMask(cairo_t* cr, const LayerState& state, double opacity, cairo_surface_t* mask,
                                   double k, int margin) {
    if (!mask || !(opacity > 0) || !(k > 0)) return;
    const gfx::Rect b = state.bounds.standardized();
    cairo_save(cr);
    setColor(cr, state.shadowColor, opacity * std::min(1.0f, state.shadowOpacity));
    cairo_translate(cr, b.origin.x + state.shadowOffset.width, b.origin.y + state.shadowOffset.height);
    cairo_scale(cr, 1 / k, 1 / k);
    cairo_mask_surface(cr, mask, -margin, -margin);
    cairo_restore(cr);
}

void LayerPainter::paintShadow(cairo_t* cr, const LayerState& state, double opacity,
                               const gfx::Image* bitmapPicture) {
    if (!hasShadow(state) || !(opacity > 0)) return;
    double k = deviceScale(cr);
    int margin = 0;
    cairo_surface_t* mask = makeShadowMask(state, bitmapPicture, k, &margin);
    paintShadowMask(cr, state, opacity, mask, k, margin);
    if (mask) cairo_surface_destroy(mask);
}

} // namespace render
