/*
 * Places the views of the root controller and of those presented over it to fill the window, and
 * queues appearance notices as the window is shown or hidden. Showing goes through becomeVisible,
 * whether asked by makeKeyAndVisible or setHidden(false), and the shared Application holds the
 * window list and the key window.
 */
#include "platform/ui/Window.h"

#include "platform/ui/AppearanceQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Screen.h"
#include "platform/ui/ViewController.h"

namespace ui {

Window::Window() : Window(Screen::main().bounds()) {}

Window::Window(const gfx::Rect& frame) : View(frame) {
    isWindow_ = true;
    layer()->setWindowRoot(true);
    order_ = Application::shared().nextWindowOrder();
}

Window::~Window() = default;

void Window::teardown() {
    Application::shared().removeWindow(this);
    layer()->setWindowRoot(false);
    root_.reset();
    View::teardown();
}

void Window::placeFullScreen(View* view) const {
    if (!view) return;
    int o = Application::shared().statusBarOrientation();
    gfx::Rect b = bounds();
    gfx::Size size = b.size;
    // A quarter turn swaps the sides: in a 320 by 480 window the view gets 480 by 320 and, once
    // turned, covers 320 by 480 again. The centre still comes from the unswapped bounds.
    if (o == 3 || o == 4) size = {b.size.height, b.size.width};
    view->setTransform(Application::transformFor(o));
    view->setBounds({view->bounds().origin, size});
    view->setCenter({b.origin.x + b.size.width / 2, b.origin.y + b.size.height / 2});
}

void Window::layoutForInterfaceOrientation() {
    for (ViewController* vc = root_.get(); vc; vc = vc->presentedViewController().get()) {
        if (!vc->isViewLoaded()) continue;
        auto v = vc->view();
        if (v->superview() == this) placeFullScreen(v.get());
    }
}

void Window::setRootViewController(const base::Strong<ViewController>& controller) {
    if (controller == root_) return;
    // Keeps the outgoing controller alive until its view is out of the window.
    auto old = root_;
    root_ = controller;
    if (old && old->isViewLoaded()) {
        auto ov = old->view();
        if (ov->superview() == this) ov->removeFromSuperview();
    }
    if (controller) {
        auto v = controller->view();
        placeFullScreen(v.get());
        addSubview(v);
        // While the window is not visible the question waits for becomeVisible.
        if (isVisible()) AppearanceQueue::askOrientation(controller.get());
    }
}

bool Window::isKeyWindow() const { return Application::shared().keyWindow().get() == this; }

void Window::makeKeyWindow() {
    Application::shared().setKeyWindow(std::static_pointer_cast<Window>(shared_from_this()));
}

namespace {
// Goes depth first, so a view's controller is queued before those of its subviews.
void announce(View* v, bool appear) {
    if (auto vc = v->viewController()) {
        if (appear) AppearanceQueue::appear(vc.get());
        else AppearanceQueue::disappear(vc.get());
    }
    for (auto& s : v->subviews()) announce(s.get(), appear);
}
} // namespace

void Window::becomeVisible() {
    // Read before visible_ and the hidden flag change; afterwards it would be true every time and
    // nothing would be announced.
    bool wasShown = isVisible();
    auto self = std::static_pointer_cast<Window>(shared_from_this());
    Application::shared().addWindow(self);
    visible_ = true;
    // The base version is called because this class's override would come straight back here.
    if (isHidden()) View::setHidden(false);
    if (wasShown) return;
    // First display: the root controller is asked about the orientation;
    // then every controller in the window appears (next turn).
    if (!displayedOnce_ && root_) AppearanceQueue::askOrientation(root_.get());
    displayedOnce_ = true;
    announce(this, true);
}

void Window::makeKeyAndVisible() {
    makeKeyWindow();
    becomeVisible();
}

void Window::setHidden(bool hidden) {
    if (!hidden) {
        becomeVisible();
        return;
    }
    // Hiding a window that was not showing announces no disappearance.
    bool wasShown = isVisible();
    View::setHidden(true);
    if (wasShown) announce(this, false);
}

} // namespace ui
