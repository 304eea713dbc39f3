#pragma once
// The zoom host of image objects: a scroll view holding the KXImage of a
// zoomable or long picture. Every tap on it posts "PageViewTap" and then
// runs the object's mouse-up behaviours; a touch-down on it runs the click
// behaviours; its drag handler moves it while `isEnableMoveable` is set; a
// touch that ends inside it runs the mouse-up behaviours.
//
// Its tap recogniser cancels the touches of a recognised tap; a cancelled
// touch ends the drag it began (press-scale undone, snap back), without
// running any behaviour.
#include "platform/ui/ScrollView.h"

class Component;
class ICponentResponderHandle;
namespace ui { class GestureRecognizer; }

class KXScrollView : public ui::ScrollView {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXScrollView();

public:
    ~KXScrollView() override;

    static base::Strong<KXScrollView> create(const gfx::Rect& frame);

    // Clear background, zoom scale range 1 to 1 without bounce, a drag
    // handler with this view as its view, and a tap recogniser.
    void initWithFrame(const gfx::Rect& frame);

    void setCom(const base::Strong<Component>& value) { com = value; }
    void setIsEnableMoveable(bool value) { isEnableMoveable = value; }
    void setIsMoveScale(bool value) { isMoveScale = value; }

    // ---- fields ----
    base::Strong<ICponentResponderHandle> responder;
    bool isEnableMoveable = false;
    bool isMoveScale = false;
    base::Weak<Component> com;   // the owning component (not owned)

    void tapGesture(ui::GestureRecognizer& recognizer);

    void touchesBegan(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesMoved(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesEnded(const ui::TouchSet& touches, const ui::Event* event) override;
    void touchesCancelled(const ui::TouchSet& touches, const ui::Event* event) override;

protected:
    // Releases the drag handler.
    void teardown() override;
};
