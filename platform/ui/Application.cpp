/*
 * Keeps the process-wide application state: weakly held windows, the interface orientation, the
 * active flag and the delegate. main() sets up the device and clock, launches the delegate, runs
 * the loop and ends with the terminate step. Orientation changes come from a device turn or from a
 * check in the layout phase, and both go through the same rotation sequence on the topmost
 * controller. Lifecycle steps call the delegate first and then post the matching notification
 * where there is one.
 */
#include "platform/ui/Application.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/UrlOpener.h"
#include "platform/ui/ViewController.h"
#include "platform/ui/Window.h"

#include "platform/base/RunLoop.h"

#include <algorithm>
#include <cstdio>
#include <cmath>

namespace ui {

Application& Application::shared() {
    // The instance is created on first use and is not deleted, so it stays usable during static
    // destruction at exit.
    static Application* instance = [] {
        auto* a = new Application();
        base::onTestReset("ui.Application", [] { Application::shared().resetForTests(); });
        return a;
    }();
    return *instance;
}

void Application::resetForTests() {
    delegate_.reset();
    windows_.clear();
    key_.reset();
    statusBarHidden_ = false;
    orientation_ = 1;
    watched_.reset();
    watchedMask_ = 0;
    active_ = false;
}

void Application::launch() {
    if (delegate_) delegate_->applicationWillFinishLaunching();
    if (delegate_) delegate_->applicationDidFinishLaunching();
    // Set before the callbacks, so isActive() already answers true inside them.
    active_ = true;
    if (delegate_) delegate_->applicationDidBecomeActive();
    base::NotificationCenter::defaultCenter().post(base::AppDidBecomeActive);
}

int Application::main(int argc, char** argv,
                      const std::function<std::shared_ptr<ApplicationDelegate>()>& factory) {
    // The bound i + 1 < argc means a trailing "--device" with no name is ignored. An unknown
    // profile ends the program with code 2 before the delegate is made.
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::string(argv[i]) == "--device" && !Device::current().useProfile(argv[i + 1])) {
            std::fprintf(stderr, "unknown device profile: %s\n", argv[i + 1]);
            return 2;
        }
    }
    auto& loop = base::RunLoop::main();
    if (loop.usesVirtualClock()) loop.setClock(std::make_shared<base::RealClock>());
    auto& app = shared();
    app.setDelegate(factory ? factory() : nullptr);
    app.launch();
    loop.run();
    app.simulateTerminate();
    return 0;
}

// ---- windows ----

void Application::addWindow(const base::Strong<Window>& window) {
    if (!window) return;
    // The static initialiser runs once, so the layout hook is installed with the first window and
    // not again for later ones.
    static const bool watching = [] {
        base::RunLoop::main().addPhaseHook(base::TurnPhase::Layout,
                                           [] { Application::shared().followSupportedOrientations(); });
        return true;
    }();
    (void)watching;
    // Windows are held weakly, so dead entries are dropped here and the list doesn't grow with
    // closed windows.
    std::erase_if(windows_, [](auto& w) { return w.expired(); });
    for (auto& w : windows_)
        if (w.lock() == window) return;
    windows_.push_back(window);
}

void Application::removeWindow(const Window* window) {
    std::erase_if(windows_, [&](auto& w) {
        auto p = w.lock();
        return !p || p.get() == window;
    });
}

std::vector<base::Strong<Window>> Application::windowsBackToFront() const {
    std::vector<base::Strong<Window>> out;
    for (auto& w : windows_)
        if (auto p = w.lock())
            if (p->isVisible() && !p->isReleased()) out.push_back(p);
    // Level decides first, then order. Windows at level 0 with orders 5 and 7 and one at level 1
    // with order 6 come out as 5, 7, 6.
    std::stable_sort(out.begin(), out.end(), [](auto& a, auto& b) {
        if (a->windowLevel() != b->windowLevel()) return a->windowLevel() < b->windowLevel();
        return a->order() < b->order();
    });
    return out;
}

std::vector<base::Strong<Window>> Application::windowsFrontToBack() const {
    auto out = windowsBackToFront();
    std::reverse(out.begin(), out.end());
    return out;
}

