#pragma once
// A scroll view: its content offset is its bounds origin. It clips its
// content to its bounds unless told otherwise (clipsToBounds).
//
// - An axis scrolls when the content (with its insets) is larger than the
//   bounds along it, or when bounces and that axis's alwaysBounce are both
//   set. The drag is the scroll view's own pan (cancelsTouchesInView YES),
//   enabled only while scrolling is enabled; it fails, leaving the touch to
//   other recognisers, when the first 10 points of movement run mainly
//   along an axis it cannot scroll.
// - A drag moves the offset by the finger's movement inside the range
//   [−inset, content + inset − bounds], by half the movement beyond it when
//   bouncing, and not beyond it otherwise.
// - On release: with paging, a deceleration always runs, to a multiple of
//   the bounds size within the range: the nearest, or the next in the fling
//   direction at 300 points/s or more, never more than one page from where
//   the drag began. Without paging it runs at 50 points/s or more, to
//   clamp(offset + v × 0.15 s), and always when the offset lies beyond an
//   edge, back to the edge. It lasts 0.3 s, ease-out, with didScroll at
//   every frame.
// - Delegate order of a drag: willBeginDragging, didScroll…,
//   didEndDragging(willDecelerate), then willBeginDecelerating, didScroll…,
//   didEndDecelerating.
// - From the start of a drag until it ends without deceleration, or its
//   deceleration ends or is stopped, or the view leaves its window or goes,
//   default-mode timers and delayed calls of the run loop are held.
// - Setting the offset without animation calls didScroll at once when it
//   changes (nothing for the same value) and stops a running deceleration or
//   offset animation without an end callback. Animated: 0.3 s ease-in-out,
//   didScroll every frame (the last exactly at the target), then
//   didEndScrollingAnimation. Programmatic offsets are not clamped.
// - A drag that begins during an offset animation stops it where it stands
//   and calls didEndScrollingAnimation at once, before willBeginDragging;
//   the drag goes on from the offset the delegate leaves, and does not
//   begin when the delegate turned scrolling off or started a new motion.
// - Turning scrolling off ends an active drag as if released at zero
//   velocity; a deceleration or offset animation already running goes on
//   and calls back. Zooming is not affected.
#include "platform/base/RunLoop.h"
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class ScrollView;
class PanGestureRecognizer;
class PinchGestureRecognizer;

