/*
 * Counts taps from raw touches and ends in Ended or Failed. Each tap runs from the first finger
 * down to the last finger up, with a press timer meanwhile; between taps a gap timer runs instead.
 * Both timers fail the gesture if it is still Possible when they fire. reset clears the counts and
 * timers for the next attempt.
 */
#include "platform/ui/TapGestureRecognizer.h"

#include "platform/base/RunLoop.h"

#include <cmath>

namespace ui {

base::Strong<TapGestureRecognizer> TapGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                std::function<void()> action) {
    auto r = base::make<TapGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

base::Strong<TapGestureRecognizer> TapGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                Action action) {
    auto r = base::make<TapGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

// Drops whichever timer is pending; both places that start one call this first, so press and gap
// never run together.
void TapGestureRecognizer::cancelTimers() { base::RunLoop::main().cancel(this); }

void TapGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) return;
    if (down_ == 0) {
        // A new tap of the sequence: the gap timer is over.
        cancelTimers();
        maxDown_ = 0;
        auto self = weak_from_this();
        // Started by the first finger only, so fingers that join later share its time limit.
        base::RunLoop::main().performAfter(kMaxPress, self, [this] {
            if (state() == GestureState::Possible) setState(GestureState::Failed);
        }, "press", true);
    }
    down_ += int(touches.size());
    maxDown_ = std::max(maxDown_, down_);
    if (maxDown_ > numberOfTouchesRequired) setState(GestureState::Failed);
}

void TapGestureRecognizer::touchesMoved(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) return;
    for (auto& t : touches) {
        float dx = t->locationInWindow().x - t->start_.x, dy = t->locationInWindow().y - t->start_.y;
        // A move of (6, 8) is exactly 10 points and still passes; (6, 9) is about 10.8 and fails.
        if (std::sqrt(dx * dx + dy * dy) > kSlop) {
            setState(GestureState::Failed);
            return;
        }
    }
}

void TapGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    if (state() != GestureState::Possible) return;
    for (auto& t : touches) {
        float dx = t->locationInWindow().x - t->start_.x, dy = t->locationInWindow().y - t->start_.y;
        // Checked again because the lift position can differ from the last reported move.
        if (std::sqrt(dx * dx + dy * dy) > kSlop) {
            setState(GestureState::Failed);
            return;
        }
    }
    down_ -= int(touches.size());
    // With two fingers, the first lift leaves down_ at 1 and nothing is counted until the second
    // lifts.
    if (down_ > 0) return;
    down_ = 0;
    cancelTimers();
    // Compares the peak, since down_ is already 0. Two fingers tapping one after the other peak at
    // 1 and fail a two-finger tap.
    if (maxDown_ != numberOfTouchesRequired) {
        setState(GestureState::Failed);
        return;
    }
    ++taps_;
    if (taps_ >= numberOfTapsRequired) {
        setState(GestureState::Ended);
        return;
    }
    // For a double tap, the first lift leaves taps_ at 1 and waits here; the next touchesBegan
    // cancels this timer.
    auto self = weak_from_this();
    base::RunLoop::main().performAfter(kMaxGap, self, [this] {
        if (state() == GestureState::Possible) setState(GestureState::Failed);
    }, "gap", true);
}

void TapGestureRecognizer::reset() {
    cancelTimers();
    taps_ = 0;
    down_ = 0;
    maxDown_ = 0;
}

} // namespace ui
