/*
 * Turns a held press into gesture states: touches going down start a timer on the main run loop,
 * and when it fires the gesture moves to Began if it is still Possible. Straying too far or
 * lifting early fails the press, while after Began a move reports Changed and a lift Ended. The
 * touch count carries over between calls until reset clears it.
 */
#include "platform/ui/LongPressGestureRecognizer.h"

#include "platform/base/RunLoop.h"

#include <cmath>

namespace ui {

base::Strong<LongPressGestureRecognizer> LongPressGestureRecognizer::create(
    const base::Weak<base::Object>& target, std::function<void()> action) {
    auto r = base::make<LongPressGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

void LongPressGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) return;
    down_ += int(touches.size());
    if (down_ > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (down_ == numberOfTouchesRequired) {
        base::RunLoop::main().cancel(this);
        base::RunLoop::main().performAfter(minimumPressDuration, weak_from_this(), [this] {
            // The press may have failed by moving or lifting while the timer ran, since failing
            // does not cancel it here.
            if (state() == GestureState::Possible) setState(GestureState::Began);
        }, "press", true);
    }
}

void LongPressGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() == GestureState::Possible) {
        for (auto& t : touches) {
            float dx = t->locationInWindow().x - t->start_.x, dy = t->locationInWindow().y - t->start_.y;
            // Measured from where the touch started, not from its last position: with the default
            // of 10, a shift of 6 across and 8 down still passes.
            if (std::sqrt(dx * dx + dy * dy) > allowableMovement) {
                setState(GestureState::Failed);
                return;
            }
        }
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void LongPressGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    down_ -= int(touches.size());
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else if (state() == GestureState::Possible) setState(GestureState::Failed);
}

void LongPressGestureRecognizer::reset() {
    base::RunLoop::main().cancel(this);
    down_ = 0;
}

} // namespace ui
