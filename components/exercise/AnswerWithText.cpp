/*
 * Builds one answer row, a select button with a text label to its right, and fits the row to its
 * text. The factory creates both children at provisional sizes; setLabelText then measures the
 * text and sets the row's final frame.
 */
#include "components/exercise/AnswerWithText.h"

#include "platform/gfx/Color.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Button.h"
#include "platform/ui/Label.h"

AnswerWithText::AnswerWithText(const gfx::Rect& frame) : View(frame) {}

AnswerWithText::~AnswerWithText() = default;

base::Strong<AnswerWithText> AnswerWithText::initWithFrame(const gfx::Rect& frame) {
    auto row = base::make<AnswerWithText>(frame);
    row->selectBtn = ui::Button::create(gfx::Rect{0, 0, kButtonSide, kButtonSide});
    row->selectBtn->setImage(gfx::Image::named("quiz_sel_btn_n.png"), ui::ControlStateNormal);
    row->selectBtn->setImage(gfx::Image::named("quiz_sel_btn_h.png"), ui::ControlStateHighlighted);
    row->selectBtn->setImage(gfx::Image::named("quiz_sel_btn_ns.png"), ui::ControlStateSelected);
    // The 100 by 100 size is provisional, since sizeToFit replaces it once a text is set.
    row->label = ui::Label::create(gfx::Rect{kButtonSide + kTextGap, 0, 100, 100});
    row->label->setBackgroundColor(gfx::Color::clear());
    row->addSubview(row->selectBtn);
    row->addSubview(row->label);
    return row;
}

void AnswerWithText::setLabelText(const std::string& text) {
    // teardown clears both children, so a text set after it is ignored.
    if (!label || !selectBtn) return;
    label->setText(text);
    label->sizeToFit();
    const gfx::Rect l = label->frame();
    const float buttonHeight = selectBtn->frame().size.height;
    const float height = l.size.height <= buttonHeight ? buttonHeight : l.size.height;
    // The width runs from the row's left edge to the label's right edge, so it includes the button
    // and the gap. The origin goes back to 0,0: a caller must position the row after setting its
    // text.
    setFrame(gfx::Rect{0, 0, l.origin.x + l.size.width, height});
}

void AnswerWithText::teardown() {
    if (selectBtn) selectBtn->removeFromSuperview();
    if (label) label->removeFromSuperview();
    selectBtn.reset();
    label.reset();
    View::teardown();
}
