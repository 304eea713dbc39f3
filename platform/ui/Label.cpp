#include "platform/ui/Label.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextFrame.h"
#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

Label::Label() : Label(gfx::Rect{}) {}

Label::Label(const gfx::Rect& frame) : View(frame) {
    setUserInteractionEnabled(false);
    setContentMode(ContentMode::Redraw);
}

void Label::changed() { setNeedsDisplay(); }

void Label::setText(const std::string& text) {
    text_ = text;
    attributed_.reset();
    changed();
}

void Label::setAttributedText(std::optional<gfx::AttributedString> text) {
    attributed_ = std::move(text);
    if (attributed_) text_ = attributed_->text();
    changed();
}

void Label::setFont(const gfx::Font& font) {
    font_ = font;
    changed();
}
void Label::setTextColor(gfx::Color c) {
    textColor_ = c;
    changed();
}
void Label::setHighlightedTextColor(gfx::Color c) {
    highlightedTextColor_ = c;
    changed();
}
void Label::setHighlighted(bool h) {
    highlighted_ = h;
    changed();
}
void Label::setTextAlignment(gfx::TextAlignment a) {
    alignment_ = a;
    changed();
}
void Label::setNumberOfLines(int n) {
    lines_ = std::max(0, n);
    changed();
}
void Label::setLineBreakMode(gfx::LineBreakMode m) {
    lineBreak_ = m;
    changed();
}
void Label::setAdjustsFontSizeToFitWidth(bool a) {
    adjusts_ = a;
    changed();
}
void Label::setMinimumFontSize(float s) {
    minimumFontSize_ = std::isfinite(s) ? s : 0;
    changed();
}
void Label::setEnabled(bool e) {
    enabled_ = e;
    changed();
}

gfx::Size Label::measure(const gfx::Font& font, gfx::Size constraint) const {
    if (attributed_) {
        gfx::TextFrame frame(*attributed_);
        return frame.suggestedSize(constraint);
    }
    if (text_.empty()) return {0, 0};
    if (lines_ == 1) {
        gfx::Size one = gfx::TextLayout::measure(text_, font);
        if (constraint.width > 0) one.width = std::min(one.width, constraint.width);
        return one;
    }
    gfx::Size c = constraint;
    if (lines_ > 0) {
        float maxH = std::ceil(font.lineHeight() * float(lines_));
        c.height = c.height > 0 ? std::min(c.height, maxH) : maxH;
    }
    return gfx::TextLayout::measure(text_, font, c, lineBreak_);
}

gfx::Font Label::fittedFont() const {
    if (!adjusts_ || lines_ != 1 || text_.empty() || attributed_) return font_;
    float width = bounds().size.width;
    if (!(width > 0)) return font_;
    float size = font_.pointSize();
    float floor = minimumFontSize_ > 0 ? minimumFontSize_ : 1;
    gfx::Font f = font_;
    while (size > floor && gfx::TextLayout::measure(text_, f).width > width) {
        size = std::max(floor, size - 1);
        f = font_.withSize(size);
    }
    return f;
}

gfx::Rect Label::textRect() const {
    gfx::Rect b = bounds();
    gfx::Size need = measure(fittedFont(), {b.size.width, b.size.height});
    float h = std::min(need.height, b.size.height);
    return {b.origin.x, b.origin.y + (b.size.height - h) / 2, b.size.width, h};
}

gfx::Size Label::sizeThatFits(gfx::Size size) const {
    gfx::Size c = size;
    if (lines_ == 1) c = {0, 0};
    return measure(font_, c);
}

void Label::draw(gfx::Context& ctx, const gfx::Rect&) {
    if (text_.empty()) return;
    gfx::Rect r = textRect();
    if (attributed_) {
        gfx::TextFrame frame(*attributed_);
        frame.draw(ctx, r);
        return;
    }
    gfx::Color color = highlighted_ ? highlightedTextColor_ : textColor_;
    if (!enabled_) color = color.withAlpha(color.a * 0.5f);
    ctx.setFillColor(color);
    gfx::LineBreakMode mode = lineBreak_;
    if (lines_ == 1 && (mode == gfx::LineBreakMode::WordWrap || mode == gfx::LineBreakMode::CharWrap))
        mode = gfx::LineBreakMode::Clip;
    gfx::Font f = fittedFont();
    if (lines_ == 1) r.size.height = std::max(r.size.height, std::ceil(f.lineHeight()));
    gfx::TextLayout::draw(ctx, text_, f, r, mode, alignment_);
}

} // namespace ui
