#pragma once
// 4×4 transform on row vectors, p' = p·M, with the translation in m41..m43
// and the perspective terms in m14, m24, m34 (w' = z·m34 + 1 for a pure
// perspective). Math in double, storage in float.
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Geometry.h"

#include <optional>
#include <string_view>

namespace gfx {

// A transform split by the "unmatrix" method. Recomposition is
//   M = Scale · Skew · Rx(ax) · Ry(ay) · Rz(az) · Translate · Perspective
// (leftmost applied first). The rotation is kept both as a quaternion
// (x, y, z, w) for interpolation and as Euler angles for key paths.
struct DecomposedTransform {
    double translate[3] = {0, 0, 0};
    double scale[3] = {1, 1, 1};
    double skew[3] = {0, 0, 0};       // xy, xz, yz
    double perspective[4] = {0, 0, 0, 1};
    double quaternion[4] = {0, 0, 0, 1};
    double euler[3] = {0, 0, 0};      // ax, ay, az in radians

    // recompose() reads the quaternion; setEuler keeps both forms in step.
    void setEuler(double ax, double ay, double az);
};

// Parts of a transform that key paths read and write ("transform.rotation.y"
// → RotationY, "transform.scale" → Scale...).
enum class TransformComponent {
    RotationX,
    RotationY,
    RotationZ,  // also "rotation"
    Scale,      // mean of the x and y scales; a write sets both
    ScaleX,
    ScaleY,
    ScaleZ,
    TranslationX,
    TranslationY,
    TranslationZ,
};

struct Transform3D {
    float m11 = 1, m12 = 0, m13 = 0, m14 = 0;
    float m21 = 0, m22 = 1, m23 = 0, m24 = 0;
    float m31 = 0, m32 = 0, m33 = 1, m34 = 0;
    float m41 = 0, m42 = 0, m43 = 0, m44 = 1;

    friend constexpr bool operator==(const Transform3D&, const Transform3D&) = default;

    static constexpr Transform3D identity() { return {}; }
    // Rotation by angle about the axis (x, y, z), normalised; a zero axis
    // gives the identity. About z it matches AffineTransform::rotation.
    static Transform3D rotation(double angle, double x, double y, double z);
    static Transform3D scale(double sx, double sy, double sz = 1);
    static Transform3D translation(double tx, double ty, double tz = 0);
    // The identity with the given m34 (e.g. -1/500 for an eye 500 points
    // away).
    static Transform3D perspective(double m34);

    // a · b: a applies first.
    static Transform3D concat(const Transform3D& a, const Transform3D& b);
    // R · t, S · t, T · t: the new step applies before this transform.
    Transform3D rotated(double angle, double x, double y, double z) const;
    Transform3D scaled(double sx, double sy, double sz = 1) const;
    Transform3D translated(double tx, double ty, double tz = 0) const;
    // A singular transform is returned unchanged.
    Transform3D inverted() const;

    bool isIdentity() const { return *this == Transform3D{}; }
    // No z or perspective terms: the transform acts on the plane as its
    // affine() does.
    bool isAffine() const;
    // (m11, m12, m21, m22, m41, m42).
    AffineTransform affine() const;
    static Transform3D fromAffine(const AffineTransform& t);

    // Element by row and column, 1-based (at(3, 4) is m34).
    float at(int row, int column) const;
    float& at(int row, int column);

    // Projects a point of the plane z = 0 (divides by w; w ≤ 0 gives none).
    std::optional<Point> apply(Point p) const;

    // None when the matrix cannot be decomposed (m44 = 0 or a singular
    // upper 3×3 part, e.g. a zero scale).
    std::optional<DecomposedTransform> decompose() const;
    static Transform3D recompose(const DecomposedTransform& d);

    // Whole-transform interpolation: decompose both ends, interpolate
    // translation, scale, skew and perspective linearly and slerp the
    // rotation between canonical quaternions (w ≥ 0; for w = 0 the first
    // non-zero component positive). When either end cannot be decomposed
    // the result switches from a to b at t = 0.5.
    static Transform3D interpolate(const Transform3D& a, const Transform3D& b, double t);

    // Key-path helpers. A read of a matrix that cannot be decomposed gives 0
    // for rotations and scales; a write to one returns it unchanged.
    // A write decomposes, replaces one value and recomposes, so it keeps the
    // perspective and the scale (or the rotation).
    double component(TransformComponent c) const;
    Transform3D withComponent(TransformComponent c, double value) const;
    // "rotation", "rotation.x", "rotation.y", "rotation.z", "scale",
    // "scale.x", "scale.y", "scale.z", "translation.x", "translation.y",
    // "translation.z" (the part after "transform.").
    static std::optional<TransformComponent> componentNamed(std::string_view name);
};

// Quaternion helpers used by the interpolation (exposed for tests).
// Canonical form: w ≥ 0, and when w = 0 the first non-zero of x, y, z > 0
// (magnitudes below 1e-6 count as zero).
void canonicalQuaternion(double q[4]);
// Spherical interpolation between two unit quaternions (x, y, z, w),
// taking the shorter arc; at an exact tie (dot = 0) the path runs from a
// towards b as given.
void slerpQuaternion(const double a[4], const double b[4], double t, double out[4]);

} // namespace gfx
