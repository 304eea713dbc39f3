// The row or column of picture buttons of the drawer menu: its layout, the
// pictures a button gets, which taps report and which button stays
// selected, and the operations that enable, disable and retitle buttons.
#include "components/image/KXCustomSegmentedControl.h"

#include "platform/gfx/Font.h"
#include "platform/ui/Button.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

// The pixel list must hold width times height entries, here w times 1. Tests pick different widths
// to keep their pictures apart.
gfx::ImagePtr picture(int w) {
    return gfx::Image::fromPixels(gfx::PixelSize{w, 1}, std::vector<std::uint32_t>(std::size_t(w), 0xff000000u));
}

// Taps reported to the control's target, by selected index.
struct Recorder {
    // Owned here so that the target stays alive for as long as the recorder does.
    base::Strong<base::Object> target = base::make<base::Object>();
    std::shared_ptr<std::vector<int>> taps = std::make_shared<std::vector<int>>();
    void attach(KXCustomSegmentedControl& control) {
        // The action captures its own share of the list and not the recorder, so it never refers
        // back to this object.
        auto list = taps;
        // Stores the index the control gives during the call, not the button that was hit. The
        // expected lists therefore also prove that the control updates its index before it
        // reports.
        control.addTarget(target, [list](KXCustomSegmentedControl& c) { list->push_back(c.getSelectedSegmentIndex()); });
    }
};

// A tap on button k, as the button reports it.
void tap(KXCustomSegmentedControl& control, int k) {
    // Sends the event straight to the button, so no window or hit test is involved. The index is
    // not checked here and must be within the array.
    control.buttonArray[std::size_t(k)]->sendActionsForControlEvents(ui::ControlEventTouchUpInside);
}

} // namespace

TEST(KXCustomSegmentedControl, LaysOutEqualButtonsInAColumnOrARow) {
    struct Row {
        bool vertical;
        gfx::Rect frame;
        int n;
        int buttons;
        float step;   // the height (column) or width (row) of each button
    };
    // The step drops the fraction: 100 / 3 gives 33, so three buttons cover 99 points and the last
    // point stays empty. Counts of 0 and -4 both become one button over the full length.
    const Row rows[] = {
        {true, {0, 0, 120, 301}, 3, 3, 100},   // 301 / 3 → 100
        {false, {0, 0, 300, 50}, 3, 3, 100},
        {false, {0, 0, 100, 50}, 3, 3, 33},
        {true, {0, 0, 50, 90}, 0, 1, 90},      // never fewer than one button
        {false, {0, 0, 90, 50}, -4, 1, 90},
    };
    for (const auto& r : rows) {
        SCOPED_TRACE(testing::Message() << "vertical=" << r.vertical << " n=" << r.n);
        // The direction is fixed by the choice of creator; both take the same frame and count.
        auto c = r.vertical ? KXCustomSegmentedControl::initWithVerticalFrame(r.frame, r.n)
                            : KXCustomSegmentedControl::initWithFrame(r.frame, r.n);
        EXPECT_EQ(c->isVertical, r.vertical);
        EXPECT_EQ(c->numberButton, r.buttons);
        // Fatal, since the loop below indexes the array up to the expected count.
        ASSERT_EQ(c->buttonArray.size(), std::size_t(r.buttons));
        EXPECT_EQ(c->selState, 4u);
        EXPECT_EQ(c->selectedSegmentIndex, 0);
        EXPECT_EQ(c->hasNoSelectedStates, 0);
        for (int k = 0; k < r.buttons; ++k) {
            const gfx::Rect f = c->buttonArray[std::size_t(k)]->frame();
            // The tag equals the position in the array, which lets a button be traced back to its
            // index.
            EXPECT_EQ(c->buttonArray[std::size_t(k)]->tag, k);
            EXPECT_EQ(c->buttonArray[std::size_t(k)]->superview(), c.get());
            if (r.vertical) {
                // Buttons fill the control's width and are stacked by whole steps: in the
                // 301-point column, button 2 starts at y 200.
                EXPECT_EQ(f, (gfx::Rect{0, k * r.step, r.frame.size.width, r.step}));
            } else {
                EXPECT_EQ(f, (gfx::Rect{k * r.step, 0, r.step, r.frame.size.height}));
            }
        }
    }
}

// Sets every mix of pictures first and taps afterwards, so one list of reports shows which buttons
// became active.
TEST(KXCustomSegmentedControl, OnlyAButtonWithANormalPictureReportsItsTaps) {
    auto c = KXCustomSegmentedControl::initWithFrame(gfx::Rect{0, 0, 300, 50}, 3);
    Recorder r;
    r.attach(*c);
    auto normal = picture(3);
    auto pressed = picture(4);
    // Comes before the pictures, because the pressed picture is stored for the state that is
    // current at that moment; the checks below look for it under the highlighted state.
    c->setSelState(ui::ControlStateHighlighted);
    c->setButtonSelectedImage(pressed, normal, 0);
    c->setButtonSelectedImage(pressed, normal, 0);   // set again: still one report a tap
    c->setButtonSelectedImage(pressed, nullptr, 1);  // no normal picture: inert
    c->setButtonSelectedImage(nullptr, normal, 2);   // no pressed one
    c->setButtonSelectedImage(pressed, normal, 3);   // beyond the buttons
    // Index 3 is the first one past the end and -1 lies before the start; both calls must leave
    // the three buttons as they are.
    c->setButtonSelectedImage(pressed, normal, -1);
    EXPECT_EQ(c->buttonArray[0]->backgroundImageForState(ui::ControlStateNormal), normal);
    EXPECT_EQ(c->buttonArray[0]->backgroundImageForState(ui::ControlStateHighlighted), pressed);
    EXPECT_FALSE(c->buttonArray[1]->backgroundImageForState(ui::ControlStateNormal));
    EXPECT_EQ(c->buttonArray[2]->backgroundImageForState(ui::ControlStateHighlighted), normal)
        << "without a pressed picture the button keeps its normal one";

    // With selection off, no tap can be swallowed for hitting a button that is already selected,
    // so a missing report can only come from the missing picture.
    c->setAllunselected();
    tap(*c, 0);
    tap(*c, 1);
    tap(*c, 2);
    // Button 0 appears once although its pictures were set twice, and button 1 is absent because
    // its normal picture was null.
    EXPECT_EQ(*r.taps, (std::vector<int>{0, 2}));
}

