// The slider panel's bars: the buttons' places for the host's flags and the
// book's kind, the pictures by screen size, showing and hiding the bars,
// the popups that exclude each other, the page commands, the share request
// and the bookmark mark.
#include "IndesignPanelFixture.h"

#include "book/KXPageEntity.h"
#include "platform/base/NotificationCenter.h"
#include "platform/base/UserDefaults.h"
#include "platform/ui/Application.h"
#include "platform/ui/Responder.h"
#include "platform/ui/Touches.h"
#include "platform/ui/Window.h"
#include "tools/bookpack/PagePack.h"

#include <fstream>

#include <algorithm>
#include <functional>

using namespace paneltest;

namespace {

// The match is on the whole line, so "panel button home" isn't found inside a longer entry. It
// tells neither order nor number, and a line logged earlier in the test still counts unless events
// was cleared first.
bool hasEvent(const std::vector<std::string>& events, const std::string& line) {
    return std::find(events.begin(), events.end(), line) != events.end();
}

// Adds two questions about the panel's view to the shared fixture. The tests judge a popup or the
// mini view closed by its absence from the subviews, which is a stronger check than hidden or
// transparent.
class IndesignPanelBarsTest : public IndesignPanelTest {
protected:
    // The index of a subview in the panel's view, or -1.
    int depthOf(const ui::View* v) const {
        // Only direct subviews are searched: a view nested deeper gives -1, while a hidden one
        // still has an index. Indexes can be compared with each other to tell which view lies
        // directly beside another in the stack.
        const auto& subs = panel->view()->subviews();
        for (std::size_t i = 0; i < subs.size(); ++i)
            if (subs[i].get() == v) return static_cast<int>(i);
        return -1;
    }
    bool inPanel(const ui::View* v) const { return depthOf(v) >= 0; }
};

} // namespace

// The right-hand buttons stand in slots 44 wide, counted from the right edge. Collection and
// search keep the first two; share and shelf take the next free ones. At width 1024 the shelf
// button is at 848 with share present and moves to 892 when share is left out.
TEST_F(IndesignPanelBarsTest, RightHandButtonsCloseUpForTheHostFlags) {
    struct Case {
        float width;
        bool hideBack, hideWeibo;
        float search, share, shelf; // -1: no such button
    };
    const Case cases[] = {
        {1024, false, false, 1024 - 88, 1024 - 132, 1024 - 176},
        {768, false, false, 768 - 88, 768 - 132, 768 - 176},
        {1024, false, true, 1024 - 88, -1, 1024 - 132},
        {1024, true, false, 1024 - 88, 1024 - 132, -1},
        {568, true, true, 568 - 88, -1, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "width " << c.width << " hideBack " << c.hideBack << " hideWeibo "
                                        << c.hideWeibo);
        // Both flags go in with the opening, since they decide which buttons get made and not just
        // where they stand.
        open(c.width, 320, c.hideBack, c.hideWeibo);
        EXPECT_EQ(panel->collectionButton->frame(), gfx::Rect(c.width - 44, 0, 44, 44));
        EXPECT_EQ(panel->searchButton->frame(), gfx::Rect(c.search, 0, 44, 44));
        // Presence is compared both ways: a button switched off must be a null pointer, not a
        // hidden view. The assert ends the test on a mismatch, before any frame is compared.
        ASSERT_EQ(panel->shareBtn != nullptr, c.share >= 0);
        if (panel->shareBtn) {
            // Share and shelf sit one point lower and are one point shorter than their neighbours,
            // 1 + 43 against 0 + 44, so all of them end at the same lower edge.
            EXPECT_EQ(panel->shareBtn->frame(), gfx::Rect(c.share, 1, 44, 43));
            EXPECT_EQ(panel->shareBtn->superview(), panel->topControlPanel.get());
        }
        ASSERT_EQ(panel->backToShelfButton != nullptr, c.shelf >= 0);
        if (panel->backToShelfButton) {
            EXPECT_EQ(panel->backToShelfButton->frame(), gfx::Rect(c.shelf, 1, 44, 43));
        }
        // The left-hand buttons and the bar's own picture stay put.
        EXPECT_EQ(panel->homeButton->frame(), gfx::Rect(0, 0, 44, 44));
        EXPECT_EQ(panel->catalogueButton->frame(), gfx::Rect(88, 0, 44, 44));
        // The background is 1024 wide at each width tried, even at 568, so it isn't sized from the
        // panel's width.
        EXPECT_EQ(panel->topNavBackground->frame(), gfx::Rect(0, 0, 1024, 44));
        // This round's view is taken off its parent before the next case opens a panel of another
        // size.
        panel->view()->removeFromSuperview();
    }
}

// With isVerHorMode set, the back button is hidden and shrunk to nothing at x 44, and the
// catalogue button moves from 88 into that slot. Otherwise each of them has a slot of its own.
TEST_F(IndesignPanelBarsTest, PortraitAndLandscapeBookHidesBackAndMovesTheCatalogueButton) {
    for (bool twin : {false, true}) {
        SCOPED_TRACE(twin ? "portrait-and-landscape book" : "one-orientation book");
        // The flag is set before open(), because the layout made there is what the checks below
        // look at.
        book->entity->isVerHorMode = twin;
        open();
        EXPECT_EQ(panel->backButton->isHidden(), twin);
        EXPECT_EQ(panel->backButton->frame(), twin ? gfx::Rect(44, 0, 0, 0) : gfx::Rect(44, 0, 44, 44));
        EXPECT_EQ(panel->catalogueButton->frame().origin.x, twin ? 44 : 88);
        panel->view()->removeFromSuperview();
    }
}

