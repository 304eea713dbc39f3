#include "platform/render/ProjectiveMapper.h"

#include "platform/base/BandPool.h"

#include <cairo.h>
#include <pixman.h>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif
// Where the compiler can build functions for AVX2 beside the rest, a cut
// picture is sampled eight pixels at a time on processors that have it.
#if defined(__x86_64__) && defined(__SSE2__) && (defined(__GNUC__) || defined(__clang__))
#define CUT_SAMPLES_WIDE 1
#include <immintrin.h>
#else
#define CUT_SAMPLES_WIDE 0
#endif

#include <algorithm>
#include <atomic>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <functional>
#include <vector>

namespace render {

Homography Homography::affine(double a, double b, double c, double d, double tx, double ty) {
    Homography h;
    h.m[0][0] = a;  h.m[0][1] = b;  h.m[0][2] = 0;
    h.m[1][0] = c;  h.m[1][1] = d;  h.m[1][2] = 0;
    h.m[2][0] = tx; h.m[2][1] = ty; h.m[2][2] = 1;
    return h;
}

Homography Homography::then(const Homography& next) const {
    Homography r;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += m[i][k] * next.m[k][j];
            r.m[i][j] = s;
        }
    return r;
}

std::optional<Homography> Homography::inverted() const {
    const auto& a = m;
    double c00 = a[1][1] * a[2][2] - a[1][2] * a[2][1];
    double c01 = a[1][2] * a[2][0] - a[1][0] * a[2][2];
    double c02 = a[1][0] * a[2][1] - a[1][1] * a[2][0];
    double det = a[0][0] * c00 + a[0][1] * c01 + a[0][2] * c02;
    double scale = 0;
    for (const auto& row : a)
        for (double v : row) scale = std::max(scale, std::fabs(v));
    if (!std::isfinite(det) || scale == 0 || std::fabs(det) <= 1e-14 * scale * scale * scale) return std::nullopt;
    Homography r;
    r.m[0][0] = c00 / det;
    r.m[0][1] = (a[0][2] * a[2][1] - a[0][1] * a[2][2]) / det;
    r.m[0][2] = (a[0][1] * a[1][2] - a[0][2] * a[1][1]) / det;
    r.m[1][0] = c01 / det;
    r.m[1][1] = (a[0][0] * a[2][2] - a[0][2] * a[2][0]) / det;
    r.m[1][2] = (a[0][2] * a[1][0] - a[0][0] * a[1][2]) / det;
    r.m[2][0] = c02 / det;
    r.m[2][1] = (a[0][1] * a[2][0] - a[0][0] * a[2][1]) / det;
    r.m[2][2] = (a[0][0] * a[1][1] - a[0][1] * a[1][0]) / det;
    return r;
}

std::array<double, 3> Homography::applyHomogeneous(double x, double y) const {
    return {x * m[0][0] + y * m[1][0] + m[2][0], x * m[0][1] + y * m[1][1] + m[2][1],
            x * m[0][2] + y * m[1][2] + m[2][2]};
}

std::optional<std::array<double, 2>> Homography::apply(double x, double y) const {
    auto p = applyHomogeneous(x, y);
    if (!(p[2] > 0)) return std::nullopt;
    return std::array<double, 2>{p[0] / p[2], p[1] / p[2]};
}

bool Homography::isAffine(double eps) const {
    return std::fabs(m[0][2]) <= eps && std::fabs(m[1][2]) <= eps && std::fabs(m[2][2] - 1) <= eps;
}

std::vector<PolygonPoint> ProjectiveMapper::visiblePolygon(double w, double h, const Homography& map) {
    using H3 = std::array<double, 3>;
    std::vector<H3> in = {map.applyHomogeneous(0, 0), map.applyHomogeneous(w, 0), map.applyHomogeneous(w, h),
                          map.applyHomogeneous(0, h)};
    std::vector<H3> out;
    for (std::size_t i = 0; i < in.size(); ++i) {
        const H3& a = in[i];
        const H3& b = in[(i + 1) % in.size()];
        bool aIn = a[2] >= kMinW, bIn = b[2] >= kMinW;
        if (aIn) out.push_back(a);
        if (aIn != bIn) {
            double t = (kMinW - a[2]) / (b[2] - a[2]);
            out.push_back({a[0] + t * (b[0] - a[0]), a[1] + t * (b[1] - a[1]), kMinW});
        }
    }
    std::vector<PolygonPoint> polygon;
    polygon.reserve(out.size());
    for (const H3& p : out) {
        PolygonPoint q{p[0] / p[2], p[1] / p[2]};
        if (!std::isfinite(q.x) || !std::isfinite(q.y)) return {};
        polygon.push_back(q);
    }
    if (polygon.size() < 3) polygon.clear();
    return polygon;
}

double ProjectiveMapper::signedArea(const std::vector<PolygonPoint>& polygon) {
    double a = 0;
    for (std::size_t i = 0; i < polygon.size(); ++i) {
        const PolygonPoint& p = polygon[i];
        const PolygonPoint& q = polygon[(i + 1) % polygon.size()];
        a += p.x * q.y - q.x * p.y;
    }
    return a / 2;
}

namespace {

// The largest picture the mapper allocates for one layer, per side.
constexpr double kMaxSide = 16384;
// pixman evaluates the homogeneous source point in 16.16 fixed point, so the
// map is scaled (a homography is defined up to a factor) until its values
// over the destination span stay below this bound, keeping the most
// significant bits.
constexpr double kFixedRange = 16384;

// One pixel of a picture at a point given in 16.16 fixed point, sampled as
// pixman's bilinear filter samples a picture that does not repeat: the four
// pixels around the point (nothing outside the picture), weighted in 128ths
// by the point's place between them, each channel summed in 65536ths and
// cut down. `padded`: a picture whose edge pixels repeat beyond it instead.
inline std::uint32_t bilinearSample(const unsigned char* data, int width, int height, std::size_t stride,
                                    std::int32_t x, std::int32_t y, bool padded = false) {
    x = std::int32_t(std::uint32_t(x) - 0x8000u);
    y = std::int32_t(std::uint32_t(y) - 0x8000u);
    const std::uint64_t dx = std::uint64_t((x >> 9) & 0x7f) << 1, dy = std::uint64_t((y >> 9) & 0x7f) << 1;
    const int x1 = x >> 16, y1 = y >> 16;
    auto at = [&](int px, int py) -> std::uint64_t {
        if (padded) {
            px = std::clamp(px, 0, width - 1);
            py = std::clamp(py, 0, height - 1);
        } else if (px < 0 || px >= width || py < 0 || py >= height) {
            return 0;
        }
        return reinterpret_cast<const std::uint32_t*>(data + std::size_t(py) * stride)[px];
    };
    const std::uint64_t tl = at(x1, y1), tr = at(x1 + 1, y1), bl = at(x1, y1 + 1), br = at(x1 + 1, y1 + 1);
    const std::uint64_t wbr = dx * dy, wtr = dx * (256 - dy), wbl = (256 - dx) * dy, wtl = (256 - dx) * (256 - dy);
    // Alpha and blue, then red and green, two channels a sum.
    constexpr std::uint64_t kAB = 0xff0000ff;
    std::uint64_t f = (tl & kAB) * wtl + (tr & kAB) * wtr + (bl & kAB) * wbl + (br & kAB) * wbr;
    std::uint64_t r = f & 0x0000ff0000ff0000ull;
    auto spread = [](std::uint64_t p) { return ((p << 16) & 0x000000ff00000000ull) | (p & 0x0000ff00ull); };
    f = spread(tl) * wtl + spread(tr) * wtr + spread(bl) * wbl + spread(br) * wbr;
    r |= ((f >> 16) & 0x000000ff00000000ull) | (f & 0xff000000ull);
    return std::uint32_t(r >> 16);
}

// Each channel of a pixel times a coverage, divided by 255 rounded (two
// channels a product).
inline std::uint32_t timesCoverage(std::uint32_t p, std::uint32_t m) {
    if (m == 255) return p;
    std::uint32_t rb = (p & 0x00ff00ffu) * m + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((p >> 8) & 0x00ff00ffu) * m + 0x00800080u;
    ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
    return rb | ag;
}

// (n << 16) / d as pixman works it out for a point's coordinate n and
// weight d, both 16.16: in unsigned 64 bits, the quotient cut to 32 bits.
// The usual case (n not negative, d positive) goes through a floating
// quotient set right by whole steps.
inline std::int32_t dividedOut(std::int32_t n, std::int32_t d, double reciprocal) {
    if (n >= 0 && d > 0) {
        const std::uint64_t top = std::uint64_t(n) << 16, by = std::uint64_t(d);
        std::uint64_t q = std::uint64_t(double(top) * reciprocal);
        while (q * by > top) --q;
        while ((q + 1) * by <= top) ++q;
        return std::int32_t(std::uint32_t(q));
    }
    return std::int32_t(std::uint32_t((std::uint64_t(std::int64_t(n)) << 16) / std::uint64_t(std::int64_t(d))));
}

// The centre of pixel (x, y) through `transform`, as pixman maps it; NO
// where pixman does not.
inline bool pixelCentre(const pixman_transform_t& transform, int x, int y, pixman_vector_t* v) {
    v->vector[0] = pixman_int_to_fixed(x) + pixman_fixed_1 / 2;
    v->vector[1] = pixman_int_to_fixed(y) + pixman_fixed_1 / 2;
    v->vector[2] = pixman_fixed_1;
    return pixman_transform_point_3d(&transform, v);
}

#if defined(__SSE2__)
// bilinearSample for a point whose four pixels all lie within the picture,
// `at` being the top left one: the same sums in the other order (each
// column's pair first, in 128ths, then across, in 128ths of those), cut
// down once.
inline std::uint32_t bilinearInside(const unsigned char* at, std::size_t stride, int dx, int dy) {
    const __m128i zero = _mm_setzero_si128();
    const __m128i top = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at)), zero);
    const __m128i bottom = _mm_unpacklo_epi8(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(at + stride)), zero);
    const __m128i down = _mm_add_epi16(_mm_mullo_epi16(top, _mm_set1_epi16(short(128 - dy))),
                                       _mm_mullo_epi16(bottom, _mm_set1_epi16(short(dy))));
    // Left and right of each channel side by side.
    const __m128i pairs = _mm_unpacklo_epi16(down, _mm_unpackhi_epi64(down, down));
    const __m128i across = _mm_madd_epi16(pairs, _mm_set1_epi32(int((std::uint32_t(dx) << 16) | std::uint32_t(128 - dx))));
    const __m128i channels = _mm_srli_epi32(across, 14);
    const __m128i packed = _mm_packs_epi32(channels, channels);
    return std::uint32_t(_mm_cvtsi128_si32(_mm_packus_epi16(packed, packed)));
}
#endif

