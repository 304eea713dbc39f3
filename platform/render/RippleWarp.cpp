#include "platform/render/RippleWarp.h"

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build functions for AVX2 beside the rest, the
// rows are worked eight pixels at a time on processors that have it.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define RIPPLE_WIDE 1
#include <immintrin.h>
#else
#define RIPPLE_WIDE 0
#endif

namespace render {

namespace {

// How much the slope of the water lightens or darkens a pixel.
constexpr double kLight = 0.15;
constexpr double kMinLight = 0.6, kMaxLight = 1.4;

// Blends two premultiplied pixels, f of 256 parts towards b, rounded; two
// channels at a time.
inline std::uint32_t blend(std::uint32_t a, std::uint32_t b, std::uint32_t f) {
    const std::uint32_t g = 256 - f;
    const std::uint32_t rb = (((a & 0x00ff00ffu) * g + (b & 0x00ff00ffu) * f + 0x00800080u) >> 8) & 0x00ff00ffu;
    const std::uint32_t ag = (((a >> 8) & 0x00ff00ffu) * g + ((b >> 8) & 0x00ff00ffu) * f + 0x00800080u) & 0xff00ff00u;
    return rb | ag;
}

// Scales a premultiplied pixel's colour by light/256, each channel kept at
// most its alpha.
inline std::uint32_t lit(std::uint32_t p, std::uint32_t light) {
    const std::uint32_t a = p >> 24;
    auto channel = [&](int shift) {
        const std::uint32_t c = std::min(a, (((p >> shift) & 0xffu) * light) >> 8);
        return c << shift;
    };
    return (a << 24) | channel(16) | channel(8) | channel(0);
}

// Along the radius, one entry per pixel of distance: the move as a share of
// the distance (so that a pixel's offset is its offset from the centre
// times it) and the light.
struct Profile {
    std::vector<float> share;
    std::vector<std::int32_t> light;
};

Profile profileOf(const layer::Ripple& ripple, double scale, double outer) {
    Profile p;
    const std::size_t n = std::size_t(std::ceil(outer)) + 2;
    p.share.resize(n);
    p.light.resize(n);
    auto at = [&](double d) { return ripple.shift(d / scale) * scale; };
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(i);
        // Within a pixel of the centre the share is taken half a pixel out.
        p.share[i] = float(at(d) / std::max(d, 0.5));
        const double slope = at(d + 0.5) - at(d - 0.5);
        p.light[i] = std::int32_t(std::lround(256 * std::clamp(1 + kLight * slope, kMinLight, kMaxLight)));
    }
    return p;
}

const std::uint32_t* rowOf(const std::uint32_t* base, int y, std::size_t stride) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(base) +
                                                  std::size_t(y) * stride);
}
std::uint32_t* rowOf(std::uint32_t* base, int y, std::size_t stride) {
    return reinterpret_cast<std::uint32_t*>(reinterpret_cast<unsigned char*>(base) + std::size_t(y) * stride);
}

// A sampling position inside the band: the four pixels around it and the
// fractions between them, with the light there.
struct Sample {
    int ix, iy, jx, jy;
    std::uint32_t fx, fy;
    std::uint32_t light;
};

// The ripple's measures in pixels, as one row of the band needs them.
struct Band {
    float fcx, inner2, outer2, maxX, maxY;
    const float* share;
    const std::int32_t* light;
    int lastIndex;
    int width;
};

// Where the pixels x0 to x1 − 1 of row y look: for each, the pixel to the
// top-left of the point read, the fractions (of 256) towards the next ones
// and the light. A pixel the ripple leaves where it is (outside the band,
// or not moved at all) reads itself whole, unlit: (x, y), fractions 0,
// light 256. The pixels go in groups of four from x0, the last ones filled
// up past x1 (with pixels no one writes, each still within the picture);
// `moved` holds a bit for each pixel of a group that the ripple moves.
struct RowSamples {
    std::vector<std::int32_t> ix, iy, fx, fy, light;
    std::vector<std::uint8_t> moved;
    void reserve(int width) {
        const std::size_t n = std::size_t(width) + 8;
        for (auto* v : {&ix, &iy, &fx, &fy, &light}) v->resize(n);
        moved.resize(n / 4 + 1);
    }
};

// The pixel's d² as sampleRow works it out.
inline float distance2(const Band& band, int x, float dy2) {
    const float dx = float(x) + 0.5f - band.fcx;
    return dx * dx + dy2;
}

