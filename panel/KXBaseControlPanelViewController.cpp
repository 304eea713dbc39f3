/*
 * Gives the panels their see-through root view, hides that view while a photo is full screen, and
 * runs the single popup. loadView() wires the touch delegate and the photo notification, both
 * through weak references. The popup lives in popupController_ and popupView_, which are filled
 * and cleared together; either a dismissal without animation or the popup's own onDismiss handler
 * clears them, and teardown() cuts that handler off first.
 */
#include "panel/KXBaseControlPanelViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/gfx/Image.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/Window.h"

namespace {
constexpr char kPhotoFullscreenChange[] = "PhotoFullscreenChange";
} // namespace

KXBaseControlPanelViewController::~KXBaseControlPanelViewController() = default;

void KXBaseControlPanelViewController::loadView() {
    auto root = base::make<ClearView>(gfx::Rect{});
    root->autoresizingMask = ui::FlexibleAll;
    root->delegate = weakSelf<KXBaseControlPanelViewController>();
    setView(root);
    auto self = weakSelf<KXBaseControlPanelViewController>();
    auto& center = base::NotificationCenter::defaultCenter();
    // Dropping an earlier registration first keeps a second loadView() from handling each
    // notification twice.
    center.removeObserver(this, kPhotoFullscreenChange);
    center.addObserver(self, kPhotoFullscreenChange, base::Value(), [self](const base::Notification& n) {
        if (auto s = self.lock()) s->photoFullscreenChanged(n.object.asBool());
    });
}

void KXBaseControlPanelViewController::photoFullscreenChanged(bool lifted) {
    auto root = view();
    // A repeated notification must stop here: a second YES would read the already hidden view and
    // overwrite hiddenBeforePhoto_ with true, so the panel would stay hidden after the photo
    // closes.
    if (!root || lifted == hiddenForPhoto_) return;
    hiddenForPhoto_ = lifted;
    if (lifted) {
        hiddenBeforePhoto_ = root->isHidden();
        root->setHidden(true);
    } else if (!hiddenBeforePhoto_) {
        root->setHidden(false);
    }
}

void KXBaseControlPanelViewController::onTouchInside(gfx::Point /*point*/, const ui::Event* /*event*/) {}
void KXBaseControlPanelViewController::setup(const gfx::Rect& /*rect*/) {}
void KXBaseControlPanelViewController::refreshPanel(int /*index*/, int /*count*/, bool /*enableNav*/) {}
void KXBaseControlPanelViewController::enable() {}
void KXBaseControlPanelViewController::disable() {}
void KXBaseControlPanelViewController::popDown() {}
void KXBaseControlPanelViewController::dismissPopup() {}
void KXBaseControlPanelViewController::pageKeyPressed() {}

void KXBaseControlPanelViewController::presentPopupViewController(const base::Strong<ui::ViewController>& controller,
                                                                  bool animated) {
    if (!controller) return;
    // The old popup goes without animation because that path empties both fields at once, before
    // the new popup is stored in them.
    dismissPopupViewController(false);
    // Over the full-screen view that holds the panel (the book screen): it
    // turns with the interface, so the popup stays upright on a rotation.
    // Without a window, over the topmost view above the panel.
    auto root = view();
    // With window > book screen > pager > panel, the walk stops at the book screen, whose
    // superview is the window.
    ui::View* host = root.get();
    while (host->superview() && host->superview() != host->window()) host = host->superview();
    auto modal = ui::ModalContentView::show(controller->view(), host, animated);
    if (!modal) return;
    // show() is given only the view, so this reference holds the controller while the popup is up.
    popupController_ = controller;
    popupView_ = modal;
    // A tap on the background closes the popup: forget it then, unless a
    // newer popup has taken its place meanwhile.
    auto self = weakSelf<KXBaseControlPanelViewController>();
    // The plain pointer is only compared, not followed. A strong one would make the popup's own
    // handler keep the popup alive.
    ui::ModalContentView* shown = modal.get();
    modal->onDismiss = [self, shown] {
        auto s = self.lock();
        if (!s || s->popupView_.get() != shown) return;
        s->popupView_.reset();
        s->popupController_.reset();
    };
}

void KXBaseControlPanelViewController::dismissPopupViewController(bool animated) {
    // The local reference keeps the popup alive for the dismiss() call below, after the field is
    // reset.
    auto modal = popupView_;
    if (!modal) return;
    // With animation the fields stay filled until onDismiss clears them.
    if (!animated) {
        popupView_.reset();
        popupController_.reset();
    }
    modal->dismiss(animated);
}

void KXBaseControlPanelViewController::teardown() {
    if (auto modal = std::move(popupView_)) {
        // Removed before dismiss(), so that closing the popup does not call back into a panel
        // being torn down.
        modal->onDismiss = nullptr;
        modal->dismiss(false);
    }
    popupController_.reset();
    ui::ViewController::teardown();
}

base::Strong<ui::Button> KXBaseControlPanelViewController::getButtonWithFrame(const gfx::Rect& frame,
                                                                           const std::string& normalImg,
                                                                           const std::string& selectedImg,
                                                                           const base::Weak<base::Object>& target,
                                                                           std::function<void()> action) {
    auto button = ui::Button::create(ui::ButtonType::Custom);
    button->setBackgroundImage(gfx::Image::named(normalImg), ui::ControlStateNormal);
    auto selected = gfx::Image::named(selectedImg);
    button->setBackgroundImage(selected, ui::ControlStateSelected);
    button->setBackgroundImage(selected, ui::ControlStateHighlighted);
    // A selected button under a finger is in both states at once, so the combination gets its own
    // entry.
    button->setBackgroundImage(selected, ui::ControlStateSelected | ui::ControlStateHighlighted);
    button->addTarget(target, std::move(action), ui::ControlEventTouchUpInside);
    button->setFrame(frame);
    return button;
}