// The part of a convex polygon inside a rectangle (Sutherland-Hodgman), so
// that points far out towards the horizon stay within what Cairo's fixed
// point can hold.
std::vector<PolygonPoint> clipToRect(const std::vector<PolygonPoint>& polygon, double x1, double y1, double x2,
                                     double y2) {
    std::vector<PolygonPoint> in = polygon, out;
    auto pass = [&](auto inside, auto cross) {
        out.clear();
        for (std::size_t i = 0; i < in.size(); ++i) {
            const PolygonPoint& a = in[i];
            const PolygonPoint& b = in[(i + 1) % in.size()];
            if (inside(a)) out.push_back(a);
            if (inside(a) != inside(b)) out.push_back(cross(a, b));
        }
        in.swap(out);
    };
    auto atX = [](double x) {
        return [x](const PolygonPoint& a, const PolygonPoint& b) {
            double t = (x - a.x) / (b.x - a.x);
            return PolygonPoint{x, a.y + t * (b.y - a.y)};
        };
    };
    auto atY = [](double y) {
        return [y](const PolygonPoint& a, const PolygonPoint& b) {
            double t = (y - a.y) / (b.y - a.y);
            return PolygonPoint{a.x + t * (b.x - a.x), y};
        };
    };
    pass([&](const PolygonPoint& p) { return p.x >= x1; }, atX(x1));
    pass([&](const PolygonPoint& p) { return p.x <= x2; }, atX(x2));
    pass([&](const PolygonPoint& p) { return p.y >= y1; }, atY(y1));
    pass([&](const PolygonPoint& p) { return p.y <= y2; }, atY(y2));
    return in;
}

// A picture's point in 16.16 as Cairo puts it (rounded to nearest).
inline pixman_fixed_t cutFixed(double d) { return pixman_fixed_t(std::llround(d * 65536.0)); }

// The device → picture map in 16.16 as Cairo gives it to pixman for a
// composite whose extents centre on (xc, yc): whole pixels of the
// translation taken out as an offset where that keeps the values small,
// the rest rounded, then the translation set so that pixman and the exact
// map agree at the centre.
void cutTransform(const cairo_matrix_t& matrix, double xc, double yc, pixman_transform_t* t, int* xOffset,
                  int* yOffset) {
    cairo_matrix_t m = matrix;
    *xOffset = 0;
    *yOffset = 0;
    if (m.x0 != 0.0 || m.y0 != 0.0) {
        double tx = m.x0, ty = m.y0, norm = std::max(std::fabs(tx), std::fabs(ty));
        for (int i = -1; i < 2; i += 2)
            for (int j = -1; j < 2; j += 2) {
                double den = (m.xx + i) * (m.yy + j) - m.xy * m.yx;
                if (std::fabs(den) < 2.220446049250313e-16) continue;
                double x = m.y0 * m.xy - m.x0 * (m.yy + j);
                double y = m.x0 * m.yx - m.y0 * (m.xx + i);
                den = 1 / den;
                x *= den;
                y *= den;
                const double n = std::max(std::fabs(x), std::fabs(y));
                if (norm > n) {
                    norm = n;
                    tx = x;
                    ty = y;
                }
            }
        tx = std::floor(tx);
        ty = std::floor(ty);
        *xOffset = int(-tx);
        *yOffset = int(-ty);
        cairo_matrix_translate(&m, tx, ty);
    }
    t->matrix[0][0] = cutFixed(m.xx);
    t->matrix[0][1] = cutFixed(m.xy);
    t->matrix[0][2] = cutFixed(m.x0);
    t->matrix[1][0] = cutFixed(m.yx);
    t->matrix[1][1] = cutFixed(m.yy);
    t->matrix[1][2] = cutFixed(m.y0);
    t->matrix[2][0] = 0;
    t->matrix[2][1] = 0;
    t->matrix[2][2] = pixman_fixed_1;
    cairo_matrix_t inverse = m;
    if (cairo_matrix_invert(&inverse) != CAIRO_STATUS_SUCCESS) return;
    for (int step = 0; step < 5; ++step) {
        pixman_vector_t v;
        v.vector[0] = cutFixed(xc);
        v.vector[1] = cutFixed(yc);
        v.vector[2] = pixman_fixed_1;
        if (!pixman_transform_point_3d(t, &v)) return;
        double x = pixman_fixed_to_double(v.vector[0]), y = pixman_fixed_to_double(v.vector[1]);
        cairo_matrix_transform_point(&inverse, &x, &y);
        x -= xc;
        y -= yc;
        cairo_matrix_transform_distance(&m, &x, &y);
        const pixman_fixed_t dx = cutFixed(x), dy = cutFixed(y);
        t->matrix[0][2] -= dx;
        t->matrix[1][2] -= dy;
        if (dx == 0 && dy == 0) return;
    }
}

#if CUT_SAMPLES_WIDE
bool wideCutSamples() {
    static const bool can = __builtin_cpu_supports("avx2");
    return can;
}

// Whether the four pixels around each of the eight points (px, py) (16.16,
// less half a pixel) lie within the picture: 0 <= sx < sw - 1 and 0 <= sy <
// sh - 1 in every lane.
__attribute__((target("avx2"))) inline bool eightInside(int sw, int sh, __m256i sx, __m256i sy) {
    const __m256i minus = _mm256_set1_epi32(-1);
    const __m256i inside = _mm256_and_si256(
        _mm256_and_si256(_mm256_cmpgt_epi32(sx, minus), _mm256_cmpgt_epi32(_mm256_set1_epi32(sw - 1), sx)),
        _mm256_and_si256(_mm256_cmpgt_epi32(sy, minus), _mm256_cmpgt_epi32(_mm256_set1_epi32(sh - 1), sy)));
    return _mm256_movemask_epi8(inside) == -1;
}

// The two pixels from byte `below` past each of four offsets `at` into the
// picture, each pair's channels left and right side by side in 16 bits:
// two points a register, a point a lane (the first and third in `even`, the
// second and fourth in `odd`).
__attribute__((target("avx2"))) inline void widenedPairs(const unsigned char* src, const std::int32_t* at,
                                                         std::size_t below, __m256i& even, __m256i& odd) {
    auto pair = [&](int n) {
        long long both = 0;
        std::memcpy(&both, src + std::size_t(at[n]) + below, 8);
        return both;
    };
    const __m256i sideBySide = _mm256_setr_epi8(0, 4, 1, 5, 2, 6, 3, 7, 8, 12, 9, 13, 10, 14, 11, 15, 0, 4, 1, 5, 2, 6,
                                                3, 7, 8, 12, 9, 13, 10, 14, 11, 15);
    const __m256i pairs = _mm256_shuffle_epi8(_mm256_setr_epi64x(pair(0), pair(1), pair(2), pair(3)), sideBySide);
    even = _mm256_unpacklo_epi8(pairs, _mm256_setzero_si256());
    odd = _mm256_unpackhi_epi8(pairs, _mm256_setzero_si256());
}

