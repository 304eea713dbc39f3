#pragma once
// A read-only text. Interaction is off by default. The text is drawn
// centred vertically in the bounds, in the font (system 17 by default) and
// text colour (black), with the alignment, the number of lines (1 by
// default, 0 for unlimited) and the line-break mode (truncate tail). With
// adjustsFontSizeToFitWidth a one-line text shrinks down to the minimum
// font size to fit the width.
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

#include <optional>
#include <string>

namespace ui {

class Label : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Label();
    explicit Label(const gfx::Rect& frame);

public:
    static base::Strong<Label> create(const gfx::Rect& frame = {}) { return base::make<Label>(frame); }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    // Attributed text replaces the plain text while set.
    const std::optional<gfx::AttributedString>& attributedText() const { return attributed_; }
    void setAttributedText(std::optional<gfx::AttributedString> text);

    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    gfx::Color textColor() const { return textColor_; }
    void setTextColor(gfx::Color color);
    gfx::Color highlightedTextColor() const { return highlightedTextColor_; }
    void setHighlightedTextColor(gfx::Color color);
    bool isHighlighted() const { return highlighted_; }
    void setHighlighted(bool highlighted);
    gfx::TextAlignment textAlignment() const { return alignment_; }
    void setTextAlignment(gfx::TextAlignment alignment);
    int numberOfLines() const { return lines_; }
    void setNumberOfLines(int lines);
    gfx::LineBreakMode lineBreakMode() const { return lineBreak_; }
    void setLineBreakMode(gfx::LineBreakMode mode);
    bool adjustsFontSizeToFitWidth() const { return adjusts_; }
    void setAdjustsFontSizeToFitWidth(bool adjusts);
    float minimumFontSize() const { return minimumFontSize_; }
    void setMinimumFontSize(float size);
    bool isEnabled() const { return enabled_; }
    void setEnabled(bool enabled);

    // The font the text is drawn with now (smaller when it was shrunk to
    // fit).
    gfx::Font fittedFont() const;
    // The rectangle the text takes inside the bounds.
    gfx::Rect textRect() const;

    gfx::Size sizeThatFits(gfx::Size size) const override;
    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    gfx::Size measure(const gfx::Font& font, gfx::Size constraint) const;
    void changed();

    std::string text_;
    std::optional<gfx::AttributedString> attributed_;
    gfx::Font font_ = gfx::Font::system(17);
    gfx::Color textColor_ = gfx::Color::black();
    gfx::Color highlightedTextColor_ = gfx::Color::white();
    bool highlighted_ = false;
    gfx::TextAlignment alignment_ = gfx::TextAlignment::Left;
    int lines_ = 1;
    gfx::LineBreakMode lineBreak_ = gfx::LineBreakMode::TruncateTail;
    bool adjusts_ = false;
    float minimumFontSize_ = 0;
    bool enabled_ = true;
};

} // namespace ui
