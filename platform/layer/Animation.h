#pragma once
// Animations of layer properties and their media timing.
//
// An animation never changes a layer's model; it changes what the layer
// shows (its presentation) while it applies. Times are seconds. Fields with
// plain accessors are public members, set before the animation is added to a
// layer; Layer::addAnimation takes a copy, so later changes to the original
// do not reach the layer.
//
// Timing of one animation, measured in the local time of the layer it is
// added to (top level) or of its group (child):
//   τ = (t − begin) × speed; a cycle lasts d (2d with autoreverses); the
//   active duration A is repeatDuration when > 0, else cycle × repeatCount
//   (a count ≤ 0 plays once, +∞ repeats for ever, a fraction plays part of
//   the last cycle).
//   τ < 0: applies only with fill Backwards or Both (the start value).
//   0 ≤ τ < A: progress = timingFunction(position in the cycle / d), mirrored
//   in the back half of an autoreversing cycle.
//   τ ≥ A: with fill Forwards or Both the value at A (end of the last cycle,
//   or mid-cycle for a fractional count); otherwise nothing. A top-level
//   animation removed on completion leaves the layer at A.
// A duration of 0 means 0.25 s at top level; for a group child it is an
// instant step at the child's begin time.
#include "platform/layer/LayerState.h"
#include "platform/layer/TimingFunction.h"

#include <memory>
#include <optional>

namespace layer {

class Animation;

// Receives the start and stop of a top-level animation (a group's children
// never report). Calls always come from the run loop, never from inside
// Layer::addAnimation or a removal:
//   - start once, at the first turn where the animation's local time reaches
//     its begin while no layer above it is paused;
//   - stop(finished = YES) once, at the end of the active duration (also for
//     animations that stay on the layer);
//   - stop(finished = NO) on the turn after a removal or replacement that
//     came before the finished stop, after the start if that had come;
//   - nothing more after a stop.
// The animation passed is the copy held by the layer. The delegate is held
// weakly; calls to one that has gone are dropped.
class AnimationDelegate {
public:
    virtual ~AnimationDelegate() = default;
    virtual void animationDidStart(const Animation& /*animation*/) {}
    virtual void animationDidStop(const Animation& /*animation*/, bool /*finished*/) {}
};

enum class FillMode { Removed, Forwards, Backwards, Both };

class Animation {
public:
    virtual ~Animation() = default;

    // Media timing. beginTime 0 at top level means "now" (resolved to the
    // layer's local time when added); for a child it counts from the start
    // of its group.
    double beginTime = 0;
    double duration = 0;
    float repeatCount = 0;
    double repeatDuration = 0;
    bool autoreverses = false;
    float speed = 1;
    double timeOffset = 0;
    FillMode fillMode = FillMode::Removed;
    bool removedOnCompletion = true;   // top-level animations only
    TimingFunction timingFunction;     // per cycle; linear by default
    std::weak_ptr<AnimationDelegate> delegate;

    // A copy of the same kind (the delegate is shared).
    virtual std::shared_ptr<Animation> copy() const = 0;

    // Length of one pass: duration, or the default when it is 0.
    double effectiveDuration(bool topLevel) const;
    // A, in the animation's own time (infinite for an endless repeat).
    double activeDuration(bool topLevel) const;

    struct Sample {
        double progress = 0;   // after the timing function, 0…1 for one pass
        double time = 0;       // progress × the pass length: a group's child time
        bool ended = false;    // τ ≥ A: showing the end value by fill
    };
    // Where the animation stands `elapsed` seconds after its begin (in the
    // parent's time). None when it adds nothing then. holdEnd makes a
    // finished animation show its end value whatever its fill mode.
    std::optional<Sample> sample(double elapsed, bool topLevel, bool holdEnd = false) const;

    // Applies the animation at a sample onto `state`, which holds the value
    // built so far (the model, then the earlier animations).
    virtual void apply(LayerState& state, const Sample& sample) const = 0;

    // Applies the animation at `elapsed` seconds after its begin; returns
    // whether it added anything.
    bool applyAt(LayerState& state, double elapsed, bool topLevel, bool holdEnd = false) const;

protected:
    Animation() = default;
    Animation(const Animation&) = default;
    Animation& operator=(const Animation&) = default;
};

using AnimationPtr = std::shared_ptr<Animation>;

// An animation of one key path ("opacity", "position.x",
// "transform.rotation.y", ...; see KeyPath.h).
class PropertyAnimation : public Animation {
public:
    std::string keyPath;

protected:
    PropertyAnimation() = default;
    explicit PropertyAnimation(std::string path) : keyPath(std::move(path)) {}
};

} // namespace layer
