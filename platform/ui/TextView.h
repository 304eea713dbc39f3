#pragma once
// A multi-line, editable text with a font and a colour. A tap on an
// editable text view makes it the first responder; typed text is appended
// at the end, and deleteBackward removes the last character.
#include "platform/gfx/Font.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace ui {

class TextView;

class TextViewDelegate {
public:
    virtual ~TextViewDelegate() = default;
    virtual void textViewDidBeginEditing(TextView* /*textView*/) {}
    virtual void textViewDidChange(TextView* /*textView*/) {}
    virtual void textViewDidEndEditing(TextView* /*textView*/) {}
};

class TextView : public View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TextView();
    explicit TextView(const gfx::Rect& frame);

public:
    static base::Strong<TextView> create(const gfx::Rect& frame = {}) { return base::make<TextView>(frame); }

    const std::string& text() const { return text_; }
    void setText(const std::string& text);
    const gfx::Font& font() const { return font_; }
    void setFont(const gfx::Font& font);
    gfx::Color textColor() const { return textColor_; }
    void setTextColor(gfx::Color color);
    gfx::TextAlignment textAlignment = gfx::TextAlignment::Left;
    bool editable = true;

    void setDelegate(const std::weak_ptr<TextViewDelegate>& d) { delegate_ = d; }

    bool canBecomeFirstResponder() const override { return editable; }
    bool becomeFirstResponder() override;
    bool resignFirstResponder() override;
    void insertText(const std::string& text) override;
    void deleteBackward() override;

    void touchesEnded(const TouchSet& touches, const Event* event) override;
    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

private:
    std::string text_;
    gfx::Font font_ = gfx::Font::system(12);
    gfx::Color textColor_ = gfx::Color::black();
    std::weak_ptr<TextViewDelegate> delegate_;
};

} // namespace ui
