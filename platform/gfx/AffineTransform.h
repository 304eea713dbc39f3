#pragma once
// 2D affine transform on row vectors:
//   x' = a·x + c·y + tx,  y' = b·x + d·y + ty.
// The math runs in double; the values are stored as float.
#include "platform/gfx/Geometry.h"

namespace gfx {

struct AffineTransform {
    float a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

    constexpr AffineTransform() = default;
    constexpr AffineTransform(float a_, float b_, float c_, float d_, float tx_, float ty_)
        : a(a_), b(b_), c(c_), d(d_), tx(tx_), ty(ty_) {}
    friend constexpr bool operator==(const AffineTransform&, const AffineTransform&) = default;

    static constexpr AffineTransform identity() { return {}; }
    // [cos θ, sin θ; −sin θ, cos θ]: a positive angle turns clockwise on a
    // y-down screen.
    static AffineTransform rotation(double angle);
    static AffineTransform scale(double sx, double sy);
    static AffineTransform translation(double tx, double ty);

    // t1 · t2: t1 applies first.
    static AffineTransform concat(const AffineTransform& t1, const AffineTransform& t2);
    // S · t, R · t, T · t: the new step applies before this transform.
    AffineTransform scaled(double sx, double sy) const;
    AffineTransform rotated(double angle) const;
    AffineTransform translated(double dx, double dy) const;
    // A singular transform is returned unchanged.
    AffineTransform inverted() const;

    bool isIdentity() const { return *this == AffineTransform{}; }
    double determinant() const { return double(a) * d - double(b) * c; }

    Point apply(Point p) const;
    // The linear part only (no translation).
    Size apply(Size s) const;
    // Bounding box of the four transformed corners.
    Rect apply(const Rect& r) const;
};

} // namespace gfx