// Fills the samples of the pixels `from` to `to` − 1 of a row whose samples
// start at x0 (from − x0 a multiple of 4).
void sampleRow(RowSamples& row, const Band& band, int y, float dy, float dy2, int x0, int from, int to) {
    int x = from;
#if defined(__SSE2__)
    // Four pixels at a time, with the same operations in the same order as
    // one at a time below, so that each lands where it would alone.
    const __m128 fcx = _mm_set1_ps(band.fcx), halfPixel = _mm_set1_ps(0.5f), vdy = _mm_set1_ps(dy),
                 vdy2 = _mm_set1_ps(dy2), inner2 = _mm_set1_ps(band.inner2), outer2 = _mm_set1_ps(band.outer2),
                 zero = _mm_setzero_ps(), maxX = _mm_set1_ps(band.maxX), maxY = _mm_set1_ps(band.maxY),
                 fy = _mm_set1_ps(float(y)), parts = _mm_set1_ps(256.0f);
    const __m128i lastIndex = _mm_set1_epi32(band.lastIndex), steps = _mm_setr_epi32(0, 1, 2, 3),
                  low = _mm_set1_epi32(255), lastColumn = _mm_set1_epi32(band.width - 1), rowIndex = _mm_set1_epi32(y),
                  unlit = _mm_set1_epi32(256);
    for (; x < to; x += 4) {
        const std::size_t at = std::size_t(x - x0);
        const __m128i xi = _mm_add_epi32(_mm_set1_epi32(x), steps);
        const __m128 fx = _mm_cvtepi32_ps(xi);
        const __m128 dx = _mm_sub_ps(_mm_add_ps(fx, halfPixel), fcx);
        const __m128 d2 = _mm_add_ps(_mm_mul_ps(dx, dx), vdy2);
        const __m128 inside = _mm_and_ps(_mm_cmpge_ps(d2, inner2), _mm_cmple_ps(d2, outer2));
        const __m128 d = _mm_sqrt_ps(d2);
        __m128i i = _mm_cvttps_epi32(d);
        const __m128i over = _mm_cmpgt_epi32(i, lastIndex);
        i = _mm_or_si128(_mm_and_si128(over, lastIndex), _mm_andnot_si128(over, i));
        const __m128 f = _mm_sub_ps(d, _mm_cvtepi32_ps(i));
        alignas(16) std::int32_t index[4];
        _mm_store_si128(reinterpret_cast<__m128i*>(index), i);
        const float* s = band.share;
        const __m128 s0 = _mm_setr_ps(s[index[0]], s[index[1]], s[index[2]], s[index[3]]);
        const __m128 s1 = _mm_setr_ps(s[index[0] + 1], s[index[1] + 1], s[index[2] + 1], s[index[3] + 1]);
        const __m128 k = _mm_add_ps(s0, _mm_mul_ps(_mm_sub_ps(s1, s0), f));
        const __m128 moved = _mm_and_ps(inside, _mm_cmpneq_ps(k, zero));
        const __m128 sx = _mm_min_ps(_mm_max_ps(_mm_add_ps(fx, _mm_mul_ps(dx, k)), zero), maxX);
        const __m128 sy = _mm_min_ps(_mm_max_ps(_mm_add_ps(fy, _mm_mul_ps(vdy, k)), zero), maxY);
        const __m128i fxi = _mm_cvttps_epi32(_mm_mul_ps(sx, parts)), fyi = _mm_cvttps_epi32(_mm_mul_ps(sy, parts));
        const std::int32_t* l = band.light;
        const __m128i light = _mm_setr_epi32(l[index[0]], l[index[1]], l[index[2]], l[index[3]]);
        const __m128i m = _mm_castps_si128(moved);
        // A pixel past the picture's right edge (in the last group, never
        // written) reads the last column.
        const __m128i beyond = _mm_cmpgt_epi32(xi, lastColumn);
        const __m128i column = _mm_or_si128(_mm_and_si128(beyond, lastColumn), _mm_andnot_si128(beyond, xi));
        auto pick = [&](__m128i ifMoved, __m128i ifNot) {
            return _mm_or_si128(_mm_and_si128(m, ifMoved), _mm_andnot_si128(m, ifNot));
        };
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.ix.data() + at), pick(_mm_srai_epi32(fxi, 8), column));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.iy.data() + at), pick(_mm_srai_epi32(fyi, 8), rowIndex));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.fx.data() + at), _mm_and_si128(m, _mm_and_si128(fxi, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.fy.data() + at), _mm_and_si128(m, _mm_and_si128(fyi, low)));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.light.data() + at), pick(light, unlit));
        row.moved[at / 4] = std::uint8_t(_mm_movemask_ps(moved));
    }
#endif
    for (; x < to; ++x) {
        const std::size_t at = std::size_t(x - x0);
        if (at % 4 == 0) row.moved[at / 4] = 0;
        row.ix[at] = x;
        row.iy[at] = y;
        row.fx[at] = row.fy[at] = 0;
        row.light[at] = 256;
        const float dx = float(x) + 0.5f - band.fcx;
        const float d2 = dx * dx + dy2;
        if (d2 < band.inner2 || d2 > band.outer2) continue;
        const float d = std::sqrt(d2);
        const int i = std::min(int(d), band.lastIndex);
        const float f = d - float(i);
        const float k = band.share[i] + (band.share[i + 1] - band.share[i]) * f;
        if (k == 0) continue;
        const float sx = std::clamp(float(x) + dx * k, 0.0f, band.maxX);
        const float sy = std::clamp(float(y) + dy * k, 0.0f, band.maxY);
        const int fxi = int(sx * 256), fyi = int(sy * 256);
        row.ix[at] = fxi >> 8;
        row.iy[at] = fyi >> 8;
        row.fx[at] = fxi & 255;
        row.fy[at] = fyi & 255;
        row.light[at] = band.light[i];
        row.moved[at / 4] |= std::uint8_t(1u << (at % 4));
    }
}

#if RIPPLE_WIDE
#define RIPPLE_AVX2 __attribute__((target("avx2")))