// Buttons are reached through pointers to members, so one loop can check all seven. Host flags are
// left at the fixture's defaults here, under which the share and shelf buttons exist too.
TEST_F(IndesignPanelBarsTest, ButtonsWearTheirPicturesForNormalAndPressedStates) {
    open();
    struct Case {
        base::Strong<ui::Button> Panel::*button;
        const char* normal;
        const char* pressed;
    };
    const Case cases[] = {
        {&Panel::homeButton, "Indesign_NavHomeBtnUp.png", "Indesign_NavHomeBtnDown.png"},
        {&Panel::backButton, "Indesign_NavBackBtnUp.png", "Indesign_NavBackBtnDown.png"},
        {&Panel::catalogueButton, "Indesign_NavCataBtnUp.png", "Indesign_NavCataBtnDown.png"},
        {&Panel::collectionButton, "Indesign_ShowCoNorUp.png", "Indesign_ShowCoNorDown.png"},
        {&Panel::searchButton, "Indesign_SearchBtnUp.png", "Indesign_SearchBtnDown.png"},
        {&Panel::backToShelfButton, "Indesign_BackBtnUp.png", "Indesign_BackBtnDown.png"},
        {&Panel::shareBtn, "Indesign_ShareBtnUp.png", "Indesign_ShareBtnDown.png"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.normal);
        const auto& b = (*panel).*(c.button);
        // Without this check, a picture that fails to load could compare equal to a button that
        // has none, null against null, and the test would pass on nothing.
        ASSERT_NE(picture(c.normal), nullptr);
        EXPECT_EQ(b->backgroundImageForState(ui::ControlStateNormal), picture(c.normal));
        // 5 is the bits 1 and 4 together. A button keeps a picture for each combination asked
        // about, so the combined state is checked as well as the two single ones.
        for (unsigned state : {1u, 4u, 5u}) EXPECT_EQ(b->backgroundImageForState(state), picture(c.pressed)) << state;
    }
    EXPECT_EQ(panel->topNavBackground->image(), picture("Indesign_TopNavBgImg.png"));
    // The label carries the book's name although it is hidden, so the text has to be set whether
    // or not it shows.
    EXPECT_TRUE(panel->bookTitleLabel->isHidden());
    EXPECT_EQ(panel->bookTitleLabel->text(), "Slider book");
}

// Each row is one screen size with the pictures and measures it must select. The two 320 wide
// portrait sizes differ by height alone, and the two 320 high landscape sizes by width alone, so
// neither side is enough to choose by.
TEST_F(IndesignPanelBarsTest, PicturesAndMeasuresFollowTheScreenSize) {
    struct Case {
        float w, h;
        const char* bottom;
        const char* title;
        float titleHeight;
        float labelWidth;
        float scrollTop;
    };
    const Case cases[] = {
        {1024, 768, "Indesign_BottomNavBgImg.png", "Indesign_TitleBgImg.png", 187, 500, -55},
        {768, 1024, "Indesign_BottomNavBgImgPro.png", "Indesign_TitleBgImgPro.png", 187, 500, -135},
        {320, 480, "Indesign_BottomNavBgImgPro4Ver.png", "Indesign_TitleBgImg4Ver.png", 122, 150, -24},
        {320, 568, "Indesign_BottomNavBgImgPro4Ver.png", "Indesign_TitleBgImg5Ver.png", 155, 150, -21},
        {480, 320, "Indesign_BottomNavBgImgPro4Hor.png", "Indesign_TitleBgImg4Hor.png", 120, 200, 30},
        {568, 320, "Indesign_BottomNavBgImgPro5Hor.png", "Indesign_TitleBgImg5Hor.png", 120, 200, 30},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << " x " << c.h);
        open(c.w, c.h);
        EXPECT_EQ(panel->bottomNavBackground->image(), picture(c.bottom));
        EXPECT_EQ(panel->titleBgImg->image(), picture(c.title));
        EXPECT_EQ(panel->titleBgImg->frame(), gfx::Rect(0, 17, c.w, c.titleHeight));
        EXPECT_EQ(panel->bookTitleLabel->frame(), gfx::Rect(142, 13, c.labelWidth, 20));
        EXPECT_FLOAT_EQ(panel->miniScrollTop, c.scrollTop);
        // Portrait is worked out from the two sides: 768 x 1024 gives true and 1024 x 768 gives
        // false.
        EXPECT_EQ(panel->isVerOritation, c.w <= c.h);
        // The pitch of the thumbnails is a third of the width, split 9 to 1.
        EXPECT_NEAR(panel->miniPicWidth, c.w * 0.34 * 0.9, 1e-3);
        // At width 1024 the pitch is 1024 * 0.34 = 348.16, of which 313.344 is picture and 34.816
        // is gap. The tolerance leaves room for rounding.
        EXPECT_NEAR(panel->miniPicSpace, c.w * 0.34 * 0.1, 1e-3);
        EXPECT_EQ(panel->topScrollView->frame(), gfx::Rect(0, 0, c.w, c.h));
        EXPECT_EQ(panel->sliderView->frame(), gfx::Rect(0, 0, c.w, 44));
        // The slider is 20 narrower than the strip that holds it, so a 320 wide panel has a slider
        // of 300.
        EXPECT_EQ(panel->sliderView->slider->frame().size.width, c.w - 20);
        // The three lists share a fixed width of 323 and leave 44 of the height for the top bar.
        // They are laid out at y 0 and come down to y 44 when opened.
        EXPECT_EQ(panel->catalogueTableView->frame(), gfx::Rect(0, 0, 323, c.h - 44));
        // The right-hand lists are placed from the right edge, so on a 320 wide screen they start
        // at -3 and reach slightly past the left side.
        EXPECT_EQ(panel->collectionTableView->frame(), gfx::Rect(c.w - 323, 0, 323, c.h - 44));
        EXPECT_EQ(panel->indesignSearchTableView->frame(), gfx::Rect(c.w - 323, 0, 323, c.h - 44));
        panel->view()->removeFromSuperview();
    }
}

