/*
 * Draws a pill outline in the button's title colours and leaves the title to ui::Button. All
 * shapes are worked out from the current bounds and line width at drawing time, so nothing is
 * cached; instead, changes of weight, layout or size ask for a redraw.
 */
#include "components/exercise/FlatPillButton.h"

#include "platform/gfx/Context.h"

FlatPillButton::FlatPillButton(const gfx::Rect& frame) : ui::Button(frame) {}

base::Strong<FlatPillButton> FlatPillButton::button() {
    return initWithFrame({});
}

base::Strong<FlatPillButton> FlatPillButton::initWithFrame(const gfx::Rect& frame) {
    auto button = base::make<FlatPillButton>(frame);
    button->setTitleColor(gfx::Color::black(), ui::ControlStateNormal);
    button->setTitleColor(gfx::Color::white(), ui::ControlStateHighlighted);
    button->titleEdgeInsets = {0, 8, 0, 8};
    return button;
}

// Writing the public field directly changes the line width but requests no redraw, so go through
// this method.
void FlatPillButton::setBold(bool value) {
    bold = value;
    setNeedsDisplay();
}

gfx::Rect FlatPillButton::outlineRect() const {
    const float inset = lineWidth();
    return bounds().inset({inset, inset, inset, inset});
}

// The stroke is centred on its path. At line width 2 the outline path lies 2 points in and its
// stroke covers 1 to 3; the inner pill starts at 5, which leaves a ring 2 points wide, as wide as
// the line itself.
gfx::Rect FlatPillButton::fillRect() const {
    const float inset = 2.5f * lineWidth();
    return bounds().inset({inset, inset, inset, inset});
}

void FlatPillButton::layoutSubviews() {
    ui::Button::layoutSubviews();
    setNeedsDisplay();
}

void FlatPillButton::boundsSizeDidChange(gfx::Size oldSize) {
    ui::Button::boundsSizeDidChange(oldSize);
    setNeedsDisplay();
}

void FlatPillButton::draw(gfx::Context& ctx, const gfx::Rect& rect) {
    // The look follows the exact state: pressed alone or selected alone fill
    // the pill; disabled alone draws it in the disabled colour; anything
    // else (a mix of states included) is the plain outline.
    const unsigned s = state();
    gfx::Color stroke = titleColorForState(ui::ControlStateNormal);
    gfx::Color fill = gfx::Color::clear();
    if (s == ui::ControlStateHighlighted || s == ui::ControlStateSelected) {
        fill = stroke;
    } else if (s == ui::ControlStateDisabled) {
        stroke = titleColorForState(ui::ControlStateDisabled);
        fill = stroke;
    }
    const float radius = cornerRadius();
    ctx.save();
    ctx.setStrokeColor(stroke);
    ctx.setFillColor(fill);
    ctx.setLineWidth(lineWidth());
    ctx.beginPath();
    ctx.addRoundedRect(outlineRect(), radius);
    ctx.strokePath();
    if (isHighlighted()) {
        ctx.beginPath();
        ctx.addRoundedRect(fillRect(), radius);
        ctx.fillPath();
    }
    // Restored before the base class draws, so the pill's colours and line width do not carry over
    // into the title.
    ctx.restore();
    ui::Button::draw(ctx, rect);
}