// As sampleRow, eight pixels at a time (from − x0 a multiple of 8); the
// last group may be filled up to eight pixels past `to`.
RIPPLE_AVX2 void sampleRowWide(RowSamples& row, const Band& band, int y, float dy, float dy2, int x0, int from,
                               int to) {
    const __m256 fcx = _mm256_set1_ps(band.fcx), halfPixel = _mm256_set1_ps(0.5f), vdy = _mm256_set1_ps(dy),
                 vdy2 = _mm256_set1_ps(dy2), inner2 = _mm256_set1_ps(band.inner2), outer2 = _mm256_set1_ps(band.outer2),
                 zero = _mm256_setzero_ps(), maxX = _mm256_set1_ps(band.maxX), maxY = _mm256_set1_ps(band.maxY),
                 fy = _mm256_set1_ps(float(y)), parts = _mm256_set1_ps(256.0f);
    const __m256i lastIndex = _mm256_set1_epi32(band.lastIndex), steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7),
                  low = _mm256_set1_epi32(255), lastColumn = _mm256_set1_epi32(band.width - 1),
                  rowIndex = _mm256_set1_epi32(y), unlit = _mm256_set1_epi32(256);
    for (int x = from; x < to; x += 8) {
        const std::size_t at = std::size_t(x - x0);
        const __m256i xi = _mm256_add_epi32(_mm256_set1_epi32(x), steps);
        const __m256 fx = _mm256_cvtepi32_ps(xi);
        const __m256 dx = _mm256_sub_ps(_mm256_add_ps(fx, halfPixel), fcx);
        const __m256 d2 = _mm256_add_ps(_mm256_mul_ps(dx, dx), vdy2);
        const __m256 inside =
            _mm256_and_ps(_mm256_cmp_ps(d2, inner2, _CMP_GE_OQ), _mm256_cmp_ps(d2, outer2, _CMP_LE_OQ));
        const __m256 d = _mm256_sqrt_ps(d2);
        const __m256i i = _mm256_min_epi32(_mm256_cvttps_epi32(d), lastIndex);
        const __m256 f = _mm256_sub_ps(d, _mm256_cvtepi32_ps(i));
        const __m256 s0 = _mm256_i32gather_ps(band.share, i, 4), s1 = _mm256_i32gather_ps(band.share + 1, i, 4);
        const __m256 k = _mm256_add_ps(s0, _mm256_mul_ps(_mm256_sub_ps(s1, s0), f));
        const __m256 moved = _mm256_and_ps(inside, _mm256_cmp_ps(k, zero, _CMP_NEQ_UQ));
        const __m256 sx = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(fx, _mm256_mul_ps(dx, k)), zero), maxX);
        const __m256 sy = _mm256_min_ps(_mm256_max_ps(_mm256_add_ps(fy, _mm256_mul_ps(vdy, k)), zero), maxY);
        const __m256i fxi = _mm256_cvttps_epi32(_mm256_mul_ps(sx, parts)),
                      fyi = _mm256_cvttps_epi32(_mm256_mul_ps(sy, parts));
        const __m256i light = _mm256_i32gather_epi32(band.light, i, 4);
        const __m256i m = _mm256_castps_si256(moved);
        const __m256i column = _mm256_min_epi32(xi, lastColumn);
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.ix.data() + at),
                            _mm256_blendv_epi8(column, _mm256_srai_epi32(fxi, 8), m));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.iy.data() + at),
                            _mm256_blendv_epi8(rowIndex, _mm256_srai_epi32(fyi, 8), m));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.fx.data() + at),
                            _mm256_and_si256(m, _mm256_and_si256(fxi, low)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.fy.data() + at),
                            _mm256_and_si256(m, _mm256_and_si256(fyi, low)));
        _mm256_storeu_si256(reinterpret_cast<__m256i*>(row.light.data() + at), _mm256_blendv_epi8(unlit, light, m));
        const int bits = _mm256_movemask_ps(moved);
        row.moved[at / 4] = std::uint8_t(bits & 15);
        row.moved[at / 4 + 1] = std::uint8_t(bits >> 4);
    }
}
#endif

[[maybe_unused]] inline std::uint32_t bilinear(const std::uint32_t* picture, std::size_t stride, const Sample& s) {
    const std::uint32_t* r0 = rowOf(picture, s.iy, stride);
    const std::uint32_t* r1 = rowOf(picture, s.jy, stride);
    return blend(blend(r0[s.ix], r0[s.jx], s.fx), blend(r1[s.ix], r1[s.jx], s.fx), s.fy);
}

// Scales every channel of a premultiplied pixel by w/256 (w at most 256).
inline std::uint32_t scaled(std::uint32_t p, std::uint32_t w) {
    const std::uint32_t rb = (((p & 0x00ff00ffu) * w) >> 8) & 0x00ff00ffu;
    const std::uint32_t ag = (((p >> 8) & 0x00ff00ffu) * w) & 0xff00ff00u;
    return rb | ag;
}

// `top` over `bottom`, both premultiplied.
inline std::uint32_t over(std::uint32_t top, std::uint32_t bottom) {
    return top + scaled(bottom, 256 - (top >> 24) - ((top >> 24) >> 7));
}

std::atomic<bool> wideAllowed{true};