// The page tap works as a switch, while a drag works one way only: it folds shown bars and leaves
// hidden ones alone. The test goes through hidden, shown, hidden and shown again to meet both
// messages in both states.
TEST_F(IndesignPanelBarsTest, PageTapShowsAndHidesTheBarsAndDragHidesThem) {
    makeSection(10);
    open(768, 1024);
    // Hidden after the layout.
    EXPECT_FALSE(panel->isPoped);
    // Hidden bars are parked just outside the view, the top one at minus its own height and the
    // bottom one at the full height. Their frames, not a hidden flag, tell the state here.
    EXPECT_EQ(panel->topControlPanel->frame(), gfx::Rect(0, -44, 768, 44));
    EXPECT_EQ(panel->bottomControlPanel->frame(), gfx::Rect(0, 1024, 768, 44));

    // A drag while they are hidden changes nothing.
    post("PageBeginDragging");
    // Time has to pass before the check, or a slide wrongly started by the drag would not have
    // moved the bar yet.
    settle();
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(panel->topControlPanel->frame().origin.y, -44);

    // The turner's index is moved before the message goes out, so both name page 3 when the panel
    // handles it.
    pager->current = 3;
    post("PageChangeRefreshTag", "p3");
    post("PageViewTap");
    EXPECT_TRUE(panel->isPoped) << "the flag turns when the slide starts";
    // The wait is just longer than the slide itself, so the bars have to be in place within
    // kBarDuration and not merely at some later time.
    settle(Panel::kBarDuration + 0.05);
    EXPECT_EQ(panel->topControlPanel->frame(), gfx::Rect(0, 0, 768, 44));
    EXPECT_EQ(panel->bottomControlPanel->frame(), gfx::Rect(0, 980, 768, 44));
    // The slider runs from the first page at 0 to the last at 1, so its value is the index over
    // the count less one: page 3 of ten is 3 / 9.
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 3.0f / 9.0f) << "the slider shows the current page";

    post("PageViewTap");
    settle();
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(panel->topControlPanel->frame().origin.y, -44);
    EXPECT_EQ(panel->bottomControlPanel->frame().origin.y, 1024);

    post("PageViewTap");
    settle();
    ASSERT_TRUE(panel->isPoped);
    post("PageBeginDragging");
    settle();
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(panel->topControlPanel->frame().origin.y, -44);
}

// Calls setup() again with the sides swapped, as a turn of the screen would, from three states: a
// popup open, the mini view open, and all closed. The same closed state has to come out each time,
// whatever was showing before.
TEST_F(IndesignPanelBarsTest, LayoutLeavesBarsHiddenPopupsClosedAndMiniViewClosed) {
    makeSection(5);
    open(1024, 768);
    // Takes the new size, since the parked place of the bottom bar depends on the new height and
    // the width of both bars on the new width.
    auto checkClosed = [&](float w, float h) {
        EXPECT_FALSE(panel->isPoped);
        EXPECT_EQ(panel->topControlPanel->frame(), gfx::Rect(0, -44, w, 44));
        EXPECT_EQ(panel->bottomControlPanel->frame(), gfx::Rect(0, h, w, 44));
        for (const auto& b : {panel->catalogueButton, panel->collectionButton, panel->searchButton})
            EXPECT_FALSE(b->isSelected());
        for (const ui::View* popup : {static_cast<ui::View*>(panel->catalogueTableView.get()),
                                      static_cast<ui::View*>(panel->collectionTableView.get()),
                                      static_cast<ui::View*>(panel->indesignSearchTableView.get())})
            EXPECT_FALSE(inPanel(popup));
        EXPECT_FALSE(panel->isMinView);
        EXPECT_FALSE(inPanel(panel->topScrollView.get()));
        EXPECT_FALSE(inPanel(panel->titleBgImg.get()));
        // One page-title label at a time.
        EXPECT_EQ(panel->titleBgImg->subviews().size(), 1u);
    };

    // Bars shown, a popup open.
    post("PageViewTap");
    settle();
    press(panel->searchButton);
    settle();
    // The popup must really be open before setup(); otherwise the closed state checked afterwards
    // would prove nothing.
    ASSERT_TRUE(panel->searchButton->isSelected());
    panel->setup({0, 0, 768, 1024});
    settle();
    {
        SCOPED_TRACE("popup open");
        checkClosed(768, 1024);
    }

    // Bars shown, the thumb dragged to another page than the one shown:
    // the mini view closes on the page shown, and the slider names it when
    // the bars show again.
    pager->current = 1;
    post("PageChangeRefreshTag", "p1");
    post("PageViewTap");
    settle();
    moveThumb(0);
    settle();
    ASSERT_TRUE(panel->isMinView);
    // The thumbnails have to exist at this point, so that the empty arrays after setup() show they
    // were cleared.
    ASSERT_FALSE(panel->minImgArray.empty());
    moveThumb(0.9f); // column 4
    settle();
    // Dragging in the mini view moves curIndex to 4 while the turner still stands on page 1. This
    // gap is what the new layout must undo.
    ASSERT_EQ(panel->curIndex, 4);
    // Forgets earlier calls, so anything recorded from here on would be a page turn made by
    // setup().
    pager->calls.clear();
    panel->setup({0, 0, 1024, 768});
    settle();
    {
        SCOPED_TRACE("mini view open");
        checkClosed(1024, 768);
    }
    EXPECT_EQ(panel->miniView, nullptr) << "built afresh at the next opening";
    EXPECT_TRUE(panel->minImgArray.empty());
    EXPECT_TRUE(panel->curShowImgArray.empty());
    // The index returns to the page the turner shows, 1, and not to the column 4 the thumb was
    // left on.
    EXPECT_EQ(panel->curIndex, 1);
    EXPECT_TRUE(pager->calls.empty()) << "no page turns";
    post("PageViewTap");
    settle();
    // Page 1 of five stands at 1 / 4. Had the dragged column been kept, the slider would be at its
    // right end.
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 0.25f);
    post("PageViewTap");
    settle();

    // Bars hidden: they stay hidden.
    panel->setup({0, 0, 768, 1024});
    settle();
    {
        SCOPED_TRACE("all closed");
        checkClosed(768, 1024);
    }
}

