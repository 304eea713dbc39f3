#pragma once
// Controls: views that track touches and send actions to targets for
// control events.
//
// Tracking (the default): touch-down highlights and sends TouchDown; moving
// keeps the highlight while the finger is within the bounds grown by 70
// points; lifting there sends TouchUpInside, elsewhere TouchUpOutside; a
// cancel sends TouchCancel and unhighlights. A disabled control does not
// track but still takes its touches (they are not passed on).
#include "platform/ui/View.h"

#include <functional>
#include <vector>

namespace ui {

enum ControlState : unsigned {
    ControlStateNormal = 0,
    ControlStateHighlighted = 1,
    ControlStateDisabled = 2,
    ControlStateSelected = 4,
};

enum ControlEvents : unsigned {
    ControlEventTouchDown = 1u << 0,
    ControlEventTouchDownRepeat = 1u << 1,
    ControlEventTouchDragInside = 1u << 2,
    ControlEventTouchDragOutside = 1u << 3,
    ControlEventTouchDragEnter = 1u << 4,
    ControlEventTouchDragExit = 1u << 5,
    ControlEventTouchUpInside = 1u << 6,
    ControlEventTouchUpOutside = 1u << 7,
    ControlEventTouchCancel = 1u << 8,
    ControlEventValueChanged = 1u << 12,
    ControlEventAllEvents = 0xFFFFFFFFu,
};

class Control : public View {
protected:
    Control() = default;
    explicit Control(const gfx::Rect& frame) : View(frame) {}

public:
    using Action = std::function<void(Control&)>;

    bool isEnabled() const { return enabled_; }
    virtual void setEnabled(bool enabled);
    bool isSelected() const { return selected_; }
    virtual void setSelected(bool selected);
    bool isHighlighted() const { return highlighted_; }
    virtual void setHighlighted(bool highlighted);
    // normal 0, highlighted 1, disabled 2, selected 4 (combined).
    unsigned state() const;

    // Several targets; each is held weakly and skipped once gone.
    void addTarget(const base::Weak<base::Object>& target, Action action, unsigned events);
    void addTarget(const base::Weak<base::Object>& target, std::function<void()> action, unsigned events);
    // Removes the target's actions for those events (null: every target).
    void removeTarget(const base::Object* target, unsigned events = ControlEventAllEvents);
    unsigned allControlEvents() const;
    void sendActionsForControlEvents(unsigned events);

    bool isTracking() const { return tracking_; }
    bool isTouchInside() const { return touchInside_; }

    // "Inside" for tracking: the bounds grown by this many points.
    static constexpr float kTrackingSlop = 70;

    void touchesBegan(const TouchSet& touches, const Event* event) override;
    void touchesMoved(const TouchSet& touches, const Event* event) override;
    void touchesEnded(const TouchSet& touches, const Event* event) override;
    void touchesCancelled(const TouchSet& touches, const Event* event) override;

protected:
    // Called when enabled, selected or highlighted changed.
    virtual void stateDidChange() {}
    // Tracking hooks; the default implementation is the button behaviour.
    virtual bool beginTracking(Touch& touch);
    virtual void continueTracking(Touch& touch);
    virtual void endTracking(Touch& touch, bool cancelled);
    bool insideForTracking(const Touch& touch) const;

    bool tracking_ = false;
    bool touchInside_ = false;

private:
    struct Target {
        base::Weak<base::Object> target;
        Action action;
        unsigned events;
    };
    std::vector<Target> targets_;
    bool enabled_ = true;
    bool selected_ = false;
    bool highlighted_ = false;
};

} // namespace ui