// Whether the rows are taken eight pixels at a time: when the processor
// can, unless told otherwise.
bool wideRows() {
#if RIPPLE_WIDE
    static const bool can = __builtin_cpu_supports("avx2");
    return can && wideAllowed.load(std::memory_order_relaxed);
#else
    return false;
#endif
}

// Walks the picture row by row: `copy(y, out, x0, x1)` writes the pixels
// x0 to x1 − 1 of a row as the ripple leaves them, `span(y, out, x0, x1,
// row, wide)` those of a row's stretch across the band, from its samples
// (the groups of four that nothing moves may hold none: their pixels are
// the picture's own); `wide`: the samples were worked out eight at a time,
// for spanWide. Every pixel is written once.
template <typename Copy, typename Span>
void walk(std::uint32_t* dest, int width, int height, std::size_t stride, const layer::Ripple& ripple, double scale,
          Copy copy, Span span) {
    const double cx = ripple.centre.x * scale, cy = ripple.centre.y * scale;
    // The band, kept to the picture's reach so that a huge ripple costs no
    // more than one that just covers it.
    const double reach = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy)) + 2;
    const double outer = std::min(ripple.outer() * scale, reach);
    const double inner = std::min(ripple.inner() * scale, reach);
    const bool still = !(std::fabs(double(ripple.amplitude)) > 0) || !(outer > inner);
    const Profile profile = still ? Profile{} : profileOf(ripple, scale, outer);
    const Band band{float(cx),
                    float(inner * inner),
                    float(outer * outer),
                    float(width - 1),
                    float(height - 1),
                    profile.share.data(),
                    profile.light.data(),
                    int(profile.share.size()) - 2,
                    width};
    RowSamples row;
    if (!still) row.reserve(width);
    // Eight pixels are read at once at 32-bit byte offsets.
    const bool wide = wideRows() && std::size_t(height) * stride <= std::size_t(INT32_MAX);

    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = rowOf(dest, y, stride);
        const float dy = float(y + 0.5 - cy);
        const float dy2 = dy * dy;
        if (still || dy2 > band.outer2) {
            copy(y, out, 0, width);
            continue;
        }
        const float half = std::sqrt(band.outer2 - dy2);
        const int x0 = std::clamp(int(std::floor(band.fcx - half)), 0, width);
        const int x1 = std::clamp(int(std::ceil(band.fcx + half)) + 1, x0, width);
        copy(y, out, 0, x0);
        // The whole groups of eight around the centre where the water has
        // calmed are left alone without working out where they look: d²
        // only grows with the distance from the centre's column, in floats
        // as in reals, so when the first and last pixels of a run are calm,
        // so are those between.
        int calmFrom = x1, calmTo = x1;
        if (dy2 < band.inner2) {
            const float calm = std::sqrt(band.inner2 - dy2);
            const int first = std::max(int(std::ceil(band.fcx - calm)) + 1, x0);
            const int last = std::min(int(std::floor(band.fcx + calm)) - 1, x1);
            const int from = x0 + (first - x0 + 7) / 8 * 8, to = x0 + (last - x0) / 8 * 8;
            if (from < to && distance2(band, from, dy2) < band.inner2 && distance2(band, to - 1, dy2) < band.inner2) {
                calmFrom = from;
                calmTo = to;
            }
        }
        auto sample = [&](int from, int to) {
#if RIPPLE_WIDE
            if (wide) return sampleRowWide(row, band, y, dy, dy2, x0, from, to);
#endif
            sampleRow(row, band, y, dy, dy2, x0, from, to);
        };
        sample(x0, calmFrom);
        std::fill(row.moved.begin() + (calmFrom - x0) / 4, row.moved.begin() + (calmTo - x0) / 4, 0);
        sample(calmTo, x1);
        span(y, out, x0, x1, row, wide);
        copy(y, out, x1, width);
    }
}

[[maybe_unused]] inline std::uint32_t shaded(std::uint32_t p, std::uint32_t light) {
    return light == 256 ? p : lit(p, light);
}

// A pixel of each picture side by side, one channel a lane (blue, green,
// red, alpha of the first, then of the second): the blends above, worked
// on both at once, channel by channel with the same rounding.
typedef std::uint16_t Lanes __attribute__((vector_size(16)));
typedef std::uint8_t LaneBytes __attribute__((vector_size(8)));

inline Lanes lanesOf(std::uint32_t first, std::uint32_t second) {
    const std::uint64_t both = std::uint64_t(first) | (std::uint64_t(second) << 32);
    LaneBytes bytes;
    std::memcpy(&bytes, &both, sizeof bytes);
    return __builtin_convertvector(bytes, Lanes);
}

// f of 256 parts from a towards b, rounded (as blend does).
inline Lanes blendLanes(Lanes a, Lanes b, std::uint32_t f) {
    const auto towards = static_cast<std::uint16_t>(f), from = static_cast<std::uint16_t>(256 - f);
    return (a * from + b * towards + 128) >> 8;
}