// Opens each list on top of each other one, six ordered pairs, and then closes it. Pressing a
// second button must close the first list by itself, with no press on the first button in between.
TEST_F(IndesignPanelBarsTest, PopupsExcludeEachOtherAndMarkTheirButtons) {
    makeSection(4);
    open();
    post("PageViewTap");
    settle();
    using Popup = base::Strong<ui::View>;
    // The lists are held as plain views so the loops can treat the three classes alike. The strong
    // references also keep a closed list at hand for the checks of its frame and transparency
    // after it has left the panel.
    struct Pair {
        const char* name;
        base::Strong<ui::Button> button;
        Popup popup;
    };
    const Pair pairs[] = {
        {"catalogue", panel->catalogueButton, panel->catalogueTableView},
        {"collection", panel->collectionButton, panel->collectionTableView},
        {"search", panel->searchButton, panel->indesignSearchTableView},
    };
    for (const auto& opened : pairs) {
        for (const auto& first : pairs) {
            // Names are compared as pointers, not as text. That works because both sides come from
            // the same array, so an entry equals only itself.
            if (first.name == opened.name) continue;
            SCOPED_TRACE(std::string(first.name) + " then " + opened.name);
            press(first.button);
            settle();
            ASSERT_TRUE(first.button->isSelected());
            press(opened.button);
            settle();
            for (const auto& p : pairs) {
                const bool isOpen = p.name == opened.name;
                EXPECT_EQ(p.button->isSelected(), isOpen) << p.name;
                // All three lists are checked, including the one this pair doesn't touch.
                // Membership is also settled before the depth comparison, where a missing list's
                // -1 plus 1 would look like index 0.
                EXPECT_EQ(inPanel(p.popup.get()), isOpen) << p.name;
            }
            // Below the top bar, at y 44, shown; the bottom bar gone.
            EXPECT_EQ(depthOf(opened.popup.get()) + 1, depthOf(panel->topControlPanel.get()));
            // An opened list stands directly under the 44 high top bar, down from the y 0 it had
            // in the layout.
            EXPECT_EQ(opened.popup->frame().origin.y, 44);
            EXPECT_FLOAT_EQ(opened.popup->alpha(), 1);
            EXPECT_TRUE(panel->bottomControlPanel->isHidden());
            EXPECT_FLOAT_EQ(panel->bottomControlPanel->alpha(), 0);
            // The list that gave way ends transparent and back at y 0, the place it was laid out
            // at, so its next opening starts from the same state.
            EXPECT_FLOAT_EQ(first.popup->alpha(), 0);
            EXPECT_EQ(first.popup->frame().origin.y, 0);

            // Pressed again: closed, the bottom bar back.
            press(opened.button);
            settle();
            EXPECT_FALSE(opened.button->isSelected());
            EXPECT_FALSE(inPanel(opened.popup.get()));
            EXPECT_FALSE(panel->bottomControlPanel->isHidden());
            EXPECT_FLOAT_EQ(panel->bottomControlPanel->alpha(), 1);
            EXPECT_TRUE(panel->isPoped) << "the bars stay";
        }
    }
    // The events of all six rounds are still in the list, so these lines ask only that each was
    // logged at some time, not in which round.
    EXPECT_TRUE(hasEvent(events, "panel button catalogue"));
    EXPECT_TRUE(hasEvent(events, "panel popup catalogue open"));
    EXPECT_TRUE(hasEvent(events, "panel popup collection close"));
    EXPECT_TRUE(hasEvent(events, "panel popup search open"));
}

// With a list open, the same tap that would otherwise fold the bars is used up by closing the
// list. A second tap would be needed to fold them.
TEST_F(IndesignPanelBarsTest, PageTapClosesTheOpenPopupAndKeepsTheBars) {
    makeSection(4);
    open();
    post("PageViewTap");
    settle();
    press(panel->collectionButton);
    settle();
    // Drops the lines logged while opening the list, so the exact comparison below sees only what
    // the tap caused.
    events.clear();
    post("PageViewTap");
    settle();
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_TRUE(panel->isPoped);
    EXPECT_EQ(panel->topControlPanel->frame().origin.y, 0);
    // Closed from the page: no button press is logged.
    std::vector<std::string> panelEvents;
    // rfind with position 0 is a test for the prefix, so lines of other parts are left out and the
    // panel's own keep their order.
    for (const auto& e : events)
        if (e.rfind("panel ", 0) == 0) panelEvents.push_back(e);
    EXPECT_EQ(panelEvents, (std::vector<std::string>{"panel popup collection close"}));

    // A page drag closes an open popup too, and then the bars stay.
    press(panel->searchButton);
    settle();
    post("PageBeginDragging");
    settle();
    EXPECT_FALSE(panel->searchButton->isSelected());
    EXPECT_TRUE(panel->isPoped);
}

// Esc, offered to the window front to back as the host does, closes the
// open list as a tap on the page does and leaves the bars shown; the search
// field lets its typing focus go with its list. An open mini view closes
// on the page shown. With nothing open it is not taken (the host quits),
// whether the bars show or not.
TEST_F(IndesignPanelBarsTest, EscClosesTheOpenListAsAPageTapDoes) {
    makeSection(4);
    open();
    // Offers Esc to one window after another and stops at the first that takes it. False means
    // that none did, which is the case in which the host would quit.
    auto escape = [] {
        for (const auto& w : ui::Application::shared().windowsFrontToBack())
            if (w && ui::View::escapeFrontmost(*w)) return true;
        return false;
    };
    EXPECT_FALSE(escape()) << "bars hidden, nothing open";
    post("PageViewTap");
    settle();
    ASSERT_TRUE(panel->isPoped);
    EXPECT_FALSE(escape()) << "bars shown, no list open";
    // An Esc that nobody takes must also leave the bars as they are.
    EXPECT_TRUE(panel->isPoped);

    struct Case {
        const char* name;
        base::Strong<ui::Button> button;
        base::Strong<ui::View> list;
    };
    const Case cases[] = {
        {"catalogue", panel->catalogueButton, panel->catalogueTableView},
        {"collection", panel->collectionButton, panel->collectionTableView},
        {"search", panel->searchButton, panel->indesignSearchTableView},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        press(c.button);
        settle();
        ASSERT_TRUE(c.button->isSelected());
        ASSERT_TRUE(inPanel(c.list.get()));
        events.clear();
        // The key counts as taken at once, before the closing slide has run; the settled state is
        // checked only afterwards.
        EXPECT_TRUE(escape());
        settle();
        EXPECT_FALSE(c.button->isSelected());
        EXPECT_FALSE(inPanel(c.list.get()));
        EXPECT_FALSE(panel->bottomControlPanel->isHidden());
        EXPECT_TRUE(panel->isPoped) << "the bars stay";
        EXPECT_TRUE(hasEvent(events, std::string("panel popup ") + c.name + " close"));
    }

    // Opening the search list gives its field the typing; Esc closes the
    // list and the field lets the focus go, so the keys turn pages again.
    press(panel->searchButton);
    settle();
    // The field is kept in a variable of its own, so its focus can still be asked about once the
    // list has left the panel.
    auto field = panel->indesignSearchTableView->curSearchBar;
    EXPECT_TRUE(field->isFirstResponder()) << "the field of the opened list takes the typing";
    EXPECT_TRUE(escape());
    settle();
    EXPECT_FALSE(panel->searchButton->isSelected());
    EXPECT_FALSE(field->isFirstResponder());
    // The focus must be gone altogether, not handed to another view that would then catch the
    // keys.
    EXPECT_FALSE(ui::Responder::firstResponder());
    // A tap on the page closing it does the same.
    press(panel->searchButton);
    settle();
    EXPECT_TRUE(field->isFirstResponder());
    post("PageViewTap");
    settle();
    EXPECT_FALSE(panel->searchButton->isSelected());
    EXPECT_FALSE(field->isFirstResponder());
    EXPECT_FALSE(escape()) << "all closed again";

    // The mini view closes on the page shown, turning nothing; the thumb
    // dragged away comes back to that page.
    pager->current = 1;
    post("PageChangeRefreshTag", "p1");
    openMiniView();
    moveThumb(0.8f); // column 3
    settle();
    ASSERT_EQ(panel->curIndex, 3);
    // The thumb is away from page 1, whose place is 1 / 3, so the closing below has something to
    // put back.
    ASSERT_FLOAT_EQ(panel->sliderView->slider->value(), 0.8f);
    pager->calls.clear();
    EXPECT_TRUE(escape());
    settle();
    EXPECT_FALSE(panel->isMinView);
    EXPECT_FALSE(inPanel(panel->topScrollView.get()));
    EXPECT_TRUE(pager->calls.empty());
    EXPECT_EQ(panel->curIndex, 1);
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 1.0f / 3.0f);
    EXPECT_TRUE(panel->isPoped);
    // With the mini view gone there is nothing left to close, so the next Esc passes through even
    // though the bars still show.
    EXPECT_FALSE(escape());
}

