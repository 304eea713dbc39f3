#pragma once
// The main screen of the device profile: bounds always portrait (width the
// short side), scale, and the current mode's size in pixels.
#include "platform/gfx/Geometry.h"

namespace ui {

class Screen {
public:
    static Screen& main();

    gfx::Rect bounds() const;
    float scale() const;
    gfx::Size currentModeSize() const;
    // Bounds less the status bar when it shows (20 points at the top of the
    // portrait screen).
    gfx::Rect applicationFrame() const;

private:
    Screen() = default;
};

} // namespace ui
