#pragma once
// Turns the desktop window's input into the toolkit's: fingers into
// injected touches, keys into page turns, device rotations and
// accelerometer tilts, typed text into the first responder, window events
// into the application's lifecycle.
#include "platform/render/Presenter.h"

#include <functional>
#include <string>
#include <string_view>
#include <vector>

class HostInput : public render::PresenterInput {
public:
    // Touch ids of the fingers: the first is kFirstFinger, the pinch's
    // mirrored finger the next one.
    static constexpr int kFirstFinger = 1;

    void touches(render::TouchPhase phase, const std::vector<gfx::Point>& points) override;
    void textTyped(const std::string& text) override;
    void rotateDevice(int orientation) override;
    void tilt(float dx, float dy) override;
    // "left" and "right" turn the open book to its previous and next page,
    // "home" to its home page, "back" back to the page before the current
    // one in its go-back history; NO when no book with a page turner is
    // open.
    bool key(const std::string& name) override { return pressKey(name); }
    void lifecycle(render::LifecycleEvent event) override;

    // Typed text for the first responder, from the window and from scripts:
    // "\b" deletes backward; "\n" on a search bar presses its search
    // button, elsewhere it is text. Nothing without a first responder.
    static void typeText(const std::string& text);

    // The page keys of the window and of scripts: "left", "right", "home",
    // "back".
    // Logs "host key NAME"; YES when an open book's turner took it.
    static bool pressKey(std::string_view name);

    // Called after a rotation, when the upright screen may have turned.
    std::function<void()> onRotate;

    // The tilt given so far, in g, each axis within [-1, 1].
    float tiltX() const { return tiltX_; }
    float tiltY() const { return tiltY_; }

private:
    std::vector<gfx::Point> down_;   // where each finger now is
    float tiltX_ = 0, tiltY_ = 0;
};