// A page key meets the panel as the start of a swipe does: an open list
// closes (the bars stay), otherwise the bars fold away, and an open mini
// view closes first on the page shown. The page change that follows puts
// the slider on the page shown, while the bars show too (a key over a list,
// the home button), but not from under a finger that holds it.
TEST_F(IndesignPanelBarsTest, APageKeyFoldsTheBarsAsASwipeAndTheSliderFollowsThePage) {
    makeSection(10);
    open();
    // Each case names what is opened over the shown bars and whether the bars outlast the key. A
    // list takes the key for itself, so they stay; with the plain bars or the mini view they fold.
    struct Case {
        const char* name;
        std::function<void()> before;
        bool barsAfter;
    };
    const Case cases[] = {
        {"bars shown", [] {}, false},
        {"catalogue open", [&] { press(panel->catalogueButton); }, true},
        {"search open", [&] { press(panel->searchButton); }, true},
        {"mini view open", [&] { openMiniView(); }, false},
    };
    // Each round starts on the page the last one turned to: 2 to 3, 3 to 4, 4 to 5, 5 to 6. The
    // slider therefore has a new value to reach every time.
    int shown = 2;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        pager->current = shown;
        post("PageChangeRefreshTag", "p" + std::to_string(shown));
        // The tap is a switch, so it is sent only when the bars are folded; sent regardless, it
        // could hide bars that already show.
        if (!panel->isPoped) post("PageViewTap");
        settle();
        ASSERT_TRUE(panel->isPoped);
        c.before();
        settle();
        pager->calls.clear();

        // This call tells the panel about the key but turns no page. The test plays the turn
        // itself further down, by moving the turner and posting the page change.
        panel->pageKeyPressed();
        settle();
        EXPECT_EQ(panel->isPoped, c.barsAfter);
        EXPECT_EQ(panel->topControlPanel->frame().origin.y, c.barsAfter ? 0 : -44);
        for (const auto& b : {panel->catalogueButton, panel->collectionButton, panel->searchButton})
            EXPECT_FALSE(b->isSelected());
        EXPECT_FALSE(panel->isMinView);
        EXPECT_FALSE(inPanel(panel->topScrollView.get()));
        EXPECT_TRUE(pager->calls.empty()) << "the key itself turns: the panel asks nothing";

        // The key's turn.
        pager->current = ++shown;
        post("PageChangeRefreshTag", "p" + std::to_string(shown));
        settle();
        // The slider has to follow in the cases with folded bars too. The first round expects 3 /
        // 9, the last 6 / 9.
        EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), float(shown) / 9.0f);
        // Folds the bars where a list kept them up, so each round begins from the same hidden
        // state.
        if (panel->isPoped) post("PageViewTap");
        settle();
    }

    // The home button's turn under the shown bars moves the slider too.
    post("PageViewTap");
    settle();
    ASSERT_TRUE(panel->isPoped);
    // The press alone moves nothing in the test's turner, so index 0 and its message are supplied
    // by hand.
    press(panel->homeButton);
    pager->current = 0;
    post("PageChangeRefreshTag", "p0");
    settle();
    EXPECT_TRUE(panel->isPoped);
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 0.0f);

    // Not while the reader's finger holds the slider.
    const gfx::Rect thumb = panel->sliderView->slider->convertRectTo(panel->sliderView->slider->thumbRect(), nullptr);
    // The finger goes down on the middle of the thumb, which stands at the left end after the turn
    // to page 0.
    ui::Touches::down(1, thumb.center());
    // The touch has to be delivered before the slider can report that it is being tracked.
    loop().runUntilIdle();
    ASSERT_TRUE(panel->sliderView->slider->isTracking());
    pager->current = 5;
    post("PageChangeRefreshTag", "p5");
    settle();
    // Page 5 of ten would put the thumb at 5 / 9. Staying at 0 shows that a held slider ignores
    // the page change.
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 0.0f) << "the thumb stays under the finger";
    // A key then leaves the bars to the finger.
    panel->pageKeyPressed();
    settle();
    EXPECT_TRUE(panel->isPoped);
    // The finger is lifted before the test ends, so no touch stays down for what runs next.
    ui::Touches::up(1);
    loop().runUntilIdle();
}

// The end of a closing slide takes the list out of the panel and brings the bottom bar back. If
// the list was opened again meanwhile, that late step must not undo the opening.
TEST_F(IndesignPanelBarsTest, ReopeningBeforeTheSlideEndsKeepsThePopupShown) {
    makeSection(4);
    open();
    press(panel->catalogueButton);
    settle();
    press(panel->catalogueButton); // closing starts
    // Only part of the slide may run here. A full settle would finish the closing, and the next
    // press would be an ordinary opening.
    settle(0.1);
    press(panel->catalogueButton); // and opens again before it ends
    settle();
    EXPECT_TRUE(panel->catalogueButton->isSelected());
    EXPECT_TRUE(inPanel(panel->catalogueTableView.get()));
    EXPECT_TRUE(panel->bottomControlPanel->isHidden());
}

