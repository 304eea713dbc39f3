/*
 * Turns touches into a combined state and into events for registered targets. The touch handlers
 * check tracking_ and pass the first touch to beginTracking(), continueTracking() or
 * endTracking(), which set the highlight and send the events. Each handler holds a strong
 * reference to the control meanwhile, because an action may drop the last outside one while fields
 * are still to be written.
 */
#include "platform/ui/Control.h"

#include "platform/ui/Touch.h"

namespace ui {

void Control::setEnabled(bool enabled) {
    if (enabled_ == enabled) return;
    enabled_ = enabled;
    stateDidChange();
}

void Control::setSelected(bool selected) {
    if (selected_ == selected) return;
    selected_ = selected;
    stateDidChange();
}

void Control::setHighlighted(bool highlighted) {
    if (highlighted_ == highlighted) return;
    highlighted_ = highlighted;
    stateDidChange();
}

unsigned Control::state() const {
    unsigned s = ControlStateNormal;
    if (highlighted_) s |= ControlStateHighlighted;
    if (!enabled_) s |= ControlStateDisabled;
    if (selected_) s |= ControlStateSelected;
    return s;
}

void Control::addTarget(const base::Weak<base::Object>& target, Action action, unsigned events) {
    if (!action || events == 0) return;
    targets_.push_back({target, std::move(action), events});
}

void Control::addTarget(const base::Weak<base::Object>& target, std::function<void()> action, unsigned events) {
    // Checked here too, because the wrapping lambda is never empty and would pass the check in the
    // other overload.
    if (!action) return;
    addTarget(target, Action([fn = std::move(action)](Control&) { fn(); }), events);
}

void Control::removeTarget(const base::Object* target, unsigned events) {
    for (auto& t : targets_) {
        auto p = t.target.lock();
        // Clears bits, not whole entries: an entry for 0x41 with 0x40 removed stays for 0x01, and
        // goes once no bits are left.
        if (!target || p.get() == target) t.events &= ~events;
    }
    std::erase_if(targets_, [](const Target& t) { return t.events == 0; });
}

unsigned Control::allControlEvents() const {
    unsigned e = 0;
    for (auto& t : targets_) e |= t.events;
    return e;
}

void Control::sendActionsForControlEvents(unsigned events) {
    auto keep = weak_from_this().lock();
    // The loop runs over a copy, since an action may add or remove targets; such changes count
    // from the next send.
    auto targets = targets_;
    for (auto& t : targets) {
        if (!(t.events & events)) continue;
        auto p = t.target.lock();
        if (!p || isReleased()) continue;
        t.action(*this);
    }
}

bool Control::insideForTracking(const Touch& touch) const {
    gfx::Point p = touch.location(this);
    return bounds().inset(-kTrackingSlop, -kTrackingSlop).contains(p);
}

bool Control::beginTracking(Touch&) {
    setHighlighted(true);
    sendActionsForControlEvents(ControlEventTouchDown);
    return true;
}

void Control::continueTracking(Touch& touch) {
    bool inside = insideForTracking(touch);
    if (inside != touchInside_) {
        // With bounds from 0 to 100, x = 160 is still inside and x = 175 is not; that crossing
        // sends DragExit and then DragOutside for the same move.
        touchInside_ = inside;
        setHighlighted(inside);
        sendActionsForControlEvents(inside ? ControlEventTouchDragEnter : ControlEventTouchDragExit);
    }
    sendActionsForControlEvents(inside ? ControlEventTouchDragInside : ControlEventTouchDragOutside);
}

void Control::endTracking(Touch& touch, bool cancelled) {
    setHighlighted(false);
    if (cancelled) {
        sendActionsForControlEvents(ControlEventTouchCancel);
        return;
    }
    sendActionsForControlEvents(insideForTracking(touch) ? ControlEventTouchUpInside : ControlEventTouchUpOutside);
}

void Control::touchesBegan(const TouchSet& touches, const Event*) {
    if (!enabled_ || tracking_ || touches.empty()) return;
    auto keep = weak_from_this().lock();
    touchInside_ = true;
    // An override that returns false declines the touch. isTracking() is still false while the
    // TouchDown actions run.
    tracking_ = beginTracking(*touches.front());
}

void Control::touchesMoved(const TouchSet& touches, const Event*) {
    if (!tracking_ || touches.empty()) return;
    auto keep = weak_from_this().lock();
    continueTracking(*touches.front());
}

void Control::touchesEnded(const TouchSet& touches, const Event*) {
    if (!tracking_ || touches.empty()) return;
    auto keep = weak_from_this().lock();
    // Cleared before the actions run, so isTracking() is already false in them; touchInside_ keeps
    // its last value until they are done.
    tracking_ = false;
    endTracking(*touches.front(), false);
    touchInside_ = false;
}

void Control::touchesCancelled(const TouchSet& touches, const Event*) {
    if (!tracking_ || touches.empty()) return;
    auto keep = weak_from_this().lock();
    tracking_ = false;
    endTracking(*touches.front(), true);
    touchInside_ = false;
}

} // namespace ui
