/*
 * Converts a touch's stored window location to a view's space when asked, and picks an event's
 * touches by hit view.
 */
#include "platform/ui/Touch.h"

#include "platform/ui/View.h"
#include "platform/ui/Window.h"

namespace ui {

namespace {
gfx::Point convert(const Touch& t, gfx::Point p, const View* view) {
    if (!view) return p;
    // The window is held weakly; once it is gone, the view converts the point without it.
    auto w = t.window();
    if (w) return view->layer()->convertPointFrom(p, w->layer().get());
    return view->convertPointFrom(p, nullptr);
}
} // namespace

gfx::Point Touch::location(const View* view) const { return convert(*this, location_, view); }
gfx::Point Touch::previousLocation(const View* view) const { return convert(*this, previous_, view); }

TouchSet Event::touchesForView(const View* view) const {
    TouchSet out;
    for (auto& t : touches_)
        if (t->view().get() == view) out.push_back(t);
    return out;
}

} // namespace ui