// bilinearInside for the eight points (px, py) (16.16, less half a pixel),
// all of whose four pixels lie within the picture (of fewer than 2^31
// bytes): the same sums (each column's pair in 128ths, then across in
// 128ths of those, cut down once), in 16-bit lanes down and 32-bit ones
// across. The two pixels of a point's row are read together, a point at a
// time: the points of a turned picture lie on rows far apart, which a
// gather reads no faster, pixel by pixel.
__attribute__((target("avx2"))) inline __m256i sampleEightInside(const unsigned char* src, std::size_t srcStride,
                                                                 __m256i px, __m256i py, __m256i sx, __m256i sy) {
    alignas(32) std::int32_t at[8];
    _mm256_store_si256(
        reinterpret_cast<__m256i*>(at),
        _mm256_add_epi32(_mm256_mullo_epi32(sy, _mm256_set1_epi32(int(srcStride))), _mm256_slli_epi32(sx, 2)));
    __m256i top[4], bottom[4];
    widenedPairs(src, at, 0, top[0], top[1]);
    widenedPairs(src, at + 4, 0, top[2], top[3]);
    widenedPairs(src, at, srcStride, bottom[0], bottom[1]);
    widenedPairs(src, at + 4, srcStride, bottom[2], bottom[3]);
    const __m256i seven = _mm256_set1_epi32(0x7f), full = _mm256_set1_epi32(128);
    const __m256i dx = _mm256_and_si256(_mm256_srli_epi32(px, 9), seven);
    const __m256i dy = _mm256_and_si256(_mm256_srli_epi32(py, 9), seven);
    // dy in both halves of its point's lanes, and (128 - dx, dx).
    const __m256i downs = _mm256_mullo_epi32(dy, _mm256_set1_epi32(0x00010001));
    const __m256i across = _mm256_or_si256(_mm256_sub_epi32(full, dx), _mm256_slli_epi32(dx, 16));
    // The points of each register, as widened above.
    const __m256i points[4] = {_mm256_setr_epi32(0, 0, 0, 0, 2, 2, 2, 2), _mm256_setr_epi32(1, 1, 1, 1, 3, 3, 3, 3),
                               _mm256_setr_epi32(4, 4, 4, 4, 6, 6, 6, 6), _mm256_setr_epi32(5, 5, 5, 5, 7, 7, 7, 7)};
    __m256i sums[4];
    for (int r = 0; r < 4; ++r) {
        // top (128 - dy) + bottom dy, below 2^15: in 16 bits, whatever the
        // order of the sums.
        const __m256i down = _mm256_add_epi16(
            _mm256_slli_epi16(top[r], 7),
            _mm256_mullo_epi16(_mm256_sub_epi16(bottom[r], top[r]), _mm256_permutevar8x32_epi32(downs, points[r])));
        sums[r] = _mm256_srli_epi32(_mm256_madd_epi16(down, _mm256_permutevar8x32_epi32(across, points[r])), 14);
    }
    // Points 0 1 4 5 2 3 6 7, back in order.
    const __m256i bytes =
        _mm256_packus_epi16(_mm256_packs_epi32(sums[0], sums[1]), _mm256_packs_epi32(sums[2], sums[3]));
    return _mm256_permutevar8x32_epi32(bytes, _mm256_setr_epi32(0, 1, 4, 5, 2, 3, 6, 7));
}

// sampleEightInside for the eight points (px, py) (16.16), written to
// `out`. NO, with nothing written, when a point's pixels are not all within
// the picture.
__attribute__((target("avx2"))) inline bool sampleEightAt(const unsigned char* src, int sw, int sh,
                                                          std::size_t srcStride, __m256i px, __m256i py,
                                                          std::uint32_t* out) {
    const __m256i half = _mm256_set1_epi32(0x8000);
    px = _mm256_sub_epi32(px, half);
    py = _mm256_sub_epi32(py, half);
    const __m256i sx = _mm256_srai_epi32(px, 16), sy = _mm256_srai_epi32(py, 16);
    if (!eightInside(sw, sh, sx, sy)) return false;
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), sampleEightInside(src, srcStride, px, py, sx, sy));
    return true;
}

// Each 16-bit channel of `a` times that of `b`, divided by 255 rounded.
__attribute__((target("avx2"))) inline __m256i cutTimes(__m256i a, __m256i b) {
    return _mm256_mulhi_epu16(_mm256_adds_epu16(_mm256_mullo_epi16(a, b), _mm256_set1_epi16(0x80)),
                              _mm256_set1_epi16(0x101));
}

// Eight pixels `s`, each times its coverage, over eight pixels of a row, as
// cutOver(timesCoverage(...)) gives them (an uncovered pixel stays as it
// is): the same roundings in 16-bit lanes.
__attribute__((target("avx2"))) inline void cutOverEight(__m256i s, const unsigned char* covered, std::uint32_t* row) {
    const __m256i zero = _mm256_setzero_si256(), ones = _mm256_set1_epi16(0xff);
    const __m256i d = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(row));
    // Each pixel's coverage in its four bytes.
    const __m256i k = _mm256_mullo_epi32(
        _mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covered))), _mm256_set1_epi32(0x01010101));
    const __m256i sLo = cutTimes(_mm256_unpacklo_epi8(s, zero), _mm256_unpacklo_epi8(k, zero));
    const __m256i sHi = cutTimes(_mm256_unpackhi_epi8(s, zero), _mm256_unpackhi_epi8(k, zero));
    const __m256i clearLo = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sLo, 0xff), 0xff), ones);
    const __m256i clearHi = _mm256_xor_si256(_mm256_shufflehi_epi16(_mm256_shufflelo_epi16(sHi, 0xff), 0xff), ones);
    const __m256i dLo = cutTimes(_mm256_unpacklo_epi8(d, zero), clearLo);
    const __m256i dHi = cutTimes(_mm256_unpackhi_epi8(d, zero), clearHi);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(row),
                        _mm256_adds_epu8(_mm256_packus_epi16(sLo, sHi), _mm256_packus_epi16(dLo, dHi)));
}

// As the pixel-at-a-time loop of cutCopyRow below, eight pixels at a time
// from pixel i on while the row's source pixels lie within the picture's
// row; answers the pixel where it stopped.
__attribute__((target("avx2"))) int cutCopyEight(const std::uint32_t* from, int sx, int sw,
                                                 const unsigned char* covered, std::uint32_t* row, int count, int i) {
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    for (; i + 8 <= count && sx + i >= 0 && sx + i + 8 <= sw; i += 8) {
        std::uint64_t k8 = 0;
        std::memcpy(&k8, covered + i, 8);
        if (!k8) continue;
        const __m256i s = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from + sx + i));
        // Covered whole by opaque pixels: they replace the row's.
        if (k8 == ~std::uint64_t(0) && _mm256_testc_si256(s, opaque)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), s);
            continue;
        }
        cutOverEight(s, covered + i, row + i);
    }
    return i;
}

// cutOverEight for eight pixels held in memory.
__attribute__((target("avx2"))) void cutOverEightFrom(const std::uint32_t* samples, const unsigned char* covered,
                                                      std::uint32_t* row) {
    cutOverEight(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(samples)), covered, row);
}

// As the pixel-at-a-time loop of overTiles below, eight pixels at a time
// from pixel i (whose point is (x, y), 16.16) to `end`, stepping (ux, uy)
// a pixel, while the four pixels around each of the eight points lie within
// the picture; answers the pixel where it stopped.
__attribute__((target("avx2"))) int cutOverEights(const unsigned char* src, int sw, int sh, std::size_t srcStride,
                                                  std::uint32_t x, std::uint32_t y, std::uint32_t ux, std::uint32_t uy,
                                                  const unsigned char* covered, std::uint32_t* row, int i, int end) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i half = _mm256_set1_epi32(0x8000);
    // The eight points' offsets from the first, less half a pixel.
    const __m256i alongX = _mm256_sub_epi32(_mm256_mullo_epi32(steps, _mm256_set1_epi32(int(ux))), half);
    const __m256i alongY = _mm256_sub_epi32(_mm256_mullo_epi32(steps, _mm256_set1_epi32(int(uy))), half);
    const __m256i opaque = _mm256_set1_epi32(int(0xff000000u));
    for (; i + 8 <= end; i += 8, x += 8 * ux, y += 8 * uy) {
        std::uint64_t k8 = 0;
        std::memcpy(&k8, covered + i, 8);
        if (!k8) continue;
        const __m256i px = _mm256_add_epi32(_mm256_set1_epi32(int(x)), alongX);
        const __m256i py = _mm256_add_epi32(_mm256_set1_epi32(int(y)), alongY);
        const __m256i sx = _mm256_srai_epi32(px, 16), sy = _mm256_srai_epi32(py, 16);
        if (!eightInside(sw, sh, sx, sy)) break;
        const __m256i s = sampleEightInside(src, srcStride, px, py, sx, sy);
        // Covered whole by opaque pixels: they replace the row's.
        if (k8 == ~std::uint64_t(0) && _mm256_testc_si256(s, opaque)) {
            _mm256_storeu_si256(reinterpret_cast<__m256i*>(row + i), s);
            continue;
        }
        cutOverEight(s, covered + i, row + i);
    }
    return i;
}

