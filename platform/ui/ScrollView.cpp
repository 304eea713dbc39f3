/*
 * Scrolls by moving the bounds origin, driven by a drag, a timed motion, a pinch or a direct set.
 * The recognisers call handlePan and handlePinch, which feed beginDrag, dragBy, endDrag and
 * applyZoom; endDrag may pass on to startMotion, whose frame observer runs onFrame until
 * finishMotion. motion_ holds at most one timed motion, and dragging_ is kept apart from it.
 * Delegate calls run synchronously and may change both, so several methods read their state again
 * after a call.
 */
#include "platform/ui/ScrollView.h"

#include "platform/layer/TimingFunction.h"
#include "platform/ui/PanGestureRecognizer.h"
#include "platform/ui/PinchGestureRecognizer.h"

#include <algorithm>
#include <cmath>

namespace ui {

// The scroll view's drag: fails when the first movement runs mainly along
// an axis the scroll view cannot scroll (the larger component decides; a
// tie needs either axis).
class ScrollView::Pan : public PanGestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Pan() = default;

public:
    // A plain pointer that owns nothing: the constructor sets it and teardown clears it, so a
    // recogniser that outlives the view finds null.
    ScrollView* owner = nullptr;

protected:
    bool shouldBeginForMovement(float dx, float dy) override {
        if (!owner) return false;
        // Converting two points and subtracting cancels the view's position and scroll offset,
        // leaving only the movement as the view's axes see it. In a view turned by 90 degrees, a
        // sideways movement counts as vertical.
        gfx::Point a = owner->convertPointFrom({0, 0}, nullptr);
        gfx::Point b = owner->convertPointFrom({dx, dy}, nullptr);
        float vx = std::fabs(b.x - a.x), vy = std::fabs(b.y - a.y);
        bool h = owner->canScrollHorizontally(), v = owner->canScrollVertically();
        if (vx > vy) return h;
        if (vy > vx) return v;
        return h || v;
    }
};

// The zoom pinch: takes part only while the zoom range is open and the
// delegate names a view to zoom.
class ScrollView::Pinch : public PinchGestureRecognizer {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Pinch() = default;

public:
    ScrollView* owner = nullptr;
    void touchesBegan(const TouchSet& touches, const Event& event) override {
        // With the default range of 1 to 1 the pinch fails at the first touch. The negated
        // comparison also fails it when a limit is NaN.
        if (!owner || !(owner->maximumZoomScale > owner->minimumZoomScale) || !owner->zoomView()) {
            setState(GestureState::Failed);
            return;
        }
        PinchGestureRecognizer::touchesBegan(touches, event);
    }
};

ScrollView::ScrollView() : ScrollView(gfx::Rect{}) {}

namespace {
// Target of the scroll view's own recognisers: lives as long as the view.
struct ActionToken : base::Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ActionToken() = default;
};
} // namespace

ScrollView::ScrollView(const gfx::Rect& frame) : View(frame) {
    // A scroll view shows its content only inside its bounds: what lies
    // beyond them waits out of sight until it is scrolled in. A subclass or
    // user that wants its content to spill over turns clipping off.
    setClipsToBounds(true);
    // The two actions capture a bare this, so they are registered against token_, which teardown
    // drops.
    token_ = base::make<ActionToken>();
    pan_ = base::make<Pan>();
    pan_->owner = this;
    pan_->addTarget(token_, [this] { handlePan(); });
    pinch_ = base::make<Pinch>();
    pinch_->owner = this;
    pinch_->addTarget(token_, [this] { handlePinch(); });
    addGestureRecognizer(pan_);
    addGestureRecognizer(pinch_);
}

ScrollView::~ScrollView() = default;

void ScrollView::teardown() {
    // The observer goes first because its callback uses this. The hold must be given back too, or
    // the run loop would stay in tracking after the view is gone.
    if (frameToken_) base::RunLoop::main().removeFrameObserver(frameToken_);
    frameToken_ = 0;
    motion_ = Motion::None;
    decelerating_ = false;
    endHold();
    if (pan_) pan_->owner = nullptr;
    if (pinch_) pinch_->owner = nullptr;
    token_.reset();
    View::teardown();
}

