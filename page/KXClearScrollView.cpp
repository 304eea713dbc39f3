#include "page/KXClearScrollView.h"

bool KXClearScrollView::pointInside(gfx::Point p, const ui::Event* event) {
    // YES only where a visible object lies; elsewhere the touch goes to what
    // is below the cover page.
    for (const auto& sub : subviews()) {
        if (!sub || sub->isHidden()) continue;
        gfx::Point q = convertPointTo(p, sub.get());
        if (sub->pointInside(q, event)) return true;
    }
    return false;
}
