/*
 * Loads a controller's view on first request, keeps the parent and presentation links between
 * controllers, and moves full-screen views in and out of the window. A presenter owns what it
 * presents, while the presented controller refers back weakly, so the pair forms no ownership
 * cycle. Presenting and dismissing each open a batch in AppearanceQueue, change the view tree,
 * queue the completion and then close the batch. An animated batch also needs releaseDids, which
 * comes from the animation's completion, or at once when nothing can be animated.
 */
#include "platform/ui/ViewController.h"

#include "platform/layer/AnimationBlock.h"
#include "platform/ui/AppearanceQueue.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

ViewController::ViewController() = default;
ViewController::~ViewController() = default;

// Each link is cleared before the view it leads to is removed, with a local Strong keeping the
// object alive meanwhile. Children hold a raw parent pointer, so it must be nulled here in case
// they outlive this controller.
void ViewController::teardown() {
    if (presented_) {
        auto p = presented_;
        presented_.reset();
        if (p->isViewLoaded()) p->view()->removeFromSuperview();
    }
    for (auto& c : children_) c->parent_ = nullptr;
    children_.clear();
    if (view_) {
        view_->setViewController({});
        auto v = view_;
        view_.reset();
        v->removeFromSuperview();
    }
    Responder::teardown();
}

base::Strong<View> ViewController::view() {
    // loading_ stops recursion: a loadView that calls view() gets null back instead of starting a
    // second load. A released controller doesn't load either, so callers can receive null.
    if (!view_ && !loading_ && !isReleased()) {
        loading_ = true;
        loadView();
        // Covers an override of loadView that sets no view.
        if (!view_) setView(View::create(Screen::main().bounds()));
        loading_ = false;
        // Runs after view_ is set and loading_ is cleared, so viewDidLoad can call view() freely.
        viewDidLoad();
    }
    return view_;
}

// Only the back link moves from the old view to the new one; neither view's place in the tree
// changes. shared_from_this needs a Strong that already owns the controller, so a non-null view
// can't be set from a constructor.
void ViewController::setView(const base::Strong<View>& view) {
    if (view_ == view) return;
    if (view_) view_->setViewController({});
    view_ = view;
    if (view_) view_->setViewController(std::static_pointer_cast<ViewController>(shared_from_this()));
}

void ViewController::loadView() {
    auto v = View::create(Screen::main().bounds());
    v->autoresizingMask = FlexibleAll;
    setView(v);
}

int ViewController::supportedInterfaceOrientations() {
    return Device::current().userInterfaceIdiom() == Idiom::Pad ? MaskAll : MaskAllButUpsideDown;
}

int ViewController::interfaceOrientation() const { return Application::shared().statusBarOrientation(); }

// The chain goes on from the view's superview, not from the parent controller.
Responder* ViewController::nextResponder() const {
    if (view_ && view_->superview()) return view_->superview();
    return nullptr;
}

// ---- relations ----

void ViewController::addChildViewController(const base::Strong<ViewController>& child) {
    if (!child || child.get() == this) return;
    if (child->parent_ == this) return;
    if (child->parent_) child->removeFromParentViewController();
    children_.push_back(child);
    child->parent_ = this;
}

void ViewController::removeFromParentViewController() {
    ViewController* p = parent_;
    if (!p) return;
    // The parent's list may hold the last Strong to this controller, so self keeps it alive
    // through the erase.
    auto self = std::static_pointer_cast<ViewController>(shared_from_this());
    parent_ = nullptr;
    std::erase(p->children_, self);
}

ViewController* ViewController::topPresented() {
    ViewController* vc = this;
    while (vc->presented_) vc = vc->presented_.get();
    return vc;
}

// Visibility is compared, not window identity: moving between two visible windows, or two hidden
// ones, reports nothing.
void ViewController::viewWindowDidChange(Window* oldWindow, Window* newWindow) {
    bool was = oldWindow && oldWindow->isVisible();
    bool now = newWindow && newWindow->isVisible();
    if (was == now) return;
    if (now) AppearanceQueue::appear(this);
    else AppearanceQueue::disappear(this);
}

// ---- present and dismiss ----

namespace {

// The view that stands for a controller in its window: its own, or that of
// the nearest parent whose view sits directly in the window.
View* fullScreenViewOf(ViewController* vc, Window** windowOut) {
    // A controller nested in a container therefore yields the container's outermost view, which is
    // the one that has to be covered or moved.
    for (ViewController* c = vc; c; c = c->parentViewController()) {
        if (!c->isViewLoaded()) continue;
        auto v = c->view();
        if (Window* w = v->window()) {
            *windowOut = w;
            // Climb to the view directly under the window.
            View* top = v.get();
            while (top->superview() && top->superview() != w) top = top->superview();
            return top;
        }
    }
    *windowOut = nullptr;
    return nullptr;
}

// Tells the queue that every controller in a subtree is leaving now (its
// views leave the window only when an animation ends).
void announceLeaving(View* root) {
    if (!root) return;
    if (auto vc = root->viewController()) AppearanceQueue::disappear(vc.get());
    for (auto& s : root->subviews()) announceLeaving(s.get());
}

} // namespace