PanGestureRecognizer* ScrollView::panGestureRecognizer() const { return pan_.get(); }
PinchGestureRecognizer* ScrollView::pinchGestureRecognizer() const { return pinch_.get(); }

void ScrollView::didMoveToWindow() {
    View::didMoveToWindow();
    // Only the hold is dropped here. A running motion goes on, and its later endHold finds
    // holding_ false and does nothing.
    if (!window()) endHold();
}

// ---- ranges ----

gfx::Point ScrollView::minOffset() const { return {-inset_.left, -inset_.top}; }

// Never less than minOffset, so the pair is always a valid range for clamp. Content 200 wide in
// bounds of 320 without insets would give −120 and is raised to 0, which leaves short content
// resting at its start.
gfx::Point ScrollView::maxOffset() const {
    gfx::Size b = bounds().size;
    gfx::Point lo = minOffset();
    return {std::max(lo.x, contentSize_.width + inset_.right - b.width),
            std::max(lo.y, contentSize_.height + inset_.bottom - b.height)};
}

bool ScrollView::canScrollHorizontally() const {
    if (contentSize_.width + inset_.left + inset_.right > bounds().size.width) return true;
    return bounces && alwaysBounceHorizontal;
}

bool ScrollView::canScrollVertically() const {
    if (contentSize_.height + inset_.top + inset_.bottom > bounds().size.height) return true;
    return bounces && alwaysBounceVertical;
}

// Maps a free offset to the one shown. In a range of 0 to 100, 140 shows as 120 when bouncing and
// as 100 when not.
float ScrollView::rubber(float u, float lo, float hi) const {
    if (u < lo) return bounces ? lo - (lo - u) / 2 : lo;
    if (u > hi) return bounces ? hi + (u - hi) / 2 : hi;
    return u;
}

// The inverse of rubber while bouncing: 120 in a range of 0 to 100 goes back to 140. Without
// bouncing the offset is returned as it is, even outside the range.
float ScrollView::unrubber(float o, float lo, float hi) const {
    if (!bounces) return o;
    if (o < lo) return lo - (lo - o) * 2;
    if (o > hi) return hi + (o - hi) * 2;
    return o;
}

// ---- offset ----

void ScrollView::setContentSize(gfx::Size size) {
    if (!std::isfinite(size.width) || !std::isfinite(size.height)) return;
    contentSize_ = size;
}

// The one place here that moves the bounds origin. It returns false, with no layout and no
// callback, when the offset is unchanged or not finite. The delegate is told before it returns, so
// callers must expect changed state afterwards.
bool ScrollView::applyOffset(gfx::Point o) {
    if (!std::isfinite(o.x) || !std::isfinite(o.y)) return false;
    gfx::Rect b = bounds();
    if (b.origin == o) return false;
    setBounds({o, b.size});
    setNeedsLayout();
    notifyScroll();
    return true;
}

void ScrollView::notifyScroll() {
    // The delegate may let go of the last reference to this view; keep holds it until the call
    // returns.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->scrollViewDidScroll(this);
}

void ScrollView::setContentOffset(gfx::Point offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    gfx::Point old = contentOffset();
    if (old == offset) return;
    // A zoom animation is left running; only the two offset motions give way.
    if (motion_ == Motion::Decelerating || motion_ == Motion::Animating) stopMotion();
    if (dragging_) {
        // The drag goes on from the new offset; the page it began on moves
        // by the same amount.
        gfx::Point lo = minOffset(), hi = maxOffset();
        // Chosen so that the next dragBy gives this same offset for the same translation. With a
        // low edge of 0, an offset of −10 and a translation of 30, the base is −20 + 30 = 10, and
        // dragBy gets rubber(10 − 30) = −10 again.
        dragBase_ = {unrubber(offset.x, lo.x, hi.x) + translation_.x,
                     unrubber(offset.y, lo.y, hi.y) + translation_.y};
        dragStartOffset_ = {dragStartOffset_.x + offset.x - old.x, dragStartOffset_.y + offset.y - old.y};
    }
    applyOffset(offset);
}