TEST(KXCustomSegmentedControl, ATapSelectsItsButtonUnlessSelectionIsOff) {
    auto c = KXCustomSegmentedControl::initWithVerticalFrame(gfx::Rect{0, 0, 50, 300}, 3);
    Recorder r;
    r.attach(*c);
    // A button without a normal picture ignores taps, so every button gets one before the taps
    // start.
    for (int k = 0; k < 3; ++k) c->setButtonSelectedImage(picture(2), picture(1), k);

    tap(*c, 1);
    EXPECT_TRUE(c->buttonArray[1]->isSelected());
    EXPECT_EQ(c->getSelectedSegmentIndex(), 1);
    tap(*c, 1);   // already selected: nothing at all
    EXPECT_EQ(*r.taps, (std::vector<int>{1}));
    tap(*c, 2);
    EXPECT_FALSE(c->buttonArray[1]->isSelected());
    EXPECT_TRUE(c->buttonArray[2]->isSelected());
    // After taps on 1 and then 2 this field holds 2, the newest selection and not the one before
    // it.
    EXPECT_EQ(c->laseSelectedSegmentIndex, 2);
    EXPECT_EQ(*r.taps, (std::vector<int>{1, 2}));

    // Selecting from outside reports nothing; an index outside is ignored.
    c->setSelectedSegmentIndex(0);
    EXPECT_TRUE(c->buttonArray[0]->isSelected());
    EXPECT_FALSE(c->buttonArray[2]->isSelected());
    // Three is the number of buttons and so the first index out of range.
    c->setSelectedSegmentIndex(3);
    c->setSelectedSegmentIndex(-1);
    EXPECT_EQ(c->getSelectedSegmentIndex(), 0);
    // The two reports are the taps on 1 and 2; the selections made by code added none.
    EXPECT_EQ(r.taps->size(), 2u);

    // Without selection every tap reports, the same button twice too.
    c->setAllunselected();
    // Turning selection off also clears the mark on the button that had it.
    EXPECT_FALSE(c->buttonArray[0]->isSelected());
    tap(*c, 2);
    tap(*c, 2);
    EXPECT_FALSE(c->buttonArray[2]->isSelected());
    // The index still follows the tap, which is why 2 is recorded twice, although the button
    // itself is never marked as selected.
    EXPECT_EQ(*r.taps, (std::vector<int>{1, 2, 2, 2}));
}

TEST(KXCustomSegmentedControl, TargetsTitlesAndEnabledStates) {
    auto c = KXCustomSegmentedControl::initWithFrame(gfx::Rect{0, 0, 300, 50}, 3);
    // A target without an action, or an action without a target, is not kept.
    c->addTarget(base::Weak<base::Object>(), [](KXCustomSegmentedControl&) {});
    EXPECT_FALSE(c->aAction);
    auto owner = base::make<base::Object>();
    c->addTarget(owner, nullptr);
    // The owner is alive here, so it is the null action alone that makes the control refuse the
    // pair.
    EXPECT_FALSE(c->aAction);

    c->setButtonTitle("One", 0);
    c->setButtonTitle("", 1);
    c->setButtonTitle("Far", 7);
    EXPECT_EQ(c->buttonArray[0]->titleForState(ui::ControlStateNormal), "One");
    EXPECT_EQ(c->buttonArray[1]->titleForState(ui::ControlStateNormal), "");

    // Selecting by index works without any pictures; only taps need them. The next call spares the
    // button chosen here.
    c->setSelectedSegmentIndex(1);
    c->setAllUnselectedSegmentDisable();
    EXPECT_FALSE(c->buttonArray[0]->isEnabled());
    EXPECT_TRUE(c->buttonArray[1]->isEnabled());
    EXPECT_FALSE(c->buttonArray[2]->isEnabled());
    // Reaches all buttons, including those the previous call disabled, and so gives the
    // single-button call below a known start.
    c->setSegmentedcontrolEnabled(true);
    for (auto& b : c->buttonArray) EXPECT_TRUE(b->isEnabled());
    c->setEnabledForSegmentAtIndex(false, 2);
    // Index 9 is out of range and must be ignored, like the titles and pictures set past the end.
    c->setEnabledForSegmentAtIndex(false, 9);
    EXPECT_FALSE(c->buttonArray[2]->isEnabled());
    auto disabled = picture(5);
    c->setButtonDisabledImage(disabled, 2);
    c->setButtonDisabledImage(disabled, 5);
    EXPECT_EQ(c->buttonArray[2]->backgroundImageForState(ui::ControlStateDisabled), disabled);

    c->setTitleSize(11);
    EXPECT_FALSE(c->buttonArray[1]->isSelected());
    EXPECT_TRUE(c->buttonArray[2]->titleFont() == gfx::Font::system(11));
    c->setButtonTitle("Two", 2);
    // Setting a title puts that button's font back to bold 15, even after a size of 11 was given
    // to the control. To keep a custom size, set the titles first and the size last.
    EXPECT_TRUE(c->buttonArray[2]->titleFont() == gfx::Font::boldSystem(15));
}
