/*
 * Holds an editable text with its font and colour and draws it word-wrapped. The text, font and
 * colour setters store the value and ask for a redraw. insertText and deleteBackward also tell the
 * delegate of the change, which setText does not.
 */
#include "platform/ui/TextView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"

namespace ui {

TextView::TextView() : TextView(gfx::Rect{}) {}

TextView::TextView(const gfx::Rect& frame) : View(frame) {
    setBackgroundColor(gfx::Color::white());
    setContentMode(ContentMode::Redraw);
}

void TextView::setText(const std::string& text) {
    text_ = text;
    setNeedsDisplay();
}

void TextView::setFont(const gfx::Font& font) {
    font_ = font;
    setNeedsDisplay();
}

void TextView::setTextColor(gfx::Color color) {
    textColor_ = color;
    setNeedsDisplay();
}

// The state from before the base call is kept so that a view already first responder does not
// report the start of editing a second time.
bool TextView::becomeFirstResponder() {
    bool was = isFirstResponder();
    if (!View::becomeFirstResponder()) return false;
    if (!was)
        if (auto d = delegate_.lock()) d->textViewDidBeginEditing(this);
    return true;
}

bool TextView::resignFirstResponder() {
    bool was = isFirstResponder();
    View::resignFirstResponder();
    if (was)
        if (auto d = delegate_.lock()) d->textViewDidEndEditing(this);
    return true;
}

void TextView::insertText(const std::string& text) {
    if (!editable || text.empty()) return;
    text_ += text;
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textViewDidChange(this);
}

void TextView::deleteBackward() {
    if (!editable || text_.empty()) return;
    // Remove one UTF-8 character.
    std::size_t i = text_.size() - 1;
    while (i > 0 && (static_cast<unsigned char>(text_[i]) & 0xC0) == 0x80) --i;
    // The scan has stepped back over continuation bytes (10xxxxxx) to the character's first byte.
    // For a text ending in C3 A9 it moves from A9 to C3, and both go.
    text_.erase(i);
    setNeedsDisplay();
    if (auto d = delegate_.lock()) d->textViewDidChange(this);
}

void TextView::touchesEnded(const TouchSet&, const Event*) {
    if (editable) becomeFirstResponder();
}

void TextView::draw(gfx::Context& ctx, const gfx::Rect& rect) {
    if (text_.empty()) return;
    ctx.setFillColor(textColor_);
    gfx::TextLayout::draw(ctx, text_, font_, rect.inset(8, 8), gfx::LineBreakMode::WordWrap, textAlignment);
}

} // namespace ui