// ---- orientation ----

gfx::AffineTransform Application::transformFor(int o) {
    // Whole turns written out exactly: the sine and cosine of π/2 leave a
    // residue of about 6e-17 where a zero belongs, and a drawing transform
    // with that residue is no longer upright on the pixels.
    switch (o) {
    case 2: return {-1, 0, 0, -1, 0, 0};   // half a turn
    case 3: return {0, 1, -1, 0, 0, 0};    // a quarter turn, π/2
    case 4: return {0, -1, 1, 0, 0, 0};    // a quarter turn back, −π/2
    default: return gfx::AffineTransform::identity();
    }
}

// Stores the value before the layout, because uprightSize() and the point mappings read it. An
// invalid value leaves everything as it was, and no controller is asked.
void Application::setStatusBarOrientation(int o) {
    if (!isValidInterfaceOrientation(o)) return;
    orientation_ = o;
    for (auto& w : windowsBackToFront()) w->layoutForInterfaceOrientation();
    // Layout of windows not yet shown follows too.
    for (auto& w : windows_)
        if (auto p = w.lock())
            if (!p->isVisible()) p->layoutForInterfaceOrientation();
}

// The key window wins if it has a root controller, whatever its level. Otherwise the frontmost
// visible window at the normal level is taken, so an alert's window isn't picked. The chain of
// presented controllers is then followed to its end.
base::Strong<ViewController> Application::topFullScreenController() const {
    base::Strong<Window> w = keyWindow();
    if (!w || !w->rootViewController()) {
        w = nullptr;
        for (auto& c : windowsFrontToBack())
            if (c->rootViewController() && c->windowLevel() == Window::LevelNormal) {
                w = c;
                break;
            }
    }
    if (!w || !w->rootViewController()) return nullptr;
    auto vc = w->rootViewController();
    while (auto p = vc->presentedViewController()) vc = p;
    return vc;
}

void Application::deviceDidRotate(int o) {
    if (!isValidInterfaceOrientation(o)) return;
    auto vc = topFullScreenController();
    if (!vc) return;
    // Orientation o is bit 1 << o of the mask. A mask of 26 (2 + 8 + 16) allows 1, 3 and 4; for 2
    // the bit is 4, so the turn stops here without asking the controller.
    if (!(vc->supportedInterfaceOrientations() & (1 << o))) return;
    if (!vc->shouldAutorotateToInterfaceOrientation(o)) return;
    rotateInterface(*vc, o);
}

void Application::rotateInterface(ViewController& vc, int o) {
    if (o == orientation_) return;
    // Saved now because the call below overwrites orientation_, and the did hook needs the old
    // value.
    int from = orientation_;
    vc.willRotateToInterfaceOrientation(o, 0.4);
    setStatusBarOrientation(o);
    // Layout is finished before the did hook, so the controller sees its final frames there.
    for (auto& w : windowsBackToFront()) w->layoutIfNeeded();
    vc.didRotateFromInterfaceOrientation(from);
}

void Application::followSupportedOrientations() {
    base::Strong<ViewController> vc = topFullScreenController();
    // Forgetting the controller makes the next one found count as newly arrived, even if it is the
    // same one.
    if (!vc || vc->isReleased()) {
        watched_.reset();
        watchedMask_ = 0;
        return;
    }
    const int device = Device::current().orientation();
    const bool deviceTurned = isValidInterfaceOrientation(device) && device != orientation_;
    const bool arrived = watched_.lock() != vc;
    // The mask is asked only when it can matter: a screen that has just come
    // to the top, or one the device stands against.
    if (!arrived && !deviceTurned) return;
    const int mask = vc->supportedInterfaceOrientations();
    // Read before watchedMask_ is overwritten, so the old and new masks can be compared below.
    const int before = arrived ? 0 : watchedMask_;
    // Recorded before any rotation, so a nested call from a rotation hook doesn't treat this
    // controller as a new arrival.
    watched_ = vc;
    watchedMask_ = mask;
    const bool deviceFits = isValidInterfaceOrientation(device) && (mask & (1 << device));
    if (arrived) {
        // Presented the way the device stands when the screen allows it,
        // else in the first orientation it supports.
        if (mask & (1 << orientation_)) return;
        // With mask 24 (8 + 16) and the interface at 1, a device at 4 gives 4, while a device at 1
        // doesn't fit and the loop picks 3. An empty mask leaves target at 0 and nothing turns.
        int target = deviceFits ? device : 0;
        for (int o = 1; o <= 4 && !target; ++o)
            if (mask & (1 << o)) target = o;
        if (target) rotateInterface(*vc, target);
        return;
    }
    // The screen has come to accept the way the device stands: as if the
    // device had just turned.
    if (deviceFits && !(before & (1 << device)) && vc->shouldAutorotateToInterfaceOrientation(device))
        rotateInterface(*vc, device);
}

