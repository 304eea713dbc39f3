/*
 * Lays out equal buttons along one axis and turns their taps into a selected index and one
 * callback. The constructor tags each button with its position in buttonArray, and button() relies
 * on that match. A tap runs from the closure added in setButtonSelectedImage to buttonClicked,
 * which updates the selection and then calls the stored action. The indexes are kept apart from
 * the buttons' own selected states, and some methods change just one of the two.
 */
#include "components/image/KXCustomSegmentedControl.h"

#include "platform/base/TextReaders.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"

#include <algorithm>
#include <limits>

namespace {

constexpr float kTitleSize = 15;
// Buttons made for a count from book data stay within reason.
constexpr int kMostButtons = 4096;

} // namespace

KXCustomSegmentedControl::KXCustomSegmentedControl(const gfx::Rect& frame, int n, bool vertical)
    : ui::View(frame), numberButton(std::clamp(n, 1, kMostButtons)), isVertical(vertical) {
    setBackgroundColor(gfx::Color::clear());
    setUserInteractionEnabled(true);
    const float w = frame.size.width;
    const float h = frame.size.height;
    // The clamp to at least 1 keeps this from dividing by zero. Whole points leave the remainder
    // unused at the far end: 100 points for 3 buttons give a step of 33, frames starting at 0, 33
    // and 66, and 1 point left over.
    const float step = float(base::toIntSaturating((vertical ? h : w) / float(numberButton)));
    for (int k = 0; k < numberButton; ++k) {
        auto b = ui::Button::create(ui::ButtonType::Custom);
        b->setFrame(vertical ? gfx::Rect{0, k * step, w, step} : gfx::Rect{k * step, 0, step, h});
        b->tag = k;
        buttonArray.push_back(b);
        addSubview(b);
    }
}

KXCustomSegmentedControl::~KXCustomSegmentedControl() = default;

base::Strong<KXCustomSegmentedControl> KXCustomSegmentedControl::initWithVerticalFrame(const gfx::Rect& frame,
                                                                                      int numberButton) {
    return base::make<KXCustomSegmentedControl>(frame, numberButton, true);
}

base::Strong<KXCustomSegmentedControl> KXCustomSegmentedControl::initWithFrame(const gfx::Rect& frame,
                                                                              int numberButton) {
    return base::make<KXCustomSegmentedControl>(frame, numberButton, false);
}

ui::Button* KXCustomSegmentedControl::button(int buttonTag) const {
    if (buttonTag < 0 || std::size_t(buttonTag) >= buttonArray.size()) return nullptr;
    return buttonArray[std::size_t(buttonTag)].get();
}

void KXCustomSegmentedControl::setButtonTitle(const std::string& title, int buttonTag) {
    auto* b = button(buttonTag);
    if (title.empty() || !b) return;
    b->setTitle(title, ui::ControlStateNormal);
    b->setTitleFont(gfx::Font::boldSystem(kTitleSize));
}

void KXCustomSegmentedControl::setButtonSelectedImage(gfx::ImagePtr selected, gfx::ImagePtr normal, int buttonTag) {
    auto* b = button(buttonTag);
    if (!normal || !b) return;
    b->setBackgroundImage(std::move(normal), ui::ControlStateNormal);
    // selState is read now, so setSelState must come before this call; a later change does not
    // move a picture already registered.
    if (selected) b->setBackgroundImage(std::move(selected), selState);
    // One report per tap, however often the pictures are set.
    b->removeTarget(this, ui::ControlEventTouchUpInside);
    // The button holds this closure and the control holds the button, so a strong reference would
    // keep both alive in a cycle.
    auto weak = weakSelf<KXCustomSegmentedControl>();
    b->addTarget(weak, [weak](ui::Control& tapped) {
        if (auto me = weak.lock()) me->buttonClicked(tapped);
    }, ui::ControlEventTouchUpInside);
}

void KXCustomSegmentedControl::setButtonDisabledImage(gfx::ImagePtr image, int buttonTag) {
    auto* b = button(buttonTag);
    if (image && b) b->setBackgroundImage(std::move(image), ui::ControlStateDisabled);
}

void KXCustomSegmentedControl::addTarget(const base::Weak<base::Object>& target, Action action) {
    // A rejected pair leaves the earlier one in force, and an accepted one replaces it.
    if (target.expired() || !action) return;
    aTarget = target;
    aAction = std::move(action);
}

void KXCustomSegmentedControl::buttonClicked(ui::Control& tapped) {
    const int buttonTag = tapped.tag;
    if (hasNoSelectedStates) {
        selectedSegmentIndex = laseSelectedSegmentIndex = buttonTag;
    } else {
        // This asks the button, not the index: at creation the index is 0 with no button selected,
        // so a first tap on button 0 is still reported.
        if (tapped.isSelected()) return;
        selectButtonWithTag(buttonTag);
    }
    auto target = aTarget.lock();
    if (target && aAction) {
        // The action may let go of the control: it runs on a copy.
        auto keep = strongSelf<KXCustomSegmentedControl>();
        Action action = aAction;
        action(*keep);
    }
}

void KXCustomSegmentedControl::selectButtonWithTag(int buttonTag) {
    // Deselecting comes first so that choosing the same tag again, say 2 after 2, ends with the
    // button selected.
    if (auto* last = button(laseSelectedSegmentIndex)) last->setSelected(false);
    if (auto* b = button(buttonTag)) b->setSelected(true);
    selectedSegmentIndex = laseSelectedSegmentIndex = buttonTag;
}

void KXCustomSegmentedControl::setSelectedSegmentIndex(int index) {
    if (index >= 0 && index < numberButton) selectButtonWithTag(index);
}

void KXCustomSegmentedControl::setSegmentedcontrolEnabled(bool enabled) {
    for (auto& b : buttonArray) b->setEnabled(enabled);
}

void KXCustomSegmentedControl::setEnabledForSegmentAtIndex(bool enabled, int index) {
    if (auto* b = button(index)) b->setEnabled(enabled);
}

void KXCustomSegmentedControl::setAllUnselectedSegmentDisable() {
    // The index decides here, not the selected state, so button 0 stays enabled before anything
    // has been chosen.
    for (std::size_t i = 0; i < buttonArray.size(); ++i)
        if (int(i) != selectedSegmentIndex) buttonArray[i]->setEnabled(false);
}

void KXCustomSegmentedControl::setAllunselected() {
    for (auto& b : buttonArray) b->setSelected(false);
    // The indexes keep their values, so getSelectedSegmentIndex still gives the last choice.
    hasNoSelectedStates = 1;
}

void KXCustomSegmentedControl::setTitleSize(float points) {
    for (auto& b : buttonArray) {
        b->setSelected(false);
        b->setTitleFont(gfx::Font::system(points));
    }
}
