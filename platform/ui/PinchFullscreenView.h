#pragma once
// A view that lifts itself, with everything it holds, from its place in a
// page into a full-screen area and back.
//
// The full-screen area is the view of `rootViewController`. A single tap on
// the view while it sits in its place, or a pinch that ends at a scale above
// 1, moves it into that area, sized to the area's bounds; a pinch that ends
// at a scale below 1 while it is full screen, or `moveBack`, moves it back
// into its former superview, at its former index and frame.
//
// Order of a move: the flag `isFullscreen` turns YES after the will-move
// hook to full screen and NO before the will-move hook back; the did-move
// hook follows when the move's animation ends. A tap calls the tap hook
// (before any move it starts); a pinch calls the pinch-began hook when it
// begins and the pinch-ended hook when it ends, after the will-move hook of
// the move it starts (so a pinch-ended hook with no will-move hook since the
// pinch began means the pinch moved nothing).
// While pinched the view follows the pinch's scale; it takes its own size
// again when the pinch ends.
#include "platform/ui/View.h"

#include <memory>

namespace ui {

class PinchFullscreenView;
class PinchGestureRecognizer;
class TapGestureRecognizer;
class ViewController;

class PinchFullscreenViewDelegate {
public:
    virtual ~PinchFullscreenViewDelegate() = default;
    virtual void pinchViewWillMoveToFullscreen(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewDidMoveToFullscreen(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewWillMoveToOriginal(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewDidMoveToOriginal(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewDidReceiveTap(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewBeginPinch(PinchFullscreenView* /*view*/) {}
    virtual void pinchViewEndPinch(PinchFullscreenView* /*view*/) {}
};

class PinchFullscreenView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit PinchFullscreenView(const gfx::Rect& frame);

public:
    ~PinchFullscreenView() override;
    static base::Strong<PinchFullscreenView> create(const gfx::Rect& frame);

    // Length of a move either way, in seconds.
    static constexpr double kMoveDuration = 0.3;

    void setDelegate(const std::weak_ptr<PinchFullscreenViewDelegate>& delegate) { delegate_ = delegate; }
    std::weak_ptr<PinchFullscreenViewDelegate> delegate() const { return delegate_; }
    // The controller whose view is the full-screen area (not owned).
    void setRootViewController(const base::Weak<ViewController>& controller) { rootViewController_ = controller; }
    base::Strong<ViewController> rootViewController() const { return rootViewController_.lock(); }

    bool isFullscreen() const { return fullscreen_; }
    // YES while a move runs.
    bool isMoving() const { return moving_; }

    // Moves into the full-screen area; nothing when already full screen,
    // moving, or without a full-screen area.
    void moveToFullscreen(bool animated);
    // Moves back into the place the view came from; nothing when it is not
    // full screen or a move runs.
    void moveBack(bool animated);
    // Esc moves a full-screen view back (animated); during the move to full
    // screen it does so once that move has ended (after its did-move hook);
    // one moving back still takes it.
    bool performEscape() override;

    const base::Strong<PinchGestureRecognizer>& pinchRecognizer() const { return pinch_; }
    const base::Strong<TapGestureRecognizer>& tapRecognizer() const { return tap_; }

protected:
    void teardown() override;

private:
    void onTap();
    void onPinch();
    std::shared_ptr<PinchFullscreenViewDelegate> delegateNow() const { return delegate_.lock(); }

    std::weak_ptr<PinchFullscreenViewDelegate> delegate_;
    base::Weak<ViewController> rootViewController_;
    base::Strong<PinchGestureRecognizer> pinch_;
    base::Strong<TapGestureRecognizer> tap_;
    // The place the view left: its superview, index there and frame.
    base::Weak<View> home_;
    std::size_t homeIndex_ = 0;
    gfx::Rect homeFrame_;
    bool fullscreen_ = false;
    bool moving_ = false;
    // Esc was pressed during the move to full screen.
    bool backAfterLift_ = false;
};

} // namespace ui
