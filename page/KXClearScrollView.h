#pragma once
#include "platform/ui/ScrollView.h"

// Scroll view of cover pages: touches pass through wherever no visible
// object lies, to what is below the cover page.
class KXClearScrollView : public ui::ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXClearScrollView() = default;
    explicit KXClearScrollView(const gfx::Rect& frame) : ui::ScrollView(frame) {}

public:
    bool pointInside(gfx::Point p, const ui::Event* event) override;
};
