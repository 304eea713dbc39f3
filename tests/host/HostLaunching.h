#pragma once
// A test fixture base that launches the application with the host's first
// screen for a publication folder, the way the host program does, and takes
// it down after each test.
#include "host/AppDelegate.h"
#include "host/ViewController.h"

#include "platform/base/Files.h"
#include "platform/base/Object.h"
#include "platform/base/RunLoop.h"
#include "platform/ui/Application.h"
#include "platform/ui/Window.h"

#include <functional>
#include <memory>
#include <string>
#include <utility>

namespace hosttest {

template <class TestBase>
class HostLaunching : public TestBase {
protected:
    // The framework's pictures (the panel's buttons) come from the build's
    // resources, as in the host. `onQuit` runs when the book screen asks the
    // host to quit. The application's run loop is not advanced.
    void launchHost(const std::string& folder, bool reopen, std::function<void()> onQuit = [] {}) {
        base::Files::setResourcesRoot(std::string(BOOKLOOM_BINARY_DIR) + "/resources");
        delegate = std::make_shared<AppDelegate>([this, folder, reopen, onQuit = std::move(onQuit)] {
            return screen = ViewController::create(folder, reopen, onQuit);
        });
        ui::Application::shared().setDelegate(delegate);
        ui::Application::shared().launch();
    }

    void TearDown() override {
        ui::Application::shared().setDelegate(nullptr);
        if (delegate) delegate->window.reset();
        screen.reset();
        base::RunLoop::main().runUntilIdle();
    }

    std::shared_ptr<AppDelegate> delegate;
    base::Strong<ViewController> screen;
};

} // namespace hosttest
