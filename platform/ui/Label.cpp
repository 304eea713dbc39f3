#include "platform/ui/Label.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextFrame.h"
#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>
#include <string>
#include <vector>

namespace ui {

namespace {

// The part of `text` from byte `from` to byte `to` (code-point boundaries),
// each piece keeping its run's attributes.
gfx::AttributedString slice(const gfx::AttributedString& text, std::size_t from, std::size_t to) {
    gfx::AttributedString out;
    const gfx::TextIndex& index = text.index();
    for (const gfx::TextRun& run : text.runs()) {
        const std::size_t b0 = std::max(index.utf8Offset(run.range.location), from);
        const std::size_t b1 = std::min(index.utf8Offset(run.range.end()), to);
        if (b0 < b1) out.append(text.text().substr(b0, b1 - b0), run.attributes);
    }
    return out;
}

void appendRuns(gfx::AttributedString& out, const gfx::AttributedString& more) {
    for (const gfx::TextRun& run : more.runs()) {
        const std::size_t b0 = more.index().utf8Offset(run.range.location);
        const std::size_t b1 = more.index().utf8Offset(run.range.end());
        out.append(more.text().substr(b0, b1 - b0), run.attributes);
    }
}

// The width of the text laid out without wrapping.
float unwrappedWidth(const gfx::AttributedString& text) {
    gfx::TextFrame frame(text);
    return frame.suggestedSize({0, 0}).width;
}

// Attributed text on one line, cut as the plain text is when it is wider
// than `width`: at the tail, the head or the middle, the ellipsis taking the
// attributes of the text beside it. Other modes leave the text whole.
gfx::AttributedString oneLine(const gfx::AttributedString& text, float width, gfx::LineBreakMode mode) {
    const bool head = mode == gfx::LineBreakMode::TruncateHead;
    const bool middle = mode == gfx::LineBreakMode::TruncateMiddle;
    if (!(head || middle || mode == gfx::LineBreakMode::TruncateTail)) return text;
    if (!(width > 0) || !std::isfinite(width) || text.runs().empty() || unwrappedWidth(text) <= width) return text;
    const std::string& s = text.text();
    std::vector<std::size_t> starts;  // byte offset of every code point, then the end
    for (std::size_t i = 0; i < s.size(); ++i)
        if ((static_cast<unsigned char>(s[i]) & 0xC0) != 0x80) starts.push_back(i);
    starts.push_back(s.size());
    const std::size_t count = starts.size() - 1;
    static const std::string kEllipsis = "\xE2\x80\xA6";
    // The text keeping `keep` code points, with the ellipsis.
    auto cut = [&](std::size_t keep) {
        gfx::AttributedString out;
        if (head) {
            const std::size_t from = starts[count - keep];
            const auto* attributes = text.attributesAt(text.index().utf16Offset(from));
            out.append(kEllipsis, attributes ? *attributes : text.runs().front().attributes);
            appendRuns(out, slice(text, from, s.size()));
            return out;
        }
        const std::size_t front = middle ? (keep + 1) / 2 : keep;
        out = slice(text, 0, starts[front]);
        const std::size_t at = front > 0 ? text.index().utf16Offset(starts[front - 1]) : 0;
        const auto* attributes = text.attributesAt(at);
        out.append(kEllipsis, attributes ? *attributes : text.runs().front().attributes);
        if (middle) appendRuns(out, slice(text, starts[count - (keep - front)], s.size()));
        return out;
    };
    // The most code points that fit with the ellipsis (at least none).
    std::size_t lo = 0, hi = count;
    while (lo < hi) {
        const std::size_t mid = (lo + hi + 1) / 2;
        if (unwrappedWidth(cut(mid)) <= width) lo = mid;
        else hi = mid - 1;
    }
    return cut(lo);
}

} // namespace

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
        if (lines_ != 1) return frame.suggestedSize(constraint);
        // One line, as the plain text: its whole height, cut to the width.
        gfx::Size one = frame.suggestedSize({0, 0});
        if (constraint.width > 0) one.width = std::min(one.width, constraint.width);
        return one;
    }
    if (text_.empty()) return {0, 0};
    // One line, cut to the width: only as much of a long text is measured
    // as can show.
    if (lines_ == 1) return gfx::TextLayout::measureLine(text_, font, constraint.width);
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
    while (size > floor && gfx::TextLayout::measureLine(text_, f, width + 1).width > width) {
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
        if (lines_ != 1) {
            gfx::TextFrame frame(*attributed_);
            frame.draw(ctx, r);
            return;
        }
        // One line in the runs' own fonts and colours, laid out and cut
        // as the plain text would be; only a line that does not fit the
        // width wraps no further.
        gfx::TextFrame frame(oneLine(*attributed_, r.size.width, lineBreak_));
        const gfx::Size one = frame.suggestedSize({0, 0});
        const std::vector<gfx::TextLine> lines = frame.lines({});
        if (!lines.empty()) r.size.height = std::max(r.size.height, std::ceil(lines.front().ascent + lines.front().descent));
        if (alignment_ == gfx::TextAlignment::Left || one.width > r.size.width) r.size.width = 0;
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
