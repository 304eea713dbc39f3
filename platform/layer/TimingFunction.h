#pragma once
// Timing functions: cubic Bézier curves from (0, 0) to (1, 1) that map the
// linear progress of one cycle to the progress shown. The named curves are
// the platform's standard ones.
#include <array>

namespace layer {

class TimingFunction {
public:
    // Linear by default.
    TimingFunction() = default;
    // A cubic Bézier with control points (x1, y1) and (x2, y2). The x values
    // are clamped to [0, 1] so the curve stays a function of time.
    TimingFunction(float x1, float y1, float x2, float y2);

    static TimingFunction linear();
    static TimingFunction easeIn();      // (0.42, 0, 1, 1)
    static TimingFunction easeOut();     // (0, 0, 0.58, 1)
    static TimingFunction easeInOut();   // (0.42, 0, 0.58, 1)

    // Progress shown at linear progress x; x outside [0, 1] is clamped.
    double apply(double x) const;

    bool isLinear() const { return linear_; }
    std::array<float, 4> controlPoints() const { return {x1_, y1_, x2_, y2_}; }

    bool operator==(const TimingFunction& other) const;

private:
    bool linear_ = true;
    float x1_ = 0, y1_ = 0, x2_ = 1, y2_ = 1;
};

} // namespace layer
