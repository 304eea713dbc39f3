#pragma once
// A transparent view that lets touches through wherever none of its
// subviews lies: pointInside answers YES only where one of its subviews
// contains the point (converted into that subview's coordinates); elsewhere
// it tells its delegate, when one is set, and answers NO, so that the touch
// goes to what lies below. The root view of see-through page views and of
// the control panels. Esc, when nothing it holds takes it, is offered to
// the delegate (a panel closes its open list).
#include "platform/ui/View.h"

#include <memory>

// Told about touches that fall on the see-through part of a ClearView.
class ClearViewDelegate {
public:
    virtual ~ClearViewDelegate() = default;
    virtual void onTouchInside(gfx::Point /*point*/, const ui::Event* /*event*/) {}
    // Esc over the view: YES when the delegate closed something of its own.
    virtual bool onEscape() { return false; }
};

class ClearView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ClearView() = default;
    explicit ClearView(const gfx::Rect& frame) : ui::View(frame) {}

public:
    // Not owned; none for page views.
    std::weak_ptr<ClearViewDelegate> delegate;

    bool pointInside(gfx::Point p, const ui::Event* event) override {
        for (const auto& sub : subviews())
            if (sub && sub->pointInside(convertPointTo(p, sub.get()), event)) return true;
        if (auto d = delegate.lock()) d->onTouchInside(p, event);
        return false;
    }

    bool performEscape() override {
        auto d = delegate.lock();
        return d && d->onEscape();
    }
};
