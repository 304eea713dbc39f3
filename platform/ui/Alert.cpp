/*
 * Builds a fixed-width alert panel, puts it in a window of its own, and reports the answer to a
 * weakly held delegate. show() registers the alert in a static list that owns it, builds the
 * labels and buttons, and centres the panel over a dimmed layer. A tap goes through answer() to
 * dismiss(), which takes the window down at once but leaves the list entry in place until the
 * posted did-dismiss callback has run.
 */
#include "platform/ui/Alert.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/TextLayout.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"
#include "platform/ui/Window.h"

#include <algorithm>

namespace ui {

namespace {
std::vector<base::Strong<Alert>>& shown() {
    static std::vector<base::Strong<Alert>> list;
    static bool registered = false;
    if (!registered) {
        registered = true;
        // The list is moved into a local before it is cleared, so alerts destroyed by the reset
        // find it already empty if their teardown reaches back here.
        base::onTestReset("ui.Alert", [] {
            auto l = std::move(list);
            list.clear();
        });
    }
    return list;
}
constexpr float kWidth = 280;
constexpr float kButtonHeight = 44;
} // namespace

Alert::Alert(std::string title, std::string message, std::weak_ptr<AlertDelegate> delegate,
             std::string cancelTitle, std::vector<std::string> otherTitles)
    : View(gfx::Rect{0, 0, kWidth, 120}), title_(std::move(title)), message_(std::move(message)),
      delegate_(std::move(delegate)) {
    // An empty title adds no button, so indices stay dense: cancel "No" with others "A", "" and
    // "B" gives 0, 1 and 2. Without a cancel title, "A" would be 0.
    if (!cancelTitle.empty()) {
        buttons_.push_back(std::move(cancelTitle));
        hasCancel_ = true;
    }
    for (auto& t : otherTitles)
        if (!t.empty()) buttons_.push_back(t);
    setBackgroundColor(gfx::Color::fromWhite(0.97f));
    layer()->setCornerRadius(8);
}

// Returns a copy that shares ownership, so the caller can dismiss alerts while looping over it. A
// dismissed alert is still listed until its did-dismiss callback has run.
std::vector<base::Strong<Alert>> Alert::visibleAlerts() { return shown(); }

std::string Alert::buttonTitleAtIndex(int index) const {
    if (index < 0 || index >= int(buttons_.size())) return {};
    return buttons_[std::size_t(index)];
}

// Returns the new button's index. On an alert already on screen the button gets a view only at the
// next build().
int Alert::addButtonWithTitle(const std::string& title) {
    buttons_.push_back(title);
    return int(buttons_.size()) - 1;
}

void Alert::build() {
    if (!titleLabel_) {
        titleLabel_ = Label::create();
        titleLabel_->setFont(gfx::Font::boldSystem(17));
        titleLabel_->setTextAlignment(gfx::TextAlignment::Center);
        titleLabel_->setNumberOfLines(0);
        messageLabel_ = Label::create();
        messageLabel_->setFont(gfx::Font::system(15));
        messageLabel_->setTextAlignment(gfx::TextAlignment::Center);
        messageLabel_->setNumberOfLines(0);
        addSubview(titleLabel_);
        addSubview(messageLabel_);
    }
    titleLabel_->setText(title_);
    messageLabel_->setText(message_);
    // Labels are kept between showings, but buttons are rebuilt because titles may have been added
    // since the last one.
    for (auto& b : buttonViews_) b->removeFromSuperview();
    buttonViews_.clear();
    // The alert owns its button views, so a strong reference held by a button would form a cycle.
    base::Weak<base::Object> self = weak_from_this();
    for (std::size_t i = 0; i < buttons_.size(); ++i) {
        auto b = Button::create();
        b->setTitle(buttons_[i], ControlStateNormal);
        b->setTitleColor(gfx::Color(0.0f, 0.48f, 1.0f), ControlStateNormal);
        b->setTitleFont(i == 0 && hasCancel_ ? gfx::Font::boldSystem(17) : gfx::Font::system(17));
        int index = int(i);
        b->addTarget(self, [this, index] { answer(index); }, ControlEventTouchUpInside);
        addSubview(b);
        buttonViews_.push_back(b);
    }
    layoutSubviews();
}

void Alert::layoutSubviews() {
    // Layout may be requested before build() has created the labels.
    if (!titleLabel_) return;
    float y = 16;
    float w = kWidth - 32;
    gfx::Size t = gfx::TextLayout::measure(title_, titleLabel_->font(), {w, 0});
    titleLabel_->setFrame({16, y, w, t.height});
    // A title measuring zero height adds no gap. With a title 20 high and a message 18 high, y
    // runs 16, 44, 78, and one row of buttons ends the panel at 122.
    y += t.height + (t.height > 0 ? 8 : 0);
    gfx::Size m = gfx::TextLayout::measure(message_, messageLabel_->font(), {w, 0});
    messageLabel_->setFrame({16, y, w, m.height});
    y += m.height + 16;
    // Two buttons share a row; more stack.
    if (buttonViews_.size() == 2) {
        buttonViews_[0]->setFrame({0, y, kWidth / 2, kButtonHeight});
        buttonViews_[1]->setFrame({kWidth / 2, y, kWidth / 2, kButtonHeight});
        y += kButtonHeight;
    } else {
        for (auto& b : buttonViews_) {
            b->setFrame({0, y, kWidth, kButtonHeight});
            y += kButtonHeight;
        }
    }
    gfx::Rect b = bounds();
    if (b.size.height != y) {
        // The centre is saved and put back so that a change of height spreads evenly above and
        // below it.
        gfx::Point c = center();
        setBounds({b.origin, {kWidth, y}});
        setCenter(c);
    }
}

void Alert::show() {
    if (visible_) return;
    visible_ = true;
    auto self = std::static_pointer_cast<Alert>(shared_from_this());
    // From here the list keeps the alert alive, even if the caller drops its own reference.
    shown().push_back(self);
    build();
    window_ = Window::create();
    window_->setWindowLevel(Window::LevelAlert);
    // Dims and blocks everything below.
    auto dim = View::create(window_->bounds());
    dim->setBackgroundColor(gfx::Color(0, 0, 0, 0.4f));
    window_->addSubview(dim);
    auto holder = View::create();
    window_->placeFullScreen(holder.get());
    window_->addSubview(holder);
    holder->addSubview(self);
    gfx::Rect hb = holder->bounds();
    setCenter({hb.midX(), hb.midY()});
    window_->setHidden(false);   // shown without taking the key from the app's window
}

void Alert::dismiss(int index, bool /*animated*/) {
    if (!visible_) return;
    // Cleared first, so a nested or repeated dismiss() returns at once and the delegate hears of
    // one dismissal.
    visible_ = false;
    auto self = std::static_pointer_cast<Alert>(shared_from_this());
    removeFromSuperview();
    if (window_) {
        window_->setHidden(true);
        Application::shared().removeWindow(window_.get());
        window_.reset();
    }
    auto weakSelf = base::Weak<Alert>(self);
    // The capture is weak because the list still owns the alert. If a test reset empties the list
    // first, the callback is dropped. The entry is erased last, after the delegate has been told.
    base::RunLoop::main().post([weakSelf, index] {
        auto a = weakSelf.lock();
        if (!a) return;
        if (auto d = a->delegate()) d->alertViewDidDismissWithButtonIndex(a.get(), index);
        std::erase(shown(), a);
    });
}

void Alert::answer(int index) {
    if (!visible_ || index < 0 || index >= int(buttons_.size())) return;
    auto self = std::static_pointer_cast<Alert>(shared_from_this());
    // The delegate may call dismiss() itself here. The call below then does nothing, and
    // did-dismiss carries the index the delegate chose.
    if (auto d = delegate()) d->alertViewClickedButtonAtIndex(this, index);
    dismiss(index, true);
}

void Alert::teardown() {
    if (window_) {
        window_->setHidden(true);
        window_.reset();
    }
    View::teardown();
}

} // namespace ui
