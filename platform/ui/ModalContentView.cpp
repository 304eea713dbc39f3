/*
 * Puts a content view over a host on a dimmed background and takes it off again. The show call
 * builds the view, centres the content and adds it to the host; a background tap, Esc or a direct
 * call then leads through dismiss to finish, at once or after the fade. The shown flag falls when
 * dismissing begins, so later requests during the fade do nothing.
 */
#include "platform/ui/ModalContentView.h"

#include "platform/ui/Application.h"
#include "platform/ui/Touch.h"
#include "platform/ui/Window.h"

namespace ui {

ModalContentView::ModalContentView() {
    setBackgroundColor(gfx::Color{0, 0, 0, kDimAlpha});
    autoresizingMask = FlexibleWidth | FlexibleHeight;
}

ModalContentView::~ModalContentView() = default;

base::Strong<ModalContentView> ModalContentView::show(const base::Strong<View>& content, View* host, bool animated) {
    if (!content) return nullptr;
    base::Strong<Window> keyWindow;
    if (!host) {
        keyWindow = Application::shared().keyWindow();
        host = keyWindow.get();
    }
    if (!host) return nullptr;
    auto modal = base::make<ModalContentView>();
    modal->content_ = content;
    if (host == host->window()) {
        // A window is held upright; the modal view turns with the interface.
        modal->autoresizingMask = AutoresizingNone;
        static_cast<Window*>(host)->placeFullScreen(modal.get());
    } else {
        modal->setFrame(host->bounds());
    }
    modal->addSubview(content);
    // Centres the content before the view joins the host, so it is in place from the start of the
    // fade.
    modal->layoutSubviews();
    host->addSubview(modal);
    modal->shown_ = true;
    if (animated) {
        modal->setAlpha(0);
        View::animate(kFadeDuration, [m = modal.get()] { m->setAlpha(1); });
    }
    return modal;
}

void ModalContentView::layoutSubviews() {
    // The content may have been moved to another parent meanwhile; its position is then no longer
    // this view's concern.
    if (!content_ || content_->superview() != this) return;
    content_->setCenter(bounds().center());
}

void ModalContentView::dismiss(bool animated) {
    if (!shown_) return;
    shown_ = false;
    if (!animated) {
        finish();
        return;
    }
    // Held weakly, so the completion finds nothing to finish if the view is gone before the fade
    // ends.
    auto self = weakSelf<ModalContentView>();
    View::animate(kFadeDuration, [this] { setAlpha(0); }, [self](bool) {
        if (auto s = self.lock()) s->finish();
    });
}

void ModalContentView::finish() {
    // Leaving the superview may drop the last other reference, and onDismiss is still needed after
    // that.
    auto keep = strongSelf<ModalContentView>();
    if (content_ && content_->superview() == this) content_->removeFromSuperview();
    removeFromSuperview();
    // The callback is moved out and the member cleared before the call, so it runs once even if it
    // calls back into this view.
    if (auto done = std::move(onDismiss)) {
        onDismiss = nullptr;
        done();
    }
}

void ModalContentView::touchesBegan(const TouchSet& touches, const Event* /*event*/) {
    // Only touches that began on the background itself (not passed up from
    // the content) close the view.
    touchBeganOutside_ = false;
    for (const auto& t : touches)
        if (t && t->view().get() == this) touchBeganOutside_ = true;
}

void ModalContentView::touchesEnded(const TouchSet& touches, const Event* /*event*/) {
    bool outside = false;
    for (const auto& t : touches)
        if (t && t->view().get() == this) outside = true;
    if (outside && touchBeganOutside_ && dismissesOnBackgroundTap) dismiss(true);
    touchBeganOutside_ = false;
}

bool ModalContentView::performEscape() {
    if (!shown_) return false;
    dismiss(true);
    return true;
}

void ModalContentView::teardown() {
    shown_ = false;
    // Tearing down drops the callback without running it.
    onDismiss = nullptr;
    content_.reset();
    View::teardown();
}

} // namespace ui
