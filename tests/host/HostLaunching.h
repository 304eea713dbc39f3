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
#include "tests/support/RealTime.h"

#include <chrono>
#include <functional>
#include <memory>
#include <string>
#include <thread>
#include <utility>

namespace hosttest {

// Turns the main loop, its virtual clock moving with real time, while
// something outside (the browser) answers; false when the condition is not
// met within the limit (by default as long as a busy machine may take).
inline bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit = testsupport::kPatience) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        base::RunLoop::main().advance(0.01);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return true;
}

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