void ScrollView::setContentOffset(gfx::Point offset, bool animated) {
    if (!animated) return setContentOffset(offset);
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y)) return;
    // Asking for the current offset starts nothing, brings no end callback and leaves a running
    // motion alone.
    if (contentOffset() == offset) return;
    stopMotion();
    startMotion(Motion::Animating, offset, zoomScale_);
}

void ScrollView::setScrollEnabled(bool enabled) {
    if (scrollEnabled_ == enabled) return;
    scrollEnabled_ = enabled;
    // The drag is ended before the pan is switched off. Should the pan then report a cancel,
    // endDrag finds dragging_ false and returns.
    if (!enabled && dragging_) endDrag({0, 0});
    if (pan_) pan_->setEnabled(enabled);
}

// ---- run-loop holding ----

void ScrollView::beginHold() {
    // holding_ keeps the run loop calls paired: a view has at most one beginTracking open, however
    // often this is called.
    if (holding_) return;
    holding_ = true;
    base::RunLoop::main().beginTracking();
}

void ScrollView::endHold() {
    if (!holding_) return;
    holding_ = false;
    base::RunLoop::main().endTracking();
}

// ---- motion: deceleration, offset and zoom animations ----

void ScrollView::stopMotion() {
    // Stops without telling the delegate; a caller that owes an end callback makes it itself, as
    // beginDrag does. The hold stays when a drag is active, since the drag still needs it.
    if (motion_ == Motion::None) return;
    Motion was = motion_;
    motion_ = Motion::None;
    if (frameToken_) base::RunLoop::main().removeFrameObserver(frameToken_);
    frameToken_ = 0;
    if (was == Motion::Decelerating) {
        decelerating_ = false;
        if (!dragging_) endHold();
    }
}

// Records both ends of the offset and of the zoom; onFrame uses the pair that suits the kind. A
// previous frame observer is removed first, so two never step the same view.
void ScrollView::startMotion(Motion kind, gfx::Point target, float targetZoom) {
    motion_ = kind;
    motionFrom_ = contentOffset();
    motionTo_ = target;
    zoomFrom_ = zoomScale_;
    zoomTo_ = targetZoom;
    motionStart_ = base::RunLoop::main().now();
    if (kind == Motion::Decelerating) decelerating_ = true;
    base::Weak<base::Object> self = weak_from_this();
    if (frameToken_) base::RunLoop::main().removeFrameObserver(frameToken_);
    frameToken_ = base::RunLoop::main().addFrameObserver(self, [this](double t) { onFrame(t); });
}

void ScrollView::onFrame(double t) {
    if (motion_ == Motion::None) return;
    auto keep = weak_from_this().lock();
    double duration = motion_ == Motion::Decelerating ? kDecelerationDuration : kAnimationDuration;
    // Half way through, at 0.15 s of 0.3 s, p is 0.5. The lower bound covers a frame time earlier
    // than the start.
    double p = std::clamp((t - motionStart_) / duration, 0.0, 1.0);
    // The last step goes through finishMotion, which sets the target itself and not an
    // interpolated value that could be off by rounding.
    if (p >= 1.0) {
        finishMotion();
        return;
    }
    auto curve = motion_ == Motion::Decelerating ? layer::TimingFunction::easeOut()
                                                 : layer::TimingFunction::easeInOut();
    double k = curve.apply(p);
    if (motion_ == Motion::Zooming) {
        float z = float(zoomFrom_ + (zoomTo_ - zoomFrom_) * k);
        gfx::Rect b = bounds();
        gfx::Point screen{b.size.width / 2, b.size.height / 2};
        // The content point now at the centre of the bounds, in unzoomed units. It is worked out
        // again at each frame from the current zoom, so the centre holds still unless the edge
        // clamp in applyZoom moves it.
        gfx::Point anchor{(b.origin.x + screen.x) / zoomScale_, (b.origin.y + screen.y) / zoomScale_};
        applyZoom(z, anchor, screen);
        return;
    }
    gfx::Point o{float(motionFrom_.x + (motionTo_.x - motionFrom_.x) * k),
                 float(motionFrom_.y + (motionTo_.y - motionFrom_.y) * k)};
    applyOffset(o);
}

