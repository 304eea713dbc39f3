#pragma once
#include "platform/ui/ScrollView.h"

// Scroll view of cover pages: touches pass through wherever no visible
// object lies, to what is below the cover page.
class KXClearScrollView : public ui::ScrollView {
public:
    KXClearScrollView() = default;
    explicit KXClearScrollView(const gfx::Rect& frame) : ui::ScrollView(frame) {}
    bool pointInside(gfx::Point p, const ui::Event* event) override;
};