// Both pictures sampled at one place (as bilinear does for each).
[[maybe_unused]] inline Lanes bilinearPair(const std::uint32_t* first, const std::uint32_t* second, std::size_t stride,
                                           const Sample& s) {
    const std::uint32_t* a0 = rowOf(first, s.iy, stride);
    const std::uint32_t* a1 = rowOf(first, s.jy, stride);
    const std::uint32_t* b0 = rowOf(second, s.iy, stride);
    const std::uint32_t* b1 = rowOf(second, s.jy, stride);
    const Lanes top = blendLanes(lanesOf(a0[s.ix], b0[s.ix]), lanesOf(a0[s.jx], b0[s.jx]), s.fx);
    const Lanes bottom = blendLanes(lanesOf(a1[s.ix], b1[s.ix]), lanesOf(a1[s.jx], b1[s.jx]), s.fx);
    return blendLanes(top, bottom, s.fy);
}

typedef std::uint32_t Channels __attribute__((vector_size(16)));

// The second picture at weight wSecond over the first at wFirst (as mix in
// rippleBlend does with scaled and over), lit (as shaded does), packed into
// one pixel.
[[maybe_unused]] inline std::uint32_t overPairShaded(Lanes p, const Lanes& weights, std::uint32_t light) {
    const Lanes weighed = (p * weights) >> 8;
    const std::uint16_t alpha = weighed[7];
    const auto under = static_cast<std::uint16_t>(256 - alpha - (alpha >> 7));
    const Lanes below = (weighed * under) >> 8;
    const Lanes over = __builtin_shufflevector(weighed, weighed, 4, 5, 6, 7, 4, 5, 6, 7) + below;
    std::uint32_t out;
    if (light == 256) {
        const LaneBytes bytes = __builtin_convertvector(over, LaneBytes);
        std::memcpy(&out, &bytes, sizeof out);
        return out;
    }
    // Each colour channel scaled by the light, kept at most the alpha.
    const Channels channels = __builtin_convertvector(__builtin_shufflevector(over, over, 0, 1, 2, 3), Channels);
    const std::uint32_t a = channels[3];
    const Channels scaledUp = (channels * light) >> 8;
    const Channels kept = scaledUp < a ? scaledUp : Channels{a, a, a, a};
    return (a << 24) | (kept[2] << 16) | (kept[1] << 8) | kept[0];
}

std::uint32_t weightOf(float opacity) {
    return std::uint32_t(std::lround(256 * std::clamp(double(opacity), 0.0, 1.0)));
}

// The sample of a pixel of a row, as RowSamples holds it.
[[maybe_unused]] inline Sample sampleAt(const RowSamples& row, std::size_t at, int width, int height) {
    Sample s;
    s.ix = row.ix[at];
    s.iy = row.iy[at];
    s.jx = std::min(s.ix + 1, width - 1);
    s.jy = std::min(s.iy + 1, height - 1);
    s.fx = std::uint32_t(row.fx[at]);
    s.fy = std::uint32_t(row.fy[at]);
    s.light = std::uint32_t(row.light[at]);
    return s;
}

#if defined(__SSE2__)
// Four pixels at once, each pixel's channels in two 16-bit lanes (blue and
// red, then green and alpha): the blends above, with the same rounding.

// A value of at most 256 in both 16-bit halves of each 32-bit lane.
inline __m128i paired(__m128i v) { return _mm_or_si128(v, _mm_slli_epi32(v, 16)); }

// As blend: f (paired) of 256 parts from a towards b; g is 256 − f.
inline __m128i blend4(__m128i a, __m128i b, __m128i f, __m128i g) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff), half = _mm_set1_epi32(0x00800080);
    const __m128i rb = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_and_si128(a, mask), g),
                                                                  _mm_mullo_epi16(_mm_and_si128(b, mask), f)),
                                                    half),
                                      8);
    const __m128i ag = _mm_andnot_si128(mask, _mm_add_epi16(_mm_add_epi16(_mm_mullo_epi16(_mm_srli_epi16(a, 8), g),
                                                                          _mm_mullo_epi16(_mm_srli_epi16(b, 8), f)),
                                                            half));
    return _mm_or_si128(rb, ag);
}

// As scaled, by w (paired).
inline __m128i scaled4(__m128i p, __m128i w) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i rb = _mm_srli_epi16(_mm_mullo_epi16(_mm_and_si128(p, mask), w), 8);
    const __m128i ag = _mm_andnot_si128(mask, _mm_mullo_epi16(_mm_srli_epi16(p, 8), w));
    return _mm_or_si128(rb, ag);
}

// As over.
inline __m128i over4(__m128i top, __m128i bottom) {
    const __m128i alpha = _mm_srli_epi32(top, 24);
    const __m128i under = _mm_sub_epi32(_mm_sub_epi32(_mm_set1_epi32(256), alpha), _mm_srli_epi32(alpha, 7));
    return _mm_add_epi32(top, scaled4(bottom, paired(under)));
}

// As shaded, with each pixel's light in its 32-bit lane: a colour channel
// times the light over 256 is the high half of the channel times 256 times
// the light.
inline __m128i shaded4(__m128i p, __m128i light) {
    const __m128i mask = _mm_set1_epi32(0x00ff00ff);
    const __m128i alpha = _mm_srli_epi32(p, 24), alphas = paired(alpha), lights = paired(light);
    const __m128i rb = _mm_min_epi16(_mm_mulhi_epu16(_mm_slli_epi16(p, 8), lights), alphas);
    const __m128i g = _mm_and_si128(_mm_min_epi16(_mm_mulhi_epu16(_mm_andnot_si128(mask, p), lights), alphas),
                                    _mm_set1_epi32(0xffff));
    const __m128i lit = _mm_or_si128(_mm_or_si128(_mm_slli_epi32(alpha, 24), rb), _mm_slli_epi32(g, 8));
    const __m128i plain = _mm_cmpeq_epi32(light, _mm_set1_epi32(256));
    return _mm_or_si128(_mm_and_si128(plain, p), _mm_andnot_si128(plain, lit));
}