void ScrollView::finishMotion() {
    Motion was = motion_;
    auto keep = weak_from_this().lock();
    if (was == Motion::Zooming) {
        gfx::Rect b = bounds();
        gfx::Point screen{b.size.width / 2, b.size.height / 2};
        gfx::Point anchor{(b.origin.x + screen.x) / zoomScale_, (b.origin.y + screen.y) / zoomScale_};
        applyZoom(zoomTo_, anchor, screen);
    } else {
        applyOffset(motionTo_);
    }
    // A callback above may have started something new.
    if (motion_ != was) return;
    // Cleared before the end callback, so the delegate sees the motion as over and can start
    // another from inside the call.
    motion_ = Motion::None;
    if (frameToken_) base::RunLoop::main().removeFrameObserver(frameToken_);
    frameToken_ = 0;
    auto d = delegate();
    switch (was) {
    case Motion::Decelerating:
        decelerating_ = false;
        if (!dragging_) endHold();
        if (d) d->scrollViewDidEndDecelerating(this);
        break;
    case Motion::Animating:
        if (d) d->scrollViewDidEndScrollingAnimation(this);
        break;
    case Motion::Zooming:
        if (d) d->scrollViewDidEndZooming(this, zoomView().get(), zoomScale_);
        break;
    case Motion::None: break;
    }
}

// ---- dragging ----

void ScrollView::beginDrag(gfx::Point) {
    if (!scrollEnabled_ || dragging_) return;
    auto keep = weak_from_this().lock();
    if (motion_ == Motion::Decelerating || motion_ == Motion::Animating) {
        const bool animating = motion_ == Motion::Animating;
        stopMotion();
        if (animating) {
            // An offset animation the finger stops ends where it stands, and
            // its end is told as at any end: a delegate waiting for it (a
            // go-to of a page turner) is never left waiting. The drag then
            // begins from what the delegate made of it, unless it turned
            // scrolling off or started a motion of its own.
            if (auto d = delegate()) d->scrollViewDidEndScrollingAnimation(this);
            if (!scrollEnabled_ || dragging_ || motion_ != Motion::None) return;
        }
    }
    // The drag state is complete before the delegate hears of it, so an offset set inside
    // willBeginDragging is taken into dragBase_ by setContentOffset.
    dragging_ = true;
    translation_ = {0, 0};
    dragBase_ = contentOffset();
    dragStartOffset_ = contentOffset();
    beginHold();
    if (auto d = delegate()) d->scrollViewWillBeginDragging(this);
}

void ScrollView::dragBy(gfx::Point delta) {
    if (!dragging_) return;
    // The offset is worked out from the whole translation and not added up step by step, so the
    // halving beyond an edge does not compound and a returning finger retraces its path. From a
    // base of 10 with a low edge of 0, a movement of 30 gives −20, shown as −10.
    translation_ = {translation_.x + delta.x, translation_.y + delta.y};
    gfx::Point lo = minOffset(), hi = maxOffset();
    gfx::Point o = contentOffset();
    // An axis that cannot scroll keeps its current offset.
    if (canScrollHorizontally()) o.x = rubber(dragBase_.x - translation_.x, lo.x, hi.x);
    if (canScrollVertically()) o.y = rubber(dragBase_.y - translation_.y, lo.y, hi.y);
    applyOffset(o);
}

