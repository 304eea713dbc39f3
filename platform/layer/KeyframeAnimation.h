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

#include <initializer_list>
#include <memory>
#include <utility>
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

// The values of a key-frame animation. Copies share one immutable array
// until one of them is changed, which then takes an array of its own: a run
// added to a layer (which copies the animation) or a group copied with its
// children does not copy its values, however many there are.
class KeyframeValues {
public:
    using const_iterator = std::vector<PropertyValue>::const_iterator;

    KeyframeValues() = default;
    KeyframeValues(std::vector<PropertyValue> values);
    KeyframeValues(std::initializer_list<PropertyValue> values);

    std::size_t size() const { return _values ? _values->size() : 0; }
    bool empty() const { return size() == 0; }
    const PropertyValue& operator[](std::size_t i) const { return (*_values)[i]; }
    const PropertyValue& front() const { return _values->front(); }
    const PropertyValue& back() const { return _values->back(); }
    const_iterator begin() const { return _values ? _values->cbegin() : const_iterator(); }
    const_iterator end() const { return _values ? _values->cend() : const_iterator(); }
    // Whether two lists share one array (a copy not changed since).
    bool sharesWith(const KeyframeValues& other) const { return _values && _values == other._values; }

    void push_back(PropertyValue value) { own().push_back(std::move(value)); }
    template <class... Args>
    PropertyValue& emplace_back(Args&&... args) {
        return own().emplace_back(std::forward<Args>(args)...);
    }
    void reserve(std::size_t n) { own().reserve(n); }
    void clear() { _values.reset(); }

private:
    // The array, made this list's own first when it is shared.
    std::vector<PropertyValue>& own();

    std::shared_ptr<std::vector<PropertyValue>> _values;
};

enum class CalculationMode { Linear, Discrete, Paced, Cubic };
enum class RotationMode { None, Auto, AutoReverse };

class KeyframeAnimation : public PropertyAnimation {
public:
    KeyframeAnimation() = default;
    explicit KeyframeAnimation(std::string key) : PropertyAnimation(std::move(key)) {}
    static std::shared_ptr<KeyframeAnimation> make(std::string key) {
        return std::make_shared<KeyframeAnimation>(std::move(key));
    }

    KeyframeValues values;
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
