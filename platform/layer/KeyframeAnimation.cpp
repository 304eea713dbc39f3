/*
 * Computes the value of a keyframe animation at a given progress and writes it into a layer state.
 * valueAt draws on one of two sources: a path that is not empty, followed by key times or by arc
 * length, or else the list of values, placed on a time line and then held, blended or run through
 * a cubic. apply writes the result through the key path and, for a path with a rotation mode, then
 * adds the direction of travel to the z rotation. Sampling changes nothing in the animation, so
 * progress may be asked for in any order.
 */
#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/KeyPath.h"

#include <algorithm>
#include <cmath>

namespace layer {

KeyframeValues::KeyframeValues(std::vector<PropertyValue> values)
    : _values(std::make_shared<std::vector<PropertyValue>>(std::move(values))) {}

KeyframeValues::KeyframeValues(std::initializer_list<PropertyValue> values)
    : _values(std::make_shared<std::vector<PropertyValue>>(values)) {}

// Copy on write: call this before changing the list. It makes an empty list when there is none and
// clones one that has other holders. Take the reference afresh for each change, because once the
// list is shared again, writing through an old reference would reach the other holders too.
std::vector<PropertyValue>& KeyframeValues::own() {
    if (!_values)
        _values = std::make_shared<std::vector<PropertyValue>>();
    else if (_values.use_count() > 1)
        _values = std::make_shared<std::vector<PropertyValue>>(*_values);
    return *_values;
}

// ---- BezierPath ----

void BezierPath::moveTo(gfx::Point p) {
    // Adds a vertex but no segment, so vertices and segments do not share an index; endVertex_
    // links them.
    vertices_.push_back(p);
    current_ = p;
    open_ = true;
}

void BezierPath::lineTo(gfx::Point p) {
    // A straight segment as a cubic with its controls on the line.
    const gfx::Point a = current_;
    // With controls at one and two thirds the point moves evenly with the parameter: from x = 0 to
    // x = 9 they lie at 3 and 6.
    curveTo({a.x + (p.x - a.x) / 3, a.y + (p.y - a.y) / 3},
            {a.x + 2 * (p.x - a.x) / 3, a.y + 2 * (p.y - a.y) / 3}, p);
}

void BezierPath::curveTo(gfx::Point control1, gfx::Point control2, gfx::Point end) {
    // A curve with no move-to before it starts at the current point, which must become a vertex
    // first so that the segment has a start vertex.
    if (!open_) moveTo(current_);
    segments_.push_back({current_, control1, control2, end});
    vertices_.push_back(end);
    // After move, curve, move, curve there are four vertices and this list holds 1 and 3. No
    // segment ends at vertex 2, which is how valueAt recognizes a jump.
    endVertex_.push_back(vertices_.size() - 1);
    current_ = end;
}

namespace {

struct Vec {
    double x, y;
};

Vec bezierPoint(const BezierPath::Segment& s, double t) {
    const double u = 1 - t;
    const double a = u * u * u, b = 3 * u * u * t, c = 3 * u * t * t, d = t * t * t;
    return {a * s.p0.x + b * s.c1.x + c * s.c2.x + d * s.p1.x,
            a * s.p0.y + b * s.c1.y + c * s.c2.y + d * s.p1.y};
}

// Direction of travel at t. Where the derivative vanishes (a control point on
// its end point) the direction comes from the neighbouring points.
std::optional<double> bezierAngle(const BezierPath::Segment& s, double t) {
    const double u = 1 - t;
    const double dx = 3 * u * u * (s.c1.x - s.p0.x) + 6 * u * t * (s.c2.x - s.c1.x) +
                      3 * t * t * (s.p1.x - s.c2.x);
    const double dy = 3 * u * u * (s.c1.y - s.p0.y) + 6 * u * t * (s.c2.y - s.c1.y) +
                      3 * t * t * (s.p1.y - s.c2.y);
    // atan2 of two zeros gives 0, which would pass for a real direction, so tiny derivatives go on
    // to the search below.
    if (std::hypot(dx, dy) > 1e-9) return std::atan2(dy, dx);
    // Tries wider and wider steps around t, cut off at the ends of the segment. If all its points
    // coincide, no step finds a direction and the answer is none.
    for (double h : {1e-4, 1e-2, 0.5}) {
        const Vec a = bezierPoint(s, std::max(0.0, t - h));
        const Vec b = bezierPoint(s, std::min(1.0, t + h));
        if (std::hypot(b.x - a.x, b.y - a.y) > 1e-9) return std::atan2(b.y - a.y, b.x - a.x);
    }
    return std::nullopt;
}

constexpr int kArcSamples = 48;

// Cumulative arc length at kArcSamples + 1 even parameter steps.
std::vector<double> arcTable(const BezierPath::Segment& s) {
    std::vector<double> table(kArcSamples + 1, 0.0);
    Vec prev = bezierPoint(s, 0);
    for (int i = 1; i <= kArcSamples; ++i) {
        const Vec p = bezierPoint(s, double(i) / kArcSamples);
        table[i] = table[i - 1] + std::hypot(p.x - prev.x, p.y - prev.y);
        prev = p;
    }
    return table;
}

// The parameter at which a segment has covered `length` of its arc.
double paramAtLength(const std::vector<double>& table, double length) {
    // These two exits keep the search inside the table: the length is then above entry 0 and below
    // the last, so i is at least 1 and i - 1 is valid.
    if (length <= 0) return 0;
    if (length >= table.back()) return 1;
    auto it = std::lower_bound(table.begin(), table.end(), length);
    const std::size_t i = std::size_t(it - table.begin());
    const double l0 = table[i - 1], l1 = table[i];
    // Linear between two samples: for length 11 between entries 4 and 5 holding 10 and 14, f is
    // 0.25 and the result 4.25 / 48.
    const double f = l1 > l0 ? (length - l0) / (l1 - l0) : 0;
    return (double(i - 1) + f) / kArcSamples;
}

double distance(const PropertyValue& a, const PropertyValue& b) {
    const auto ca = a.components(), cb = b.components();
    // Values that can't be measured against each other count as one unit apart, so a paced
    // animation still gives such a step a share of the time.
    if (ca.empty() || ca.size() != cb.size()) return 1.0;
    double sum = 0;
    for (std::size_t i = 0; i < ca.size(); ++i) sum += (cb[i] - ca[i]) * (cb[i] - ca[i]);
    return std::sqrt(sum);
}

} // namespace

// Answers none only when there is neither a usable path nor a value. tangentAngle is written only
// when a direction was found, so the caller must preset it to tell the cases apart.
std::optional<PropertyValue> KeyframeAnimation::valueAt(double p, double* tangentAngle) const {
    if (std::isnan(p)) p = 0;

    if (path && !path->isEmpty()) {
        const auto& V = path->vertices();
        const auto& S = path->segments();
        const auto& endV = path->segmentEndVertex();
        std::optional<double> angle;
        // Remains the answer for a path made of move-tos alone whose key times don't match its
        // vertices.
        gfx::Point at = V.front();

        // Key times count here only if there is one for each vertex, those of move-tos included;
        // otherwise the path is paced by length.
        if (keyTimes.size() == V.size() && V.size() > 1) {
            // Vertex k at key time k; within a segment the parameter runs
            // evenly in time. Across a move-to the previous vertex holds.
            if (p <= keyTimes.front()) {
                at = V.front();
                if (!S.empty()) angle = bezierAngle(S.front(), 0);
            } else if (p >= keyTimes.back()) {
                at = V.back();
                // After a trailing move-to the last vertex ends no segment, so there is no
                // direction to report.
                if (!S.empty() && endV.back() == V.size() - 1) angle = bezierAngle(S.back(), 1);
            } else {
                // Stops at the second last vertex at the latest, so k + 1 stays valid. Equal key
                // times are stepped over: with 0, 0.5, 0.5, 1 and p = 0.5, k ends at 2.
                std::size_t k = 0;
                while (k + 2 < V.size() && keyTimes[k + 1] <= p) ++k;
                const double span = keyTimes[k + 1] - keyTimes[k];
                const double s = span > 0 ? std::clamp((p - keyTimes[k]) / span, 0.0, 1.0) : 1.0;
                auto seg = std::find(endV.begin(), endV.end(), k + 1);
                if (seg != endV.end()) {
                    const auto& segment = S[std::size_t(seg - endV.begin())];
                    const Vec v = bezierPoint(segment, s);
                    at = {float(v.x), float(v.y)};
                    angle = bezierAngle(segment, s);
                } else {
                    at = V[k];
                }
            }
        } else if (!S.empty()) {
            // Paced by arc length over all segments.
            std::vector<std::vector<double>> tables;
            double total = 0;
            for (const auto& s : S) {
                tables.push_back(arcTable(s));
                total += tables.back().back();
            }
            const double target = std::clamp(p, 0.0, 1.0) * total;
            double covered = 0;
            std::size_t i = 0;
            // Finds the segment that holds the target: with lengths 30 and 10 and p = 0.9 the
            // target is 36, so the second segment is used, 6 into its length. The last one is
            // taken without a test, so rounding can't run past the end.
            for (; i + 1 < S.size(); ++i) {
                if (covered + tables[i].back() >= target) break;
                covered += tables[i].back();
            }
            const double t = total > 0 ? paramAtLength(tables[i], target - covered) : 0.0;
            const Vec v = bezierPoint(S[i], t);
            at = {float(v.x), float(v.y)};
            angle = bezierAngle(S[i], t);
        }
        if (tangentAngle && angle) *tangentAngle = *angle;
        return PropertyValue(at);
    }

    const std::size_t n = values.size();
    if (n == 0) return std::nullopt;
    // A single value holds at every progress. Leaving here also keeps n - 1 below from being zero.
    if (n == 1) return values.front();

    std::vector<double> times(n);
    // Paced mode ignores the key times: the numbers 0, 30, 40 get the times 0, 0.75, 1. If all
    // values are equal the total is 0 and the times are spread evenly.
    if (calculationMode == CalculationMode::Paced) {
        double total = 0;
        times[0] = 0;
        for (std::size_t i = 1; i < n; ++i) {
            total += distance(values[i - 1], values[i]);
            times[i] = total;
        }
        for (std::size_t i = 0; i < n; ++i) times[i] = total > 0 ? times[i] / total : double(i) / double(n - 1);
    } else if (keyTimes.size() == n) {
        times = keyTimes;
    } else {
        for (std::size_t i = 0; i < n; ++i) times[i] = double(i) / double(n - 1);
    }

    // Each value holds until the time of the next: three values on even times show the second at p
    // = 0.7 and the third only from p = 1.
    if (calculationMode == CalculationMode::Discrete) {
        std::size_t i = 0;
        while (i + 1 < n && times[i + 1] <= p) ++i;
        return values[i];
    }
    if (p <= times.front()) return values.front();
    if (p >= times.back()) return values.back();
    std::size_t i = 0;
    while (i + 2 < n && times[i + 1] <= p) ++i;
    const double span = times[i + 1] - times[i];
    double s = span > 0 ? (p - times[i]) / span : 1.0;
    // Timing functions belong to the steps between values, in order; steps beyond the end of the
    // list run linearly.
    if (i < timingFunctions.size()) s = timingFunctions[i].apply(s);

    if (calculationMode == CalculationMode::Cubic) {
        const auto c1 = values[i].components();
        const auto c2 = values[i + 1].components();
        if (!c1.empty() && c1.size() == c2.size()) {
            // Catmull-Rom on the key times: tangents are central differences
            // over time, the end values doubled (the missing neighbour mirrors
            // the spacing of the last segment).
            const std::size_t i0 = i == 0 ? i : i - 1;
            const std::size_t i3 = i + 2 < n ? i + 2 : i + 1;
            auto c0 = values[i0].components();
            auto c3 = values[i3].components();
            // The loop below reads all four lists with one index, so a neighbour with another
            // number of components is replaced by the nearer key value.
            if (c0.size() != c1.size()) c0 = c1;
            if (c3.size() != c1.size()) c3 = c2;
            const double t0 = i == 0 ? times[0] - span : times[i - 1];
            const double t3 = i + 2 < n ? times[i + 2] : times[i + 1] + span;
            const double d1 = times[i + 1] - t0;
            const double d2 = t3 - times[i];
            // Hermite weights: at s = 0 only h00 is 1 and at s = 1 only h01, the rest being 0, so
            // the curve passes through the key values.
            const double h00 = 2 * s * s * s - 3 * s * s + 1;
            const double h10 = s * s * s - 2 * s * s + s;
            const double h01 = -2 * s * s * s + 3 * s * s;
            const double h11 = s * s * s - s * s;
            std::vector<double> out(c1.size());
            for (std::size_t k = 0; k < c1.size(); ++k) {
                // The slope is per unit of time, and the factor span converts it to the 0 to 1
                // range of s. For a first step from 0 to 10 over 0.5, d1 is 1 and m1 is 5.
                const double m1 = d1 > 0 ? (c2[k] - c0[k]) / d1 * span : 0;
                const double m2 = d2 > 0 ? (c3[k] - c1[k]) / d2 * span : 0;
                out[k] = h00 * c1[k] + h10 * m1 + h01 * c2[k] + h11 * m2;
            }
            return values[i].withComponents(out);
        }
    }
    // Also the way out for cubic mode when the two values have no components or differ in their
    // number.
    return PropertyValue::interpolate(values[i], values[i + 1], s);
}

void KeyframeAnimation::apply(LayerState& state, const Sample& sample) const {
    double angle = 0;
    const bool wantsAngle = path && rotationMode != RotationMode::None;
    // NaN stands for no direction measured; 0 would not do, since it is the angle of travel along
    // positive x.
    double measured = std::nan("");
    auto v = valueAt(sample.progress, wantsAngle ? &measured : nullptr);
    if (!v) return;
    writeKeyPath(state, keyPath, *v);
    // Runs after the write, so the angle is added to the z rotation the state has by then and does
    // not replace it. Without a measured direction the rotation is left alone.
    if (wantsAngle && !std::isnan(measured)) {
        angle = measured + (rotationMode == RotationMode::AutoReverse ? M_PI : 0.0);
        const double z = state.transform.component(gfx::TransformComponent::RotationZ);
        state.transform = state.transform.withComponent(gfx::TransformComponent::RotationZ, z + angle);
    }
}

} // namespace layer
