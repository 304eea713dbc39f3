#pragma once
// A finger on the screen, and the event that carries every current touch.
//
// A touch keeps the view that was hit at touch-down (weakly) for its whole
// sequence, and its window. Locations are kept in window coordinates and
// converted on demand, so a view that moves during the touch reads where
// the finger is relative to it now.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <vector>

namespace ui {

class View;
class Window;

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

class Touch {
public:
    int id = 0;
    TouchPhase phase = TouchPhase::Began;
    int tapCount = 1;
    double timestamp = 0;

    base::Strong<View> view() const { return view_.lock(); }
    base::Strong<Window> window() const { return window_.lock(); }

    // In the view's bounds space; a null view gives window coordinates.
    gfx::Point location(const View* view) const;
    gfx::Point previousLocation(const View* view) const;
    gfx::Point locationInWindow() const { return location_; }
    gfx::Point previousLocationInWindow() const { return previous_; }

    // Set by the dispatcher.
    base::Weak<View> view_;
    base::Weak<Window> window_;
    gfx::Point location_;
    gfx::Point previous_;
    gfx::Point start_;        // window location at touch-down
    double startTime_ = 0;
};

using TouchSet = std::vector<base::Strong<Touch>>;

class Event {
public:
    double timestamp = 0;
    const TouchSet& allTouches() const { return touches_; }
    // The touches whose hit view is `view`.
    TouchSet touchesForView(const View* view) const;

    TouchSet touches_;
};

} // namespace ui
