#include "platform/ui/SwipeGestureRecognizer.h"

#include "platform/base/RunLoop.h"

#include <cmath>

namespace ui {

base::Strong<SwipeGestureRecognizer> SwipeGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                    std::function<void()> action,
                                                                    unsigned dir) {
    auto r = base::make<SwipeGestureRecognizer>();
    r->direction = dir;
    r->addTarget(target, std::move(action));
    return r;
}

void SwipeGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) return;
    down_ += int(touches.size());
    if (down_ > numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    if (!started_) {
        started_ = true;
        // Directions are those the reader sees: measured in the recogniser's
        // own view, which turns with the interface orientation.
        start_ = locationInView(view());
        startTime_ = base::RunLoop::main().now();
        base::RunLoop::main().performAfter(kMaxDuration, weak_from_this(), [this] {
            if (state() == GestureState::Possible) setState(GestureState::Failed);
        }, "swipe", true);
    }
}

void SwipeGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    if (state() != GestureState::Possible || down_ != numberOfTouchesRequired) return;
    if (base::RunLoop::main().now() - startTime_ > kMaxDuration) {
        setState(GestureState::Failed);
        return;
    }
    gfx::Point p = locationInView(view());
    float dx = p.x - start_.x, dy = p.y - start_.y;
    struct Dir {
        unsigned bit;
        float along, side;
    } dirs[] = {
        {SwipeRight, dx, std::fabs(dy)},
        {SwipeLeft, -dx, std::fabs(dy)},
        {SwipeUp, -dy, std::fabs(dx)},
        {SwipeDown, dy, std::fabs(dx)},
    };
    bool towardAllowed = false;
    for (auto& d : dirs) {
        if (!(direction & d.bit)) continue;
        if (d.along >= d.side) towardAllowed = true;
        if (d.along >= kMinDistance && d.side <= kMaxSideways * d.along) {
            // The action reads the direction that was swiped; reset()
            // restores the allowed ones.
            allowed_ = direction;
            direction = d.bit;
            setState(GestureState::Ended);
            if (state() != GestureState::Ended) {
                direction = allowed_;
                allowed_ = 0;
            }
            return;
        }
    }
    // A movement that has gone its first points mainly another way than
    // every allowed direction is no swipe of this one: it fails at once, so
    // that a drag of the views around it, held while the swipe was still
    // possible, starts with the finger instead of never.
    if (!towardAllowed && std::hypot(dx, dy) >= kDecisionDistance) setState(GestureState::Failed);
}

void SwipeGestureRecognizer::touchesEnded(const TouchSet&, const Event&) {
    if (state() == GestureState::Possible) setState(GestureState::Failed);
}

void SwipeGestureRecognizer::reset() {
    base::RunLoop::main().cancel(this);
    down_ = 0;
    started_ = false;
    if (allowed_) direction = allowed_;
    allowed_ = 0;
}

} // namespace ui
