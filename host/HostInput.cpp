#include "host/HostInput.h"

#include "book/KXBookController.h"
#include "book/bookLoom.h"
#include "page/KXPageTurner.h"
#include "platform/base/EventLog.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Device.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/Responder.h"
#include "platform/ui/SearchBar.h"
#include "platform/ui/Touches.h"
#include "platform/ui/View.h"
#include "platform/ui/Window.h"
#include "readers/EPubViewController.h"
#include "readers/KXReaderViewController.h"

#include <algorithm>
#include <cmath>
#include <utility>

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

namespace {

// The first view in `view`'s tree, in drawing order, that takes typed text
// and is not hidden.
base::Strong<ui::View> textFieldIn(const base::Strong<ui::View>& view) {
    if (!view || view->isHidden()) return nullptr;
    if (view->canBecomeFirstResponder()) return view;
    for (const auto& sub : view->subviews())
        if (auto field = textFieldIn(sub)) return field;
    return nullptr;
}

// The frontmost open popup with a text field in `view`'s tree, and that
// field: subviews from the last to the first, each before the view that
// holds it; hidden and transparent views, and what they hold, are passed
// over (as Esc passes them).
std::pair<base::Strong<ui::View>, base::Strong<ui::View>> textPopupIn(const base::Strong<ui::View>& view) {
    if (!view || view->isHidden() || view->alpha() < 0.01f) return {};
    const auto subs = view->subviews();
    for (auto it = subs.rbegin(); it != subs.rend(); ++it)
        if (auto found = textPopupIn(*it); found.first) return found;
    if (!view->isOpenPopup()) return {};
    // A shown popup's field: the content of a modal one, or its own.
    base::Strong<ui::View> content = view;
    if (auto modal = std::dynamic_pointer_cast<ui::ModalContentView>(view)) content = modal->contentView();
    if (auto field = textFieldIn(content)) return {view, field};
    return {};
}

// The frontmost open popup with a text field, frontmost window first.
std::pair<base::Strong<ui::View>, base::Strong<ui::View>> topTextPopup() {
    for (const auto& window : ui::Application::shared().windowsFrontToBack())
        if (auto found = textPopupIn(window); found.first) return found;
    return {};
}

// Left and Right in a document book's reader screen turn its pages, as its
// swipes and edge taps do; YES for them (also at the first or last page,
// where nothing turns), NO for the other keys.
bool readerKey(const bookLoom& book, std::string_view name) {
    if (name != "left" && name != "right") return false;
    const bool forward = name == "right";
    const auto& controller = book.bookController;
    if (!controller) return false;
    if (auto epub = std::dynamic_pointer_cast<EPubViewController>(controller->ePubViewController)) {
        epub->turnPage(forward);
        return true;
    }
    auto pdf = std::dynamic_pointer_cast<KXReaderViewController>(controller->readerViewController);
    if (!pdf || !pdf->isPDFBookType) return false;
    if (forward) pdf->incrementPageNumber();
    else pdf->decrementPageNumber();
    return true;
}

} // namespace

base::Strong<ui::Responder> HostInput::popupTextField() { return topTextPopup().second; }

base::Strong<ui::View> HostInput::textPopup() { return topTextPopup().first; }

void HostInput::typeText(const std::string& text) {
    base::Strong<ui::Responder> responder = ui::Responder::firstResponder();
    if (!responder) {
        // After a search the field lets the focus go; typing in the popup
        // still edits it.
        responder = popupTextField();
        if (!responder || !responder->becomeFirstResponder()) return;
    }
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
    // Esc closes what lies on top (a popup, a list, a navigation view, a
    // full-screen view, a popover), frontmost window first; NO when nothing
    // is open.
    auto escape = [] {
        for (const auto& window : ui::Application::shared().windowsFrontToBack())
            if (window && ui::View::escapeFrontmost(*window)) return true;
        return false;
    };
    // A popup with a text field has the keys: Esc closes it (the field lets
    // the focus go first; a popup that cannot close itself is closed by what
    // holds it), and no key turns the page behind it.
    if (base::Strong<ui::View> popup = textPopup()) {
        if (name == "escape") {
            if (base::Strong<ui::Responder> responder = ui::Responder::firstResponder()) responder->resignFirstResponder();
            if (!ui::View::escapeFrontmost(*popup)) escape();
        }
        return true;
    }
    if (name == "escape") return escape();
    base::Strong<bookLoom> book = bookLoom::openedBook();
    base::Strong<KXPageTurner> turner =
        book && book->bookController ? book->bookController->getFlipController() : nullptr;
    if (!turner) return book && readerKey(*book, name);
    // A key pressed while the pages turn is kept by the turner for the
    // turn's end.
    if (name == "left") turner->pressPageKey(KXPageTurner::PageKey::Previous);
    else if (name == "right") turner->pressPageKey(KXPageTurner::PageKey::Next);
    else if (name == "home") turner->pressPageKey(KXPageTurner::PageKey::Home);
    else if (name == "back") turner->pressPageKey(KXPageTurner::PageKey::Back);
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
