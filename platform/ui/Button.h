#pragma once
// A button. Only the custom kind is drawn: per-state images, background
// images, titles and title colours (state numbers: normal 0, highlighted 1,
// disabled 2, selected 4, selected + highlighted 5). A state without its own
// value uses the normal one, so a selected button being pressed shows its
// normal pictures unless 5 was set.
//
// Drawing: the background image stretches over the bounds; the image is
// centred at its own size and shrinks (keeping its shape) only when it is
// larger than the bounds; the title is centred. A button never sizes itself
// from its images.
#include "platform/gfx/Font.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Control.h"

#include <map>
#include <string>

namespace ui {

enum class ButtonType : int { Custom = 0, RoundedRect = 1, DetailDisclosure = 2, InfoLight = 3, InfoDark = 4, ContactAdd = 5 };

class Button : public Control {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Button() = default;
    explicit Button(const gfx::Rect& frame) : Control(frame) {}

public:
    static base::Strong<Button> create(ButtonType type = ButtonType::Custom);
    static base::Strong<Button> create(const gfx::Rect& frame) { return base::make<Button>(frame); }

    ButtonType buttonType() const { return type_; }

    void setImage(gfx::ImagePtr image, unsigned state);
    void setBackgroundImage(gfx::ImagePtr image, unsigned state);
    void setTitle(const std::string& title, unsigned state);
    void setTitleColor(gfx::Color color, unsigned state);

    // The exact state's value, else the normal one.
    gfx::ImagePtr imageForState(unsigned state) const;
    gfx::ImagePtr backgroundImageForState(unsigned state) const;
    std::string titleForState(unsigned state) const;
    gfx::Color titleColorForState(unsigned state) const;

    gfx::ImagePtr currentImage() const { return imageForState(state()); }
    gfx::ImagePtr currentBackgroundImage() const { return backgroundImageForState(state()); }
    std::string currentTitle() const { return titleForState(state()); }
    gfx::Color currentTitleColor() const { return titleColorForState(state()); }

    bool adjustsImageWhenHighlighted = true;
    bool adjustsImageWhenDisabled = true;
    bool showsTouchWhenHighlighted = false;
    gfx::EdgeInsets titleEdgeInsets;
    gfx::EdgeInsets imageEdgeInsets;
    const gfx::Font& titleFont() const { return font_; }
    void setTitleFont(const gfx::Font& font);

    bool hasCustomDrawing() const override { return true; }
    void draw(gfx::Context& context, const gfx::Rect& rect) override;

protected:
    void stateDidChange() override { setNeedsDisplay(); }

private:
    template <class T>
    static const T* lookup(const std::map<unsigned, T>& m, unsigned state) {
        auto it = m.find(state);
        if (it != m.end()) return &it->second;
        it = m.find(ControlStateNormal);
        return it != m.end() ? &it->second : nullptr;
    }

    ButtonType type_ = ButtonType::Custom;
    std::map<unsigned, gfx::ImagePtr> images_;
    std::map<unsigned, gfx::ImagePtr> backgrounds_;
    std::map<unsigned, std::string> titles_;
    std::map<unsigned, gfx::Color> titleColors_;
    gfx::Font font_ = gfx::Font::boldSystem(15);
};

} // namespace ui