class ScrollViewDelegate {
public:
    virtual ~ScrollViewDelegate() = default;
    virtual void scrollViewDidScroll(ScrollView* /*scrollView*/) {}
    virtual void scrollViewWillBeginDragging(ScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndDragging(ScrollView* /*scrollView*/, bool /*willDecelerate*/) {}
    virtual void scrollViewWillBeginDecelerating(ScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndDecelerating(ScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndScrollingAnimation(ScrollView* /*scrollView*/) {}
    virtual base::Strong<View> viewForZoomingInScrollView(ScrollView* /*scrollView*/) { return nullptr; }
    virtual void scrollViewDidZoom(ScrollView* /*scrollView*/) {}
    virtual void scrollViewDidEndZooming(ScrollView* /*scrollView*/, View* /*view*/, float /*scale*/) {}
};

class ScrollView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ScrollView();
    explicit ScrollView(const gfx::Rect& frame);

public:
    ~ScrollView() override;
    static base::Strong<ScrollView> create(const gfx::Rect& frame = {}) { return base::make<ScrollView>(frame); }

    static constexpr float DecelerationRateNormal = 0.998f;
    static constexpr float DecelerationRateFast = 0.99f;
    static constexpr double kDecelerationDuration = 0.3;
    static constexpr double kAnimationDuration = 0.3;
    static constexpr float kPagingFling = 300;
    static constexpr float kFling = 50;
    static constexpr double kFlingTime = 0.15;

    // ---- settings ----
    gfx::Size contentSize() const { return contentSize_; }
    // Never moves the offset.
    void setContentSize(gfx::Size size);
    gfx::Point contentOffset() const { return bounds().origin; }
    void setContentOffset(gfx::Point offset);
    void setContentOffset(gfx::Point offset, bool animated);
    gfx::EdgeInsets contentInset() const { return inset_; }
    void setContentInset(const gfx::EdgeInsets& inset) { inset_ = inset; }

    bool pagingEnabled = false;
    bool isScrollEnabled() const { return scrollEnabled_; }
    void setScrollEnabled(bool enabled);
    bool bounces = true;
    bool alwaysBounceHorizontal = false;
    bool alwaysBounceVertical = false;
    // Stored only.
    bool showsHorizontalScrollIndicator = true;
    bool showsVerticalScrollIndicator = true;
    int indicatorStyle = 0;
    bool scrollsToTop = true;
    float decelerationRate = DecelerationRateNormal;
    bool delaysContentTouches = true;    // acts as NO
    bool canCancelContentTouches = true;
    bool bouncesZoom = true;             // zooming never bounces
    bool directionalLockEnabled = false;

    void setDelegate(const std::weak_ptr<ScrollViewDelegate>& delegate) { delegate_ = delegate; }
    std::shared_ptr<ScrollViewDelegate> delegate() const { return delegate_.lock(); }

    // ---- zoom ----
    float minimumZoomScale = 1;
    float maximumZoomScale = 1;
    float zoomScale() const { return zoomScale_; }
    // Clamped to the range; an unchanged scale does nothing. Animated takes
    // 0.3 s and ends with didEndZooming; a plain set does not call it.
    void setZoomScale(float scale, bool animated = false);
    bool isZooming() const { return zooming_; }

    // ---- state ----
    bool isDragging() const { return dragging_; }
    bool isDecelerating() const { return decelerating_; }
    // Holding the run loop's default-mode items.
    bool isTrackingRunLoop() const { return holding_; }
    bool canScrollHorizontally() const;
    bool canScrollVertically() const;
    PanGestureRecognizer* panGestureRecognizer() const;
    PinchGestureRecognizer* pinchGestureRecognizer() const;

    // ---- direct driving (tests; the pan uses the same path) ----
    void beginDrag(gfx::Point point);
    // Finger movement since the last call, in the view's space.
    void dragBy(gfx::Point delta);
    // Finger velocity in points per second, in the view's space.
    void endDrag(gfx::Point velocity);

    void didMoveToWindow() override;

protected:
    void teardown() override;

private:
    class Pan;
    class Pinch;
    enum class Motion { None, Decelerating, Animating, Zooming };

    gfx::Point minOffset() const;
    gfx::Point maxOffset() const;
    bool applyOffset(gfx::Point offset);
    void notifyScroll();
    void stopMotion();
    void startMotion(Motion kind, gfx::Point target, float targetZoom);
    void onFrame(double t);
    void finishMotion();
    void beginHold();
    void endHold();
    void handlePan();
    void handlePinch();
    void applyZoom(float scale, gfx::Point anchorInContent, gfx::Point anchorOnScreen);
    base::Strong<View> zoomView();
    gfx::Point pagingTarget(gfx::Point velocity) const;
    float rubber(float u, float lo, float hi) const;
    float unrubber(float o, float lo, float hi) const;

    std::weak_ptr<ScrollViewDelegate> delegate_;
    gfx::Size contentSize_;
    gfx::EdgeInsets inset_;
    bool scrollEnabled_ = true;
    base::Strong<base::Object> token_;
    base::Strong<Pan> pan_;
    base::Strong<Pinch> pinch_;

    bool dragging_ = false;
    gfx::Point dragBase_;        // unclamped offset at zero translation
    gfx::Point translation_;     // finger movement since the drag began
    gfx::Point dragStartOffset_; // where the drag began (paging limit)
    gfx::Point lastPanTranslation_;

    bool decelerating_ = false;
    Motion motion_ = Motion::None;
    gfx::Point motionFrom_, motionTo_;
    float zoomFrom_ = 1, zoomTo_ = 1;
    double motionStart_ = 0;
    base::RunLoop::FrameToken frameToken_ = 0;
    bool holding_ = false;

    float zoomScale_ = 1;
    bool zooming_ = false;
    float pinchStartZoom_ = 1;
    gfx::Point pinchAnchorContent_;
};

} // namespace ui