TEST_F(IndesignPanelBarsTest, TopBarCommandsReachTheTurnerAndTheBook) {
    makeSection(4);
    open();
    press(panel->homeButton);
    press(panel->backButton);
    // The whole list is compared, so order and number matter: one call for each press and nothing
    // more. Only the return to the last page carries the animation flag.
    EXPECT_EQ(pager->calls, (std::vector<std::string>{"homePage", "returnToLastPage animate=1"}));
    // Checked before the shelf button is pressed, so the single close afterwards can come only
    // from that button.
    EXPECT_EQ(book->closes, 0);
    press(panel->backToShelfButton);
    EXPECT_EQ(book->closes, 1);
    for (const char* line : {"panel button home", "panel button back", "panel button backToShelf"})
        EXPECT_TRUE(hasEvent(events, line)) << line;
}

TEST_F(IndesignPanelBarsTest, ShelfButtonWithoutBookControllerDoesNothing) {
    makeSection(2);
    open();
    // The book lets go of the panel first; the fixture's own reference keeps the panel alive to be
    // pressed after the book is gone.
    book->panel.reset();
    auto keep = book;
    // The fixture's pointer is emptied while keep still holds the book, so the book is destroyed
    // at keep.reset(), when no one can reach it through the fixture any more.
    book.reset();
    keep.reset(); // the panel's link has gone
    press(panel->backToShelfButton);
    press(panel->homeButton);
    // Without the book the home button reaches no turner either: the panel must drop the command
    // instead of following a dead link.
    EXPECT_TRUE(pager->calls.empty());
}

// A press sends exactly one request whatever the page. What varies is the path, which is empty
// unless the current page has a thumbnail inside the book folder.
TEST_F(IndesignPanelBarsTest, ShareSendsTheCurrentPagesOwnThumbnail) {
    makeSection(4);
    // The second page has no thumbnail; the last names a file outside the
    // book folder.
    nav->snapshots = {"t0-0.png", "", "t2-0.png", "../../x.png"};
    open();
    std::vector<base::Value> requests;
    // The observer stores into a local vector by reference, so it has to be removed before the
    // function returns; a later share message would otherwise write into a vector that no longer
    // exists.
    auto token = base::NotificationCenter::defaultCenter().addObserver(
        {}, "ShareToWeibo", {}, [&requests](const base::Notification& n) { requests.push_back(n.object); });
    struct Case {
        int current;
        std::string path;
    };
    // The empty paths stand for different reasons: page 1 has no thumbnail name, page 3 climbs out
    // of the folder, and -1 and 7 lie outside the four pages.
    const Case cases[] = {
        {2, folder.path() + "/t2-0.png"}, {0, folder.path() + "/t0-0.png"}, {1, ""}, {3, ""}, {-1, ""}, {7, ""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.current);
        pager->current = c.current;
        requests.clear();
        press(panel->shareBtn);
        ASSERT_EQ(requests.size(), 1u);
        EXPECT_EQ(requests[0].get("path").asString(), c.path);
        EXPECT_EQ(requests[0].get("content").asString(), std::string("应用分享"));
        EXPECT_EQ(requests[0].get("type").asInt(), 8);
        // The kind is checked apart from the number, so an 8 sent as text or as a fraction would
        // fail here.
        EXPECT_EQ(requests[0].get("type").kind(), base::Value::Kind::Int);
    }
    token.remove();
    // The log names the thumbnail by its file name alone, while the request carries the full path.
    EXPECT_TRUE(hasEvent(events, "panel share t2-0.png"));
    EXPECT_TRUE(hasEvent(events, "panel button share"));
}

// A page counts as bookmarked when either its landscape or its portrait id is stored, and a
// sub-page has an id of its own. So "p1-1" in the list does not mark page 1 itself.
TEST_F(IndesignPanelBarsTest, BookmarkMarkFollowsThePageChangeAndTheShownSubPage) {
    makeSection(4, {0, 2, 0, 0});
    // Page 3 is bookmarked by its portrait id only.
    storeBookmarks({"p2", "p1-1"}, {"p3"});
    open();
    // Reads the mark from three places that must agree: the bar button's normal picture, its
    // selected picture and the toggle in the bookmark list. A mixture fails in either branch.
    auto marked = [&] {
        const auto normal = panel->collectionButton->imageForState(ui::ControlStateNormal);
        const auto selected = panel->collectionButton->imageForState(ui::ControlStateSelected);
        if (normal == picture("Indesign_ShowCoSeleUp.png")) {
            EXPECT_EQ(selected, picture("Indesign_ShowCoSeleDown.png"));
            EXPECT_TRUE(panel->collectionTableView->collectionBtn->isSelected());
            return true;
        }
        EXPECT_EQ(normal, picture("Indesign_ShowCoNorUp.png"));
        EXPECT_EQ(selected, picture("Indesign_ShowCoNorDown.png"));
        EXPECT_FALSE(panel->collectionTableView->collectionBtn->isSelected());
        return false;
    };
    // Page 2 comes up twice with unmarked pages between, so the mark must be taken off as well as
    // put on. Page 3 is found through its portrait id.
    const std::pair<int, bool> pages[] = {{2, true}, {1, false}, {0, false}, {2, true}, {3, true}, {0, false}};
    for (const auto& [index, expected] : pages) {
        pager->current = index;
        post("PageChangeRefreshTag", "p" + std::to_string(index));
        EXPECT_EQ(marked(), expected) << index;
        EXPECT_EQ(panel->curIndex, index);
        EXPECT_EQ(panel->allCount, 4);
    }
    // Sub-page 1 of page 1 is bookmarked: shown, the panel's shown page id
    // is that sub-page. The mark is tested again at the next check.
    pager->current = 1;
    post("PageChangeRefreshTag", "p1");
    post("SliderPageSubPageChange", 1);
    // Message 1 for page 1 leaves 2 in that page's entry and makes the shown id "p1-1". The
    // entries of the other pages stay 0.
    EXPECT_EQ(panel->minImgOffsetArray, (std::vector<int>{0, 2, 0, 0}));
    EXPECT_EQ(panel->shownPageId(), "p1-1");
    // The sub-page message changes the shown id but not the mark, which waits for the explicit
    // check that follows.
    EXPECT_FALSE(marked());
    panel->checkIsColleciton(1);
    EXPECT_TRUE(marked());
    post("SliderPageSubPageChange", -1);
    EXPECT_EQ(panel->shownPageId(), "p1");
}

