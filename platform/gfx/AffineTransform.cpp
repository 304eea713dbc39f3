/*
 * Computes transforms in double and narrows each finished result to float in fromDouble, so a
 * chain of calls rounds once per step. The factories build basic matrices, and scaled, rotated and
 * translated pass them to concat as the first factor, ahead of the current transform. The apply
 * overloads then map points, sizes and rectangles through the stored fields.
 */
#include "platform/gfx/AffineTransform.h"

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

AffineTransform fromDouble(double a, double b, double c, double d, double tx, double ty) {
    return {float(a), float(b), float(c), float(d), float(tx), float(ty)};
}

} // namespace

AffineTransform AffineTransform::rotation(double angle) {
    double s = std::sin(angle), c = std::cos(angle);
    return fromDouble(c, s, -s, c, 0, 0);
}

AffineTransform AffineTransform::scale(double sx, double sy) { return fromDouble(sx, 0, 0, sy, 0, 0); }

AffineTransform AffineTransform::translation(double tx, double ty) {
    return fromDouble(1, 0, 0, 1, tx, ty);
}

AffineTransform AffineTransform::concat(const AffineTransform& t1, const AffineTransform& t2) {
    // Row vectors: p·t1·t2.
    double a = double(t1.a) * t2.a + double(t1.b) * t2.c;
    double b = double(t1.a) * t2.b + double(t1.b) * t2.d;
    double c = double(t1.c) * t2.a + double(t1.d) * t2.c;
    double d = double(t1.c) * t2.b + double(t1.d) * t2.d;
    double tx = double(t1.tx) * t2.a + double(t1.ty) * t2.c + t2.tx;
    double ty = double(t1.tx) * t2.b + double(t1.ty) * t2.d + t2.ty;
    return fromDouble(a, b, c, d, tx, ty);
}

// The order matters: translation(10, 0).scaled(2, 2) takes x = 1 to 2 first and then to 12, not to
// 22.
AffineTransform AffineTransform::scaled(double sx, double sy) const { return concat(scale(sx, sy), *this); }
AffineTransform AffineTransform::rotated(double angle) const { return concat(rotation(angle), *this); }
AffineTransform AffineTransform::translated(double dx, double dy) const {
    return concat(translation(dx, dy), *this);
}

AffineTransform AffineTransform::inverted() const {
    double det = determinant();
    // Dividing by such a determinant would fill the result with infinities or NaN. Callers that
    // must tell this case apart have to check determinant() themselves.
    if (det == 0 || !std::isfinite(det)) return *this;
    double ia = d / det, ib = -b / det, ic = -c / det, id = a / det;
    // The offset is sent back through the inverted linear part. For scale 2 and tx 10, ia is 0.5
    // and itx is -5, so 12 returns to 1.
    double itx = -(double(tx) * ia + double(ty) * ic);
    double ity = -(double(tx) * ib + double(ty) * id);
    return fromDouble(ia, ib, ic, id, itx, ity);
}

Point AffineTransform::apply(Point p) const {
    return {float(double(a) * p.x + double(c) * p.y + tx), float(double(b) * p.x + double(d) * p.y + ty)};
}

Size AffineTransform::apply(Size s) const {
    return {float(double(a) * s.width + double(c) * s.height),
            float(double(b) * s.width + double(d) * s.height)};
}

Rect AffineTransform::apply(const Rect& r) const {
    Rect s = r.standardized();
    double xs[4], ys[4];
    const double cx[4] = {s.origin.x, double(s.origin.x) + s.size.width, s.origin.x,
                          double(s.origin.x) + s.size.width};
    const double cy[4] = {s.origin.y, s.origin.y, double(s.origin.y) + s.size.height,
                          double(s.origin.y) + s.size.height};
    for (int i = 0; i < 4; ++i) {
        xs[i] = a * cx[i] + c * cy[i] + tx;
        ys[i] = b * cx[i] + d * cy[i] + ty;
    }
    // Rotation or a negative scale reorders the corners, so the extremes are searched for. A
    // quarter turn takes (0, 0, 2, 1) to about (-1, 0, 1, 2).
    double x0 = *std::min_element(xs, xs + 4), x1 = *std::max_element(xs, xs + 4);
    double y0 = *std::min_element(ys, ys + 4), y1 = *std::max_element(ys, ys + 4);
    return {float(x0), float(y0), float(x1 - x0), float(y1 - y0)};
}

} // namespace gfx
