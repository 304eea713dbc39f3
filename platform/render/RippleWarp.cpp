#include "platform/render/RippleWarp.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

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
    const float outer2 = float(outer * outer), inner2 = float(inner * inner);
    const float fcx = float(cx);
    const float maxX = float(width - 1), maxY = float(height - 1);
    const float* share = profile.share.data();
    const std::uint16_t* light = profile.light.data();
    const int lastIndex = int(profile.share.size()) - 2;

    for (int y = 0; y < height; ++y) {
        std::uint32_t* out = rowOf(dest, y, stride);
        const float dy = float(y + 0.5 - cy);
        const float dy2 = dy * dy;
        if (still || dy2 > outer2) {
            copy(y, out, 0, width);
            continue;
        }
        const float half = std::sqrt(outer2 - dy2);
        const int x0 = std::clamp(int(std::floor(fcx - half)), 0, width);
        const int x1 = std::clamp(int(std::ceil(fcx + half)) + 1, x0, width);
        copy(y, out, 0, x0);
        // The start of the pixels left alone since the last one moved.
        int alone = x0;
        for (int x = x0; x < x1; ++x) {
            const float dx = float(x) + 0.5f - fcx;
            const float d2 = dx * dx + dy2;
            if (d2 < inner2 || d2 > outer2) continue;
            const float d = std::sqrt(d2);
            const int i = std::min(int(d), lastIndex);
            const float f = d - float(i);
            const float k = share[i] + (share[i + 1] - share[i]) * f;
            if (k == 0) continue;
            const float sx = std::clamp(float(x) + dx * k, 0.0f, maxX);
            const float sy = std::clamp(float(y) + dy * k, 0.0f, maxY);
            const int fxi = int(sx * 256), fyi = int(sy * 256);
            Sample sample;
            sample.ix = fxi >> 8;
            sample.iy = fyi >> 8;
            sample.jx = std::min(sample.ix + 1, width - 1);
            sample.jy = std::min(sample.iy + 1, height - 1);
            sample.fx = std::uint32_t(fxi & 255);
            sample.fy = std::uint32_t(fyi & 255);
            sample.light = light[i];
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