// Four quotients (n << 16) / d, n >= 0 and d > 0 below 2^31 (`by` holding
// d and `reciprocal` 1 / d), each cut to its low 32 bits, in the low half
// of a 64-bit lane: the floating quotient (off by less than one) floored,
// then set right by the exact remainder (every product here is a whole
// number below 2^53).
__attribute__((target("avx2"))) inline __m256i warpQuarter(__m128i n, __m256d by, __m256d reciprocal) {
    const __m256d top = _mm256_mul_pd(_mm256_cvtepi32_pd(n), _mm256_set1_pd(65536.0));
    __m256d q = _mm256_floor_pd(_mm256_mul_pd(top, reciprocal));
    const __m256d rest = _mm256_sub_pd(top, _mm256_mul_pd(q, by));
    const __m256d one = _mm256_set1_pd(1.0);
    q = _mm256_add_pd(q, _mm256_and_pd(_mm256_cmp_pd(rest, by, _CMP_GE_OQ), one));
    q = _mm256_sub_pd(q, _mm256_and_pd(_mm256_cmp_pd(rest, _mm256_setzero_pd(), _CMP_LT_OQ), one));
    // Below 2^52, a whole number plus 2^52 holds it in the mantissa's low bits.
    return _mm256_castpd_si256(_mm256_add_pd(q, _mm256_set1_pd(4503599627370496.0)));
}

// (n << 16) / d in each of eight lanes, as dividedOut gives it, d's halves
// and their reciprocals given.
__attribute__((target("avx2"))) inline __m256i warpQuotients(__m256i n, __m256d byLow, __m256d rLow,
                                                             __m256d byHigh, __m256d rHigh) {
    const __m256i low = _mm256_setr_epi32(0, 2, 4, 6, 1, 3, 5, 7);
    const __m256i a = _mm256_permutevar8x32_epi32(warpQuarter(_mm256_castsi256_si128(n), byLow, rLow), low);
    const __m256i b = _mm256_permutevar8x32_epi32(warpQuarter(_mm256_extracti128_si256(n, 1), byHigh, rHigh), low);
    return _mm256_permute2x128_si256(a, b, 0x20);
}

// Eight pixels of the projective warp from the homogeneous point (x, y, w)
// stepped by (ux, uy, uw): each covered point divided out and sampled as
// the one-at-a-time warp does it. Uncovered lanes are left out (sampled at
// the picture's first pixel). NO, with nothing written, when a covered
// point has a negative coordinate or weight, or a pixel outside the picture.
__attribute__((target("avx2"))) bool warpSampleEight(const unsigned char* src, int sw, int sh,
                                                     std::size_t srcStride, std::uint32_t x, std::uint32_t y,
                                                     std::uint32_t w, std::uint32_t ux, std::uint32_t uy,
                                                     std::uint32_t uw, const unsigned char* covered,
                                                     std::uint32_t* out) {
    const __m256i steps = _mm256_setr_epi32(0, 1, 2, 3, 4, 5, 6, 7);
    const __m256i vx = _mm256_add_epi32(_mm256_set1_epi32(int(x)), _mm256_mullo_epi32(steps, _mm256_set1_epi32(int(ux))));
    const __m256i vy = _mm256_add_epi32(_mm256_set1_epi32(int(y)), _mm256_mullo_epi32(steps, _mm256_set1_epi32(int(uy))));
    const __m256i vw = _mm256_add_epi32(_mm256_set1_epi32(int(w)), _mm256_mullo_epi32(steps, _mm256_set1_epi32(int(uw))));
    const __m256i zero = _mm256_setzero_si256(), minus = _mm256_set1_epi32(-1);
    const __m256i on = _mm256_xor_si256(
        _mm256_cmpeq_epi32(_mm256_cvtepu8_epi32(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(covered))), zero),
        minus);
    const __m256i plain = _mm256_and_si256(_mm256_cmpgt_epi32(vw, zero),
                                           _mm256_and_si256(_mm256_cmpgt_epi32(vx, minus), _mm256_cmpgt_epi32(vy, minus)));
    if (_mm256_movemask_epi8(_mm256_andnot_si256(plain, on)) != 0) return false;
    // Lanes left out divide 0 by 1 and land on (0.5, 0.5).
    const __m256i use = _mm256_and_si256(on, plain);
    const __m256i d = _mm256_blendv_epi8(_mm256_set1_epi32(1), vw, use);
    const __m256i half = _mm256_set1_epi32(0x8000);
    // One reciprocal for both coordinates.
    const __m256d one = _mm256_set1_pd(1.0);
    const __m256d byLow = _mm256_cvtepi32_pd(_mm256_castsi256_si128(d));
    const __m256d byHigh = _mm256_cvtepi32_pd(_mm256_extracti128_si256(d, 1));
    const __m256d rLow = _mm256_div_pd(one, byLow), rHigh = _mm256_div_pd(one, byHigh);
    const __m256i qx = warpQuotients(_mm256_and_si256(vx, use), byLow, rLow, byHigh, rHigh);
    const __m256i qy = warpQuotients(_mm256_and_si256(vy, use), byLow, rLow, byHigh, rHigh);
    const __m256i px = _mm256_blendv_epi8(half, qx, use), py = _mm256_blendv_epi8(half, qy, use);
    return sampleEightAt(src, sw, sh, srcStride, px, py, out);
}
#endif

