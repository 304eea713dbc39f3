/*
 * Builds the renderer's picture of the screen from the application's windows, back to front, with
 * the main screen's size, scale and orientation; the installed callback builds it anew on each
 * request, while the other hook passes single layers to the shared renderer.
 */
#include "host/HostScreen.h"

#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

render::Screen HostScreen::current() {
    render::Screen screen;
    for (const auto& window : ui::Application::shared().windowsBackToFront())
        if (window) screen.windows.push_back(window->layer().get());
    screen.size = ui::Screen::main().bounds().size;
    screen.scale = ui::Screen::main().scale();
    screen.interfaceOrientation = ui::Application::shared().statusBarOrientation();
    return screen;
}

void HostScreen::install() {
    render::Renderer::setScreenProvider([]() -> std::optional<render::Screen> { return current(); });
    ui::View::setRenderHook([](const layer::Layer& layer, float scale) {
        return render::Renderer::shared().renderLayer(layer, scale);
    });
}