void ViewController::present(const base::Strong<ViewController>& controller, bool animated,
                             std::function<void()> completion) {
    // A refused call returns before the completion is queued, so the completion never runs.
    if (!controller || controller.get() == this || isReleased()) return;
    // Presenting goes on top of the existing chain: if A already shows B, A.present(C) makes B the
    // presenter of C.
    ViewController* presenter = topPresented();
    if (controller->presentingViewController() || controller.get() == presenter) return;
    auto presenterStrong = std::static_pointer_cast<ViewController>(presenter->shared_from_this());
    presenter->presented_ = controller;
    controller->presenting_ = presenterStrong;

    Window* window = nullptr;
    // Found before the new view is added, while the presenter's view may still be in the window.
    View* covered = fullScreenViewOf(presenter, &window);
    auto batch = AppearanceQueue::beginBatch(animated);
    if (window) {
        auto v = controller->view();
        window->placeFullScreen(v.get());
        window->addSubview(v);
        if (window->isVisible()) AppearanceQueue::askOrientation(controller.get());
        base::Weak<View> coveredWeak;
        if (covered) coveredWeak = std::static_pointer_cast<View>(covered->shared_from_this());
        if (animated) {
            // The covered view stays in the window until the animation's completion, so its
            // controllers are reported as leaving now.
            if (window->isVisible()) announceLeaving(covered);
            base::Weak<View> presentedWeak = v;
            if (controller->modalTransitionStyle == ModalTransitionStyle::CrossDissolve) {
                v->setAlpha(0);
                View::animate(0.3, 0, AnimationOptionCurveEaseInOut, [&] { v->setAlpha(1); },
                              [batch, coveredWeak, presentedWeak](bool) {
                                  // The covered view goes only if both views still exist and share
                                  // a superview. If the presented view has been taken out of the
                                  // window meanwhile, the covered one stays.
                                  if (auto c = coveredWeak.lock())
                                      if (auto p = presentedWeak.lock())
                                          if (p->superview() == c->superview()) c->removeFromSuperview();
                                  AppearanceQueue::releaseDids(batch);
                              });
            } else {
                // Every style except CrossDissolve slides up. The start is one window height below
                // the target: with height 480 and a target y of 240, the centre starts at y 720.
                gfx::Point target = v->center();
                float h = window->bounds().size.height;
                v->setCenter({target.x, target.y + h});
                View::animate(0.3, 0, AnimationOptionCurveEaseOut, [&] { v->setCenter(target); },
                              [batch, coveredWeak, presentedWeak](bool) {
                                  if (auto c = coveredWeak.lock())
                                      if (auto p = presentedWeak.lock())
                                          if (p->superview() == c->superview()) c->removeFromSuperview();
                                  AppearanceQueue::releaseDids(batch);
                              });
            }
        } else if (covered) {
            covered->removeFromSuperview();
        }
    } else if (animated) {
        // No window means no animation whose completion could release the did callbacks.
        AppearanceQueue::releaseDids(batch);
    }
    if (completion) AppearanceQueue::after(std::move(completion));
    AppearanceQueue::endBatch(batch);
}

// A presented controller takes precedence over dismissing itself. With A showing B and B showing
// C, B.dismiss removes C, while A.dismiss removes both B and C. With neither link set, nothing
// happens and the completion is dropped.
void ViewController::dismiss(bool animated, std::function<void()> completion) {
    ViewController* presenter = this;
    if (!presented_) {
        auto p = presenting_.lock();
        if (!p) return;
        presenter = p.get();
    }
    // Both controllers are held to the end of the call, since resetting presented_ below may drop
    // the last other owner of the dismissed one.
    auto keepPresenter = std::static_pointer_cast<ViewController>(presenter->shared_from_this());
    auto presented = presenter->presented_;
    if (!presented) return;

    auto batch = AppearanceQueue::beginBatch(animated);
    Window* window = nullptr;
    View* gone = fullScreenViewOf(presented.get(), &window);
    // Everything the dismissed controller presented goes too.
    std::vector<base::Strong<View>> toRemove;
    for (ViewController* c = presented.get(); c; c = c->presented_.get()) {
        if (c->isViewLoaded() && c->view()->window()) toRemove.push_back(c->view());
    }
    // The presenter's view comes back below the dismissed one, at once.
    if (window) {
        Window* w2 = nullptr;
        // A finished presentation has removed the presenter's view, so it is put back here. If it
        // is still in the window, it is left where it stands.
        if (!fullScreenViewOf(presenter, &w2) && presenter->isViewLoaded()) {
            // For a nested presenter, the outermost parent's view is the one that belongs directly
            // in the window.
            ViewController* host = presenter;
            while (host->parent_) host = host->parent_;
            auto hv = host->view();
            window->placeFullScreen(hv.get());
            // Placed below the leaving view, so the slide uncovers it.
            if (gone) window->insertSubviewBelow(hv, gone);
            else window->addSubview(hv);
        }
    }
    presented->presenting_.reset();
    presenter->presented_.reset();
    if (animated && gone) {
        if (window && window->isVisible())
            for (auto& v : toRemove) announceLeaving(v.get());
        auto goneStrong = std::static_pointer_cast<View>(gone->shared_from_this());
        float h = window ? window->bounds().size.height : goneStrong->bounds().size.height;
        gfx::Point c = goneStrong->center();
        // Only the bottom view of the dismissed chain moves, and it slides down whatever its
        // transition style. The captured list keeps all the views alive until the completion
        // removes them.
        View::animate(0.3, 0, AnimationOptionCurveEaseIn, [&] { goneStrong->setCenter({c.x, c.y + h}); },
                      [batch, toRemove](bool) {
                          for (auto& v : toRemove) v->removeFromSuperview();
                          AppearanceQueue::releaseDids(batch);
                      });
    } else {
        for (auto& v : toRemove) v->removeFromSuperview();
        // Reached when the dismissed controller has no view in a window, so there is no animation
        // to wait for.
        if (animated) AppearanceQueue::releaseDids(batch);
    }
    if (completion) AppearanceQueue::after(std::move(completion));
    AppearanceQueue::endBatch(batch);
}

} // namespace ui
