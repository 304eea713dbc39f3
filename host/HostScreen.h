#pragma once
// Joins the view toolkit to the renderer: what the screen shows is the
// application's visible windows, drawn back to front by level, upright for
// the interface orientation at the device profile's size and scale.
#include "platform/render/Renderer.h"

class HostScreen {
public:
    // The screen as it stands now. The window layers it names live as long
    // as their windows.
    static render::Screen current();
    // Makes the renderer's screen capture draw the application's windows,
    // and views render themselves into images through the renderer.
    static void install();
};