// A premultiplied pixel over another, as pixman rounds it.
inline std::uint32_t cutOver(std::uint32_t s, std::uint32_t d) {
    const std::uint32_t clear = 255 - (s >> 24);
    if (clear == 0) return s;
    std::uint32_t rb = (d & 0x00ff00ffu) * clear + 0x00800080u;
    rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    std::uint32_t ag = ((d >> 8) & 0x00ff00ffu) * clear + 0x00800080u;
    ag = ((ag + ((ag >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
    // Each channel added with saturation.
    rb += s & 0x00ff00ffu;
    ag += (s >> 8) & 0x00ff00ffu;
    rb |= 0x01000100u - ((rb >> 8) & 0x00010001u);
    ag |= 0x01000100u - ((ag >> 8) & 0x00010001u);
    return (rb & 0x00ff00ffu) | ((ag & 0x00ff00ffu) << 8);
}

// Calls rows(first, end) for bands of the `height` rows of a picture
// `width` pixels wide that together cover them, at once on the shared band
// pool. `rows` must write nothing but its own rows.
void mappedRows(int width, int height, const std::function<void(int, int)>& rows) {
    base::BandPool::shared().runRows(height, width, rows);
}

// The picture `source` mapped through `transform` (device pixel centre →
// source point, homogeneous 16.16) into `warped` (rw × rh, its pixel (0, 0)
// at pixel (ox, oy) of the transform's space), through the coverage mask:
// pixman's SRC composite of a projectively transformed, bilinear,
// non-repeating picture through an A8 mask, to the bit: each row starts
// where pixman's transform puts the row's first pixel centre and steps by
// the transform's first column, and each point is divided out as pixman
// divides it (unsigned 64-bit). Only pixels the mask covers are sampled.
// `Over`: the warped pixels go over the pixels of `warped` instead (as
// pixman's OVER of that composite onto them rounds it), column i of the
// warp onto column i + shift of a row, for i in [from, to) only. NO (and
// `warped` in any state) where pixman would not map a row's start.
template <bool Over>
[[gnu::noinline]] bool warpRows(const pixman_transform_t& transform, const unsigned char* src, int sw, int sh,
                                std::size_t srcStride, const unsigned char* mask, std::size_t maskStride,
                                unsigned char* out, std::size_t outStride, int rw, int rh, int ox, int oy, int shift,
                                int from, int to) {
    // Writes a warped pixel of coverage m > 0 at column i (of `warped`,
    // column i + shift of its rows).
    auto put = [&](std::uint32_t* row, int i, std::uint32_t value) {
        if constexpr (Over) {
            if (unsigned(i - from) < unsigned(to - from)) row[i + shift] = cutOver(value, row[i + shift]);
        } else {
            row[i] = value;
        }
    };
    const std::uint32_t ux = std::uint32_t(transform.matrix[0][0]), uy = std::uint32_t(transform.matrix[1][0]),
                        uw = std::uint32_t(transform.matrix[2][0]);
#if CUT_SAMPLES_WIDE
    // (The wide sums reach the picture's pixels by 32-bit offsets.)
    const bool wide = wideCutSamples() && std::size_t(sh) * srcStride < (std::size_t(1) << 31);
#endif
    for (int j = 0; j < rh; ++j) {
        pixman_vector_t v;
        if (!pixelCentre(transform, ox, oy + j, &v)) return false;
        std::uint32_t x = std::uint32_t(v.vector[0]), y = std::uint32_t(v.vector[1]), w = std::uint32_t(v.vector[2]);
        const unsigned char* coverage = mask + std::size_t(j) * maskStride;
        auto* row = reinterpret_cast<std::uint32_t*>(out + std::size_t(j) * outStride);
        // One pixel, its point divided out as pixman divides it.
        auto one = [&](std::uint32_t m, std::uint32_t px, std::uint32_t py, std::uint32_t pw) -> std::uint32_t {
            std::int32_t x0 = 0, y0 = 0;
            if (pw != 0) {
                const double reciprocal = 1.0 / double(std::int32_t(pw));
                x0 = dividedOut(std::int32_t(px), std::int32_t(pw), reciprocal);
                y0 = dividedOut(std::int32_t(py), std::int32_t(pw), reciprocal);
            }
            std::uint32_t sample;
#if defined(__SSE2__)
            const std::int32_t sx = std::int32_t(std::uint32_t(x0) - 0x8000u) >> 16;
            const std::int32_t sy = std::int32_t(std::uint32_t(y0) - 0x8000u) >> 16;
            if (std::uint32_t(sx) < std::uint32_t(sw - 1) && std::uint32_t(sy) < std::uint32_t(sh - 1))
                sample = bilinearInside(src + std::size_t(sy) * srcStride + std::size_t(sx) * 4, srcStride,
                                        int((std::uint32_t(x0) - 0x8000u) >> 9) & 0x7f,
                                        int((std::uint32_t(y0) - 0x8000u) >> 9) & 0x7f);
            else
#endif
                sample = bilinearSample(src, sw, sh, srcStride, x0, y0);
            return timesCoverage(sample, m);
        };
        int i = 0;
#if CUT_SAMPLES_WIDE
        // Eight pixels at a time; a group with a point the wide sums do not
        // take is taken a pixel at a time.
        if (wide)
            for (std::uint32_t samples[8]; i + 8 <= rw; i += 8, x += 8 * ux, y += 8 * uy, w += 8 * uw) {
                std::uint64_t k8 = 0;
                std::memcpy(&k8, coverage + i, 8);
                if (!k8) {
                    if constexpr (!Over) std::fill_n(row + i, 8, 0u);
                    continue;
                }
                if (warpSampleEight(src, sw, sh, srcStride, x, y, w, ux, uy, uw, coverage + i, samples)) {
                    if constexpr (Over) {
                        // Eight opaque pixels, covered whole, replace what is there.
                        if (k8 == ~std::uint64_t(0) && i >= from && i + 8 <= to &&
                            (samples[0] & samples[1] & samples[2] & samples[3] & samples[4] & samples[5] &
                             samples[6] & samples[7]) >> 24 == 0xffu) {
                            std::memcpy(row + i + shift, samples, sizeof samples);
                            continue;
                        }
                        if (i >= from && i + 8 <= to) {
                            cutOverEightFrom(samples, coverage + i, row + i + shift);
                            continue;
                        }
                    }
                    for (int n = 0; n < 8; ++n) {
                        const std::uint32_t m = coverage[i + n];
                        if (m) put(row, i + n, timesCoverage(samples[n], m));
                        else if constexpr (!Over) row[i + n] = 0;
                    }
                    continue;
                }
                for (int n = 0; n < 8; ++n) {
                    const std::uint32_t m = coverage[i + n];
                    if (m) put(row, i + n, one(m, x + std::uint32_t(n) * ux, y + std::uint32_t(n) * uy, w + std::uint32_t(n) * uw));
                    else if constexpr (!Over) row[i + n] = 0;
                }
            }
#endif
        for (; i < rw; ++i, x += ux, y += uy, w += uw) {
            const std::uint32_t m = coverage[i];
            if (m) put(row, i, one(m, x, y, w));
            else if constexpr (!Over) row[i] = 0;
        }
    }
    return true;
}

// warpRows over all the rows, in bands at once: each row reads the picture
// and the mask and writes only itself.
template <bool Over>
bool warpThroughMask(const pixman_transform_t& transform, const unsigned char* src, int sw, int sh,
                     std::size_t srcStride, const unsigned char* mask, std::size_t maskStride, unsigned char* out,
                     std::size_t outStride, int rw, int rh, int ox, int oy, int shift = 0, int from = 0, int to = 0) {
    std::atomic<bool> unmapped{false};
    mappedRows(rw, rh, [&](int first, int end) {
        if (!warpRows<Over>(transform, src, sw, sh, srcStride, mask + std::size_t(first) * maskStride, maskStride,
                            out + std::size_t(first) * outStride, outStride, rw, end - first, ox, oy + first, shift,
                            from, to))
            unmapped.store(true, std::memory_order_relaxed);
    });
    return !unmapped.load(std::memory_order_relaxed);
}

// An image target that a picture may be sampled straight over: ARGB32 or
// RGB24, its pixels reached by the device space alone, drawn over, within
// one clip rectangle on whole pixels or none (the pixels [x0, x1) × [y0,
// y1) of the target it leaves). No target where it may not.
struct Straight {
    cairo_surface_t* target = nullptr;
    int x0 = 0, y0 = 0, x1 = 0, y1 = 0;
};

Straight straightOnto(cairo_t* cr) {
    Straight none;
    if (cairo_get_operator(cr) != CAIRO_OPERATOR_OVER) return none;
    cairo_surface_t* target = cairo_get_group_target(cr);
    if (!target || cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return none;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return none;
    double dsx = 0, dsy = 0, dox = 0, doy = 0;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    cairo_surface_get_device_offset(target, &dox, &doy);
    if (dsx != 1 || dsy != 1 || dox != 0 || doy != 0) return none;
    const int tw = cairo_image_surface_get_width(target), th = cairo_image_surface_get_height(target);
    if (tw <= 0 || th <= 0 || !cairo_image_surface_get_data(target)) return none;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_rectangle_list_t* rectangles = cairo_copy_clip_rectangle_list(cr);
    cairo_restore(cr);
    bool plain = rectangles->status == CAIRO_STATUS_SUCCESS && rectangles->num_rectangles <= 1;
    double x0 = 0, y0 = 0, x1 = tw, y1 = th;
    if (plain && rectangles->num_rectangles == 1) {
        const cairo_rectangle_t& r = rectangles->rectangles[0];
        plain = r.x == std::floor(r.x) && r.y == std::floor(r.y) && r.width == std::floor(r.width) &&
                r.height == std::floor(r.height);
        x0 = std::max(x0, r.x);
        y0 = std::max(y0, r.y);
        x1 = std::min(x1, r.x + r.width);
        y1 = std::min(y1, r.y + r.height);
    }
    cairo_rectangle_list_destroy(rectangles);
    if (!plain || !(x1 > x0) || !(y1 > y0)) return none;
    return {target, int(x0), int(y0), int(x1), int(y1)};
}

std::atomic<std::uint64_t> straightDraws{0};

// Whether pixman maps the first pixel centre of each of `rows` rows from
// (ox, oy) on through `transform` (the warp then writes nothing it does
// not finish).
bool rowsStart(const pixman_transform_t& transform, int ox, int oy, int rows) {
    pixman_vector_t v;
    for (int j = 0; j < rows; ++j)
        if (!pixelCentre(transform, ox, oy + j, &v)) return false;
    return true;
}

// One row of a cut picture whose pixels are the target's (each device
// pixel's centre on a source pixel's): `count` pixels of the picture's row
// `from` (none, if the row lies off the picture), from column sx on, each
// times its coverage, over the row. Bilinear sampling there reads the one
// pixel with all the weight: the pixel itself, or nothing off the picture.
void cutCopyRow(const std::uint32_t* from, int sx, int sw, const unsigned char* covered, std::uint32_t* row,
                int count) {
    int i = 0;
    auto one = [&](int at) {
        const std::uint32_t k = covered[at];
        if (!k) return;
        const int x = sx + at;
        const std::uint32_t p = from && x >= 0 && x < sw ? from[x] : 0;
        row[at] = cutOver(timesCoverage(p, k), row[at]);
    };
#if CUT_SAMPLES_WIDE
    if (from && wideCutSamples()) {
        for (; i < count && sx + i < 0; ++i) one(i);
        i = cutCopyEight(from, sx, sw, covered, row, count, i);
    }
#endif
    for (; i < count; ++i) one(i);
}

} // namespace

bool ProjectiveMapper::warp(const std::int32_t (&matrix)[3][3], const unsigned char* src, int sw, int sh,
                            std::size_t srcStride, const unsigned char* mask, std::size_t maskStride,
                            unsigned char* out, std::size_t outStride, int rw, int rh, int ox, int oy) {
    pixman_transform_t transform;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform.matrix[i][j] = matrix[i][j];
    return warpThroughMask<false>(transform, src, sw, sh, srcStride, mask, maskStride, out, outStride, rw, rh, ox, oy);
}

void ProjectiveMapper::cairoFixedMap(const cairo_matrix_t& matrix, double xc, double yc, std::int32_t (&fixed)[3][3],
                                     int* xOffset, int* yOffset) {
    pixman_transform_t t;
    cutTransform(matrix, xc, yc, &t, xOffset, yOffset);
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) fixed[i][j] = t.matrix[i][j];
}

std::uint64_t ProjectiveMapper::straightDrawCount() { return straightDraws.load(std::memory_order_relaxed); }

bool ProjectiveMapper::draw(cairo_t* cr, cairo_surface_t* source, const Homography& toUser, double opacity,
                            bool cullBackFacing) {
    if (!cr || !source || !(opacity > 0)) return false;
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return false;
    int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    if (sw <= 0 || sh <= 0) return false;

    cairo_matrix_t cm;
    cairo_get_matrix(cr, &cm);
    Homography device = Homography::affine(cm.xx, cm.yx, cm.xy, cm.yy, cm.x0, cm.y0);
    Homography map = toUser.then(device);

    std::vector<PolygonPoint> polygon = visiblePolygon(sw, sh, map);
    if (polygon.empty()) return false;
    double area = signedArea(polygon);
    if (std::fabs(area) < 1e-6) return false;  // seen edge-on
    if (cullBackFacing) {
        double deviceSense = cm.xx * cm.yy - cm.xy * cm.yx;
        if ((area > 0) != (deviceSense > 0)) return false;
    }

    // Device-space box: the polygon's bounds within the current clip.
    double cx1, cy1, cx2, cy2;
    cairo_save(cr);
    cairo_identity_matrix(cr);
    cairo_clip_extents(cr, &cx1, &cy1, &cx2, &cy2);
    cairo_restore(cr);
    double px1 = polygon[0].x, py1 = polygon[0].y, px2 = px1, py2 = py1;
    for (const auto& p : polygon) {
        px1 = std::min(px1, p.x); px2 = std::max(px2, p.x);
        py1 = std::min(py1, p.y); py2 = std::max(py2, p.y);
    }
    double x1 = std::floor(std::max(px1, cx1)), y1 = std::floor(std::max(py1, cy1));
    double x2 = std::ceil(std::min(px2, cx2)), y2 = std::ceil(std::min(py2, cy2));
    if (!(x2 > x1) || !(y2 > y1)) return false;
    if (x2 - x1 > kMaxSide || y2 - y1 > kMaxSide) return false;
    int rw = static_cast<int>(x2 - x1), rh = static_cast<int>(y2 - y1);
    // The sampling is set up over the polygon's own whole-pixel bounds, and
    // each row is mapped from the polygon's left edge on (the mapping steps
    // along a row from where it starts), so that a device pixel is sampled
    // the same whatever part of the picture the clip lets through: a screen
    // drawn again only where it changed matches one drawn whole. A polygon
    // reaching beyond any picture is set up over its part within the clip.
    double fx1 = std::floor(px1), fy1 = std::floor(py1), fx2 = std::ceil(px2), fy2 = std::ceil(py2);
    if (!(fx2 - fx1 <= kMaxSide && fy2 - fy1 <= kMaxSide)) {
        fx1 = x1;
        fy1 = y1;
        fx2 = x2;
        fy2 = y2;
    }
    x1 = fx1;
    rw = static_cast<int>(x2 - x1);

    auto inverse = map.inverted();
    if (!inverse) return false;
    // Pixel (i, j) of the bounds → device (fx1 + i, fy1 + j) → source.
    Homography back = Homography::translation(fx1, fy1).then(*inverse);
    double largest = 0;
    for (double cx : {0.0, fx2 - fx1})
        for (double cy : {0.0, fy2 - fy1})
            for (double v : back.applyHomogeneous(cx, cy)) largest = std::max(largest, std::fabs(v));
    for (int i = 0; i < 3; ++i) largest = std::max(largest, std::fabs(back.m[i][2]));
    if (!(largest > 0) || !std::isfinite(largest)) return false;
    double k = kFixedRange / largest;

    pixman_transform_t transform;
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) transform.matrix[i][j] = pixman_double_to_fixed(k * back.m[j][i]);

    // The visible polygon, antialiased, as pixman's mask: the source is
    // sampled only where the mask covers, so nothing behind the eye is read.
    polygon = clipToRect(polygon, fx1 - 1, fy1 - 1, fx2 + 1, fy2 + 1);
    if (polygon.size() < 3) return false;
    // A transform pixman takes for affine is sampled by pixman itself.
    const bool projective = transform.matrix[2][0] != 0 || transform.matrix[2][1] != 0 ||
                            transform.matrix[2][2] != pixman_fixed_1;
    // Onto image pixels (which take what they are given at once) the mask
    // and the warped picture of a screen-sized part live in buffers kept
    // from call to call: the warp writes every pixel of its picture, the
    // mask is cleared.
    constexpr std::size_t kKeptPixels = std::size_t(1) << 22;
    const bool kept = cairo_surface_get_type(cairo_get_group_target(cr)) == CAIRO_SURFACE_TYPE_IMAGE &&
                      std::size_t(rw) * std::size_t(rh) <= kKeptPixels;
    // At full opacity, over the pixels of an image within one clip
    // rectangle on whole pixels (or none), the warp goes straight over
    // them: the pixels the warped picture painted over would give.
    Straight straight;
    if (kept && projective && opacity >= 1 && rowsStart(transform, int(x1 - fx1), int(y1 - fy1), rh))
        straight = straightOnto(cr);
    cairo_surface_t* coverage = nullptr;
    cairo_surface_t* warped = nullptr;
    if (kept && straight.target) {
        thread_local std::vector<std::uint32_t> maskPixels;
        const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, rw);
        const std::size_t maskWords = std::size_t(maskStride) / 4 * std::size_t(rh);
        if (maskPixels.size() < maskWords) maskPixels.resize(maskWords);
        std::fill_n(maskPixels.begin(), maskWords, 0u);
        coverage = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(maskPixels.data()),
                                                       CAIRO_FORMAT_A8, rw, rh, maskStride);
        warped = cairo_surface_reference(straight.target);
    } else if (kept) {
        thread_local std::vector<std::uint32_t> maskPixels, warpedPixels;
        const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, rw);
        const std::size_t maskWords = std::size_t(maskStride) / 4 * std::size_t(rh);
        const std::size_t warpedWords = std::size_t(rw) * std::size_t(rh);
        if (maskPixels.size() < maskWords) maskPixels.resize(maskWords);
        if (warpedPixels.size() < warpedWords) warpedPixels.resize(warpedWords);
        std::fill_n(maskPixels.begin(), maskWords, 0u);
        coverage = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(maskPixels.data()),
                                                       CAIRO_FORMAT_A8, rw, rh, maskStride);
        warped = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(warpedPixels.data()),
                                                     CAIRO_FORMAT_ARGB32, rw, rh, rw * 4);
    } else {
        coverage = cairo_image_surface_create(CAIRO_FORMAT_A8, rw, rh);
        warped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, rw, rh);
    }
    bool ok = cairo_surface_status(coverage) == CAIRO_STATUS_SUCCESS &&
              cairo_surface_status(warped) == CAIRO_STATUS_SUCCESS;
    if (ok) {
        cairo_t* c = cairo_create(coverage);
        cairo_translate(c, -x1, -y1);
        for (std::size_t i = 0; i < polygon.size(); ++i) {
            if (i == 0) cairo_move_to(c, polygon[i].x, polygon[i].y);
            else cairo_line_to(c, polygon[i].x, polygon[i].y);
        }
        cairo_close_path(c);
        cairo_fill(c);
        cairo_destroy(c);
        cairo_surface_flush(coverage);
        cairo_surface_flush(source);
        if (straight.target) {
            // Rows y1 on of the target, from its column 0; the warp's column
            // i lands on column x1 + i.
            cairo_surface_flush(straight.target);
            const std::size_t stride = std::size_t(cairo_image_surface_get_stride(straight.target));
            unsigned char* rows = cairo_image_surface_get_data(straight.target) + std::size_t(y1) * stride;
            const int from = std::max(0, straight.x0 - int(x1)), to = std::min(rw, straight.x1 - int(x1));
            ok = warpThroughMask<true>(transform, cairo_image_surface_get_data(source), sw, sh,
                                       std::size_t(cairo_image_surface_get_stride(source)),
                                       cairo_image_surface_get_data(coverage),
                                       std::size_t(cairo_image_surface_get_stride(coverage)), rows, stride, rw, rh,
                                       int(x1 - fx1), int(y1 - fy1), int(x1), from, to);
            if (to > from) cairo_surface_mark_dirty_rectangle(straight.target, int(x1) + from, int(y1), to - from, rh);
            straightDraws.fetch_add(1, std::memory_order_relaxed);
            cairo_surface_destroy(coverage);
            cairo_surface_destroy(warped);
            return ok;
        }
        pixman_image_t* src = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, sw, sh, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(source)),
            cairo_image_surface_get_stride(source));
        pixman_image_t* mask = pixman_image_create_bits(
            PIXMAN_a8, rw, rh, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(coverage)),
            cairo_image_surface_get_stride(coverage));
        pixman_image_t* dst = pixman_image_create_bits(
            PIXMAN_a8r8g8b8, rw, rh, reinterpret_cast<uint32_t*>(cairo_image_surface_get_data(warped)),
            cairo_image_surface_get_stride(warped));
        const bool mapped = projective &&
            warpThroughMask<false>(transform, cairo_image_surface_get_data(source), sw, sh,
                            std::size_t(cairo_image_surface_get_stride(source)),
                            cairo_image_surface_get_data(coverage), std::size_t(cairo_image_surface_get_stride(coverage)),
                            cairo_image_surface_get_data(warped), std::size_t(cairo_image_surface_get_stride(warped)),
                            rw, rh, int(x1 - fx1), int(y1 - fy1));
        ok = src && mask && dst && pixman_image_set_transform(src, &transform);
        if (ok && !mapped) {
            pixman_image_set_filter(src, PIXMAN_FILTER_BILINEAR, nullptr, 0);
            pixman_image_set_repeat(src, PIXMAN_REPEAT_NONE);
            pixman_image_composite32(PIXMAN_OP_SRC, src, mask, dst, int(x1 - fx1), int(y1 - fy1), 0, 0, 0, 0, rw,
                                     rh);
        }
        if (src) pixman_image_unref(src);
        if (mask) pixman_image_unref(mask);
        if (dst) pixman_image_unref(dst);
        cairo_surface_mark_dirty(warped);
    }
    if (ok) {
        cairo_save(cr);
        cairo_identity_matrix(cr);
        cairo_set_source_surface(cr, warped, x1, y1);
        if (opacity >= 1) cairo_paint(cr);
        else cairo_paint_with_alpha(cr, opacity);
        cairo_restore(cr);
    }
    cairo_surface_destroy(coverage);
    cairo_surface_destroy(warped);
    return ok;
}

