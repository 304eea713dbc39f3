/*
 * Turns elapsed time into a position within an animation and writes the value at that position
 * into a layer state. applyAt runs sample, which scales the time by speed, checks it against the
 * active duration and folds repeats and reversals into one pass, then hands the result to the
 * virtual apply. A basic animation blends two values there, while a group passes the sample's time
 * back through applyAt for its children, so nested groups recurse.
 */
#include "platform/layer/Animation.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/KeyPath.h"

#include <cmath>
#include <limits>

namespace layer {

namespace {

// The length a top-level animation of duration 0 gets.
constexpr double kDefaultDuration = 0.25;
// A group child ending this close to its ended group's end shows its end.
constexpr double kGroupEndTolerance = 1e-6;

bool fillsBackwards(FillMode m) { return m == FillMode::Backwards || m == FillMode::Both; }
bool fillsForwards(FillMode m) { return m == FillMode::Forwards || m == FillMode::Both; }

} // namespace

double Animation::effectiveDuration(bool topLevel) const {
    if (std::isfinite(duration) && duration > 0) return duration;
    return topLevel ? kDefaultDuration : 0.0;
}

double Animation::activeDuration(bool topLevel) const {
    const double d = effectiveDuration(topLevel);
    const double cycle = autoreverses ? 2 * d : d;
    if (std::isfinite(repeatDuration) && repeatDuration > 0) return repeatDuration;
    double count = repeatCount;
    if (std::isnan(count) || count <= 0) count = 1;
    // Returning here also keeps an instant child with an endless repeat from computing 0 × ∞,
    // which is NaN.
    if (std::isinf(count)) return std::numeric_limits<double>::infinity();
    return cycle * count;
}

std::optional<Animation::Sample> Animation::sample(double elapsed, bool topLevel, bool holdEnd) const {
    const double d = effectiveDuration(topLevel);
    const double A = activeDuration(topLevel);
    const double s = std::isfinite(speed) ? speed : 1.0;
    const double a = elapsed * s;
    if (std::isnan(a)) return std::nullopt;

    Sample out;
    double local;
    if (a < 0) {
        if (!fillsBackwards(fillMode)) return std::nullopt;
        local = 0;
    } else if (a >= A) {
        // Checked before the fill, so a forward fill matters at top level only when
        // removedOnCompletion is false.
        if (topLevel && removedOnCompletion) return std::nullopt;
        if (!fillsForwards(fillMode) && !holdEnd) return std::nullopt;
        out.ended = true;
        local = A;
    } else {
        local = a;
    }
    if (std::isfinite(timeOffset)) local += timeOffset;

    if (d <= 0) {
        // An instant step: the start value before it, the end value from it on.
        out.progress = (a >= 0 && !autoreverses) ? 1.0 : 0.0;
        out.time = 0;
        return out;
    }
    const double cycle = autoreverses ? 2 * d : d;
    double u;
    if (!std::isfinite(local)) {
        u = 0;
    } else {
        const double n = local / cycle;
        // floor keeps the fraction within one cycle for a negative timeOffset too: with a cycle of
        // 2 and local at −0.5, n is −0.25 and frac is 0.75.
        double frac = n - std::floor(n);
        // The end of a whole number of cycles shows the end of the last one.
        if (out.ended && n > 0 && (frac < 1e-9 || frac > 1 - 1e-9)) frac = 1.0;
        u = frac * cycle / d;
    }
    // With d = 2, autoreverses and a count of 1, A is 4: at the end frac is 1 and u = 2 mirrors to
    // 0, back at the start of the pass. A count of 1.5 ends at u = 1.
    if (autoreverses && u > 1) u = 2 - u;
    out.progress = timingFunction.apply(u);
    out.time = out.progress * d;
    return out;
}

bool Animation::applyAt(LayerState& state, double elapsed, bool topLevel, bool holdEnd) const {
    auto s = sample(elapsed, topLevel, holdEnd);
    if (!s) return false;
    apply(state, *s);
    return true;
}

void BasicAnimation::apply(LayerState& state, const Sample& sample) const {
    auto current = readKeyPath(state, keyPath);
    if (!current) return;
    const PropertyValue& from = fromValue ? *fromValue : *current;
    const PropertyValue& to = toValue ? *toValue : *current;
    writeKeyPath(state, keyPath, PropertyValue::interpolate(from, to, sample.progress));
}

std::shared_ptr<Animation> AnimationGroup::copy() const {
    auto g = std::make_shared<AnimationGroup>(*this);
    // The copy constructor copies only the pointers, so without this loop both groups would share
    // their children.
    for (auto& child : g->animations)
        if (child) child = child->copy();
    return g;
}

void AnimationGroup::apply(LayerState& state, const Sample& sample) const {
    const double groupTime = sample.time;
    for (const auto& child : animations) {
        if (!child) continue;
        const double begin = std::isfinite(child->beginTime) ? child->beginTime : 0.0;
        bool holdEnd = false;
        if (sample.ended) {
            const double cs = std::isfinite(child->speed) && child->speed > 0 ? child->speed : 1.0;
            const double childEnd = begin + child->activeDuration(false) / cs;
            // A child with begin 1, duration 2 and speed 1 ends at 3 and is held when its group
            // ends at 3; at speed 2 it ends at 2 and is left to its fill mode.
            holdEnd = std::fabs(childEnd - groupTime) <= kGroupEndTolerance;
        }
        child->applyAt(state, groupTime - begin, false, holdEnd);
    }
}

} // namespace layer