// Two kinds of damage are stored: an entry that is no record at all, and a record whose id is a
// number instead of text. Both must be passed over without a mark and without stopping the page
// change.
TEST_F(IndesignPanelBarsTest, DamagedBookmarkListReadsAsNoBookmark) {
    makeSection(3);
    base::Value list;
    list.push("not a record");
    list.push(base::Value(base::Value::Dict{{"horId", base::Value(3)}}));
    // The list is kept under a fixed prefix followed by the book's name, so it has to be written
    // with the same name the panel's book carries.
    base::UserDefaults::standard().set("IndesignCollectionArraySlider book", list);
    open();
    pager->current = 0;
    post("PageChangeRefreshTag", "p0");
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoNorUp.png"));
}

TEST_F(IndesignPanelBarsTest, OpeningTheBookmarkPopupFirstChecksThePageShown) {
    makeSection(4);
    storeBookmarks({"p1"});
    open();
    pager->current = 0;
    post("PageChangeRefreshTag", "p0");
    ASSERT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoNorUp.png"));
    // A turner that tells no page change moves to the bookmarked page.
    pager->current = 1;
    // No page change is posted for this move, so only the check made while opening can find that
    // page 1 is bookmarked. Nothing is settled before the checks either: the state must be right
    // at the press.
    press(panel->collectionButton);
    EXPECT_TRUE(panel->collectionTableView->collectionBtn->isSelected()) << "the toggle shows the stored state";
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));
    EXPECT_EQ(panel->collectionTableView->bookId, "Slider book");
    ASSERT_NE(panel->collectionTableView->collectionArr, nullptr);
    EXPECT_EQ(panel->collectionTableView->collectionArr->size(), 1u);
}

TEST_F(IndesignPanelBarsTest, EmptyOrShortListsChangeNothing) {
    // No pages yet: the mark is left as it is.
    open();
    // Puts the mark on by hand first. With no pages there is nothing to compare, so the mark
    // staying on shows that the check left early instead of clearing it.
    panel->addCollection(true);
    panel->checkIsColleciton(0);
    post("PageChangeRefreshTag", "p0");
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));

    // An index past the lists: nothing read, the mark unchanged.
    makeSection(3);
    storeBookmarks({"p0"});
    pager->current = 0;
    post("PageChangeRefreshTag", "p0");
    ASSERT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));
    // Index 9 is past the three pages, while the mark still shows the state of page 0. Neither the
    // page change nor the sub-page message may read or write the lists there.
    pager->current = 9;
    post("PageChangeRefreshTag", "p9");
    post("SliderPageSubPageChange", 0);
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));
    EXPECT_EQ(panel->minImgOffsetArray, (std::vector<int>{0, 0, 0}));
    EXPECT_EQ(panel->shownPageId(), "");
    // The three lists are opened one after another without waiting, all with no valid current
    // page. Each must cope with that, and the last one pressed is the one left open.
    press(panel->collectionButton);
    press(panel->searchButton);
    press(panel->catalogueButton);
    settle();
    EXPECT_TRUE(panel->catalogueButton->isSelected());
    // Rows 7 and -1 don't exist in a section of three, so neither may ask the turner for a page.
    panel->catalogueCellDidSelected(7);
    panel->catalogueCellDidSelected(-1);
    EXPECT_TRUE(std::none_of(pager->calls.begin(), pager->calls.end(),
                             [](const std::string& c) { return c.rfind("goto", 0) == 0; }));
}

TEST_F(IndesignPanelBarsTest, PicksInPopupsTurnHideTheBarsAndMoveTheSlider) {
    makeSection(10);
    storeBookmarks({"p4"});
    open();
    post("PageViewTap");
    settle();
    press(panel->catalogueButton);
    settle();
    ASSERT_TRUE(panel->catalogueButton->isSelected());
    // The row number is turned into the page id "p4" for the turner. No page change is posted and
    // the turner still has its old index, so the mark seen below comes from the picked page being
    // in the stored list.
    panel->catalogueCellDidSelected(4);
    settle();
    EXPECT_FALSE(panel->catalogueButton->isSelected());
    EXPECT_FALSE(panel->isPoped) << "the pick hides the bars";
    EXPECT_EQ(pager->calls.back(), "goto p4 animate=1");
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));

    // A bookmark pick marks the page at once, before the page change.
    post("PageViewTap");
    settle();
    press(panel->collectionButton);
    settle();
    // The turner is moved before the pick, because the slider is expected at the shown page's
    // place, 8 / 9, with no message to bring it there.
    pager->current = 8;
    // "p8" is not among the stored bookmarks, yet the mark goes on: a pick from the bookmark list
    // is itself taken as proof.
    panel->collectionCellDidSelected("p8");
    settle();
    EXPECT_EQ(pager->calls.back(), "goto p8 animate=1");
    EXPECT_FALSE(panel->collectionButton->isSelected());
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(panel->collectionButton->imageForState(ui::ControlStateNormal), picture("Indesign_ShowCoSeleUp.png"));
    EXPECT_TRUE(panel->collectionTableView->collectionBtn->isSelected());
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 8.0f / 9.0f);

    // A search pick.
    post("PageViewTap");
    settle();
    press(panel->searchButton);
    settle();
    pager->current = 2;
    panel->searchCellDidSelected("p2");
    settle();
    EXPECT_EQ(pager->calls.back(), "goto p2 animate=1");
    EXPECT_FALSE(panel->searchButton->isSelected());
    EXPECT_FLOAT_EQ(panel->sliderView->slider->value(), 2.0f / 9.0f);
}