// Four samples of a row: the byte offsets of the four pixels around each
// point read, the fractions (paired) and the lights.
struct Quad {
    std::size_t topLeft[4], topRight[4], bottomLeft[4], bottomRight[4];
    __m128i fx, gx, fy, gy, light;
};

inline Quad quadAt(const RowSamples& row, std::size_t at, int width, int height, std::size_t stride) {
    Quad q;
    for (std::size_t k = 0; k < 4; ++k) {
        const int ix = row.ix[at + k], iy = row.iy[at + k];
        const std::size_t top = std::size_t(iy) * stride, bottom = std::size_t(std::min(iy + 1, height - 1)) * stride;
        const std::size_t left = std::size_t(ix) * 4, right = std::size_t(std::min(ix + 1, width - 1)) * 4;
        q.topLeft[k] = top + left;
        q.topRight[k] = top + right;
        q.bottomLeft[k] = bottom + left;
        q.bottomRight[k] = bottom + right;
    }
    const __m128i whole = _mm_set1_epi16(256);
    q.fx = paired(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.fx.data() + at)));
    q.fy = paired(_mm_loadu_si128(reinterpret_cast<const __m128i*>(row.fy.data() + at)));
    q.gx = _mm_sub_epi16(whole, q.fx);
    q.gy = _mm_sub_epi16(whole, q.fy);
    q.light = _mm_loadu_si128(reinterpret_cast<const __m128i*>(row.light.data() + at));
    return q;
}

inline __m128i gather4(const std::uint32_t* picture, const std::size_t (&offset)[4]) {
    const unsigned char* base = reinterpret_cast<const unsigned char*>(picture);
    auto at = [&](int k) {
        std::int32_t v;
        std::memcpy(&v, base + offset[k], sizeof v);
        return v;
    };
    return _mm_setr_epi32(at(0), at(1), at(2), at(3));
}

// As bilinear, for the four samples.
inline __m128i bilinear4(const std::uint32_t* picture, const Quad& q) {
    const __m128i top = blend4(gather4(picture, q.topLeft), gather4(picture, q.topRight), q.fx, q.gx);
    const __m128i bottom = blend4(gather4(picture, q.bottomLeft), gather4(picture, q.bottomRight), q.fx, q.gx);
    return blend4(top, bottom, q.fy, q.gy);
}

// Writes the first n of four pixels.
inline void store4(std::uint32_t* out, __m128i pixels, int n) {
    if (n == 4) {
        _mm_storeu_si128(reinterpret_cast<__m128i*>(out), pixels);
        return;
    }
    alignas(16) std::uint32_t all[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(all), pixels);
    std::memcpy(out, all, std::size_t(n) * sizeof(std::uint32_t));
}
#endif

// The pictures a span is drawn from: `second` at weight wSecond over
// `first` at wFirst (weights of 256 parts; a picture of weight 0 is not
// read, and may be null), with their common size and stride.
struct Pictures {
    const std::uint32_t* first;
    std::uint32_t wFirst;
    const std::uint32_t* second;
    std::uint32_t wSecond;
    std::size_t stride;
    int width, height;
};

inline std::uint32_t mixed(const Pictures& p, std::uint32_t f, std::uint32_t s) {
    return over(scaled(s, p.wSecond), scaled(f, p.wFirst));
}

// The pixels x0 to x1 − 1 of row y across the band.
void spanOf(const Pictures& p, std::uint32_t* out, int y, int x0, int x1, const RowSamples& row) {
    const std::uint32_t* f = p.wFirst ? rowOf(p.first, y, p.stride) : nullptr;
    const std::uint32_t* s = p.wSecond ? rowOf(p.second, y, p.stride) : nullptr;
#if defined(__SSE2__)
    const __m128i wFirst = _mm_set1_epi16(short(p.wFirst)), wSecond = _mm_set1_epi16(short(p.wSecond));
    const __m128i none = _mm_setzero_si128();
    for (int x = x0; x < x1; x += 4) {
        const std::size_t at = std::size_t(x - x0);
        const int n = std::min(4, x1 - x);
        if (!row.moved[at / 4] && n == 4) {
            const __m128i fp = f ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x)) : none;
            const __m128i sp = s ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + x)) : none;
            _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), over4(scaled4(sp, wSecond), scaled4(fp, wFirst)));
            continue;
        }
        const Quad q = quadAt(row, at, p.width, p.height, p.stride);
        const __m128i fp = f ? bilinear4(p.first, q) : none, sp = s ? bilinear4(p.second, q) : none;
        store4(out + x, shaded4(over4(scaled4(sp, wSecond), scaled4(fp, wFirst)), q.light), n);
    }
