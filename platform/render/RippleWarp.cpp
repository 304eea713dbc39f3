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

// The move and the light along the radius, one entry per pixel of distance.
struct Profile {
    std::vector<float> shift;
    std::vector<std::uint16_t> light;
};

Profile profileOf(const layer::Ripple& ripple, double scale, double outer) {
    Profile p;
    const std::size_t n = std::size_t(std::ceil(outer)) + 2;
    p.shift.resize(n);
    p.light.resize(n);
    auto at = [&](double d) { return ripple.shift(d / scale) * scale; };
    for (std::size_t i = 0; i < n; ++i) {
        const double d = double(i);
        p.shift[i] = float(at(d));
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

} // namespace

void rippleWarp(const std::uint32_t* source, std::uint32_t* dest, int width, int height, std::size_t stride,
                const layer::Ripple& ripple, double scale) {
    if (width <= 0 || height <= 0 || !(scale > 0) || !source || !dest) return;
    const double cx = ripple.centre.x * scale, cy = ripple.centre.y * scale;
    // The band, kept to the picture's reach so that a huge ripple costs no
    // more than one that just covers it.
    const double reach = std::hypot(std::max(cx, width - cx), std::max(cy, height - cy)) + 2;
    const double outer = std::min(ripple.outer() * scale, reach);
    const double inner = std::min(ripple.inner() * scale, reach);
    const bool still = !(std::fabs(double(ripple.amplitude)) > 0) || !(outer > inner);
    const Profile profile = still ? Profile{} : profileOf(ripple, scale, outer);
    const double outer2 = outer * outer, inner2 = inner * inner;
    const float maxX = float(width - 1), maxY = float(height - 1);

    for (int y = 0; y < height; ++y) {
        const std::uint32_t* in = rowOf(source, y, stride);
        std::uint32_t* out = rowOf(dest, y, stride);
        std::memcpy(out, in, std::size_t(width) * sizeof(std::uint32_t));
        if (still) continue;
        const double dy = y + 0.5 - cy;
        const double dy2 = dy * dy;
        if (dy2 > outer2) continue;
        const double half = std::sqrt(outer2 - dy2);
        const int x0 = std::max(0, int(std::floor(cx - half)));
        const int x1 = std::min(width, int(std::ceil(cx + half)) + 1);
        for (int x = x0; x < x1; ++x) {
            const double dx = x + 0.5 - cx;
            const double d2 = dx * dx + dy2;
            if (d2 < inner2 || d2 > outer2 || d2 < 1e-12) continue;
            const double d = std::sqrt(d2);
            const std::size_t i = std::size_t(d);
            const float f = float(d - double(i));
            const float move = profile.shift[i] + (profile.shift[i + 1] - profile.shift[i]) * f;
            if (move == 0) continue;
            const float k = float(move / d);
            const float sx = std::clamp(float(x) + float(dx) * k, 0.0f, maxX);
            const float sy = std::clamp(float(y) + float(dy) * k, 0.0f, maxY);
            const int ix = int(sx), iy = int(sy);
            const int jx = std::min(ix + 1, width - 1), jy = std::min(iy + 1, height - 1);
            const auto fx = std::uint32_t((sx - float(ix)) * 256), fy = std::uint32_t((sy - float(iy)) * 256);
            const std::uint32_t* r0 = rowOf(source, iy, stride);
            const std::uint32_t* r1 = rowOf(source, jy, stride);
            const std::uint32_t p = blend(blend(r0[ix], r0[jx], fx), blend(r1[ix], r1[jx], fx), fy);
            out[x] = lit(p, profile.light[i]);
        }
    }
}

} // namespace render
