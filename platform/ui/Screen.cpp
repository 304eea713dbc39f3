/*
 * Answers from the current device profile at each call and stores nothing, so a changed profile
 * shows at the next query.
 */
#include "platform/ui/Screen.h"

#include "platform/ui/Application.h"
#include "platform/ui/Device.h"

namespace ui {

Screen& Screen::main() {
    static Screen screen;
    return screen;
}

gfx::Rect Screen::bounds() const {
    gfx::Size s = Device::current().profile().screenSize;
    return {0, 0, s.width, s.height};
}

float Screen::scale() const { return Device::current().profile().scale; }

gfx::Size Screen::currentModeSize() const { return Device::current().profile().currentMode; }

// A 320 by 480 screen with a bar of 20 gives {0, 20, 320, 460}.
gfx::Rect Screen::applicationFrame() const {
    gfx::Rect b = bounds();
    float bar = Application::shared().statusBarHeight();
    return {b.origin.x, b.origin.y + bar, b.size.width, b.size.height - bar};
}

} // namespace ui
