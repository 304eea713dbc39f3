#include "platform/render/RippleWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#if defined(__SSE2__)
#include <emmintrin.h>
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
    std::vector<std::uint16_t> light;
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
        p.light[i] = std::uint16_t(std::lround(256 * std::clamp(1 + kLight * slope, kMinLight, kMaxLight)));
    }
    return p;
}

const std::uint32_t* rowOf(const std::uint32_t* base, int y, std::size_t stride) {
    return reinterpret_cast<const std::uint32_t*>(reinterpret_cast<const unsigned char*>(base) + std::size_t(y) * stride);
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
    const std::uint16_t* light;
    int lastIndex;
};

// Where the pixels x0 to x1 − 1 of row y look: for each, the pixel to the
// top-left of the point read, the fractions (of 256) towards the next ones
// and the light; a light of 0 marks a pixel the ripple leaves where it is
// (outside the band, or not moved at all). The arrays hold x1 − x0 entries
// rounded up to a multiple of 4.
struct RowSamples {
    std::vector<std::int32_t> ix, iy, fx, fy, light;
    void reserve(int width) {
        const std::size_t n = std::size_t(width) + 4;
        for (auto* v : {&ix, &iy, &fx, &fy, &light}) v->resize(n);
    }
};

void sampleRow(RowSamples& row, const Band& band, int y, float dy, float dy2, int x0, int x1) {
    int x = x0;
#if defined(__SSE2__)
    // Four pixels at a time, with the same operations in the same order as
    // one at a time below, so that each lands where it would alone.
    const __m128 fcx = _mm_set1_ps(band.fcx), halfPixel = _mm_set1_ps(0.5f), vdy = _mm_set1_ps(dy),
                 vdy2 = _mm_set1_ps(dy2), inner2 = _mm_set1_ps(band.inner2), outer2 = _mm_set1_ps(band.outer2),
                 zero = _mm_setzero_ps(), maxX = _mm_set1_ps(band.maxX), maxY = _mm_set1_ps(band.maxY),
                 fy = _mm_set1_ps(float(y)), parts = _mm_set1_ps(256.0f);
    const __m128i lastIndex = _mm_set1_epi32(band.lastIndex), steps = _mm_setr_epi32(0, 1, 2, 3),
                  low = _mm_set1_epi32(255);
    for (; x < x1; x += 4) {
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
        const std::uint16_t* l = band.light;
        const __m128i light = _mm_setr_epi32(l[index[0]], l[index[1]], l[index[2]], l[index[3]]);
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.ix.data() + at), _mm_srai_epi32(fxi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.iy.data() + at), _mm_srai_epi32(fyi, 8));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.fx.data() + at), _mm_and_si128(fxi, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.fy.data() + at), _mm_and_si128(fyi, low));
        _mm_storeu_si128(reinterpret_cast<__m128i*>(row.light.data() + at),
                         _mm_and_si128(light, _mm_castps_si128(moved)));
    }
#endif
    for (; x < x1; ++x) {
        const std::size_t at = std::size_t(x - x0);
        row.light[at] = 0;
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
    }
}

