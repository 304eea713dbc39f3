#pragma once
// Turns the desktop window's input into the toolkit's: fingers into
// injected touches, keys into page turns, device rotations and
// accelerometer tilts, typed text into the first responder, window events
// into the application's lifecycle.
#include "platform/render/Presenter.h"
#include "platform/base/Object.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

namespace ui {
class Responder;
class View;
} // namespace ui

class HostInput : public render::PresenterInput {
public:
    // Touch ids of the fingers: the first is kFirstFinger, the pinch's
    // mirrored finger the next one.
    static constexpr int kFirstFinger = 1;

    void touches(render::TouchPhase phase, const std::vector<gfx::Point>& points) override;
    void textTyped(const std::string& text) override;
    void rotateDevice(int orientation) override;
    void tilt(float dx, float dy) override;
    // "left" and "right" turn the open book to its previous and next page
    // (in a PDF or EPUB book's reader screen too), "home" to its home page,
    // "back" back to the page before the current one in its go-back
    // history; NO when no book with a page turner or reader screen is open.
    bool key(const std::string& name) override { return pressKey(name); }
    void lifecycle(render::LifecycleEvent event) override;

    // Typed text for the first responder, from the window and from scripts:
    // "\b" deletes backward; "\n" on a search bar presses its search
    // button, elsewhere it is text. Without a first responder it goes to
    // the text field of an open popup (which takes the focus again, as
    // after a search); otherwise nowhere.
    static void typeText(const std::string& text);

    // The page keys of the window and of scripts: "left", "right", "home",
    // "back", and "escape", which closes what lies on top of the screen (a
    // popup, the thumbnails, a full-screen photo, a reader's popover).
    // Logs "host key NAME"; YES when an open book's turner took it, or Esc
    // closed something (NO: nothing was open, and the window quits). While
    // a popup with a text field is open no key turns a page: the keys are
    // its own (YES, and nothing happens for a page key).
    static bool pressKey(std::string_view name);

    // The text field of the popup open over the screen (the frontmost open
    // popup, or list a button opened, that shows a view taking typed text),
    // or none. While there is one the window sends its typing there.
    static base::Strong<ui::Responder> popupTextField();
    // The open popup that holds popupTextField(), or none.
    static base::Strong<ui::View> textPopup();

    // Called after a rotation, when the upright screen may have turned.
    std::function<void()> onRotate;

    // The tilt given so far, in g, each axis within [-1, 1].
    float tiltX() const { return tiltX_; }
    float tiltY() const { return tiltY_; }

private:
    std::vector<gfx::Point> down_;   // where each finger now is
    float tiltX_ = 0, tiltY_ = 0;
};