TEST_F(IndesignPanelBarsTest, CatalogueGetsTheSectionWithOneDescriptionPerRow) {
    makeSection(3);
    // A second section is added so the test can tell the current section's pages from those of the
    // whole book.
    nav->allSectionPageId.push_back({{"q0"}, {"q1"}});
    open();
    press(panel->catalogueButton);
    settle();
    const auto& cat = *panel->catalogueTableView;
    EXPECT_EQ(cat.rootPathStr, folder.path());
    EXPECT_EQ(cat.snapshotsArray, nav->snapshots);
    EXPECT_EQ(cat.titleArray, nav->snapTitles);
    // One description per page of the current section, none of the other
    // section's (pages the folder lacks read as empty).
    EXPECT_EQ(cat.descArray, std::vector<std::string>(3));
    press(panel->catalogueButton);
    settle();
    panel->setup({0, 0, 768, 1024});
    // The list is read through the panel again and not through cat, which was bound before setup()
    // ran.
    EXPECT_EQ(panel->catalogueTableView->rootPathStr, "") << "given again at the next opening";
}

// The rows must know the bookmarks at the first opening of the catalogue, though nothing has
// opened the bookmark list to load them. Row 1 is matched by its landscape record, row 2 by its
// portrait one, and row 0 by none.
TEST_F(IndesignPanelBarsTest, CatalogueMarksTheStoredBookmarksWithoutTheBookmarkPopupOpenedFirst) {
    // A bookmark kept from an earlier reading: page 1 by its landscape
    // snapshot, page 2 by its portrait one.
    makeSection(3);
    KXCollectionRecord one, two;
    one.horId = "p1";
    one.horPath = folder.sub("t1-0.png");
    two.verId = "p2";
    two.verPath = folder.sub("t2-0.png");
    // Stored before open(), under the book's name, just as a list left by an earlier reading would
    // be found.
    KXCollectionTableView::storeList(book->entity->name, {one, two});
    open();
    press(panel->catalogueButton);
    const auto& cat = *panel->catalogueTableView;
    EXPECT_FALSE(cat.isRowCollected(0));
    EXPECT_TRUE(cat.isRowCollected(1));
    EXPECT_TRUE(cat.isRowCollected(2));
}

TEST_F(IndesignPanelBarsTest, BookmarkPopupIsToldThePageShownAndItsTwin) {
    // A landscape page with a portrait twin, and a page without one.
    auto source = [](const std::string& id, const std::string& type, const std::string& link) {
        std::string text = "<Page><ID>" + id + "</ID><Title>Title " + id + "</Title><Description>About " + id +
                           "</Description><SnapID>" + id + ".png</SnapID><Type>" + type + "</Type>";
        // The link element is left out altogether for a page without a twin, so the reader meets a
        // missing element and not an empty one.
        if (!link.empty()) text += "<LinkPageID>" + link + "</LinkPageID>";
        return bookpack::PageSource{id, text + "</Page>"};
    };
    auto pack = bookpack::PagePack::build(
        {source("p0", "PAGE_TYPE_HOR", "v0"), source("v0", "PAGE_TYPE_VER", "p0"), source("p1", "PAGE_TYPE_HOR", "")});
    ASSERT_TRUE(pack);
    // The stream is a temporary, so the file is flushed and closed at the end of this statement,
    // before open() looks for the pack.
    std::ofstream(folder.sub("book.dat"), std::ios::binary) << *pack;
    makeSection(2);
    // Replaces the section that makeSection() set up: landscape pages p0 and p1 in one, the
    // portrait twin v0 in the other.
    nav->allSectionPageId = {{{"p0"}, {"p1"}}, {{"v0"}}};
    open();
    const std::string bookFolder = folder.path();
    struct Case {
        std::vector<std::vector<std::string>> section;
        int current;
        std::string hor, ver, horPath, verPath, title;
    };
    // A page with a twin gives each side its own id and picture, whichever of the two is shown. A
    // page without one, p1, fills both sides itself. Title and description come from the page
    // shown, so v0 gives "Title v0".
    const Case cases[] = {
        {{{"p0"}, {"p1"}}, 0, "p0", "v0", bookFolder + "/p0.png", bookFolder + "/v0.png", "Title p0"},
        {{{"p0"}, {"p1"}}, 1, "p1", "p1", bookFolder + "/p1.png", bookFolder + "/p1.png", "Title p1"},
        {{{"v0"}}, 0, "p0", "v0", bookFolder + "/p0.png", bookFolder + "/v0.png", "Title v0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.title);
        nav->allPageIdArr = c.section;
        pager->current = c.current;
        post("PageChangeRefreshTag");
        press(panel->collectionButton);
        const auto& popup = *panel->collectionTableView;
        EXPECT_EQ(popup.curHorPageId, c.hor);
        EXPECT_EQ(popup.curVerPageId, c.ver);
        EXPECT_EQ(popup.curHorImgPath, c.horPath);
        EXPECT_EQ(popup.curVerImgPath, c.verPath);
        EXPECT_EQ(popup.curPageTitle, c.title);
        // Six characters are cut from the title, "Title " with its space, so "Title p0" leaves
        // "p0" and the text expected is "About p0".
        EXPECT_EQ(popup.curPageDesc, "About " + c.title.substr(6));
        EXPECT_EQ(popup.bookId, "Slider book");
        // Closes the list again, since the next round's press on the same button would otherwise
        // close it instead of opening it with new values.
        press(panel->collectionButton);
        settle();
    }

    // The search popup reads the page headers of every section once.
    press(panel->searchButton);
    const auto& pages = panel->indesignSearchTableView->allPageEntityArr;
    // Two pages from the first section and one from the second, in section order, so v0 comes last
    // at index 2.
    ASSERT_EQ(pages.size(), 3u);
    EXPECT_EQ(pages[0]->entityid, "p0");
    EXPECT_EQ(pages[2]->entityid, "v0");
    EXPECT_EQ(panel->indesignSearchTableView->rootPath, bookFolder);
    // The catalogue shows the current section: each row its own page's
    // description, in the second section as in the first.
    press(panel->catalogueButton);
    EXPECT_EQ(panel->catalogueTableView->descArray, (std::vector<std::string>{"About v0"}));
    press(panel->catalogueButton);
    settle();
    // The section is changed while the catalogue is closed; the next opening has to read the
    // descriptions anew and not keep those of v0.
    nav->allPageIdArr = {{"p0"}, {"p1"}};
    press(panel->catalogueButton);
    EXPECT_EQ(panel->catalogueTableView->descArray, (std::vector<std::string>{"About p0", "About p1"}));
}