namespace {

// The rows of a cut picture sampled over a target's rows (overThroughMask
// below): `rows` rows from the row whose start (where pixman puts its
// first pixel, x and y in 16.16) is starts[0] and starts[1], whose coverage
// is `mask` and which lands on `dst` (from its column x0), stepping (ux,
// uy) a pixel. Tiles of a few columns by some rows, a row of tiles at a
// time: a turned picture's row crosses the source's rows, and a tile's rows
// read again what the rows above read; a tile's rows stay few, so that the
// pages and lines of the target, the mask and the source it touched are
// still at hand for the next tile along (a band down the whole cut touches
// a new page of the target at every row).
[[gnu::noinline]] void overTiles(const unsigned char* src, int sw, int sh, std::size_t srcStride, bool padded,
                                 const std::uint32_t* starts, std::uint32_t ux, std::uint32_t uy,
                                 const unsigned char* mask, std::size_t maskStride, unsigned char* dst,
                                 std::size_t dstStride, int x0, int rw, int rows) {
    constexpr int kBand = 64, kTileRows = 64;
#if CUT_SAMPLES_WIDE
    // (The wide sums reach the picture's pixels by 32-bit offsets.)
    const bool wide = wideCutSamples() && std::size_t(sh) * srcStride < (std::size_t(1) << 31);
#endif
    for (int top = 0; top < rows; top += kTileRows) {
        const int bottom = std::min(rows, top + kTileRows);
        for (int band = 0; band < rw; band += kBand) {
            const int bandEnd = std::min(rw, band + kBand);
            for (int j = top; j < bottom; ++j) {
                std::uint32_t x = starts[std::size_t(j) * 2] + std::uint32_t(band) * ux;
                std::uint32_t y = starts[std::size_t(j) * 2 + 1] + std::uint32_t(band) * uy;
                const unsigned char* covered = mask + std::size_t(j) * maskStride;
                auto* row = reinterpret_cast<std::uint32_t*>(dst + std::size_t(j) * dstStride) + x0;
                int i = band;
#if CUT_SAMPLES_WIDE
                // Eight pixels at a time where their points lie within the picture.
                if (wide) {
                    i = cutOverEights(src, sw, sh, srcStride, x, y, ux, uy, covered, row, i, bandEnd);
                    x += std::uint32_t(i - band) * ux;
                    y += std::uint32_t(i - band) * uy;
                }
#endif
                for (; i < bandEnd; ++i, x += ux, y += uy) {
                    const std::uint32_t k = covered[i];
                    if (!k) continue;
                    std::uint32_t sample;
#if defined(__SSE2__)
                    const std::int32_t sx = std::int32_t(x - 0x8000u) >> 16, sy = std::int32_t(y - 0x8000u) >> 16;
                    if (std::uint32_t(sx) < std::uint32_t(sw - 1) && std::uint32_t(sy) < std::uint32_t(sh - 1))
                        sample = bilinearInside(src + std::size_t(sy) * srcStride + std::size_t(sx) * 4, srcStride,
                                                int((x - 0x8000u) >> 9) & 0x7f, int((y - 0x8000u) >> 9) & 0x7f);
                    else
#endif
                        sample = bilinearSample(src, sw, sh, srcStride, std::int32_t(x), std::int32_t(y), padded);
                    row[i] = cutOver(timesCoverage(sample, k), row[i]);
                }
            }
        }
    }
}

// `source` (ARGB32) through the device → picture map `back` (taken to
// 16.16 as Cairo takes it for a composite whose extents centre on (xc,
// yc)), bilinear, padded at its edges or else nothing beyond them, times
// the A8 coverage `mask` (rw × rh, its pixel (0, 0) on the target's pixel
// (x0, y0)), over the pixels of the image `target` (no device offset): the
// pixels pixman's OVER composite of such a picture through such a mask
// gives, to the bit. NO, with the target in any state, where pixman would
// not map a row's start. `spent`: the mask itself, cleared row by row once
// its rows are drawn (null: the mask is left as it is); left as it is on
// NO.
bool overThroughMask(cairo_surface_t* target, cairo_surface_t* source, const cairo_matrix_t& back, bool padded,
                     const unsigned char* mask, int maskStride, int x0, int y0, int rw, int rh, double xc, double yc,
                     unsigned char* spent = nullptr) {
    const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    pixman_transform_t transform;
    int xOffset = 0, yOffset = 0;
    cutTransform(back, xc, yc, &transform, &xOffset, &yOffset);
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const unsigned char* src = cairo_image_surface_get_data(source);
    const std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(source));
    unsigned char* dst = cairo_image_surface_get_data(target);
    const std::size_t dstStride = std::size_t(cairo_image_surface_get_stride(target));
    const std::uint32_t ux = std::uint32_t(transform.matrix[0][0]), uy = std::uint32_t(transform.matrix[1][0]);
    // Where pixman starts each row (a point further along a row is its
    // start stepped on, to the bit).
    // (Kept from call to call on this thread; the bands below read this
    // thread's copy.)
    thread_local std::vector<std::uint32_t> startsKept;
    std::vector<std::uint32_t>& starts = startsKept;
    starts.resize(std::size_t(rh) * 2);
    bool ok = src && dst && mask;
    for (int j = 0; ok && j < rh; ++j) {
        pixman_vector_t v;
        v.vector[0] = pixman_int_to_fixed(x0 + xOffset) + pixman_fixed_1 / 2;
        v.vector[1] = pixman_int_to_fixed(y0 + j + yOffset) + pixman_fixed_1 / 2;
        v.vector[2] = pixman_fixed_1;
        ok = pixman_transform_point_3d(&transform, &v);
        starts[std::size_t(j) * 2] = std::uint32_t(v.vector[0]);
        starts[std::size_t(j) * 2 + 1] = std::uint32_t(v.vector[1]);
    }
    // A picture whose pixels are the target's, moved by whole pixels: its
    // rows are copied.
    bool copied = ok && !padded && ux == 0x10000 && uy == 0 && transform.matrix[0][1] == 0 &&
                  transform.matrix[1][1] == pixman_fixed_1;
    for (int j = 0; copied && j < rh; ++j)
        copied = (starts[std::size_t(j) * 2] & 0xffff) == 0x8000 && (starts[std::size_t(j) * 2 + 1] & 0xffff) == 0x8000;
    // A band's rows of the mask, spent.
    auto clearSpent = [&](int first, int end) {
        if (spent)
            std::memset(spent + std::size_t(first) * std::size_t(maskStride), 0,
                        std::size_t(end - first) * std::size_t(maskStride));
    };
    if (copied)
        mappedRows(rw, rh, [&](int first, int end) {
            for (int j = first; j < end; ++j) {
                const int sx = std::int32_t(starts[std::size_t(j) * 2]) >> 16,
                          sy = std::int32_t(starts[std::size_t(j) * 2 + 1]) >> 16;
                const auto* from = sy >= 0 && sy < sh
                                       ? reinterpret_cast<const std::uint32_t*>(src + std::size_t(sy) * srcStride)
                                       : nullptr;
                cutCopyRow(from, sx, sw, mask + std::size_t(j) * std::size_t(maskStride),
                           reinterpret_cast<std::uint32_t*>(dst + std::size_t(y0 + j) * dstStride) + x0, rw);
            }
            clearSpent(first, end);
        });
    // Each row of the target is written by its own row of the cut alone:
    // the rows are drawn in bands at once.
    if (ok && !copied)
        mappedRows(rw, rh, [&](int first, int end) {
            overTiles(src, sw, sh, srcStride, padded, starts.data() + std::size_t(first) * 2, ux, uy,
                      mask + std::size_t(first) * std::size_t(maskStride), std::size_t(maskStride),
                      dst + std::size_t(y0 + first) * dstStride, dstStride, x0, rw, end - first);
            clearSpent(first, end);
        });
    if (!ok) return false;
    cairo_surface_mark_dirty_rectangle(target, x0, y0, rw, rh);
    return true;
}

} // namespace

