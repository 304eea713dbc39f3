/*
 * Eases progress along a cubic curve given by parameter t. apply() first finds the t whose x
 * coordinate is the input, then returns the y coordinate there. For easeIn, t = 0.5 gives x =
 * 0.6575 and y = 0.5, so apply(0.6575) is about 0.5.
 */
#include "platform/layer/TimingFunction.h"

#include <algorithm>
#include <cmath>

namespace layer {

namespace {

double bezier(double t, double p1, double p2) {
    // One coordinate of a cubic Bézier with end points 0 and 1.
    const double u = 1.0 - t;
    return 3.0 * u * u * t * p1 + 3.0 * u * t * t * p2 + t * t * t;
}

double bezierSlope(double t, double p1, double p2) {
    const double u = 1.0 - t;
    return 3.0 * u * u * p1 + 6.0 * u * t * (p2 - p1) + 3.0 * t * t * (1.0 - p2);
}

} // namespace

TimingFunction::TimingFunction(float x1, float y1, float x2, float y2)
    : linear_(false),
      x1_(std::clamp(x1, 0.0f, 1.0f)), y1_(y1),
      x2_(std::clamp(x2, 0.0f, 1.0f)), y2_(y2) {
    // With both control points on the diagonal, x and y are the same polynomial, so the solve can
    // be skipped. This compares the clamped x values.
    if (x1_ == y1_ && x2_ == y2_) linear_ = true;
}

TimingFunction TimingFunction::linear() { return TimingFunction(); }
TimingFunction TimingFunction::easeIn() { return TimingFunction(0.42f, 0.0f, 1.0f, 1.0f); }
TimingFunction TimingFunction::easeOut() { return TimingFunction(0.0f, 0.0f, 0.58f, 1.0f); }
TimingFunction TimingFunction::easeInOut() { return TimingFunction(0.42f, 0.0f, 0.58f, 1.0f); }

double TimingFunction::apply(double x) const {
    // std::clamp would let NaN through.
    if (std::isnan(x)) return 0.0;
    x = std::clamp(x, 0.0, 1.0);
    if (linear_ || x == 0.0 || x == 1.0) return x;
    // Solve bezierX(t) = x: Newton steps from a good guess, bisection as the
    // safe fallback (the curve's x is monotonic because x1, x2 are in [0, 1]).
    double t = x;
    for (int i = 0; i < 8; ++i) {
        const double err = bezier(t, x1_, x2_) - x;
        if (std::fabs(err) < 1e-12) return bezier(t, y1_, y2_);
        const double slope = bezierSlope(t, x1_, x2_);
        // Dividing by a nearly flat slope would throw t far off, so bisection takes over.
        if (std::fabs(slope) < 1e-9) break;
        t -= err / slope;
        if (t < 0.0 || t > 1.0) break;
    }
    double lo = 0.0, hi = 1.0;
    t = x;
    for (int i = 0; i < 64; ++i) {
        const double v = bezier(t, x1_, x2_);
        if (std::fabs(v - x) < 1e-12) break;
        // x rises with t, so the solution stays between lo and hi.
        if (v < x) lo = t; else hi = t;
        t = 0.5 * (lo + hi);
    }
    return bezier(t, y1_, y2_);
}

bool TimingFunction::operator==(const TimingFunction& o) const {
    // Linear functions are equal whatever their control points.
    if (linear_ || o.linear_) return linear_ == o.linear_;
    return x1_ == o.x1_ && y1_ == o.y1_ && x2_ == o.x2_ && y2_ == o.y2_;
}

} // namespace layer
