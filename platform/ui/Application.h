#pragma once
// The application: its windows, the status bar and the interface
// orientation, lifecycle events, and opening addresses.
#include "platform/base/Object.h"
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Geometry.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace ui {

class Window;
class ViewController;

// Every lifecycle event is also posted (base::AppDidBecomeActive...).
class ApplicationDelegate {
public:
    virtual ~ApplicationDelegate() = default;
    virtual void applicationWillFinishLaunching() {}
    virtual void applicationDidFinishLaunching() {}
    virtual void applicationDidBecomeActive() {}
    virtual void applicationWillResignActive() {}
    virtual void applicationDidEnterBackground() {}
    virtual void applicationWillEnterForeground() {}
    virtual void applicationWillTerminate() {}
};

class Application {
public:
    static Application& shared();

    void setDelegate(const std::shared_ptr<ApplicationDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ApplicationDelegate> delegate() const { return delegate_; }
    // Will-finish-launching, did-finish-launching, then did-become-active.
    void launch();
    // The minimal host: "--device NAME" picks a profile; the delegate made
    // by the factory is launched and the run loop runs on the real clock
    // until it is told to quit; then will-terminate. Answers the exit code.
    static int main(int argc, char** argv, const std::function<std::shared_ptr<ApplicationDelegate>()>& factory);

    // ---- windows ----
    // Visible windows, highest level first (later ones first within a level).
    std::vector<base::Strong<Window>> windowsFrontToBack() const;
    // Visible windows, lowest level first: the drawing order.
    std::vector<base::Strong<Window>> windowsBackToFront() const;
    base::Strong<Window> keyWindow() const { return key_.lock(); }
    void setKeyWindow(const base::Strong<Window>& window) { key_ = window; }
    void addWindow(const base::Strong<Window>& window);
    void removeWindow(const Window* window);
    std::uint64_t nextWindowOrder() { return ++windowOrder_; }

    // ---- status bar and orientation ----
    bool isStatusBarHidden() const { return statusBarHidden_; }
    void setStatusBarHidden(bool hidden) { statusBarHidden_ = hidden; }
    void setStatusBarHidden(bool hidden, bool /*animated*/) { statusBarHidden_ = hidden; }
    // 20 points when shown, 0 when hidden.
    float statusBarHeight() const { return statusBarHidden_ ? 0.0f : 20.0f; }
    // The interface orientation, 1–4.
    int statusBarOrientation() const { return orientation_; }
    // Lays the windows out again at once, without the rotation hooks.
    void setStatusBarOrientation(int orientation);
    void setStatusBarOrientation(int orientation, bool /*animated*/) { setStatusBarOrientation(orientation); }

    // The device turned to o (1–4): the rotation sequence of the topmost
    // full-screen controller of the key window: its mask, then
    // shouldAutorotateToInterfaceOrientation, then willRotate (0.4 s), the
    // new orientation and layout, then didRotateFromInterfaceOrientation.
    void deviceDidRotate(int orientation);
    // The controller the rotation hooks go to.
    base::Strong<ViewController> topFullScreenController() const;
    // Keeps the interface in an orientation the top full-screen controller
    // supports; runs in the layout phase of every turn once a window exists.
    // - A controller that comes to the top (a presentation, a dismissal, a
    //   window's first display) in an interface orientation outside its
    //   mask turns the interface at once to the device's orientation when
    //   the mask holds it, else to the first orientation the mask holds
    //   (1, 2, 3, 4 in that order): its rotation hooks run, unasked.
    // - While the device stands in an orientation (1–4) the interface does
    //   not, the mask is asked again at every turn; when it comes to hold
    //   the device's orientation (a screen whose supported orientations
    //   follow what it shows), the device's turn is replayed as
    //   deviceDidRotate would run it.
    void followSupportedOrientations();

    // ---- the upright screen ----
    // The screen as a screenshot shows it for the interface orientation.
    gfx::Size uprightSize() const;
    // Maps upright screen points into window coordinates, and back.
    gfx::Point windowPointFromUpright(gfx::Point upright) const;
    gfx::Point uprightPointFromWindow(gfx::Point window) const;
    // The transform of a full-screen view for an orientation (about its
    // centre).
    static gfx::AffineTransform transformFor(int orientation);

    // ---- addresses ----
    // Only http, https and mailto addresses are handed on (UrlOpener);
    // anything else answers NO.
    bool openURL(const std::string& url);

    // ---- lifecycle (tests and the presenter) ----
    void simulateResignActive();
    void simulateBackground();
    void simulateForeground();
    // Active again after a resign without a trip to the background (a
    // desktop window regaining the focus); nothing when already active.
    void simulateBecomeActive();
    void simulateTerminate();
    bool isActive() const { return active_; }

    // Used by the presenter: something changed that needs a redraw.
    void resetForTests();

private:
    Application() = default;
    // willRotate, the new orientation and layout, didRotate; nothing when
    // the interface already stands at o.
    void rotateInterface(ViewController& vc, int o);

    std::shared_ptr<ApplicationDelegate> delegate_;
    std::vector<base::Weak<Window>> windows_;
    base::Weak<Window> key_;
    std::uint64_t windowOrder_ = 0;
    bool statusBarHidden_ = false;
    int orientation_ = 1;
    // The top full-screen controller and its mask at the last look.
    base::Weak<ViewController> watched_;
    int watchedMask_ = 0;
    bool active_ = false;
};

} // namespace ui