// ---- upright screen ----

gfx::Size Application::uprightSize() const {
    gfx::Size s = Screen::main().bounds().size;
    // The screen's own bounds are used as the unturned size. In orientations 3 and 4 the sides
    // swap, so 320 by 480 becomes 480 by 320.
    if (orientation_ == 3 || orientation_ == 4) return {s.height, s.width};
    return s;
}

// Works on offsets from the centre, since the orientation transforms turn about the origin. On a
// 320 by 480 screen in orientation 2, (10, 20) has offset (-150, -220), which turns into (150,
// 220) and lands at (310, 460).
gfx::Point Application::windowPointFromUpright(gfx::Point u) const {
    gfx::Size screen = Screen::main().bounds().size;
    gfx::Size up = uprightSize();
    gfx::AffineTransform t = transformFor(orientation_);
    gfx::Point d = t.apply(gfx::Point{u.x - up.width / 2, u.y - up.height / 2});
    return {screen.width / 2 + d.x, screen.height / 2 + d.y};
}

// Reverses windowPointFromUpright() with the inverted transform: in the same setting (310, 460)
// goes back to (10, 20). The two must change together.
gfx::Point Application::uprightPointFromWindow(gfx::Point w) const {
    gfx::Size screen = Screen::main().bounds().size;
    gfx::Size up = uprightSize();
    gfx::AffineTransform t = transformFor(orientation_).inverted();
    gfx::Point d = t.apply(gfx::Point{w.x - screen.width / 2, w.y - screen.height / 2});
    return {up.width / 2 + d.x, up.height / 2 + d.y};
}

// ---- addresses ----

bool Application::openURL(const std::string& url) { return UrlOpener::shared().open(url); }

// ---- lifecycle ----

void Application::simulateResignActive() {
    // Without this guard, going to the background after a plain resign would announce the resign
    // twice.
    if (!active_) return;
    active_ = false;
    if (delegate_) delegate_->applicationWillResignActive();
    base::NotificationCenter::defaultCenter().post(base::AppWillResignActive);
}

void Application::simulateBackground() {
    simulateResignActive();
    if (delegate_) delegate_->applicationDidEnterBackground();
    base::NotificationCenter::defaultCenter().post(base::AppDidEnterBackground);
    // Saved last, so settings written by the delegate or by observers during this step are
    // included.
    base::UserDefaults::standard().synchronize();
}

// Unlike simulateBecomeActive(), this doesn't check active_: both the foreground and the active
// events go out on each call.
void Application::simulateForeground() {
    if (delegate_) delegate_->applicationWillEnterForeground();
    base::NotificationCenter::defaultCenter().post(base::AppWillEnterForeground);
    active_ = true;
    if (delegate_) delegate_->applicationDidBecomeActive();
    base::NotificationCenter::defaultCenter().post(base::AppDidBecomeActive);
}

void Application::simulateBecomeActive() {
    if (active_) return;
    active_ = true;
    if (delegate_) delegate_->applicationDidBecomeActive();
    base::NotificationCenter::defaultCenter().post(base::AppDidBecomeActive);
}

void Application::simulateTerminate() {
    if (delegate_) delegate_->applicationWillTerminate();
    base::NotificationCenter::defaultCenter().post(base::AppWillTerminate);
    // Comes after the delegate and observers, so that their last changes to the defaults are still
    // written.
    base::UserDefaults::standard().synchronizeBeforeQuit();
}

} // namespace ui