inline std::uint32_t bilinear(const std::uint32_t* picture, std::size_t stride, const Sample& s) {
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

// Walks the picture row by row: `copy(y, out, x0, x1)` writes the pixels
// x0 to x1 − 1 of a row as the ripple leaves them, `moved(x, out, sample)`
// each pixel inside the band whose move is not nothing. Every pixel is
// written once.
template <typename Copy, typename Moved>
void walk(std::uint32_t* dest, int width, int height, std::size_t stride, const layer::Ripple& ripple, double scale,
          Copy copy, Moved moved) {
    const double cx = ripple.centre.x * scale, cy = ripple.centre.y * scale;
    // The band, kept to the picture's reach so that a huge ripple costs no
    // more than one that just covers it.
    const double reach = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy)) + 2;
    const double outer = std::min(ripple.outer() * scale, reach);
    const double inner = std::min(ripple.inner() * scale, reach);
    const bool still = !(std::fabs(double(ripple.amplitude)) > 0) || !(outer > inner);
    const Profile profile = still ? Profile{} : profileOf(ripple, scale, outer);
    const Band band{float(cx), float(inner * inner), float(outer * outer), float(width - 1), float(height - 1),
                    profile.share.data(), profile.light.data(), int(profile.share.size()) - 2};
    RowSamples row;
    if (!still) row.reserve(width);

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
        sampleRow(row, band, y, dy, dy2, x0, x1);
        // The start of the pixels left alone since the last one moved.
        int alone = x0;
        for (int x = x0; x < x1; ++x) {
            const std::size_t at = std::size_t(x - x0);
            if (!row.light[at]) continue;
            Sample sample;
            sample.ix = row.ix[at];
            sample.iy = row.iy[at];
            sample.jx = std::min(sample.ix + 1, width - 1);
            sample.jy = std::min(sample.iy + 1, height - 1);
            sample.fx = std::uint32_t(row.fx[at]);
            sample.fy = std::uint32_t(row.fy[at]);
            sample.light = std::uint32_t(row.light[at]);
            if (alone < x) copy(y, out, alone, x);
            alone = x + 1;
            moved(x, out, sample);
        }
        copy(y, out, alone, width);
    }
}

inline std::uint32_t shaded(std::uint32_t p, std::uint32_t light) { return light == 256 ? p : lit(p, light); }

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
inline Lanes bilinearPair(const std::uint32_t* first, const std::uint32_t* second, std::size_t stride,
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
inline std::uint32_t overPairShaded(Lanes p, const Lanes& weights, std::uint32_t light) {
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

} // namespace

void rippleWarp(const std::uint32_t* source, std::uint32_t* dest, int width, int height, std::size_t stride,
                const layer::Ripple& ripple, double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0) || !source || !dest) return;
    walk(
        dest, width, height, stride, ripple, scale,
        [&](int y, std::uint32_t* out, int x0, int x1) {
            if (x1 > x0)
                std::memcpy(out + x0, rowOf(source, y, stride) + x0, std::size_t(x1 - x0) * sizeof(std::uint32_t));
        },
        [&](int x, std::uint32_t* out, const Sample& s) { out[x] = shaded(bilinear(source, stride, s), s.light); });
}

void rippleBlend(const std::uint32_t* from, float fromOpacity, const std::uint32_t* to, float toOpacity,
                 std::uint32_t* dest, int width, int height, std::size_t stride, const layer::Ripple& ripple,
                 double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0) || !dest) return;
    const std::uint32_t wFrom = from ? weightOf(fromOpacity) : 0, wTo = to ? weightOf(toOpacity) : 0;
    auto mix = [&](std::uint32_t f, std::uint32_t t) { return over(scaled(t, wTo), scaled(f, wFrom)); };
    const auto lf = static_cast<std::uint16_t>(wFrom), lt = static_cast<std::uint16_t>(wTo);
    const Lanes weights = {lf, lf, lf, lf, lt, lt, lt, lt};
    walk(
        dest, width, height, stride, ripple, scale,
        [&](int y, std::uint32_t* out, int x0, int x1) {
            const std::uint32_t* f = wFrom ? rowOf(from, y, stride) : nullptr;
            const std::uint32_t* t = wTo ? rowOf(to, y, stride) : nullptr;
            for (int x = x0; x < x1; ++x) out[x] = mix(f ? f[x] : 0, t ? t[x] : 0);
        },
        [&](int x, std::uint32_t* out, const Sample& s) {
            if (wFrom && wTo) {
                out[x] = overPairShaded(bilinearPair(from, to, stride, s), weights, s.light);
                return;
            }
            const std::uint32_t f = wFrom ? bilinear(from, stride, s) : 0;
            const std::uint32_t t = wTo ? bilinear(to, stride, s) : 0;
            out[x] = shaded(mix(f, t), s.light);
        });
}

} // namespace render
