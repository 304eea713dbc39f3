/*
 * Turns raw touches into a continuous pan by following their centroid in window coordinates. Every
 * begin, move and partial lift ends in sample, which stores the raw movement and a timed position;
 * translation reads the live centroid against start_ and offset_, while velocity reads the stored
 * samples. The state goes from Possible to Began, Changed and Ended, or to Failed when too many
 * fingers land, the movement is refused or the fingers lift early. reset must run between
 * gestures, since started_ and offset_ carry over otherwise.
 */
#include "platform/ui/PanGestureRecognizer.h"

#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"

#include <cmath>

namespace ui {

base::Strong<PanGestureRecognizer> PanGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                Action action) {
    auto r = base::make<PanGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

base::Strong<PanGestureRecognizer> PanGestureRecognizer::create(const base::Weak<base::Object>& target,
                                                                std::function<void()> action) {
    auto r = base::make<PanGestureRecognizer>();
    r->addTarget(target, std::move(action));
    return r;
}

gfx::Point PanGestureRecognizer::vectorInView(gfx::Point v, const View* view) const {
    if (!view) return v;
    // Converting the origin as well and subtracting it cancels the view's position, so only its
    // scale or rotation affects the vector.
    gfx::Point a = view->convertPointFrom({0, 0}, nullptr);
    gfx::Point b = view->convertPointFrom(v, nullptr);
    return {b.x - a.x, b.y - a.y};
}

gfx::Point PanGestureRecognizer::translation(const View* view) const {
    gfx::Point p = locationInView(nullptr);
    return vectorInView({p.x - start_.x - offset_.x, p.y - start_.y - offset_.y}, view);
}

void PanGestureRecognizer::setTranslation(gfx::Point t, const View* view) {
    // The offset that makes translation(view) equal t now.
    gfx::Point raw = translation(nullptr);
    // Raising the offset by the difference makes the next translation read t: with 30 points moved
    // and t = 0, the offset becomes 30 and later movement counts from there.
    gfx::Point inWindow = t;
    if (view) {
        gfx::Point a = view->convertPointTo({0, 0}, nullptr);
        gfx::Point b = view->convertPointTo(t, nullptr);
        inWindow = {b.x - a.x, b.y - a.y};
    }
    offset_.x += raw.x - inWindow.x;
    offset_.y += raw.y - inWindow.y;
}

gfx::Point PanGestureRecognizer::velocity(const View* view) const {
    if (samples_.size() < 2) return {0, 0};
    const Sample& last = samples_.back();
    // The newest earlier sample at a different time.
    for (auto it = samples_.rbegin() + 1; it != samples_.rend(); ++it) {
        double dt = last.t - it->t;
        // Samples taken at the same clock time are skipped, which also avoids a division by zero.
        if (dt > 1e-9) {
            gfx::Point v{float((last.p.x - it->p.x) / dt), float((last.p.y - it->p.y) / dt)};
            return vectorInView(v, view);
        }
    }
    return {0, 0};
}

void PanGestureRecognizer::sample() {
    double t = base::RunLoop::main().now();
    gfx::Point p = locationInView(nullptr);
    lastRaw_ = {p.x - start_.x, p.y - start_.y};
    // Samples older than 0.1 s go, so a pause before release does not leave an old speed, but two
    // stay because velocity needs a pair.
    samples_.push_back({t, p});
    while (samples_.size() > 2 && t - samples_.front().t > 0.1) samples_.pop_front();
    while (samples_.size() > 8) samples_.pop_front();
}

void PanGestureRecognizer::touchesBegan(const TouchSet& touches, const Event&) {
    down_ += int(touches.size());
    if (state() == GestureState::Possible && down_ > maximumNumberOfTouches) {
        setState(GestureState::Failed);
        return;
    }
    // A finger added or lifted restarts the measure from the new centroid.
    gfx::Point p = locationInView(nullptr);
    if (!started_) {
        started_ = true;
        start_ = p;
    } else {
        // Keeps the movement made so far: with 30 points moved and the centroid jumping to x =
        // 180, start_ becomes 150 and the raw movement is still 30.
        start_ = {p.x - lastRaw_.x, p.y - lastRaw_.y};
    }
    // Old samples would make the centroid's jump look like speed.
    samples_.clear();
    sample();
}

void PanGestureRecognizer::touchesMoved(const TouchSet&, const Event&) {
    sample();
    if (state() == GestureState::Possible) {
        if (down_ < minimumNumberOfTouches) return;
        gfx::Point t = translation(nullptr);
        if (std::sqrt(t.x * t.x + t.y * t.y) < kHysteresis) return;
        if (!shouldBeginForMovement(t.x, t.y)) {
            setState(GestureState::Failed);
            return;
        }
        setState(GestureState::Began);
    } else if (state() == GestureState::Began || state() == GestureState::Changed) {
        setState(GestureState::Changed);
    }
}

void PanGestureRecognizer::touchesEnded(const TouchSet& touches, const Event&) {
    down_ -= int(touches.size());
    if (down_ > 0) {
        gfx::Point p = locationInView(nullptr);
        start_ = {p.x - lastRaw_.x, p.y - lastRaw_.y};
        samples_.clear();
        sample();
        return;
    }
    down_ = 0;
    if (state() == GestureState::Began || state() == GestureState::Changed) setState(GestureState::Ended);
    else if (state() == GestureState::Possible) setState(GestureState::Failed);
}

// start_ needs no clearing: with started_ false, the next touch overwrites it.
void PanGestureRecognizer::reset() {
    started_ = false;
    down_ = 0;
    offset_ = {0, 0};
    lastRaw_ = {0, 0};
    samples_.clear();
}

} // namespace ui