bool ProjectiveMapper::drawCut(cairo_t* cr, cairo_surface_t* source, const Homography& toUser,
                               const std::vector<PolygonPoint>& cut) {
    if (!cr || !source || cut.size() < 3 || !toUser.isAffine(0)) return false;
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return false;
    // An image drawn over within one clip rectangle on whole pixels, or none.
    const Straight onto = straightOnto(cr);
    cairo_surface_t* target = onto.target;
    if (!target) return false;
    const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    if (sw <= 0 || sh <= 0) return false;
    const double kx0 = onto.x0, ky0 = onto.y0, kx1 = onto.x1, ky1 = onto.y1;

    const cairo_matrix_t m{toUser.m[0][0], toUser.m[0][1], toUser.m[1][0], toUser.m[1][1], toUser.m[2][0],
                           toUser.m[2][1]};
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_t device;
    cairo_matrix_multiply(&device, &m, &ctm);
    cairo_matrix_t back = device;
    if (cairo_matrix_invert(&back) != CAIRO_STATUS_SUCCESS) return false;

    // What Cairo composites: the cut's pixels within the clip.
    double px0 = 1e300, py0 = 1e300, px1 = -1e300, py1 = -1e300;
    for (const PolygonPoint& q : cut) {
        double x = q.x, y = q.y;
        cairo_matrix_transform_point(&device, &x, &y);
        px0 = std::min(px0, x);
        py0 = std::min(py0, y);
        px1 = std::max(px1, x);
        py1 = std::max(py1, y);
    }
    const double ex0 = std::max(kx0, std::floor(px0)), ey0 = std::max(ky0, std::floor(py0));
    const double ex1 = std::min(kx1, std::ceil(px1)), ey1 = std::min(ky1, std::ceil(py1));
    if (!(ex1 > ex0) || !(ey1 > ey0) || ex1 - ex0 > kMaxSide || ey1 - ey0 > kMaxSide) return false;
    const int x0 = int(ex0), y0 = int(ey0), rw = int(ex1 - ex0), rh = int(ey1 - ey0);

    // The cut's coverage, filled as Cairo fills the clip, in a buffer kept
    // from call to call on this thread, clear between calls: the bands
    // clear their rows of it once they have drawn them.
    thread_local std::vector<std::uint32_t> maskPixels;
    const int maskStride = cairo_format_stride_for_width(CAIRO_FORMAT_A8, rw);
    const std::size_t maskWords = std::size_t(maskStride) / 4 * std::size_t(rh);
    if (maskPixels.size() < maskWords) maskPixels.resize(maskWords);
    cairo_surface_t* coverage = cairo_image_surface_create_for_data(
        reinterpret_cast<unsigned char*>(maskPixels.data()), CAIRO_FORMAT_A8, rw, rh, maskStride);
    if (cairo_surface_status(coverage) != CAIRO_STATUS_SUCCESS) {
        cairo_surface_destroy(coverage);
        return false;
    }
    cairo_t* c = cairo_create(coverage);
    cairo_translate(c, -ex0, -ey0);
    cairo_transform(c, &device);
    for (std::size_t i = 0; i < cut.size(); ++i) cairo_line_to(c, cut[i].x, cut[i].y);
    cairo_close_path(c);
    cairo_fill(c);
    cairo_destroy(c);
    cairo_surface_flush(coverage);

    unsigned char* filled = cairo_image_surface_get_data(coverage);
    const bool ok = overThroughMask(target, source, back, false, filled, maskStride, x0, y0, rw, rh, ex0 + rw / 2.0,
                                    ey0 + rh / 2.0, filled);
    cairo_surface_destroy(coverage);
    if (!ok) std::fill_n(maskPixels.begin(), maskWords, 0u);
    return ok;
}