gfx::Point ScrollView::pagingTarget(gfx::Point velocity) const {
    // Velocity of the content: the finger's, reversed.
    gfx::Point v{-velocity.x, -velocity.y};
    gfx::Point o = contentOffset();
    gfx::Size page = bounds().size;
    gfx::Point hi = maxOffset();
    // With pages of 320, an offset of 400 is position 1.25. A fast fling forward gives page 2, a
    // slow release page 1. A drag that began at 320 may reach pages 0 to 2, so the fling ends at
    // 640.
    auto axis = [&](float off, float vel, float size, float start, float maxOff, bool scrolls) -> float {
        if (!scrolls || !(size > 0)) return off;
        double n;
        double pos = off / size;
        // The small tolerance counts a position a hair under a whole page as that page; otherwise
        // a fling from 0.9999999 would go to page 1 and not to 2.
        if (vel >= kPagingFling) n = std::floor(pos + 1e-6) + 1;
        else if (vel <= -kPagingFling) n = std::ceil(pos - 1e-6) - 1;
        else n = std::round(pos);
        double startPage = std::round(start / size);
        n = std::clamp(n, startPage - 1, startPage + 1);
        // Only whole pages count: a largest offset of 500 with pages of 320 makes page 1 the last.
        double last = std::floor(std::max(0.0f, maxOff) / size + 1e-6);
        n = std::clamp(n, 0.0, last);
        return float(n * size);
    };
    return {axis(o.x, v.x, page.width, dragStartOffset_.x, hi.x, canScrollHorizontally()),
            axis(o.y, v.y, page.height, dragStartOffset_.y, hi.y, canScrollVertically())};
}

void ScrollView::endDrag(gfx::Point velocity) {
    if (!dragging_) return;
    auto keep = weak_from_this().lock();
    dragging_ = false;
    gfx::Point o = contentOffset();
    gfx::Point lo = minOffset(), hi = maxOffset();
    bool decelerate = false;
    gfx::Point target = o;
    if (pagingEnabled) {
        decelerate = true;
        target = pagingTarget(velocity);
    } else {
        float speed = std::hypot(velocity.x, velocity.y);
        bool beyond = o.x < lo.x || o.x > hi.x || o.y < lo.y || o.y > hi.y;
        // The content runs against the finger: at offset 100, a finger velocity of −400 aims at
        // 100 + 400 × 0.15 = 160, then clamped to the range. The speed combines both axes.
        if (speed >= kFling) {
            decelerate = true;
            if (canScrollHorizontally()) target.x = std::clamp(float(o.x - velocity.x * kFlingTime), lo.x, hi.x);
            if (canScrollVertically()) target.y = std::clamp(float(o.y - velocity.y * kFlingTime), lo.y, hi.y);
        }
        // A slow release beyond an edge aims at the nearest point in range. Both axes are clamped
        // here, also one that cannot scroll.
        if (beyond) {
            decelerate = true;
            if (!(speed >= kFling)) target = o;
            target.x = std::clamp(target.x, lo.x, hi.x);
            target.y = std::clamp(target.y, lo.y, hi.y);
        }
    }
    auto d = delegate();
    if (d) d->scrollViewDidEndDragging(this, decelerate);
    if (!decelerate) {
        if (motion_ != Motion::Decelerating) endHold();
        return;
    }
    // The callback may have started its own scroll or set the offset.
    if (dragging_ || motion_ != Motion::None) return;
    startMotion(Motion::Decelerating, target, zoomScale_);
    // The delegate is fetched again because the callback above may have replaced it.
    if ((d = delegate())) d->scrollViewWillBeginDecelerating(this);
}

void ScrollView::handlePan() {
    Pan& p = *pan_;
    switch (p.state()) {
    case GestureState::Began: {
        lastPanTranslation_ = {0, 0};
        beginDrag(p.locationInView(this));
        // The pan reports its total movement while dragBy wants steps, so the difference from the
        // last total is passed. Movement already made by the time the pan begins is applied at
        // once.
        gfx::Point t = p.translation(this);
        dragBy({t.x - lastPanTranslation_.x, t.y - lastPanTranslation_.y});
        lastPanTranslation_ = t;
        break;
    }
    case GestureState::Changed: {
        gfx::Point t = p.translation(this);
        dragBy({t.x - lastPanTranslation_.x, t.y - lastPanTranslation_.y});
        lastPanTranslation_ = t;
        break;
    }
    case GestureState::Ended: endDrag(p.velocity(this)); break;
    // A cancelled pan counts as a release at rest, so paging still settles on a page and an offset
    // beyond an edge still returns.
    case GestureState::Cancelled: endDrag({0, 0}); break;
    default: break;
    }
}

// ---- zoom ----

