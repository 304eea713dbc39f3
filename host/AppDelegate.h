#pragma once
// The host application's delegate: at launch it makes the application
// window with the first screen's controller as its root and shows it; the
// other lifecycle events need nothing of it.
#include "platform/ui/Application.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include <functional>

class AppDelegate : public ui::ApplicationDelegate {
public:
    using RootFactory = std::function<base::Strong<ui::ViewController>()>;

    // `makeRoot` makes the first screen's controller (the host's
    // ViewController when empty).
    explicit AppDelegate(RootFactory makeRoot = {});

    void applicationDidFinishLaunching() override;

    // The application window.
    base::Strong<ui::Window> window;

private:
    RootFactory makeRoot_;
};
