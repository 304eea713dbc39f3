/*
 * Base behaviour of gesture recognisers: target-action pairs, the on/off switch, and the position
 * of the fingers. State is not decided here: setState and disabling go to the shared
 * TouchDispatcher, and subclasses feed it by overriding the empty touch handlers. The location
 * queries read touches_ and skip touches that have ended or been cancelled.
 */
#include "platform/ui/GestureRecognizer.h"

#include "platform/ui/TouchDispatcher.h"
#include "platform/ui/View.h"

#include <algorithm>

namespace ui {

GestureRecognizer::~GestureRecognizer() = default;

void GestureRecognizer::teardown() {
    targets_.clear();
    view_ = nullptr;
    base::Object::teardown();
}

void GestureRecognizer::addTarget(const base::Weak<base::Object>& target, Action action) {
    if (!action) return;
    targets_.push_back({target, std::move(action)});
}

void GestureRecognizer::addTarget(const base::Weak<base::Object>& target, std::function<void()> action) {
    if (!action) return;
    addTarget(target, Action([fn = std::move(action)](GestureRecognizer&) { fn(); }));
}

// Null removes every pair. With a target given, pairs whose own target has already gone stay in
// the list; sendActions skips them.
void GestureRecognizer::removeTarget(const base::Object* target) {
    std::erase_if(targets_, [&](const Target& t) {
        auto p = t.target.lock();
        return !target || p.get() == target;
    });
}

void GestureRecognizer::sendActions() {
    // An action may drop the last reference to this recogniser or change its target list. The
    // strong reference keeps it alive through the loop, and iterating a copy keeps the iterators
    // valid; a pair added meanwhile waits for the next round.
    auto keep = weak_from_this().lock();
    auto targets = targets_;
    for (auto& t : targets) {
        auto p = t.target.lock();
        if (!p || isReleased()) continue;
        t.action(*this);
    }
}

void GestureRecognizer::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    if (!enabled) TouchDispatcher::shared().recognizerDisabled(*this);
}

void GestureRecognizer::requireToFail(const base::Strong<GestureRecognizer>& other) {
    if (!other || other.get() == this) return;
    requiredToFail_.push_back(other);
}

void GestureRecognizer::setState(GestureState state) { TouchDispatcher::shared().requestState(*this, state); }

// Two live touches at (10, 20) and (30, 40) give (20, 30). With none live, the stored last
// location is used, so an action run after the lift still gets a position. A view outside any
// window gets window coordinates unconverted.
gfx::Point GestureRecognizer::locationInView(const View* view) const {
    gfx::Point p = lastLocation_;
    std::size_t n = 0;
    float sx = 0, sy = 0;
    for (auto& t : touches_) {
        if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) continue;
        sx += t->locationInWindow().x;
        sy += t->locationInWindow().y;
        ++n;
    }
    if (n > 0) p = {sx / float(n), sy / float(n)};
    if (!view) return p;
    Window* w = view->window();
    return w ? view->convertPointFrom(p, nullptr) : p;
}

std::size_t GestureRecognizer::numberOfTouches() const {
    return std::size_t(std::count_if(touches_.begin(), touches_.end(), [](auto& t) {
        return t->phase != TouchPhase::Ended && t->phase != TouchPhase::Cancelled;
    }));
}

// The index counts live touches only: if the first of three has ended, index 1 is the third. An
// index past the end falls back to the centroid.
gfx::Point GestureRecognizer::locationOfTouch(std::size_t index, const View* view) const {
    std::size_t i = 0;
    for (auto& t : touches_) {
        if (t->phase == TouchPhase::Ended || t->phase == TouchPhase::Cancelled) continue;
        if (i++ == index) return t->location(view);
    }
    return locationInView(view);
}

void GestureRecognizer::touchesBegan(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesMoved(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesEnded(const TouchSet&, const Event&) {}
void GestureRecognizer::touchesCancelled(const TouchSet&, const Event&) {
    if (state_ == GestureState::Began || state_ == GestureState::Changed) setState(GestureState::Cancelled);
    else setState(GestureState::Failed);
}
void GestureRecognizer::reset() {}

} // namespace ui