base::Strong<View> ScrollView::zoomView() {
    auto d = delegate();
    if (!d) return nullptr;
    return d->viewForZoomingInScrollView(this);
}

// Keeps one unzoomed content point under one point of the bounds: anchor 100 at scale 2 under
// screen point 50 needs offset 100 × 2 − 50 = 150. The offset is clamped, so near an edge the
// anchor may slip. Without a view to zoom, or with a scale that is not positive and finite,
// nothing changes.
void ScrollView::applyZoom(float scale, gfx::Point anchorInContent, gfx::Point anchorOnScreen) {
    auto v = zoomView();
    if (!v || !std::isfinite(scale) || !(scale > 0)) return;
    zoomScale_ = scale;
    gfx::Size base = v->bounds().size;
    v->setTransform(gfx::AffineTransform::scale(scale, scale));
    // The centre lies at half the scaled size, so the zoomed view starts at the content origin:
    // 200 wide at scale 2 has its centre at 200. The content size is replaced to match.
    v->setCenter({base.width * scale / 2, base.height * scale / 2});
    contentSize_ = {base.width * scale, base.height * scale};
    gfx::Point lo = minOffset(), hi = maxOffset();
    gfx::Point o{anchorInContent.x * scale - anchorOnScreen.x, anchorInContent.y * scale - anchorOnScreen.y};
    o.x = std::clamp(o.x, lo.x, hi.x);
    o.y = std::clamp(o.y, lo.y, hi.y);
    applyOffset(o);
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->scrollViewDidZoom(this);
}

void ScrollView::setZoomScale(float scale, bool animated) {
    if (!std::isfinite(scale)) return;
    // The inner max keeps the limits in order when the maximum is below the minimum, as clamp
    // requires; the minimum then wins.
    scale = std::clamp(scale, minimumZoomScale, std::max(minimumZoomScale, maximumZoomScale));
    if (scale == zoomScale_) return;
    // Without a view to zoom, the scale is only stored and the delegate is not told.
    if (!zoomView()) {
        zoomScale_ = scale;
        return;
    }
    if (animated) {
        stopMotion();
        startMotion(Motion::Zooming, contentOffset(), scale);
        return;
    }
    gfx::Rect b = bounds();
    gfx::Point screen{b.size.width / 2, b.size.height / 2};
    gfx::Point anchor{(b.origin.x + screen.x) / zoomScale_, (b.origin.y + screen.y) / zoomScale_};
    applyZoom(scale, anchor, screen);
}

void ScrollView::handlePinch() {
    Pinch& p = *pinch_;
    auto v = zoomView();
    if (!v) return;
    switch (p.state()) {
    case GestureState::Began: {
        zooming_ = true;
        pinchStartZoom_ = zoomScale_;
        gfx::Point c = p.locationInView(this);
        // The pinch centre includes the scroll offset, so dividing by the zoom gives the unzoomed
        // content point. It is fixed for the whole pinch, which lets two moving fingers drag the
        // content along.
        pinchAnchorContent_ = {c.x / zoomScale_, c.y / zoomScale_};
        [[fallthrough]];
    }
    case GestureState::Changed: {
        // The pinch scale is multiplied with the zoom at the start, not the current one, which
        // already contains it. Starting at 1.5, a pinch of 2 asks for 3 and is held to 2.5 if that
        // is the maximum.
        float z = std::clamp(pinchStartZoom_ * p.scale(), minimumZoomScale,
                             std::max(minimumZoomScale, maximumZoomScale));
        gfx::Point c = p.locationInView(this);
        // Taking off the offset turns the pinch centre into a distance from the corner of the
        // bounds, as applyZoom expects.
        gfx::Point screen{c.x - contentOffset().x, c.y - contentOffset().y};
        applyZoom(z, pinchAnchorContent_, screen);
        break;
    }
    case GestureState::Ended:
    case GestureState::Cancelled: {
        zooming_ = false;
        auto keep = weak_from_this().lock();
        if (auto d = delegate()) d->scrollViewDidEndZooming(this, v.get(), zoomScale_);
        break;
    }
    default: break;
    }
}

} // namespace ui
