/*
 * Builds, combines, inverts and animates 4×4 transforms for row vectors, so a point is multiplied
 * from the left and translation sits in the fourth row. Elements are stored as float, but the
 * matrix products, the inverse and the decomposition run on double arrays and round back once at
 * the end. decompose() splits a matrix into translation, scale, skew, rotation and perspective,
 * and recompose() multiplies the parts back in the matching order. interpolate(), component() and
 * withComponent() build on that pair, so a change to the order or sign convention in one half has
 * to be made in the other.
 */
#include "platform/gfx/Transform3D.h"

#include <algorithm>
#include <array>
#include <cmath>

namespace gfx {

namespace {

using M4 = std::array<std::array<double, 4>, 4>;
using M3 = std::array<std::array<double, 3>, 3>;

// Row-major order: entry i is row i / 4, column i % 4, counted from 0. toD(), fromD() and at()
// index by this rule, so index 14 is row 3, column 2, which is m43.
constexpr float Transform3D::*kElements[16] = {
    &Transform3D::m11, &Transform3D::m12, &Transform3D::m13, &Transform3D::m14,
    &Transform3D::m21, &Transform3D::m22, &Transform3D::m23, &Transform3D::m24,
    &Transform3D::m31, &Transform3D::m32, &Transform3D::m33, &Transform3D::m34,
    &Transform3D::m41, &Transform3D::m42, &Transform3D::m43, &Transform3D::m44,
};

M4 toD(const Transform3D& t) {
    M4 m{};
    for (int i = 0; i < 16; ++i) m[i / 4][i % 4] = t.*kElements[i];
    return m;
}

Transform3D fromD(const M4& m) {
    Transform3D t;
    for (int i = 0; i < 16; ++i) t.*kElements[i] = float(m[i / 4][i % 4]);
    return t;
}

// With row vectors, the product a·b applies a first and b second.
M4 mul(const M4& a, const M4& b) {
    M4 r{};
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j) {
            double s = 0;
            for (int k = 0; k < 4; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return r;
}

M3 mul3(const M3& a, const M3& b) {
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) {
            double s = 0;
            for (int k = 0; k < 3; ++k) s += a[i][k] * b[k][j];
            r[i][j] = s;
        }
    return r;
}

// Cofactor expansion along the first row; the sign tells whether the matrix mirrors.
double det3(const M3& m) {
    return m[0][0] * (m[1][1] * m[2][2] - m[1][2] * m[2][1]) -
           m[0][1] * (m[1][0] * m[2][2] - m[1][2] * m[2][0]) +
           m[0][2] * (m[1][0] * m[2][1] - m[1][1] * m[2][0]);
}

// Inverse of a 3×3 matrix with a known non-zero determinant.
M3 inverse3(const M3& m, double det) {
    // Transposed cofactors over the determinant, hence the swapped indices: r[0][1] is built from
    // column 1 and 2 entries of rows 0 and 2.
    M3 r{};
    r[0][0] = (m[1][1] * m[2][2] - m[1][2] * m[2][1]) / det;
    r[0][1] = (m[0][2] * m[2][1] - m[0][1] * m[2][2]) / det;
    r[0][2] = (m[0][1] * m[1][2] - m[0][2] * m[1][1]) / det;
    r[1][0] = (m[1][2] * m[2][0] - m[1][0] * m[2][2]) / det;
    r[1][1] = (m[0][0] * m[2][2] - m[0][2] * m[2][0]) / det;
    r[1][2] = (m[0][2] * m[1][0] - m[0][0] * m[1][2]) / det;
    r[2][0] = (m[1][0] * m[2][1] - m[1][1] * m[2][0]) / det;
    r[2][1] = (m[0][1] * m[2][0] - m[0][0] * m[2][1]) / det;
    r[2][2] = (m[0][0] * m[1][1] - m[0][1] * m[1][0]) / det;
    return r;
}

// Rotation matrices for row vectors (p' = p·R), matching rotation().
M3 rotX(double a) {
    // Row 1 is where the y axis lands: at a quarter turn it is (0, 0, 1), so +y turns towards +z.
    double c = std::cos(a), s = std::sin(a);
    return {{{1, 0, 0}, {0, c, s}, {0, -s, c}}};
}
M3 rotY(double a) {
    double c = std::cos(a), s = std::sin(a);
    return {{{c, 0, -s}, {0, 1, 0}, {s, 0, c}}};
}
M3 rotZ(double a) {
    double c = std::cos(a), s = std::sin(a);
    return {{{c, s, 0}, {-s, c, 0}, {0, 0, 1}}};
}

// Expects a unit quaternion in x, y, z, w order. The signs are those for row vectors: (0, 0, √½,
// √½) gives the first row (0, 1, 0), the same as rotZ() at a quarter turn.
M3 quaternionToMatrix(const double q[4]) {
    double x = q[0], y = q[1], z = q[2], w = q[3];
    return {{{1 - 2 * (y * y + z * z), 2 * (x * y + z * w), 2 * (x * z - y * w)},
             {2 * (x * y - z * w), 1 - 2 * (x * x + z * z), 2 * (y * z + x * w)},
             {2 * (x * z + y * w), 2 * (y * z - x * w), 1 - 2 * (x * x + y * y)}}};
}

// Inverse of quaternionToMatrix() for a pure rotation. The branches pick a component that is well
// away from zero to divide by. A half turn about x has the diagonal (1, -1, -1) and trace -1, so
// the second branch runs: s = 4, x = 1 and w = 0, where the first branch would divide by zero.
void matrixToQuaternion(const M3& r, double q[4]) {
    double trace = r[0][0] + r[1][1] + r[2][2];
    if (trace > 0) {
        // Here s is 1 / (4w), as the trace of a rotation is 4w² - 1. Identity has trace 3, so s =
        // 0.25 and w = 1.
        double s = 0.5 / std::sqrt(trace + 1.0);
        q[3] = 0.25 / s;
        q[0] = (r[1][2] - r[2][1]) * s;
        q[1] = (r[2][0] - r[0][2]) * s;
        q[2] = (r[0][1] - r[1][0]) * s;
    } else if (r[0][0] > r[1][1] && r[0][0] > r[2][2]) {
        double s = 2.0 * std::sqrt(1.0 + r[0][0] - r[1][1] - r[2][2]);
        q[3] = (r[1][2] - r[2][1]) / s;
        q[0] = 0.25 * s;
        q[1] = (r[1][0] + r[0][1]) / s;
        q[2] = (r[2][0] + r[0][2]) / s;
    } else if (r[1][1] > r[2][2]) {
        double s = 2.0 * std::sqrt(1.0 + r[1][1] - r[0][0] - r[2][2]);
        q[3] = (r[2][0] - r[0][2]) / s;
        q[0] = (r[1][0] + r[0][1]) / s;
        q[1] = 0.25 * s;
        q[2] = (r[2][1] + r[1][2]) / s;
    } else {
        double s = 2.0 * std::sqrt(1.0 + r[2][2] - r[0][0] - r[1][1]);
        q[3] = (r[0][1] - r[1][0]) / s;
        q[0] = (r[2][0] + r[0][2]) / s;
        q[1] = (r[2][1] + r[1][2]) / s;
        q[2] = 0.25 * s;
    }
    // The rows may carry rounding noise, so the length is brought back to 1, which
    // quaternionToMatrix() relies on.
    double n = std::sqrt(q[0] * q[0] + q[1] * q[1] + q[2] * q[2] + q[3] * q[3]);
    for (int i = 0; i < 4; ++i) q[i] /= n;
}

// Euler angles of R = Rx(ax)·Ry(ay)·Rz(az). At gimbal lock (|cos ay| <
// 1e-6) az is 0 and ax carries the rest.
void matrixToEuler(const M3& r, double e[3]) {
    // The first row is (cos ay·cos az, cos ay·sin az, -sin ay), so this root is |cos ay|. Being
    // non-negative, it confines ay to ±90°: a rotation built with ay = 120° reads back as 60°,
    // with the other two angles shifted by a half turn.
    double cy = std::sqrt(r[0][0] * r[0][0] + r[0][1] * r[0][1]);
    e[1] = std::atan2(-r[0][2], cy);
    if (cy < 1e-6) {
        e[2] = 0;
        // With az fixed at 0 the second column holds cos ax in row 1 and -sin ax in row 2. The x
        // and z turns share one axis here, so their separate amounts cannot be recovered.
        e[0] = std::atan2(-r[2][1], r[1][1]);
    } else {
        e[2] = std::atan2(r[0][1], r[0][0]);
        e[0] = std::atan2(r[1][2], r[2][2]);
    }
}

} // namespace

// Keeps both forms of the rotation in step. recompose() reads only the quaternion, so writing the
// euler fields directly would not change the resulting matrix.
void DecomposedTransform::setEuler(double ax, double ay, double az) {
    euler[0] = ax;
    euler[1] = ay;
    euler[2] = az;
    matrixToQuaternion(mul3(mul3(rotX(ax), rotY(ay)), rotZ(az)), quaternion);
}

// Axis-angle rotation in radians. The axis may have any non-zero length, as it is normalised
// first; a zero, infinite or NaN axis gives identity, and the negated test is what catches NaN.
Transform3D Transform3D::rotation(double angle, double x, double y, double z) {
    double len = std::sqrt(x * x + y * y + z * z);
    if (!(len > 0) || !std::isfinite(len)) return identity();
    x /= len;
    y /= len;
    z /= len;
    double c = std::cos(angle), s = std::sin(angle), k = 1 - c;
    M4 m{};
    m[0] = {c + k * x * x, k * x * y + s * z, k * x * z - s * y, 0};
    m[1] = {k * x * y - s * z, c + k * y * y, k * y * z + s * x, 0};
    m[2] = {k * x * z + s * y, k * y * z - s * x, c + k * z * z, 0};
    m[3] = {0, 0, 0, 1};
    return fromD(m);
}

Transform3D Transform3D::scale(double sx, double sy, double sz) {
    Transform3D t;
    t.m11 = float(sx);
    t.m22 = float(sy);
    t.m33 = float(sz);
    return t;
}

Transform3D Transform3D::translation(double tx, double ty, double tz) {
    Transform3D t;
    t.m41 = float(tx);
    t.m42 = float(ty);
    t.m43 = float(tz);
    return t;
}

// m34 makes w depend on z, which a flat point does not have. The effect shows once a rotation is
// put in front: perspective(-0.002) rotated 30° about y gets m14 = -0.5 · -0.002 = 0.001, which
// apply() reads.
Transform3D Transform3D::perspective(double m34) {
    Transform3D t;
    t.m34 = float(m34);
    return t;
}

Transform3D Transform3D::concat(const Transform3D& a, const Transform3D& b) {
    return fromD(mul(toD(a), toD(b)));
}

// The new step goes in front of the existing transform, so it acts in local coordinates.
// Translating by 10 and then calling scaled(2, 2, 2) sends x = 1 to 2 + 10 = 12, not to 22.
// scaled() and translated() follow the same order.
Transform3D Transform3D::rotated(double angle, double x, double y, double z) const {
    return concat(rotation(angle, x, y, z), *this);
}
Transform3D Transform3D::scaled(double sx, double sy, double sz) const {
    return concat(scale(sx, sy, sz), *this);
}
Transform3D Transform3D::translated(double tx, double ty, double tz) const {
    return concat(translation(tx, ty, tz), *this);
}

// A singular matrix comes back unchanged, so the result alone does not tell a caller whether the
// inversion took place.
Transform3D Transform3D::inverted() const {
    M4 m = toD(*this);
    // Gauss-Jordan with partial pivoting.
    M4 inv{};
    // Starts as identity and receives the same row operations as m; once m has been reduced to
    // identity, this holds the inverse.
    for (int i = 0; i < 4; ++i) inv[i][i] = 1;
    for (int col = 0; col < 4; ++col) {
        // The largest entry at or below the diagonal becomes the pivot. This limits rounding error
        // and copes with a zero on the diagonal, as a quarter turn about z can leave in m11.
        int pivot = col;
        for (int r = col + 1; r < 4; ++r)
            if (std::fabs(m[r][col]) > std::fabs(m[pivot][col])) pivot = r;
        // A largest entry of 0 means no row can fill this column, so the matrix is singular. The
        // comparison is exact: a nearly singular matrix is still inverted and may give very large
        // elements.
        if (m[pivot][col] == 0 || !std::isfinite(m[pivot][col])) return *this;
        std::swap(m[pivot], m[col]);
        std::swap(inv[pivot], inv[col]);
        // Copied first because the loop turns m[col][col] into 1 at j == col, while later columns
        // still need the old divisor. The factor f below is copied for the same reason.
        double p = m[col][col];
        for (int j = 0; j < 4; ++j) {
            m[col][j] /= p;
            inv[col][j] /= p;
        }
        for (int r = 0; r < 4; ++r) {
            if (r == col) continue;
            double f = m[r][col];
            if (f == 0) continue;
            for (int j = 0; j < 4; ++j) {
                m[r][j] -= f * m[col][j];
                inv[r][j] -= f * inv[col][j];
            }
        }
    }
    return fromD(inv);
}

// The comparisons are exact, so rounding noise in a z or perspective element is enough to make
// this false.
bool Transform3D::isAffine() const {
    return m13 == 0 && m14 == 0 && m23 == 0 && m24 == 0 && m31 == 0 && m32 == 0 && m33 == 1 &&
           m34 == 0 && m43 == 0 && m44 == 1;
}

// Drops the z and perspective elements; nothing is lost only when isAffine() holds. fromAffine()
// fills the same six elements back.
AffineTransform Transform3D::affine() const { return {m11, m12, m21, m22, m41, m42}; }

Transform3D Transform3D::fromAffine(const AffineTransform& t) {
    Transform3D r;
    r.m11 = t.a;
    r.m12 = t.b;
    r.m21 = t.c;
    r.m22 = t.d;
    r.m41 = t.tx;
    r.m42 = t.ty;
    return r;
}

// Row and column run from 1 to 4, matching the member names: at(4, 3) is index 14, m43.
float Transform3D::at(int row, int column) const {
    return this->*kElements[(row - 1) * 4 + (column - 1)];
}
float& Transform3D::at(int row, int column) { return this->*kElements[(row - 1) * 4 + (column - 1)]; }

// Treats p as lying at z = 0 and drops the resulting z. With m14 = 0.001 on an otherwise identity
// matrix, x = 100 gives w = 1.1 and lands at about 90.9.
std::optional<Point> Transform3D::apply(Point p) const {
    double x = double(p.x) * m11 + double(p.y) * m21 + m41;
    double y = double(p.x) * m12 + double(p.y) * m22 + m42;
    double w = double(p.x) * m14 + double(p.y) * m24 + m44;
    // At w = 0 the division has no result, and a negative w would flip the point through the
    // origin, so neither is mapped. The negated form rejects NaN too.
    if (!(w > 0)) return std::nullopt;
    return Point{float(x / w), float(y / w)};
}

// Gives nullopt when m44 is 0, an element is not finite after division by m44, or the upper 3×3 is
// singular. recompose() of the result therefore yields the matrix divided by m44.
std::optional<DecomposedTransform> Transform3D::decompose() const {
    M4 m = toD(*this);
    const double w = m[3][3];
    if (w == 0) return std::nullopt;
    for (auto& row : m)
        for (double& v : row) {
            v /= w;
            if (!std::isfinite(v)) return std::nullopt;
        }
    M3 a{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) a[i][j] = m[i][j];
    // A flattened axis, such as scale(1, 1, 0), ends here; the divisions by row lengths below need
    // rows that are independent.
    double det = det3(a);
    if (det == 0 || !std::isfinite(det)) return std::nullopt;

    DecomposedTransform d;
    for (int i = 0; i < 3; ++i) d.translate[i] = m[3][i];

    // M = [A, A·p; t, t·p + p3]: the perspective comes back through A⁻¹.
    if (m[0][3] != 0 || m[1][3] != 0 || m[2][3] != 0) {
        // Solves A·p = last column. With A = identity, m43 = 100 and m34 = -0.002, p is (0, 0,
        // -0.002) and t·p is -0.2, so the fourth value is 1 + 0.2 = 1.2. recompose() adds t·p back
        // and reaches m44 = 1.
        M3 ai = inverse3(a, det);
        double tp = 0;
        for (int i = 0; i < 3; ++i) {
            d.perspective[i] = ai[i][0] * m[0][3] + ai[i][1] * m[1][3] + ai[i][2] * m[2][3];
            tp += d.translate[i] * d.perspective[i];
        }
        d.perspective[3] = m[3][3] - tp;
    }

    // Scale and skew: Gram-Schmidt on the rows, A = diag(scale)·Skew·R.
    auto dot = [](const std::array<double, 3>& u, const std::array<double, 3>& v) {
        return u[0] * v[0] + u[1] * v[1] + u[2] * v[2];
    };
    auto len = [&](const std::array<double, 3>& u) { return std::sqrt(dot(u, u)); };
    auto combine = [](const std::array<double, 3>& u, const std::array<double, 3>& v, double k) {
        return std::array<double, 3>{u[0] + k * v[0], u[1] + k * v[1], u[2] + k * v[2]};
    };
    std::array<std::array<double, 3>, 3> row{};
    for (int i = 0; i < 3; ++i) row[i] = a[i];

    // For the rows (2, 0, 0) and (3, 3, 0): the first scale is 2, the raw skew is 3, and removing
    // it leaves (0, 3, 0) with scale 3. The stored skew is 3 / 3 = 1.
    d.scale[0] = len(row[0]);
    for (double& v : row[0]) v /= d.scale[0];
    d.skew[0] = dot(row[0], row[1]);
    row[1] = combine(row[1], row[0], -d.skew[0]);
    d.scale[1] = len(row[1]);
    for (double& v : row[1]) v /= d.scale[1];
    // recompose() multiplies each skew row by that row's scale, so the scale has to be divided out
    // here. The two skews of the third row wait for its own scale below.
    d.skew[0] /= d.scale[1];
    d.skew[1] = dot(row[0], row[2]);
    row[2] = combine(row[2], row[0], -d.skew[1]);
    d.skew[2] = dot(row[1], row[2]);
    row[2] = combine(row[2], row[1], -d.skew[2]);
    d.scale[2] = len(row[2]);
    for (double& v : row[2]) v /= d.scale[2];
    d.skew[1] /= d.scale[2];
    d.skew[2] /= d.scale[2];

    // A mirrored coordinate system: negate the scales and the rows.
    std::array<double, 3> cross{row[1][1] * row[2][2] - row[1][2] * row[2][1],
                                row[1][2] * row[2][0] - row[1][0] * row[2][2],
                                row[1][0] * row[2][1] - row[1][1] * row[2][0]};
    // A quaternion cannot hold a mirror, so it moves into the scales. All three change sign:
    // scale(-1, 1, 1) comes out as scales (-1, -1, -1) with a half turn about x.
    if (dot(row[0], cross) < 0) {
        for (int i = 0; i < 3; ++i) {
            d.scale[i] = -d.scale[i];
            for (double& v : row[i]) v = -v;
        }
    }
    M3 r{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j) r[i][j] = row[i][j];
    matrixToQuaternion(r, d.quaternion);
    matrixToEuler(r, d.euler);
    return d;
}

// Rebuilds A = diag(scale)·Skew·R with the skews below the diagonal, the reverse of the
// Gram-Schmidt steps. The last column is A·p, so A has to be complete before it is filled in.
Transform3D Transform3D::recompose(const DecomposedTransform& d) {
    M3 s{};
    for (int i = 0; i < 3; ++i) s[i][i] = d.scale[i];
    M3 k{{{1, 0, 0}, {d.skew[0], 1, 0}, {d.skew[1], d.skew[2], 1}}};
    M3 a = mul3(mul3(s, k), quaternionToMatrix(d.quaternion));
    M4 m{};
    for (int i = 0; i < 3; ++i) {
        for (int j = 0; j < 3; ++j) m[i][j] = a[i][j];
        m[i][3] = a[i][0] * d.perspective[0] + a[i][1] * d.perspective[1] + a[i][2] * d.perspective[2];
        m[3][i] = d.translate[i];
    }
    m[3][3] = d.translate[0] * d.perspective[0] + d.translate[1] * d.perspective[1] +
              d.translate[2] * d.perspective[2] + d.perspective[3];
    return fromD(m);
}

// q and -q are the same rotation; this settles on the one with positive w, or, when w counts as 0,
// with its first non-zero axis component positive. So (0, 0, -1, 0) becomes (0, 0, 1, 0).
void canonicalQuaternion(double q[4]) {
    // Float storage leaves noise around a half turn (w ≈ ±1e-8); such a w
    // counts as 0 so that the tie rule, not the noise, picks the direction.
    constexpr double kZero = 1e-6;
    if (std::fabs(q[3]) < kZero) q[3] = 0;
    bool negate = false;
    if (q[3] < 0) {
        negate = true;
    } else if (q[3] == 0) {
        for (int i = 0; i < 3; ++i) {
            if (std::fabs(q[i]) >= kZero) {
                negate = q[i] < 0;
                break;
            }
        }
    }
    if (negate)
        for (int i = 0; i < 4; ++i) q[i] = -q[i] + 0.0;
}

void slerpQuaternion(const double a[4], const double b[4], double t, double out[4]) {
    double bb[4] = {b[0], b[1], b[2], b[3]};
    double cosom = a[0] * bb[0] + a[1] * bb[1] + a[2] * bb[2] + a[3] * bb[3];
    // The shorter arc; near a tie (|dot| tiny, a half turn apart) the path
    // stays from a towards b as given, whatever the float noise.
    if (cosom < -1e-6) {
        cosom = -cosom;
        for (double& v : bb) v = -v;
    }
    double ka, kb;
    // The sine of a very small angle would be a poor divisor, so nearly equal rotations are
    // blended linearly. The limit is about 1.8° between quaternions, or 3.6° of actual rotation.
    if (cosom > 0.9995) {
        ka = 1 - t;
        kb = t;
    } else {
        double omega = std::acos(std::clamp(cosom, -1.0, 1.0));
        double sinom = std::sin(omega);
        ka = std::sin((1 - t) * omega) / sinom;
        kb = std::sin(t * omega) / sinom;
    }
    double n = 0;
    for (int i = 0; i < 4; ++i) {
        out[i] = ka * a[i] + kb * bb[i];
        n += out[i] * out[i];
    }
    // The linear blend falls slightly short of unit length, so the result is normalised; a zero
    // result is left as it is.
    n = std::sqrt(n);
    if (n > 0)
        for (int i = 0; i < 4; ++i) out[i] /= n;
}

Transform3D Transform3D::interpolate(const Transform3D& a, const Transform3D& b, double t) {
    auto da = a.decompose();
    auto db = b.decompose();
    // Without both decompositions there is nothing to blend, so the value jumps from a to b at the
    // halfway point.
    if (!da || !db) return t < 0.5 ? a : b;
    DecomposedTransform r;
    auto lerp = [t](double x, double y) { return x + (y - x) * t; };
    for (int i = 0; i < 3; ++i) {
        r.translate[i] = lerp(da->translate[i], db->translate[i]);
        r.scale[i] = lerp(da->scale[i], db->scale[i]);
        r.skew[i] = lerp(da->skew[i], db->skew[i]);
    }
    for (int i = 0; i < 4; ++i) r.perspective[i] = lerp(da->perspective[i], db->perspective[i]);
    // Both signs are settled before the blend, since slerpQuaternion() keeps the given direction
    // at a tie. From identity to a half turn about z, the midpoint is then a quarter turn towards
    // +z, whichever sign the half turn was built with.
    canonicalQuaternion(da->quaternion);
    canonicalQuaternion(db->quaternion);
    slerpQuaternion(da->quaternion, db->quaternion, t, r.quaternion);
    matrixToEuler(quaternionToMatrix(r.quaternion), r.euler);
    return recompose(r);
}

// Translations are read straight from the matrix, undivided by m44, and so work even when
// decompose() fails; the other components then read as 0. Scale is the mean of x and y only: 2 and
// 4 give 3.
double Transform3D::component(TransformComponent c) const {
    switch (c) {
    case TransformComponent::TranslationX: return m41;
    case TransformComponent::TranslationY: return m42;
    case TransformComponent::TranslationZ: return m43;
    default: break;
    }
    auto d = decompose();
    if (!d) return 0;
    switch (c) {
    case TransformComponent::RotationX: return d->euler[0];
    case TransformComponent::RotationY: return d->euler[1];
    case TransformComponent::RotationZ: return d->euler[2];
    case TransformComponent::Scale: return (d->scale[0] + d->scale[1]) / 2;
    case TransformComponent::ScaleX: return d->scale[0];
    case TransformComponent::ScaleY: return d->scale[1];
    case TransformComponent::ScaleZ: return d->scale[2];
    default: return 0;
    }
}

// Returns the transform unchanged for a value that is not finite, or when a rotation or scale is
// asked of a matrix that cannot be decomposed. Translations skip the decomposition, which leaves
// the other elements bit for bit the same.
Transform3D Transform3D::withComponent(TransformComponent c, double value) const {
    if (!std::isfinite(value)) return *this;
    Transform3D t = *this;
    switch (c) {
    case TransformComponent::TranslationX: t.m41 = float(value); return t;
    case TransformComponent::TranslationY: t.m42 = float(value); return t;
    case TransformComponent::TranslationZ: t.m43 = float(value); return t;
    default: break;
    }
    auto d = decompose();
    if (!d) return *this;
    switch (c) {
    // The two other angles come from matrixToEuler(), so a y angle set beyond ±90° reads back as
    // an equivalent triple, not as the number that was set.
    case TransformComponent::RotationX: d->setEuler(value, d->euler[1], d->euler[2]); break;
    case TransformComponent::RotationY: d->setEuler(d->euler[0], value, d->euler[2]); break;
    case TransformComponent::RotationZ: d->setEuler(d->euler[0], d->euler[1], value); break;
    // Sets x and y alike and leaves z alone, in line with the mean that component() reports.
    case TransformComponent::Scale: d->scale[0] = d->scale[1] = value; break;
    case TransformComponent::ScaleX: d->scale[0] = value; break;
    case TransformComponent::ScaleY: d->scale[1] = value; break;
    case TransformComponent::ScaleZ: d->scale[2] = value; break;
    default: break;
    }
    // The decomposition normalised by m44; put the original scale back.
    Transform3D r = recompose(*d);
    if (m44 != 1) {
        for (float Transform3D::*e : kElements) r.*e = float(double(r.*e) * m44);
    }
    return r;
}

// Exact, case-sensitive lookup. A bare "rotation" means the turn about z; a name outside the
// table, such as "translation" without an axis, gives nullopt.
std::optional<TransformComponent> Transform3D::componentNamed(std::string_view name) {
    struct Entry {
        std::string_view name;
        TransformComponent c;
    };
    static constexpr Entry kNames[] = {
        {"rotation", TransformComponent::RotationZ},
        {"rotation.x", TransformComponent::RotationX},
        {"rotation.y", TransformComponent::RotationY},
        {"rotation.z", TransformComponent::RotationZ},
        {"scale", TransformComponent::Scale},
        {"scale.x", TransformComponent::ScaleX},
        {"scale.y", TransformComponent::ScaleY},
        {"scale.z", TransformComponent::ScaleZ},
        {"translation.x", TransformComponent::TranslationX},
        {"translation.y", TransformComponent::TranslationY},
        {"translation.z", TransformComponent::TranslationZ},
    };
    for (const auto& e : kNames)
        if (e.name == name) return e.c;
    return std::nullopt;
}

} // namespace gfx
