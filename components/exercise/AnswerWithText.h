#pragma once
// One answer row of a quiz question page: a 22-point select button and the
// answer's text on one line beside it. The row sizes itself to its text.
#include "platform/ui/View.h"

#include <string>

namespace ui {
class Button;
class Label;
} // namespace ui

class AnswerWithText : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit AnswerWithText(const gfx::Rect& frame);

public:
    ~AnswerWithText() override;

    static constexpr float kButtonSide = 22;
    static constexpr float kTextGap = 5;

    // The select button at (0, 0, 22, 22) with "quiz_sel_btn_n.png" (normal),
    // "quiz_sel_btn_h.png" (pressed) and "quiz_sel_btn_ns.png" (selected);
    // the label after it at (27, 0, 100, 100), clear, in the default font.
    static base::Strong<AnswerWithText> initWithFrame(const gfx::Rect& frame);

    // Sets the text and fits the label to it on one line; the row's frame
    // becomes (0, 0, label end, the taller of the button and the label).
    void setLabelText(const std::string& text);

    base::Strong<ui::Button> selectBtn;
    base::Strong<ui::Label> label;

protected:
    void teardown() override;
};
