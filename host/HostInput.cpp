#include "host/HostInput.h"

#include "book/KXBookController.h"
#include "book/bookLoom.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Touches.h"

#include <algorithm>
#include <cmath>

void HostInput::touches(render::TouchPhase phase, const std::vector<gfx::Point>& points) {
    using render::TouchPhase;
    switch (phase) {
    case TouchPhase::Began:
        // A new press while fingers are still down ends the old ones first.
        for (std::size_t i = 0; i < down_.size(); ++i) ui::Touches::cancel(kFirstFinger + int(i));
        down_ = points;
        for (std::size_t i = 0; i < down_.size(); ++i) ui::Touches::down(kFirstFinger + int(i), down_[i]);
        break;
    case TouchPhase::Moved:
        for (std::size_t i = 0; i < down_.size() && i < points.size(); ++i) {
            if (points[i] == down_[i]) continue;
            down_[i] = points[i];
            ui::Touches::move(kFirstFinger + int(i), down_[i]);
        }
        break;
    case TouchPhase::Ended:
        for (std::size_t i = 0; i < down_.size(); ++i) {
            if (i < points.size() && !(points[i] == down_[i])) ui::Touches::move(kFirstFinger + int(i), points[i]);
            ui::Touches::up(kFirstFinger + int(i));
        }
        down_.clear();
        break;
    case TouchPhase::Cancelled:
        for (std::size_t i = 0; i < down_.size(); ++i) ui::Touches::cancel(kFirstFinger + int(i));
        down_.clear();
        break;
    }
}

void HostInput::textTyped(const std::string& text) { typeText(text); }

void HostInput::typeText(const std::string& text) {
    base::Strong<ui::Responder> responder = ui::Responder::firstResponder();
    if (!responder) return;
    if (text == "\b") {
        responder->deleteBackward();
    } else if (text == "\n") {
        // Return on a search bar is its search button, as on a keyboard.
        if (auto* bar = dynamic_cast<ui::SearchBar*>(responder.get())) bar->pressSearch();
        else responder->insertText(text);
    } else {
        responder->insertText(text);
    }
}

void HostInput::rotateDevice(int orientation) {
    ui::Device::current().rotate(orientation);
    base::logEvent("host", "rotate " + std::to_string(orientation) + " interface=" +
                               std::to_string(ui::Application::shared().statusBarOrientation()));
    if (onRotate) onRotate();
}

void HostInput::tilt(float dx, float dy) {
    tiltX_ = std::clamp(tiltX_ + dx, -1.0f, 1.0f);
    tiltY_ = std::clamp(tiltY_ + dy, -1.0f, 1.0f);
    // Gravity keeps its length: what is not along x and y points out of the
    // back of a device lying face up.
    double rest = 1.0 - double(tiltX_) * tiltX_ - double(tiltY_) * tiltY_;
    double z = rest > 0 ? -std::sqrt(rest) : 0.0;
    ui::Accelerometer::shared().inject(tiltX_, tiltY_, z);
}

bool HostInput::pressKey(std::string_view name) {
    base::logEvent("host", "key " + std::string(name));
    base::Strong<bookLoom> book = bookLoom::openedBook();
    base::Strong<KXPageTurner> turner =
        book && book->bookController ? book->bookController->getFlipController() : nullptr;
    if (!turner) return false;
    if (name == "left") turner->prePage();
    else if (name == "right") turner->nextPage();
    else if (name == "home") turner->homePage();
    else if (name == "back") turner->returnToLastPage(true);
    else return false;
    return true;
}

void HostInput::lifecycle(render::LifecycleEvent event) {
    ui::Application& app = ui::Application::shared();
    switch (event) {
    case render::LifecycleEvent::WillResignActive:
        app.simulateResignActive();
        break;
    case render::LifecycleEvent::DidEnterBackground:
        app.simulateBackground();
        break;
    case render::LifecycleEvent::WillEnterForeground:
        // Coming back to the foreground also makes the application active.
        app.simulateForeground();
        break;
    case render::LifecycleEvent::DidBecomeActive:
        if (!app.isActive()) app.simulateBecomeActive();
        break;
    case render::LifecycleEvent::WillTerminate:
        app.simulateTerminate();
        break;
    }
}
