#pragma once
// A row or a column of picture buttons of equal size with one target and
// action told of each tap.
//
// A tapped button normally becomes the selected one (a tap on the button
// already selected does nothing at all); with `hasNoSelectedStates` set the
// taps are reported without any button staying selected. The "selected"
// picture of every button is registered under the control state `selState`
// (4, selected, at creation; 1 shows it while the button is pressed).
//
// A button gets its action only with its normal picture: one without stays
// inert. Tags outside the buttons are ignored by every operation.
#include "platform/gfx/Image.h"
#include "platform/ui/View.h"

#include <functional>
#include <string>
#include <vector>

namespace ui { class Button; class Control; }

class KXCustomSegmentedControl : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    KXCustomSegmentedControl(const gfx::Rect& frame, int numberButton, bool vertical);

public:
    using Action = std::function<void(KXCustomSegmentedControl&)>;

    // A column of n buttons (at least 1), each the control's width and the
    // whole-point part of its height / n high.
    static base::Strong<KXCustomSegmentedControl> initWithVerticalFrame(const gfx::Rect& frame, int numberButton);
    // A row of n buttons (at least 1), each the whole-point part of the
    // control's width / n wide and its height high.
    static base::Strong<KXCustomSegmentedControl> initWithFrame(const gfx::Rect& frame, int numberButton);
    ~KXCustomSegmentedControl() override;

    // The title of a button at rest, in the bold system font of 15 points;
    // nothing for no text.
    void setButtonTitle(const std::string& title, int buttonTag);
    // The normal picture at rest, the selected one (when given) under
    // `selState`, and the button's tap reported to buttonClicked; nothing
    // without a normal picture.
    void setButtonSelectedImage(gfx::ImagePtr selected, gfx::ImagePtr normal, int buttonTag);
    // The picture of a disabled button.
    void setButtonDisabledImage(gfx::ImagePtr image, int buttonTag);
    // Who is told of a tap; kept only when both are given.
    void addTarget(const base::Weak<base::Object>& target, Action action);
    // A button was tapped (see above).
    void buttonClicked(ui::Control& button);
    // The button of `laseSelectedSegmentIndex` loses the selected state, the
    // button of `buttonTag` gains it; both indexes become `buttonTag`.
    void selectButtonWithTag(int buttonTag);
    // selectButtonWithTag for an index of a button; reports nothing.
    void setSelectedSegmentIndex(int index);
    void setSegmentedcontrolEnabled(bool enabled);
    void setEnabledForSegmentAtIndex(bool enabled, int index);
    // Every button but the selected one is disabled.
    void setAllUnselectedSegmentDisable();
    // No button stays selected; later taps select none.
    void setAllunselected();
    // Every button loses the selected state and gets the system font of
    // this size for its title.
    void setTitleSize(float points);
    int getSelectedSegmentIndex() const { return selectedSegmentIndex; }

    // ---- fields ----
    std::vector<base::Strong<ui::Button>> buttonArray;   // index = tag
    int numberButton = 1;
    base::Weak<base::Object> aTarget;
    Action aAction;
    int selectedSegmentIndex = 0;
    int laseSelectedSegmentIndex = 0;
    int hasNoSelectedStates = 0;
    bool isVertical = false;
    unsigned selState = 4;

    void setHasNoSelectedStates(int value) { hasNoSelectedStates = value; }
    void setSelState(unsigned value) { selState = value; }

    // The button of this tag; none outside the buttons.
    ui::Button* button(int buttonTag) const;
};
