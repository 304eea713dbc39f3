#pragma once
// An alert: a title, a message and buttons in a panel over a dimmed,
// alert-level window that blocks everything below it. Button indices: the
// cancel button is 0 when there is one, then the others in order. A button
// tap calls the delegate's clicked(index), then dismisses the alert, then
// calls didDismiss(index) on the next turn. The alert stays alive while it
// is shown. Texts are shown as given.
#include "platform/ui/View.h"

#include <memory>
#include <string>
#include <vector>

namespace ui {

class Alert;
class Window;
class Button;
class Label;

class AlertDelegate {
public:
    virtual ~AlertDelegate() = default;
    virtual void alertViewClickedButtonAtIndex(Alert* /*alert*/, int /*index*/) {}
    virtual void alertViewDidDismissWithButtonIndex(Alert* /*alert*/, int /*index*/) {}
};

class Alert : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Alert(std::string title, std::string message, std::weak_ptr<AlertDelegate> delegate,
          std::string cancelTitle, std::vector<std::string> otherTitles);

public:
    static base::Strong<Alert> create(const std::string& title, const std::string& message,
                                      std::weak_ptr<AlertDelegate> delegate, const std::string& cancelTitle,
                                      const std::vector<std::string>& otherTitles = {}) {
        return base::make<Alert>(title, message, std::move(delegate), cancelTitle, otherTitles);
    }

    const std::string& title() const { return title_; }
    void setTitle(const std::string& title) { title_ = title; }
    const std::string& message() const { return message_; }
    void setMessage(const std::string& message) { message_ = message; }
    void setDelegate(const std::weak_ptr<AlertDelegate>& d) { delegate_ = d; }
    std::shared_ptr<AlertDelegate> delegate() const { return delegate_.lock(); }

    int numberOfButtons() const { return int(buttons_.size()); }
    // −1 without a cancel button.
    int cancelButtonIndex() const { return hasCancel_ ? 0 : -1; }
    std::string buttonTitleAtIndex(int index) const;
    int addButtonWithTitle(const std::string& title);

    void show();
    bool isVisible() const { return visible_; }
    // Dismisses without the clicked callback; didDismiss still comes on the
    // next turn.
    void dismiss(int index, bool animated);
    // A tap on button `index` (the test seam).
    void answer(int index);

    // Alerts shown now, oldest first.
    static std::vector<base::Strong<Alert>> visibleAlerts();

    void layoutSubviews() override;

protected:
    void teardown() override;

private:
    void build();
    std::string title_, message_;
    std::weak_ptr<AlertDelegate> delegate_;
    std::vector<std::string> buttons_;
    bool hasCancel_ = false;
    bool visible_ = false;
    base::Strong<Window> window_;
    base::Strong<Label> titleLabel_, messageLabel_;
    std::vector<base::Strong<Button>> buttonViews_;
};

} // namespace ui
