/*
 * Turns the distance between two touches into a scale and a velocity. The second touch fixes
 * startDistance_, the first move past the threshold begins the pinch, later moves change it and a
 * lifted touch ends it. A startDistance_ of 0 means no pair is being tracked, and reset() must
 * restore it before another pinch can be measured.
 */
#include "platform/ui/PinchGestureRecognizer.h"

#include "platform/base/RunLoop.h"

#include <cmath>

namespace ui {

base::Strong<PinchGestureRecognizer> PinchGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                    Action action) {
    auto r = base::make<PinchGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

base::Strong<PinchGestureRecognizer> PinchGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                    std::function<void()> action) {
    auto r = base::make<PinchGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

float PinchGestureRecognizer::distance() const {
    if (numberOfTouches() < 2) return 0;
    gfx::Point a = locationOfTouch(0, nullptr), b = locationOfTouch(1, nullptr);
    return std::hypot(a.x - b.x, a.y - b.y);
}

void PinchGestureRecognizer::setScale(float s) {
    if (!std::isfinite(s)) return;
    float d = distance();
    // Picks base_ so that the present distance reads as s. With a start distance of 100 and a
    // present one of 200, setScale(1) makes base_ 0.5, and moving on to 300 then reads 1.5.
    if (d > 0 && startDistance_ > 0) base_ = s * startDistance_ / d;
    else base_ = s;
    scale_ = s;
}

void PinchGestureRecognizer::touchesBegan(const TouchSet&, const Event&) {
    // A third touch fails the gesture only before it has begun; later, moves are ignored while the
    // count is not two.
    if (numberOfTouches() > 2 && state() == GestureState::Possible) {
        setState(GestureState::Failed);
        return;
    }
    if (numberOfTouches() == 2 && startDistance_ <= 0) {
        startDistance_ = distance();
        lastTime_ = base::RunLoop::main().now();
    }
}

void PinchGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (numberOfTouches() != 2 || startDistance_ <= 0) return;
    float d = distance();
    float s = base_ * d / startDistance_;
    double now = base::RunLoop::main().now();
    if (state() == GestureState::Possible) {
        // Tests the bare distance ratio, so base_ does not shift the threshold: from 100, a
        // distance of 102 still waits and 104 begins.
        if (std::fabs(d / startDistance_ - 1) < kThreshold) return;
        float old = scale_;
        scale_ = s;
        velocity_ = now > lastTime_ ? float((s - old) / (now - lastTime_)) : 0;
        lastTime_ = now;
        setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        float old = scale_;
        scale_ = s;
        // When no time has passed the previous velocity stays, which avoids a division by zero;
        // the first step above uses 0 instead.
        velocity_ = now > lastTime_ ? float((s - old) / (now - lastTime_)) : velocity_;
        lastTime_ = now;
        setState(GestureState::Changed);
    }
}

void PinchGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else if (state() == GestureState::Possible && numberOfTouches() == 0) setState(GestureState::Failed);
    else if (state() == GestureState::Possible && startDistance_ > 0) setState(GestureState::Failed);
}

void PinchGestureRecognizer::reset() {
    startDistance_ = 0;
    base_ = 1;
    scale_ = 1;
    velocity_ = 0;
}

} // namespace ui