#else
    const auto lf = static_cast<std::uint16_t>(p.wFirst), ls = static_cast<std::uint16_t>(p.wSecond);
    const Lanes weights = {lf, lf, lf, lf, ls, ls, ls, ls};
    for (int x = x0; x < x1; ++x) {
        const std::size_t at = std::size_t(x - x0);
        if (!row.moved[at / 4]) {
            out[x] = mixed(p, f ? f[x] : 0, s ? s[x] : 0);
            continue;
        }
        const Sample sample = sampleAt(row, at, p.width, p.height);
        if (f && s) {
            out[x] = overPairShaded(bilinearPair(p.first, p.second, p.stride, sample), weights, sample.light);
            continue;
        }
        const std::uint32_t fp = f ? bilinear(p.first, p.stride, sample) : 0;
        const std::uint32_t sp = s ? bilinear(p.second, p.stride, sample) : 0;
        out[x] = shaded(mixed(p, fp, sp), sample.light);
    }
#endif
}

#if RIPPLE_WIDE
// As the four-pixel blends above, eight pixels at a time.
RIPPLE_AVX2 inline __m256i paired8(__m256i v) { return _mm256_or_si256(v, _mm256_slli_epi32(v, 16)); }

RIPPLE_AVX2 inline __m256i blend8(__m256i a, __m256i b, __m256i f, __m256i g) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff), half = _mm256_set1_epi32(0x00800080);
    const __m256i rb =
        _mm256_srli_epi16(_mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_and_si256(a, mask), g),
                                                            _mm256_mullo_epi16(_mm256_and_si256(b, mask), f)),
                                           half),
                          8);
    const __m256i ag =
        _mm256_andnot_si256(mask, _mm256_add_epi16(_mm256_add_epi16(_mm256_mullo_epi16(_mm256_srli_epi16(a, 8), g),
                                                                    _mm256_mullo_epi16(_mm256_srli_epi16(b, 8), f)),
                                                   half));
    return _mm256_or_si256(rb, ag);
}

RIPPLE_AVX2 inline __m256i scaled8(__m256i p, __m256i w) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i rb = _mm256_srli_epi16(_mm256_mullo_epi16(_mm256_and_si256(p, mask), w), 8);
    const __m256i ag = _mm256_andnot_si256(mask, _mm256_mullo_epi16(_mm256_srli_epi16(p, 8), w));
    return _mm256_or_si256(rb, ag);
}

RIPPLE_AVX2 inline __m256i over8(__m256i top, __m256i bottom) {
    const __m256i alpha = _mm256_srli_epi32(top, 24);
    const __m256i under =
        _mm256_sub_epi32(_mm256_sub_epi32(_mm256_set1_epi32(256), alpha), _mm256_srli_epi32(alpha, 7));
    return _mm256_add_epi32(top, scaled8(bottom, paired8(under)));
}

RIPPLE_AVX2 inline __m256i shaded8(__m256i p, __m256i light) {
    const __m256i mask = _mm256_set1_epi32(0x00ff00ff);
    const __m256i alpha = _mm256_srli_epi32(p, 24), alphas = paired8(alpha), lights = paired8(light);
    const __m256i rb = _mm256_min_epi16(_mm256_mulhi_epu16(_mm256_slli_epi16(p, 8), lights), alphas);
    const __m256i g = _mm256_and_si256(
        _mm256_min_epi16(_mm256_mulhi_epu16(_mm256_andnot_si256(mask, p), lights), alphas), _mm256_set1_epi32(0xffff));
    const __m256i lit = _mm256_or_si256(_mm256_or_si256(_mm256_slli_epi32(alpha, 24), rb), _mm256_slli_epi32(g, 8));
    return _mm256_blendv_epi8(lit, p, _mm256_cmpeq_epi32(light, _mm256_set1_epi32(256)));
}

// Eight entries of a row's samples.
RIPPLE_AVX2 inline __m256i entries8(const std::vector<std::int32_t>& v, std::size_t at) {
    return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(v.data() + at));
}

// The pixels of a picture at eight byte offsets.
RIPPLE_AVX2 inline __m256i gather8(const std::uint32_t* picture, __m256i offset) {
    return _mm256_i32gather_epi32(reinterpret_cast<const int*>(picture), offset, 1);
}

