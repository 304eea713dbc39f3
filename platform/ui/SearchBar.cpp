/*
 * Keeps the typed text and a placeholder, shows one of them in a label, and reports editing to a
 * weakly held delegate. Keyboard input comes in through insertText and deleteBackward, which
 * change text_, redraw through refreshField and then tell the delegate. A tap or typeText first
 * makes the bar first responder, which sends the begin-editing message.
 */
#include "platform/ui/SearchBar.h"

#include "platform/ui/ImageView.h"
#include "platform/ui/Label.h"

namespace ui {

SearchBar::SearchBar() : SearchBar(gfx::Rect{0, 0, 320, 44}) {}

SearchBar::SearchBar(const gfx::Rect& frame) : View(frame) {
    background_ = ImageView::create({0, 0, frame.size.width, frame.size.height});
    background_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    background_->setBackgroundColor(tintColor);
    // At the default 320 by 44 the field is 304 by 30 at (8, 7), and its label is 288 wide, 8
    // points in from either side.
    field_ = View::create({8, 7, frame.size.width - 16, frame.size.height - 14});
    field_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    field_->setBackgroundColor(gfx::Color::white());
    field_->layer()->setCornerRadius(5);
    field_->setUserInteractionEnabled(false);
    fieldLabel_ = Label::create({8, 0, frame.size.width - 32, frame.size.height - 14});
    fieldLabel_->autoresizingMask = FlexibleWidth | FlexibleHeight;
    fieldLabel_->setFont(gfx::Font::system(14));
    field_->addSubview(fieldLabel_);
    addSubview(background_);
    addSubview(field_);
    refreshField();
}

void SearchBar::refreshField() {
    if (!fieldLabel_) return;
    if (text_.empty()) {
        fieldLabel_->setText(placeholder_);
        fieldLabel_->setTextColor(gfx::Color::gray());
    } else {
        fieldLabel_->setText(text_);
        fieldLabel_->setTextColor(gfx::Color::black());
    }
}

void SearchBar::setText(const std::string& text) {
    text_ = text;
    refreshField();
}

void SearchBar::setPlaceholder(const std::string& placeholder) {
    placeholder_ = placeholder;
    refreshField();
}

bool SearchBar::becomeFirstResponder() {
    // Read before the base call changes it, so a tap on a bar already being edited sends no second
    // begin-editing message.
    bool was = isFirstResponder();
    if (!View::becomeFirstResponder()) return false;
    if (!was)
        if (auto d = delegate()) d->searchBarTextDidBeginEditing(this);
    return true;
}

bool SearchBar::resignFirstResponder() {
    bool was = isFirstResponder();
    View::resignFirstResponder();
    if (was)
        if (auto d = delegate()) d->searchBarTextDidEndEditing(this);
    return true;
}

void SearchBar::insertText(const std::string& text) {
    if (text.empty()) return;
    text_ += text;
    refreshField();
    if (auto d = delegate()) d->searchBarTextDidChange(this, text_);
}

void SearchBar::deleteBackward() {
    if (text_.empty()) return;
    // Steps back over UTF-8 continuation bytes (10xxxxxx) so that a whole character goes: for "é",
    // bytes C3 A9, i moves from 1 to 0 and both are erased.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    text_.erase(i);
    refreshField();
    if (auto d = delegate()) d->searchBarTextDidChange(this, text_);
}

void SearchBar::typeText(const std::string& text) {
    becomeFirstResponder();
    insertText(text);
}

void SearchBar::pressSearch() {
    // Holds the bar alive through the callback, in which the delegate may release it.
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarSearchButtonClicked(this);
}

void SearchBar::pressCancel() {
    auto keep = weak_from_this().lock();
    if (auto d = delegate()) d->searchBarCancelButtonClicked(this);
}

void SearchBar::touchesEnded(const TouchSet&, const Event*) { becomeFirstResponder(); }

void SearchBar::layoutSubviews() { refreshField(); }

} // namespace ui
