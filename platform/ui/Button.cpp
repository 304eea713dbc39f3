/*
 * Draws a push button from per-state tables of images, backgrounds, titles and colours. The
 * setters change one table entry and ask for a redraw; draw() takes the combined state from
 * Control and resolves each part through lookup(), which tries the exact state and then the normal
 * one. Background, image and title are painted in that order, so later parts cover earlier ones.
 */
#include "platform/ui/Button.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextLayout.h"

#include <algorithm>
#include <cmath>

namespace ui {

base::Strong<Button> Button::create(ButtonType type) {
    auto b = base::make<Button>();
    b->type_ = type;
    return b;
}

void Button::setImage(gfx::ImagePtr image, unsigned state) {
    // Null erases the entry instead of being stored, because lookup() would find a stored null and
    // never reach the normal picture.
    if (image) images_[state] = std::move(image);
    else images_.erase(state);
    setNeedsDisplay();
}

void Button::setBackgroundImage(gfx::ImagePtr image, unsigned state) {
    if (image) backgrounds_[state] = std::move(image);
    else backgrounds_.erase(state);
    setNeedsDisplay();
}

void Button::setTitle(const std::string& title, unsigned state) {
    // An empty title is stored, not erased: setTitle("", 1) leaves state 1 without text even when
    // state 0 has some.
    titles_[state] = title;
    setNeedsDisplay();
}

void Button::setTitleColor(gfx::Color color, unsigned state) {
    titleColors_[state] = color;
    setNeedsDisplay();
}

void Button::setTitleFont(const gfx::Font& font) {
    font_ = font;
    setNeedsDisplay();
}

gfx::ImagePtr Button::imageForState(unsigned state) const {
    auto* p = lookup(images_, state);
    return p ? *p : nullptr;
}

gfx::ImagePtr Button::backgroundImageForState(unsigned state) const {
    auto* p = lookup(backgrounds_, state);
    return p ? *p : nullptr;
}

std::string Button::titleForState(unsigned state) const {
    auto* p = lookup(titles_, state);
    return p ? *p : std::string();
}

gfx::Color Button::titleColorForState(unsigned state) const {
    auto* p = lookup(titleColors_, state);
    return p ? *p : gfx::Color::white();
}

void Button::draw(gfx::Context& ctx, const gfx::Rect& rect) {
    unsigned s = state();
    bool dim = false;
    if (auto bg = currentBackgroundImage()) ctx.drawImage(*bg, rect);
    if (auto img = currentImage()) {
        // The whole combined state must have its own picture: with pictures for 0 and 1 only,
        // state 5 shows picture 0 dimmed, while state 1 shows its own undimmed.
        if ((s & ControlStateHighlighted) && adjustsImageWhenHighlighted && !images_.count(s)) dim = true;
        if ((s & ControlStateDisabled) && adjustsImageWhenDisabled && !images_.count(s)) dim = true;
        gfx::Rect area = rect.inset(imageEdgeInsets);
        gfx::Size size = img->size();
        if (size.width > area.size.width || size.height > area.size.height) {
            // A 200 x 50 image in a 100 x 50 area gives k = min(0.5, 1) = 0.5, so 100 x 25. The
            // 1e-3 floor prevents division by a zero side.
            float k = std::min(area.size.width / std::max(size.width, 1e-3f),
                               area.size.height / std::max(size.height, 1e-3f));
            size = {size.width * k, size.height * k};
        }
        gfx::Rect r{area.midX() - size.width / 2, area.midY() - size.height / 2, size.width, size.height};
        // The pressed or disabled look without a picture of its own: the
        // normal picture, dimmed.
        ctx.save();
        if (dim) ctx.setAlpha(0.5f);
        ctx.drawImage(*img, r);
        ctx.restore();
    }
    std::string title = currentTitle();
    if (!title.empty()) {
        gfx::Rect area = rect.inset(titleEdgeInsets);
        // The title wraps to as many lines as the area shows, rounded up to
        // a whole line (at least one), the last of them cut in the middle
        // when text is left over.
        const float line = font_.lineHeight();
        // With 18-point lines and a height of 40, 2.22 rounds up to 3 rows and a limit of 63
        // points. Taking off 1e-3 stops float noise from turning exactly two lines into three.
        const float rows = std::max(1.0f, std::ceil(area.size.height / line - 1e-3f));
        const gfx::Size most{area.size.width, (rows + 0.5f) * line};
        gfx::Size need = gfx::TextLayout::measure(title, font_, most, gfx::LineBreakMode::TruncateMiddle);
        gfx::Rect r{area.midX() - need.width / 2, area.midY() - need.height / 2, need.width, need.height};
        ctx.setFillColor(currentTitleColor());
        gfx::TextLayout::draw(ctx, title, font_, r, gfx::LineBreakMode::TruncateMiddle, gfx::TextAlignment::Center);
    }
}

} // namespace ui
