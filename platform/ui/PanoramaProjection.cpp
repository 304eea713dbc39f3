/*
 * Draws a flat camera view of a spherical picture by casting a ray through each output pixel,
 * turning its direction into longitude and latitude and reading the picture there. setSource keeps
 * a bare pointer that render reads later, so the pixels must stay alive between the two. render
 * cleans the camera with sane, fills per-column and per-row tables, then draws row by row in two
 * passes, positions first and reads second. The tables are members reused between frames, so one
 * object cannot render on two threads at once. sourcePoint does the same mapping in doubles for a
 * single point.
 */
#include "platform/ui/PanoramaProjection.h"

#include <algorithm>
#include <cmath>
#include <numbers>

namespace ui {

namespace {

constexpr float kPi = std::numbers::pi_v<float>;
constexpr float kHalfPi = kPi / 2;

// atan on [0, 1] (minimax polynomial, error about 1e-5 radians).
inline float atanUnit(float z) {
    const float z2 = z * z;
    return z * (0.99997726f +
                z2 * (-0.33262347f + z2 * (0.19354346f + z2 * (-0.11643287f + z2 * (0.05265332f + z2 * -0.01172120f)))));
}

// Written without branches (selects only), so that the per-row loops below
// run four or eight pixels at a time.
inline float atan2Fast(float y, float x) {
    const float ax = std::fabs(x);
    const float ay = std::fabs(y);
    // Dividing the smaller side by the larger keeps the ratio within [0, 1], where the polynomial
    // holds; the selects then restore the octant. For y = 2, x = -1: the arc tangent of 0.5 is
    // 0.464, π/2 less that is 1.107, and π less that is 2.034.
    const float hi = ax > ay ? ax : ay;
    const float lo = ax > ay ? ay : ax;
    // 0 / 0 (the view straight up or down) reads as 0.
    float r = atanUnit(lo / (hi + 1e-30f));
    r = ay > ax ? kHalfPi - r : r;
    r = x < 0 ? kPi - r : r;
    return y < 0 ? -r : r;
}

// The camera clamped: a pitch within ±90° and a field of view within
// (0°, 170°]; values that are not finite read as the defaults.
PanoramaProjection::Camera sane(const PanoramaProjection::Camera& c) {
    PanoramaProjection::Camera out;
    // The yaw lands in [-π, π], so 2.5π becomes 0.5π. The column wrapping in render relies on this
    // range.
    out.yaw = std::isfinite(c.yaw) ? std::remainder(c.yaw, 2 * std::numbers::pi) : 0.0;
    out.pitch = std::isfinite(c.pitch) ? std::clamp(c.pitch, -std::numbers::pi / 2, std::numbers::pi / 2) : 0.0;
    out.fieldOfView = std::isfinite(c.fieldOfView) && c.fieldOfView > 1e-3
                          ? std::min(c.fieldOfView, 170.0 * std::numbers::pi / 180.0)
                          : PanoramaProjection::Camera{}.fieldOfView;
    return out;
}

} // namespace

float PanoramaProjection::fastAtan2(float y, float x) { return atan2Fast(y, x); }

void PanoramaProjection::setSource(const std::uint32_t* pixels, int width, int height, int strideBytes) {
    // An unusable picture clears the source, which makes render fill its frame with zeros instead
    // of reading.
    if (!pixels || width <= 0 || height <= 0 || strideBytes < width * 4) {
        src_ = nullptr;
        srcWidth_ = srcHeight_ = srcStride_ = 0;
        return;
    }
    src_ = pixels;
    srcWidth_ = width;
    srcHeight_ = height;
    // Kept in pixels because the reads index 32-bit words.
    srcStride_ = strideBytes / 4;
}

void PanoramaProjection::sourcePoint(double x, double y, int width, int height, const Camera& camera,
                                     int sourceWidth, int sourceHeight, double& sx, double& sy) {
    const Camera c = sane(camera);
    // Distance to the image plane in pixels, from the vertical field of view: a height of 600 at
    // 60° gives 300 / 0.577, about 520. Width does not enter, so a wider view simply shows more to
    // the sides.
    const double f = (height / 2.0) / std::tan(c.fieldOfView / 2);
    // x and y are used as they stand; render samples column i at i + 0.5.
    const double u = (x - width / 2.0) / f;
    const double v = (height / 2.0 - y) / f;
    const double cp = std::cos(c.pitch), sp = std::sin(c.pitch);
    // The ray (u, v, 1) tilted by the pitch. At the view's centre v is 0, which leaves (sin, cos)
    // of the pitch, so the latitude there equals the pitch.
    const double yy = v * cp + sp;
    const double zz = cp - v * sp;
    const double lon = c.yaw + std::atan2(u, zz);
    const double lat = std::atan2(yy, std::sqrt(u * u + zz * zz));
    double t = (lon / (2 * std::numbers::pi) + 0.5) * sourceWidth;
    // fmod keeps the sign, so a negative column needs one width added: -0.25 of the width becomes
    // 0.75.
    t = std::fmod(t, double(sourceWidth));
    if (t < 0) t += sourceWidth;
    sx = t;
    sy = (0.5 - lat / std::numbers::pi) * sourceHeight;
}

void PanoramaProjection::render(std::uint32_t* out, int width, int height, int strideBytes, const Camera& camera,
                                Sampling sampling) {
    if (!out || width <= 0 || height <= 0 || strideBytes < width * 4) return;
    const int outStride = strideBytes / 4;
    if (!src_) {
        // Only the visible width is cleared; any padding at the end of a row is left alone.
        for (int y = 0; y < height; ++y) std::fill_n(out + std::size_t(y) * std::size_t(outStride), width, 0u);
        return;
    }
    const Camera c = sane(camera);
    const double f = (height / 2.0) / std::tan(c.fieldOfView / 2);
    u_.resize(std::size_t(width));
    u2_.resize(std::size_t(width));
    rowY_.resize(std::size_t(height));
    rowZ_.resize(std::size_t(height));
    for (int x = 0; x < width; ++x) {
        const double u = (x + 0.5 - width / 2.0) / f;
        u_[std::size_t(x)] = float(u);
        // The square is stored so that each pixel's distance from the vertical axis needs one
        // addition and one square root.
        u2_[std::size_t(x)] = float(u * u);
    }
    const double cp = std::cos(c.pitch), sp = std::sin(c.pitch);
    for (int y = 0; y < height; ++y) {
        // Rows count downwards but v points up, hence the subtraction from half the height.
        const double v = (height / 2.0 - (y + 0.5)) / f;
        rowY_[std::size_t(y)] = float(v * cp + sp);
        rowZ_[std::size_t(y)] = float(cp - v * sp);
    }

    const float tw = float(srcWidth_);
    const float th = float(srcHeight_);
    const float lonScale = tw / (2 * kPi);
    const float latScale = th / kPi;
    // Longitude 0 at the picture's centre column, turned by the yaw; one
    // turn more keeps every column positive, so that truncation floors.
    const float lonBase = float(c.yaw) * lonScale + tw / 2 + tw;
    const int sw = srcWidth_;
    const int maxX = srcWidth_ - 1;
    const int maxY = srcHeight_ - 1;
    const std::uint32_t* src = src_;
    const int srcStride = srcStride_;
    const float* uu = u_.data();
    const float* uu2 = u2_.data();
    cols_.resize(std::size_t(width));
    rows_.resize(std::size_t(width));
    int* cols = cols_.data();
    int* rows = rows_.data();
    wx_.resize(std::size_t(width));
    wy_.resize(std::size_t(width));
    int* wxs = wx_.data();
    int* wys = wy_.data();

    for (int y = 0; y < height; ++y) {
        const float yy = rowY_[std::size_t(y)];
        const float zz = rowZ_[std::size_t(y)];
        const float zz2 = zz * zz;
        std::uint32_t* row = out + std::size_t(y) * std::size_t(outStride);
        if (sampling == Sampling::Nearest) {
            // First the picture column and row of every pixel, then the
            // reads.
            for (int x = 0; x < width; ++x) {
                const float lon = atan2Fast(uu[x], zz);
                const float lat = atan2Fast(yy, std::sqrt(uu2[x] + zz2));
                const float tx = lon * lonScale + lonBase;
                const float ty = th / 2 - lat * latScale;
                int ix = int(tx);
                // Longitude and yaw each add up to half a width either way around 1.5 widths, so
                // tx lies between 0.5 and 2.5 widths and may need two subtractions. With a width
                // of 1000, 2400 becomes 1400, then 400.
                ix = ix > maxX ? ix - sw : ix;
                ix = ix > maxX ? ix - sw : ix;
                ix = ix < 0 ? 0 : (ix > maxX ? maxX : ix);
                int iy = int(ty);
                // Looking straight down gives ty equal to the picture's height, one row past the
                // last, so the clamp is needed in ordinary use.
                iy = iy < 0 ? 0 : (iy > maxY ? maxY : iy);
                cols[x] = ix;
                rows[x] = iy;
            }
            for (int x = 0; x < width; ++x)
                row[x] = src[std::size_t(rows[x]) * std::size_t(srcStride) + std::size_t(cols[x])];
        } else {
            // The top-left texel and the weights (in 256ths) of every pixel
            // first, then the blends.
            for (int x = 0; x < width; ++x) {
                const float lon = atan2Fast(uu[x], zz);
                const float lat = atan2Fast(yy, std::sqrt(uu2[x] + zz2));
                // Texel centres sit at half positions; after the shift, a point on a centre gets
                // weight 0 for its neighbour.
                const float tx = lon * lonScale + lonBase - 0.5f;
                float ty = th / 2 - lat * latScale - 0.5f;
                // Rows do not wrap as columns do: at the poles the edge row is blended with
                // itself.
                ty = ty < 0 ? 0 : (ty > th - 1 ? th - 1 : ty);
                // Both are positive here, so truncation floors.
                const int ix = int(tx);
                const int iy = int(ty);
                wxs[x] = int(256 * (tx - float(ix)));
                wys[x] = int(256 * (ty - float(iy)));
                int x0 = ix > maxX ? ix - sw : ix;
                x0 = x0 > maxX ? x0 - sw : x0;
                cols[x] = x0 < 0 ? 0 : (x0 > maxX ? maxX : x0);
                rows[x] = iy > maxY ? maxY : iy;
            }
            for (int x = 0; x < width; ++x) {
                const int x0 = cols[x];
                const int x1 = x0 == maxX ? 0 : x0 + 1;   // wraps around the seam
                const int y0 = rows[x];
                const int y1 = y0 < maxY ? y0 + 1 : maxY;
                const std::uint32_t* r0 = src + std::size_t(y0) * std::size_t(srcStride);
                const std::uint32_t* r1 = src + std::size_t(y1) * std::size_t(srcStride);
                const std::uint32_t p00 = r0[x0], p01 = r0[x1], p10 = r1[x0], p11 = r1[x1];
                const std::uint32_t wx = std::uint32_t(wxs[x]), wy = std::uint32_t(wys[x]);
                // Two channels at a time: the even bytes, then the odd ones.
                auto blend = [wx, wy](std::uint32_t a, std::uint32_t b, std::uint32_t lowA, std::uint32_t lowB) {
                    // Each channel has a 16-bit lane. The weights add up to 256, so a lane reaches
                    // at most 255 × 256 = 65280 and cannot carry into the next. For 100 and 200
                    // with wx = 64: (100 × 192 + 200 × 64) / 256 = 125.
                    const std::uint32_t top = (a * (256 - wx) + b * wx) >> 8 & 0x00ff00ffu;
                    const std::uint32_t bottom = (lowA * (256 - wx) + lowB * wx) >> 8 & 0x00ff00ffu;
                    return (top * (256 - wy) + bottom * wy) >> 8 & 0x00ff00ffu;
                };
                constexpr std::uint32_t kEven = 0x00ff00ffu;
                const std::uint32_t even = blend(p00 & kEven, p01 & kEven, p10 & kEven, p11 & kEven);
                const std::uint32_t odd =
                    blend(p00 >> 8 & kEven, p01 >> 8 & kEven, p10 >> 8 & kEven, p11 >> 8 & kEven);
                // The odd bytes were moved down by 8 to fit the same lanes and go back up here.
                row[x] = even | odd << 8;
            }
        }
    }
}

} // namespace ui
