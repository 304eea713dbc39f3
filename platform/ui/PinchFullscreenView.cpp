/*
 * Lifts a view out of its page into a full-screen area and puts it back, on a tap, a pinch, Esc or
 * a direct call. Going up, the view changes its superview first and then its frame animates to the
 * area's bounds; going back, the frame animates inside the area first and the view changes its
 * superview on landing. fullscreen_ flips when a move starts and moving_ stays set until it ends,
 * so moves never overlap. The home fields are filled by the lift and read by the return.
 */
#include "platform/ui/PinchFullscreenView.h"

#include "platform/ui/PinchGestureRecognizer.h"
#include "platform/ui/TapGestureRecognizer.h"
#include "platform/ui/ViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

namespace ui {

PinchFullscreenView::PinchFullscreenView(const gfx::Rect& frame) : View(frame) {}

PinchFullscreenView::~PinchFullscreenView() = default;

base::Strong<PinchFullscreenView> PinchFullscreenView::create(const gfx::Rect& frame) {
    auto view = base::make<PinchFullscreenView>(frame);
    auto self = view->weakSelf<PinchFullscreenView>();
    view->multipleTouchEnabled = true;
    // The view holds both recognizers, so their actions keep only a weak reference to it; a strong
    // one would form a cycle and the view would never be freed.
    view->tap_ = TapGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onTap();
    });
    view->pinch_ = PinchGestureRecognizer::create(self, [self] {
        if (auto me = self.lock()) me->onPinch();
    });
    view->addGestureRecognizer(view->tap_);
    view->addGestureRecognizer(view->pinch_);
    return view;
}

// The delegate hears of a tap in full screen too, where the tap starts no move.
void PinchFullscreenView::onTap() {
    if (auto d = delegateNow()) d->pinchViewDidReceiveTap(this);
    if (!fullscreen_) moveToFullscreen(true);
}

void PinchFullscreenView::onPinch() {
    if (!pinch_) return;
    switch (pinch_->state()) {
    case GestureState::Began:
        if (auto d = delegateNow()) d->pinchViewBeginPinch(this);
        break;
    case GestureState::Changed: {
        // A scale of 3 is shown as 2 and one of 0.2 as 0.5, but the end of the pinch looks at the
        // unclamped scale.
        const float s = pinch_->scale();
        // Only a visual hint of the coming move, within bounds.
        const float shown = std::isfinite(s) ? std::clamp(s, 0.5f, 2.0f) : 1.0f;
        if (!moving_) setTransform(gfx::AffineTransform::scale(shown, shown));
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        const float s = pinch_->scale();
        const bool ended = pinch_->state() == GestureState::Ended;
        // Cleared before a move starts, so that the move works with the view at its own size. A
        // cancelled pinch, or one ending at exactly 1, only gets this far and the end hook.
        setTransform(gfx::AffineTransform::identity());
        // The move the pinch asks for begins first, so the delegate knows at
        // the end of the pinch whether one follows.
        if (ended && std::isfinite(s)) {
            if (s > 1 && !fullscreen_)
                moveToFullscreen(true);
            else if (s < 1 && fullscreen_)
                moveBack(true);
        }
        if (auto d = delegateNow()) d->pinchViewEndPinch(this);
        break;
    }
    default:
        break;
    }
}

void PinchFullscreenView::moveToFullscreen(bool animated) {
    if (fullscreen_ || moving_) return;
    auto controller = rootViewController();
    auto area = controller ? controller->view() : nullptr;
    View* from = superview();
    if (!area || !from) return;
    // Taking the view out of its superview may drop the last other strong reference, so one is
    // held here until the function returns.
    auto keep = strongSelf<PinchFullscreenView>();
    if (auto d = delegateNow()) d->pinchViewWillMoveToFullscreen(this);
    fullscreen_ = true;
    // The delegate may have taken the view away meanwhile.
    from = superview();
    if (!from) {
        fullscreen_ = false;
        return;
    }
    home_ = std::static_pointer_cast<View>(from->shared_from_this());
    const auto& siblings = from->subviews();
    // The index has to be read before the view is removed: among siblings a, this, b it is 1.
    homeIndex_ = std::size_t(std::find(siblings.begin(), siblings.end(), keep) - siblings.begin());
    homeFrame_ = frame();
    // The old place in the area's coordinates, so the view appears not to jump when its superview
    // changes.
    const gfx::Rect start = from->convertRectTo(homeFrame_, area.get());
    removeFromSuperview();
    setFrame(start);
    area->addSubview(keep);
    moving_ = true;
    auto self = weakSelf<PinchFullscreenView>();
    const gfx::Rect target = area->bounds();
    auto done = [self](bool) {
        auto me = self.lock();
        if (!me) return;
        // Must be cleared before the waiting Esc is served, because moveBack() does nothing while
        // moving_ is set. The exchange below also clears the request, so it cannot close a later
        // lift.
        me->moving_ = false;
        if (auto d = me->delegateNow()) d->pinchViewDidMoveToFullscreen(me.get());
        // An Esc pressed during the lift closes the view as soon as it is up.
        if (std::exchange(me->backAfterLift_, false)) me->moveBack(true);
    };
    if (!animated) {
        setFrame(target);
        done(true);
        return;
    }
    View::animate(kMoveDuration, 0, AnimationOptionLayoutSubviews,
                  [self, target] {
                      if (auto me = self.lock()) me->setFrame(target);
                  },
                  done);
}

bool PinchFullscreenView::performEscape() {
    if (!fullscreen_ && !moving_) return false;
    // During the lift the move back waits for its end; one that is moving
    // back already takes the key and goes on.
    if (fullscreen_ && moving_) backAfterLift_ = true;
    else moveBack(true);
    return true;
}

void PinchFullscreenView::moveBack(bool animated) {
    if (!fullscreen_ || moving_) return;
    auto keep = strongSelf<PinchFullscreenView>();
    fullscreen_ = false;
    if (auto d = delegateNow()) d->pinchViewWillMoveToOriginal(this);
    moving_ = true;
    auto self = weakSelf<PinchFullscreenView>();
    // Puts the view back under its old superview. The index is capped by the present number of
    // subviews, so an index of 4 in a page that now holds 2 becomes 2, the end. When the old
    // superview is gone the view stays where it is, and the did-move hook is still called.
    auto land = [self](bool) {
        auto me = self.lock();
        if (!me) return;
        me->moving_ = false;
        auto home = me->home_.lock();
        if (home) {
            me->removeFromSuperview();
            me->setFrame(me->homeFrame_);
            home->insertSubview(me, std::min(me->homeIndex_, home->subviews().size()));
        }
        if (auto d = me->delegateNow()) d->pinchViewDidMoveToOriginal(me.get());
    };
    auto home = home_.lock();
    View* area = superview();
    // Without an old superview or a present one there is no path to animate along, so the move
    // lands at once.
    if (!animated || !home || !area) {
        land(true);
        return;
    }
    const gfx::Rect target = home->convertRectTo(homeFrame_, area);
    View::animate(kMoveDuration, 0, AnimationOptionLayoutSubviews,
                  [self, target] {
                      if (auto me = self.lock()) me->setFrame(target);
                  },
                  land);
}

void PinchFullscreenView::teardown() {
    // Dropped first, so that nothing the base class does during teardown reaches the delegate
    // through this view.
    delegate_.reset();
    View::teardown();
}

} // namespace ui