// As spanOf, eight pixels at a time, from samples worked out by
// sampleRowWide.
RIPPLE_AVX2 void spanWide(const Pictures& p, std::uint32_t* out, int y, int x0, int x1, const RowSamples& row) {
    const std::uint32_t* f = p.wFirst ? rowOf(p.first, y, p.stride) : nullptr;
    const std::uint32_t* s = p.wSecond ? rowOf(p.second, y, p.stride) : nullptr;
    const __m256i wFirst = _mm256_set1_epi16(short(p.wFirst)), wSecond = _mm256_set1_epi16(short(p.wSecond));
    const __m256i none = _mm256_setzero_si256(), one = _mm256_set1_epi32(1), whole = _mm256_set1_epi16(256);
    const __m256i lastColumn = _mm256_set1_epi32(p.width - 1), lastRow = _mm256_set1_epi32(p.height - 1),
                  stride = _mm256_set1_epi32(int(p.stride));
    for (int x = x0; x < x1; x += 8) {
        const std::size_t at = std::size_t(x - x0);
        const int n = std::min(8, x1 - x);
        if (!(row.moved[at / 4] | row.moved[at / 4 + 1]) && n == 8) {
            const __m256i fp = f ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(f + x)) : none;
            const __m256i sp = s ? _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + x)) : none;
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), over8(scaled8(sp, wSecond), scaled8(fp, wFirst)));
            continue;
        }
        const __m256i ix = entries8(row.ix, at), iy = entries8(row.iy, at);
        const __m256i top = _mm256_mullo_epi32(iy, stride),
                      bottom = _mm256_mullo_epi32(_mm256_min_epi32(_mm256_add_epi32(iy, one), lastRow), stride);
        const __m256i left = _mm256_slli_epi32(ix, 2),
                      right = _mm256_slli_epi32(_mm256_min_epi32(_mm256_add_epi32(ix, one), lastColumn), 2);
        const __m256i topLeft = _mm256_add_epi32(top, left), topRight = _mm256_add_epi32(top, right),
                      bottomLeft = _mm256_add_epi32(bottom, left), bottomRight = _mm256_add_epi32(bottom, right);
        const __m256i fx = paired8(entries8(row.fx, at)), fy = paired8(entries8(row.fy, at));
        const __m256i gx = _mm256_sub_epi16(whole, fx), gy = _mm256_sub_epi16(whole, fy);
        __m256i pixels[2] = {none, none};
        const std::uint32_t* pictures[2] = {f ? p.first : nullptr, s ? p.second : nullptr};
        for (int k = 0; k < 2; ++k) {
            if (!pictures[k]) continue;
            const std::uint32_t* picture = pictures[k];
            const __m256i upper = blend8(gather8(picture, topLeft), gather8(picture, topRight), fx, gx);
            const __m256i lower = blend8(gather8(picture, bottomLeft), gather8(picture, bottomRight), fx, gx);
            pixels[k] = blend8(upper, lower, fy, gy);
        }
        const __m256i result =
            shaded8(over8(scaled8(pixels[1], wSecond), scaled8(pixels[0], wFirst)), entries8(row.light, at));
        if (n == 8) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), result);
        } else {
            alignas(32) std::uint32_t all[8];
            _mm256_store_si256(reinterpret_cast<__m256i*>(all), result);
            std::memcpy(out + x, all, std::size_t(n) * sizeof(std::uint32_t));
        }
    }
}
#endif

// The span, eight pixels at a time when its samples were.
inline void drawSpan(const Pictures& p, std::uint32_t* out, int y, int x0, int x1, const RowSamples& row,
                     [[maybe_unused]] bool wide) {
#if RIPPLE_WIDE
    if (wide) return spanWide(p, out, y, x0, x1, row);
#endif
    spanOf(p, out, y, x0, x1, row);
}

} // namespace

void setRippleWideRows(bool allowed) { wideAllowed.store(allowed, std::memory_order_relaxed); }

void rippleWarp(const std::uint32_t* source, std::uint32_t* dest, int width, int height, std::size_t stride,
                const layer::Ripple& ripple, double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0) || !source || !dest) return;
    // The picture alone at full weight: over nothing, it is itself.
    const Pictures pictures{nullptr, 0, source, 256, stride, width, height};
    walk(
        dest, width, height, stride, ripple, scale,
        [&](int y, std::uint32_t* out, int x0, int x1) {
            if (x1 > x0)
                std::memcpy(out + x0, rowOf(source, y, stride) + x0, std::size_t(x1 - x0) * sizeof(std::uint32_t));
        },
        [&](int y, std::uint32_t* out, int x0, int x1, const RowSamples& row, bool wide) {
            drawSpan(pictures, out, y, x0, x1, row, wide);
        });
}

void rippleBlend(const std::uint32_t* from, float fromOpacity, const std::uint32_t* to, float toOpacity,
                 std::uint32_t* dest, int width, int height, std::size_t stride, const layer::Ripple& ripple,
                 double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0) || !dest) return;
    const std::uint32_t wFrom = from ? weightOf(fromOpacity) : 0, wTo = to ? weightOf(toOpacity) : 0;
    const Pictures pictures{from, wFrom, to, wTo, stride, width, height};
#if defined(__SSE2__)
    const __m128i fromWeight = _mm_set1_epi16(short(wFrom)), toWeight = _mm_set1_epi16(short(wTo));
#endif
    walk(
        dest, width, height, stride, ripple, scale,
        [&](int y, std::uint32_t* out, int x0, int x1) {
            const std::uint32_t* f = wFrom ? rowOf(from, y, stride) : nullptr;
            const std::uint32_t* t = wTo ? rowOf(to, y, stride) : nullptr;
            int x = x0;
#if defined(__SSE2__)
            const __m128i none = _mm_setzero_si128();
            for (; x + 4 <= x1; x += 4) {
                const __m128i fp = f ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(f + x)) : none;
                const __m128i tp = t ? _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + x)) : none;
                _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x),
                                 over4(scaled4(tp, toWeight), scaled4(fp, fromWeight)));
            }
#endif
            for (; x < x1; ++x) out[x] = mixed(pictures, f ? f[x] : 0, t ? t[x] : 0);
        },
        [&](int y, std::uint32_t* out, int x0, int x1, const RowSamples& row, bool wide) {
            drawSpan(pictures, out, y, x0, x1, row, wide);
        });
}

} // namespace render
