#pragma once
// The image view of image objects. It turns the reader's gestures into its
// component's touch operations:
//   - a tap runs the object's click behaviours (and its mouse-up ones when
//     no click changed the page), and first posts "PageViewTap" when the
//     object has no behaviours at all;
//   - a swipe up runs the swipe-up behaviours;
//   - a draggable (story-telling) image is moved by its drag handler, grown
//     while pressed when press-scale is on, its linked containers growing
//     and shrinking with it;
//   - an image component left scaled by a pinch moves with one finger.
// A touch whose tap changed the page ends without anything further; the end
// of any touch this view handled as a tap is not handed on (its zoom host
// would run the mouse-up behaviours a second time). Each touch-down starts
// afresh: the answer of an earlier tap does not reach later touches.
//
// A cancelled touch (a recognised swipe takes it) undoes what its
// touch-down did: the handler ends the drag and the linked containers
// shrink back; no behaviour runs for it.
#include "platform/gfx/Image.h"
#include "platform/ui/GestureRecognizer.h"
#include "platform/ui/ImageView.h"

class Component;
class ICponentResponderHandle;
namespace ui { class PanGestureRecognizer; }

class KXImage : public ui::ImageView, public ui::GestureRecognizerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXImage();

public:
    ~KXImage() override;

    // A new image view showing the picture (which may be none), set up by
    // initWithImage.
    static base::Strong<KXImage> create(gfx::ImagePtr image);

    // Shows the picture; the frame becomes the picture's size (zero for
    // none), interaction on. A tap recogniser that leaves the view its
    // touches and an upward swipe are made when a touch first reaches the
    // view (they stay first in its list of recognisers), and the drag handler
    // (responder) when a touch first needs it.
    void initWithImage(gfx::ImagePtr image);
    // initWithImage with the picture reduced by scaledImage.
    void initWithImage(gfx::ImagePtr image, float width, float height);

    // The picture at the pixel size of a slot of width × height points (at
    // the screen's scale), when it is at least 1.5 times as wide as that;
    // the picture itself otherwise, and none for none. A slot without
    // pixels keeps the picture.
    static gfx::ImagePtr scaledImage(const gfx::ImagePtr& image, float width, float height);

    bool isEnableMoveable() const { return _isEnableMoveable; }
    // YES also adds a pan recogniser that does nothing but claim drags that
    // start on the image, while the touches still reach it.
    void setIsEnableMoveable(bool value);
    void setCom(const base::Strong<Component>& value) { com = value; }
    void setIsMoveScale(bool value) { isMoveScale = value; }
    void setDw(float value) { dw = value; }
    void setDh(float value) { dh = value; }
    void setIsCanGotoPage(bool value) { isCanGotoPage = value; }

    // ---- fields ----
    gfx::Point p1;   // touch-down point in the superview (one-finger move)
    gfx::Point p2;   // current touch point in the superview
    base::Strong<ICponentResponderHandle> responder;   // none before the first drag touch
    // Added at the touch-down on a pinch-scaled image, removed at its end.
    base::Strong<ui::PanGestureRecognizer> PanGesture;
    bool isMoveScale = false;
    // The behaviours of this touch's tap changed the page (cleared at each
    // touch-down).
    bool isCanGotoPage = false;
    base::Weak<Component> com;   // the owning component (not owned)
    float dw = 0;
    float dh = 0;

    // ---- actions ----
    void didGesture() {}
    void didTapGesture(ui::GestureRecognizer& recognizer);
    void onSwipeUp();

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    bool gestureRecognizerShouldReceiveTouch(ui::GestureRecognizer* recognizer, ui::Touch* touch) override;
    bool gestureRecognizerShouldBegin(ui::GestureRecognizer* recognizer) override;
    void prepareGestureRecognizers() override;

protected:
    // Releases the pan recogniser and the drag handler.
    void teardown() override;

private:
    base::Strong<ui::PanGestureRecognizer> makePan();
    // The object has behaviours for a swipe up.
    bool runsSwipeUp() const;
    // The drag handler, with this view as its view, made when first asked
    // for; none once the view is released.
    ICponentResponderHandle* dragHandler();
    bool _isEnableMoveable = false;
    bool _tapped = false;   // the current touch was handled as a tap
    bool _gesturesMade = false;   // the tap and the swipe exist
};
