#pragma once
// The drag handler of image objects. The image view (KXImage) and the zoom
// host (KXScrollView) each own one and hand it their touch begin, move and
// end; it is not part of the responder chain and gets nothing else.
//
// At every touch-down it picks the view to move: the owning view, or its
// superview when that is a zoom host, and copies that view's component,
// press-scale flag and drag flag. A draggable view follows the finger: freely,
// or along the straight path between the object's two story-telling points
// (held within 30 points past either end along the path's main direction),
// and the object's linked containers follow every step. Press-scale grows
// the view by 5 % while the finger is down. On release a story-telling
// object snaps back into the box of its two points.
//
// Two story-telling points that coincide give the path no direction: every
// step is then zero, so the object stays where it is and its linked
// containers get a zero offset.
#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/Responder.h"

class Component;
namespace ui { class View; }

class ICponentResponderHandle : public ui::Responder {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ICponentResponderHandle();

public:
    ~ICponentResponderHandle() override;

    // The owning view (not owned), set once by the owner.
    void setResponderView(const base::Weak<ui::View>& view) { _responderView = view; }
    base::Strong<ui::View> responderView() const { return _responderView.lock(); }
    // The component copied at the last touch-down (none before the first).
    base::Strong<Component> com() const { return _com.lock(); }
    // The view moved by the current drag (chosen at touch-down).
    base::Strong<ui::View> curView() const { return _curView.lock(); }

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    // Does nothing; the owners end a cancelled drag themselves.
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

    // Grows (w > 0) or shrinks the linked containers of the component's
    // container over 0.5 s.
    void runLinkageContainerWidth(float w, float h);
    // Animates the view's transform, over 0.5 s, scaled by 1.05 (the sizes do
    // not change the factor).
    void beganScaleWithWidth(float w, float h, ui::View* view);
    // The same, scaled by 1 / 1.05.
    void stopScaleWithWidth(float w, float h, ui::View* view);

    // ---- fields ----
    gfx::Point p1;              // finger at the previous step, in the moved view's superview
    gfx::Point p2;              // finger at this step
    gfx::Point startPoint;      // first story-telling point
    gfx::Point distancePoint;   // second story-telling point
    float k = 0;                // slope of the path
    bool isStoryTelling = false;
    bool isMoveScale = false;
    float dw = 0;
    float dh = 0;
    bool isEnableMoveable = false;

private:
    gfx::Point touchPoint(const ui::TouchSet& touches) const;

    base::Weak<ui::View> _curView;
    base::Weak<Component> _com;
    base::Weak<ui::View> _responderView;
};