bool ProjectiveMapper::drawWhole(cairo_t* cr, cairo_surface_t* source, const Homography& toUser) {
    if (!cr || !source || !toUser.isAffine(0)) return false;
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32)
        return false;
    const int sw = cairo_image_surface_get_width(source), sh = cairo_image_surface_get_height(source);
    if (sw <= 0 || sh <= 0) return false;
    const Straight onto = straightOnto(cr);
    cairo_surface_t* target = onto.target;
    if (!target) return false;
    const cairo_matrix_t m{toUser.m[0][0], toUser.m[0][1], toUser.m[1][0],
                           toUser.m[1][1], toUser.m[2][0], toUser.m[2][1]};
    cairo_matrix_t ctm;
    cairo_get_matrix(cr, &ctm);
    cairo_matrix_t device;
    cairo_matrix_multiply(&device, &m, &ctm);
    // Each pixel of the picture on one of the target's: Cairo samples the
    // pixels themselves there, whatever the filter.
    if (device.xx != 1 || device.yy != 1 || device.xy != 0 || device.yx != 0 || device.x0 != std::floor(device.x0) ||
        device.y0 != std::floor(device.y0) || !(std::fabs(device.x0) <= kMaxSide) ||
        !(std::fabs(device.y0) <= kMaxSide))
        return false;
    const double ex0 = std::max(double(onto.x0), device.x0), ey0 = std::max(double(onto.y0), device.y0);
    const double ex1 = std::min(double(onto.x1), device.x0 + sw), ey1 = std::min(double(onto.y1), device.y0 + sh);
    // Nothing of it within the clip: nothing to draw.
    if (!(ex1 > ex0) || !(ey1 > ey0)) return true;
    const int x0 = int(ex0), y0 = int(ey0), rw = int(ex1 - ex0), rh = int(ey1 - ey0);
    const int sx = x0 - int(device.x0), sy = y0 - int(device.y0);
    cairo_surface_flush(source);
    cairo_surface_flush(target);
    const unsigned char* src = cairo_image_surface_get_data(source);
    unsigned char* dst = cairo_image_surface_get_data(target);
    if (!src || !dst) return false;
    const std::size_t srcStride = std::size_t(cairo_image_surface_get_stride(source));
    const std::size_t dstStride = std::size_t(cairo_image_surface_get_stride(target));
    // Every pixel of a row covered whole.
    const std::vector<unsigned char> covered(std::size_t(rw), 0xff);
    mappedRows(rw, rh, [&](int first, int end) {
        for (int j = first; j < end; ++j)
            cutCopyRow(reinterpret_cast<const std::uint32_t*>(src + std::size_t(sy + j) * srcStride), sx, sw,
                       covered.data(), reinterpret_cast<std::uint32_t*>(dst + std::size_t(y0 + j) * dstStride) + x0,
                       rw);
    });
    cairo_surface_mark_dirty_rectangle(target, x0, y0, rw, rh);
    return true;
}

bool ProjectiveMapper::drawPaddedThroughMask(cairo_surface_t* target, cairo_surface_t* source,
                                             const cairo_matrix_t& deviceToSource, const unsigned char* mask,
                                             int maskStride, int x0, int y0, int w, int h, double xc, double yc) {
    if (!target || !source || !mask || w <= 0 || h <= 0 || w > kMaxSide || h > kMaxSide) return false;
    if (cairo_surface_get_type(source) != CAIRO_SURFACE_TYPE_IMAGE ||
        cairo_image_surface_get_format(source) != CAIRO_FORMAT_ARGB32 || cairo_image_surface_get_width(source) <= 0 ||
        cairo_image_surface_get_height(source) <= 0)
        return false;
    if (cairo_surface_get_type(target) != CAIRO_SURFACE_TYPE_IMAGE) return false;
    const cairo_format_t format = cairo_image_surface_get_format(target);
    if (format != CAIRO_FORMAT_ARGB32 && format != CAIRO_FORMAT_RGB24) return false;
    double dsx = 0, dsy = 0, dox = 0, doy = 0;
    cairo_surface_get_device_scale(target, &dsx, &dsy);
    cairo_surface_get_device_offset(target, &dox, &doy);
    if (dsx != 1 || dsy != 1 || dox != 0 || doy != 0) return false;
    if (x0 < 0 || y0 < 0 || x0 + w > cairo_image_surface_get_width(target) ||
        y0 + h > cairo_image_surface_get_height(target))
        return false;
    // A map that comes out upright in 16.16 (a picture squeezed edge-on,
    // turned by a hair) pixman scales on its fast path.
    pixman_transform_t fixed;
    int xOffset = 0, yOffset = 0;
    cutTransform(deviceToSource, xc, yc, &fixed, &xOffset, &yOffset);
    if (fixed.matrix[0][1] == 0 && fixed.matrix[1][0] == 0) return false;
    return overThroughMask(target, source, deviceToSource, true, mask, maskStride, x0, y0, w, h, xc, yc);
}

} // namespace render
