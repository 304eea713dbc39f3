#pragma once
// A pill-shaped button drawn in code: a rounded outline whose corner radius
// is half the button's height, inset by the line width (2 points, 3 when
// bold). Pressed or selected, the outline is in the normal title colour and
// an inner pill (inset by 2.5 × the line width) is filled with it; disabled,
// both use the disabled title colour; otherwise only the outline is drawn, in
// the normal title colour. A missing title colour counts as black. The title
// is drawn over it by the button's own drawing.
#include "platform/ui/Button.h"

namespace gfx { class Context; }

class FlatPillButton : public ui::Button {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit FlatPillButton(const gfx::Rect& frame);

public:
    // A custom button of no size.
    static base::Strong<FlatPillButton> button();
    // Title black when normal, white when pressed; 8-point title insets on
    // the left and right.
    static base::Strong<FlatPillButton> initWithFrame(const gfx::Rect& frame);

    bool bold = false;
    // Redraws.
    void setBold(bool value);

    // Line width of the outline.
    float lineWidth() const { return bold ? 3.0f : 2.0f; }
    // The outline's rectangle and the filled inner pill's, in the bounds.
    gfx::Rect outlineRect() const;
    gfx::Rect fillRect() const;
    float cornerRadius() const { return bounds().size.height / 2; }

    void layoutSubviews() override;
    void boundsSizeDidChange(gfx::Size oldSize) override;
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
};
