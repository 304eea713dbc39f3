#pragma once
// A key-frame animation of one key path: a list of values with optional key
// times, or a path of cubic Bézier segments for point-valued key paths.
//
// Key times (ascending, one per value; evenly spaced when absent or when
// their count differs from the values'): progress is placed among them as
// given. Before the first key time the first value shows; at or after the
// last the last value shows, so a value whose key time lies beyond 1 is
// never reached.
//
// Calculation modes:
//   Linear   – straight interpolation between neighbours;
//   Discrete – each value holds until the next key time;
//   Paced    – key times are ignored and spaced by the distance between the
//              values, for an even speed;
//   Cubic    – a Catmull-Rom spline through the values at their key times,
//              with the end values doubled (transforms, pictures and flags
//              fall back to Linear).
// `timingFunctions` (one per segment, optional) shape the progress within
// each segment, after the animation's own timing function.
//
// A path replaces the values. With key times matching the path's vertices in
// number, vertex k is reached at key time k; otherwise the path is paced by
// arc length. rotationMode Auto adds the path's tangent angle to the z
// rotation of the transform (AutoReverse adds it plus π).
#include "platform/layer/Animation.h"
#include "platform/layer/PropertyValue.h"

#include <vector>

namespace layer {

// A chain of cubic Bézier sub-paths (a move-to starts a new one).
class BezierPath {
public:
    struct Segment {
        gfx::Point p0, c1, c2, p1;
    };

    void moveTo(gfx::Point p);
    void lineTo(gfx::Point p);
    void curveTo(gfx::Point control1, gfx::Point control2, gfx::Point end);

    bool isEmpty() const { return vertices_.empty(); }
    // Each move-to point and each segment end, in order.
    const std::vector<gfx::Point>& vertices() const { return vertices_; }
    // Segment i ends at vertex segmentEndVertex[i].
    const std::vector<Segment>& segments() const { return segments_; }
    const std::vector<std::size_t>& segmentEndVertex() const { return endVertex_; }

private:
    std::vector<gfx::Point> vertices_;
    std::vector<Segment> segments_;
    std::vector<std::size_t> endVertex_;
    gfx::Point current_;
    bool open_ = false;
};

enum class CalculationMode { Linear, Discrete, Paced, Cubic };
enum class RotationMode { None, Auto, AutoReverse };

class KeyframeAnimation : public PropertyAnimation {
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(std::string path) : PropertyAnimation(std::move(path)) {}
    static std::shared_ptr<KeyframeAnimation> make(std::string path) {
        return std::make_shared<KeyframeAnimation>(std::move(path));
    }

    std::vector<PropertyValue> values;
    std::vector<double> keyTimes;
    std::vector<TimingFunction> timingFunctions;
    CalculationMode calculationMode = CalculationMode::Linear;
    std::optional<BezierPath> path;
    RotationMode rotationMode = RotationMode::None;

    std::shared_ptr<Animation> copy() const override {
        return std::make_shared<KeyframeAnimation>(*this);
    }
    void apply(LayerState& state, const Sample& sample) const override;

    // The value at a pass progress (none without values or path);
    // `tangentAngle` receives the path's direction when a path is used.
    std::optional<PropertyValue> valueAt(double progress, double* tangentAngle = nullptr) const;
};

} // namespace layer
