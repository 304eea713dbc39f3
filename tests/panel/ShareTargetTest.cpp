// The magazine panel's share path: the snapshot path it hands the
// share-target popup (the current page's own snapshot, inside the book
// folder only), the popover, the one-row target table, the share form slid
// in over the dimmed background, its layout and its buttons (publish does
// nothing, close fades it out, sign-in shows a wait notice).
#include "MagazinePanelTest.h"

#include "panel/KXMagazinePopupViewController.h"
#include "panel/KXSharePopupViewController.h"

#include "platform/base/EventLog.h"
#include "platform/base/Files.h"
#include "platform/base/NotificationCenter.h"
#include "platform/gfx/BitmapContext.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Animation.h"
#include "platform/ui/ActivityIndicator.h"
#include "platform/ui/Label.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/TableViewCell.h"

#include <gtest/gtest.h>

using namespace magazinetest;

namespace {

// Adds a navigation view rooted in the temporary folder to the magazine fixture. The tests fill
// its snapshots list, and the panel's share button picks the path from there.
class ShareTargetTest : public MagazineTest {
protected:
    void SetUp() override {
        MagazineTest::SetUp();
        nav = KXNavView::create();
        nav->rootpath = dir.path();
        mt->navView = nav;
    }

    // A failed write ends only this helper, not the test that called it; the test is still marked
    // as failed.
    void writePicture(const std::string& name, float w, float h) {
        gfx::BitmapContext ctx(gfx::Size{w, h}, true, 1);
        ctx.setFillColor(gfx::Color{0.2f, 0.4f, 0.6f, 1});
        ctx.fillRect({0, 0, w, h});
        ASSERT_TRUE(base::Files::writeAtomic(dir.sub(name), ctx.image()->encodePng()));
    }
    std::string file(const std::string& name) { return base::Files::appendComponent(dir.path(), name); }
    // Keeps the lines that begin with "panel ", in the order they were logged, so other kinds of
    // events cannot disturb the comparisons.
    std::vector<std::string> panelLines() const {
        std::vector<std::string> lines;
        for (const auto& line : events)
            if (line.rfind("panel ", 0) == 0) lines.push_back(line);
        return lines;
    }

    // Shares the page shown and chooses the one target.
    base::Strong<KXSharePopupViewController> presentForm() {
        panel->onShareBtn();
        settle();
        auto popup = panel->magazinePopupViewController;
        // The row is chosen by calling the table's delegate method directly. The form is returned
        // without settling, so a caller can still look at its slide; those who want it at rest
        // call settle themselves.
        popup->didSelectRowAtIndexPath(popup->listTableView.get(), {0, 0});
        return popup->sharePopupViewController;
    }

    base::Strong<KXNavView> nav;
};

TEST_F(ShareTargetTest, TheSharedPathIsTheCurrentPagesOwnSnapshotInsideTheBook) {
    // One entry per page; the second page has no snapshot, two name files
    // outside the book folder.
    nav->snapshots = {"a.png", "", "c.png", "../x.png", "/etc/x.png", "img/e.png"};
    open();
    struct Case {
        int index;
        std::string path;
    };
    // Index 5 shows that a subfolder of the book is allowed, while 3 and 4 lead out of it. Index 6
    // is one past the six entries and -1 is before them; both give an empty path.
    const Case cases[] = {
        {0, file("a.png")}, {1, ""}, {2, file("c.png")}, {3, ""}, {4, ""}, {5, file("img/e.png")},
        {6, ""},            {-1, ""},
    };
    // Holds on to the first popover, so a later one could not pass for it by being made at the
    // same address.
    base::Strong<ui::Popover> first;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.index);
        mt->currentIndex = c.index;
        // Each pass compares the whole list of panel lines, so those of the pass before have to
        // go.
        events.clear();
        panel->onShareBtn();
        ASSERT_TRUE(panel->popoverController);
        if (!first) first = panel->popoverController;
        EXPECT_EQ(panel->popoverController, first) << "the popover is made once";
        EXPECT_EQ(panel->popoverController->contentViewController(), panel->magazinePopupViewController);
        EXPECT_EQ(panel->popoverController->popoverContentSize(), (gfx::Size{400, 280}));
        EXPECT_TRUE(panel->popoverController->isPopoverVisible());
        EXPECT_EQ(panel->magazinePopupViewController->snappath, c.path);
        // The log gets the file name without its folder: a.png in the book folder is logged as
        // "panel share a.png".
        const std::vector<std::string> logged = {"panel share " + base::logFileName(c.path),
                                                 "panel popup share open"};
        EXPECT_EQ(panelLines(), logged);
        // Closed in every pass, so that the next press opens the popover again and logs it.
        panel->dismissPopup();
        settle();
        EXPECT_FALSE(panel->popoverController->isPopoverVisible());
        EXPECT_EQ(panelLines().back(), "panel popup share close");
    }
    // Nothing to close: nothing logged.
    events.clear();
    // The popover still exists here but is no longer visible, and that is what decides whether a
    // close is logged.
    panel->dismissPopup();
    EXPECT_TRUE(panelLines().empty());

    // A touch outside the popover closes it too.
    panel->onShareBtn();
    settle();
    // Makes sure that the point lies outside the popover; otherwise the tap would test something
    // else.
    ASSERT_FALSE(panel->popoverController->panelFrame().contains({700, 1000}));
    tap({700, 1000});
    settle();
    EXPECT_FALSE(panel->popoverController->isPopoverVisible());
    EXPECT_EQ(panelLines().back(), "panel popup share close");
}

TEST_F(ShareTargetTest, TheTargetTableHasOneRowForTheOneTarget) {
    auto popup = KXMagazinePopupViewController::create();
    // Asking for the view comes first, as the table is looked at only once the view is there.
    auto popupView = popup->view();
    EXPECT_EQ(popupView->frame(), (gfx::Rect{0, 0, 400, 280}));
    EXPECT_EQ(popupView->backgroundColor(), gfx::Color::green());
    auto& table = *popup->listTableView;
    EXPECT_EQ(table.superview(), popupView.get());
    EXPECT_EQ(table.frame(), (gfx::Rect{0, 0, 400, 280}));
    EXPECT_EQ(table.style(), ui::TableViewStyle::Grouped);
    // The popup is both the data source and the delegate of its table, so the row's contents and
    // the choice of it are handled in one place.
    EXPECT_EQ(table.dataSource(), popup);
    EXPECT_EQ(table.tableDelegate(), popup);
    EXPECT_TRUE(table.allowsSelection);
    ASSERT_EQ(table.numberOfSections(), 1);
    ASSERT_EQ(table.numberOfRowsInSection(0), 1);
    EXPECT_FLOAT_EQ(table.rectForRowAtIndexPath({0, 0}).size.height, 80);
    // Lays the table out so that the row has a cell to look up.
    table.layoutIfNeeded();
    auto cell = table.cellForRowAtIndexPath({0, 0});
    ASSERT_TRUE(cell);
    EXPECT_EQ(cell->reuseIdentifier(), "Line2");
    EXPECT_EQ(cell->textLabel()->text(), "分享到新浪微博");
    EXPECT_EQ(cell->imageView()->image(), gfx::Image::named("Weibo.png"));
}

TEST_F(ShareTargetTest, ChoosingTheTargetClosesThePopoverAndSlidesTheFormInFromBelow) {
    writePicture("a.png", 300, 150);
    nav->snapshots = {"a.png"};
    open();
    // The form is still sliding at this point, which the animation checks below depend on; settle
    // comes only after them.
    auto form = presentForm();
    ASSERT_TRUE(form);
    EXPECT_FALSE(panel->popoverController->isPopoverVisible());
    // The order matters: the popover is closed before the form is opened.
    EXPECT_EQ(panelLines(), (std::vector<std::string>{"panel share a.png", "panel popup share open",
                                                      "panel popup share close", "panel popup share-form open"}));
    auto popup = panel->magazinePopupViewController;
    // The form's link back to the popup is weak and has to be locked, while the popup holds the
    // form strongly; the two do not keep each other alive.
    EXPECT_EQ(form->mpViewController.lock(), popup);
    EXPECT_EQ(form->snappath, file("a.png"));

    // Presented by the panel over the dimmed background, sliding up from
    // below the bottom edge.
    EXPECT_EQ(panel->popupViewController(), form);
    auto modal = panel->popupContentView();
    ASSERT_TRUE(modal);
    EXPECT_EQ(form->view()->superview(), modal.get());
    const gfx::Rect screen = modal->bounds();
    auto keys = form->view()->layer()->animationKeys();
    // Without this the loop below would pass on a form that appeared with no slide.
    ASSERT_FALSE(keys.empty());
    for (const auto& key : keys) EXPECT_DOUBLE_EQ(form->view()->layer()->animationForKey(key)->duration, 0.3);
    settle();
    // Half of 438 is 219 and half of 258 is 129, so the form is centred. On a screen of 768 x 1024
    // its corner is at (165, 383).
    EXPECT_EQ(form->view()->frame(), (gfx::Rect{screen.midX() - 219, screen.midY() - 129, 438, 258}));

    // The snapshot is shown 100 wide in its proportions.
    EXPECT_EQ(form->imgView->frame(), (gfx::Rect{240, 12, 100, 50}));
    ASSERT_TRUE(form->imgView->image());
    // Only the view is scaled, to 100 x 50; the picture keeps its own size.
    EXPECT_EQ(form->imgView->image()->size(), (gfx::Size{300, 150}));

    // Chosen again: a new form takes the old one's place.
    panel->onShareBtn();
    settle();
    popup->didSelectRowAtIndexPath(popup->listTableView.get(), {0, 0});
    // The test still holds the old form, so a different pointer does mean a new object.
    EXPECT_NE(popup->sharePopupViewController, form);
    EXPECT_EQ(panel->popupViewController(), popup->sharePopupViewController);
    // The old form's view has left the window, so two forms are never stacked.
    EXPECT_EQ(form->view()->superview(), nullptr);
}

TEST_F(ShareTargetTest, TheFormLaysItsControlsOutInItsOwnSize) {
    auto form = KXSharePopupViewController::create();
    // A size that differs from the form's own, to show that setup replaces it.
    form->view()->setFrame({0, 0, 512, 260});
    // The path is given before setup, which builds the picture view from it. No such file was
    // written in this test.
    form->setSnappath(file("missing.png"));
    form->setup();
    auto formView = form->view();
    EXPECT_EQ(formView->frame(), (gfx::Rect{0, 0, 438, 258}));
    EXPECT_EQ(formView->backgroundColor(), gfx::Color::clear());

    // Listed in the order of the subviews, from back to front, so the background lies under
    // everything else. The picture view has height 0 because there is no picture to take
    // proportions from. The text field starts 10 points below its background and ends with it: 18
    // + 133 = 8 + 143 = 151.
    const std::vector<std::pair<base::Strong<ui::View>, gfx::Rect>> frames = {
        {form->bgImg, {0, 0, 438, 258}},      {form->btnClose, {400, 7, 30, 30}},
        {form->textBgImg, {10, 8, 210, 143}}, {form->textField, {10, 18, 210, 133}},
        {form->btnPublish, {348, 220, 80, 31}}, {form->imgView, {240, 12, 100, 0}},
        {form->btnState, {10, 218, 80, 28}},  {form->btnLogin, {100, 223, 60, 18}},
    };
    // Stops the test on a different count, since the loop below uses one index for both lists.
    ASSERT_EQ(formView->subviews().size(), frames.size());
    for (std::size_t i = 0; i < frames.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(formView->subviews()[i], frames[i].first) << "added in this order";
        EXPECT_EQ(frames[i].first->frame(), frames[i].second);
    }
    EXPECT_EQ(form->imgView->image(), nullptr) << "a snapshot that cannot be read shows nothing";
    EXPECT_EQ(form->textField->backgroundColor(), gfx::Color::clear());
    EXPECT_TRUE(form->textField->editable);
    // No user button is made by setup, so code using this field must expect null.
    EXPECT_EQ(form->btnUser, nullptr);

    const auto picture = [](const char* name) { return gfx::Image::named(name); };
    EXPECT_EQ(form->bgImg->image(), picture("sns_bg.png"));
    EXPECT_EQ(form->textBgImg->image(), picture("text_bg.png"));
    EXPECT_EQ(form->btnClose->imageForState(ui::ControlStateNormal), picture("close_btn_n.png"));
    EXPECT_EQ(form->btnClose->imageForState(ui::ControlStateHighlighted), picture("close_btn_h.png"));
    EXPECT_EQ(form->btnPublish->imageForState(ui::ControlStateNormal), picture("sc_send_btn_n.png"));
    EXPECT_EQ(form->btnState->imageForState(ui::ControlStateNormal), picture("sns_logout.png"));
    EXPECT_EQ(form->btnState->imageForState(ui::ControlStateSelected), picture("sns_login.png"));
    EXPECT_EQ(form->btnLogin->imageForState(ui::ControlStateNormal), picture("sns_logout_btn.png"));
    // Never signed in: the indicator shows the signed-out picture, takes no
    // touches, and the sign-in button stays hidden.
    EXPECT_FALSE(form->btnState->isSelected());
    EXPECT_FALSE(form->btnState->userInteractionEnabled());
    EXPECT_TRUE(form->btnLogin->isHidden());
}

TEST_F(ShareTargetTest, PublishChangesNothingAndCloseFadesTheFormOut) {
    writePicture("a.png", 300, 150);
    nav->snapshots = {"a.png"};
    open();
    auto form = presentForm();
    settle();
    int shares = 0;
    // Counts the notifications of this name, so a share sent by either button would show up.
    base::NotificationCenter::defaultCenter().addObserver({}, "ShareToWeibo", {},
                                                          [&shares](const base::Notification&) { ++shares; });
    // Drops the lines logged while the form was opened; what follows is compared from an empty
    // list.
    events.clear();
    press(form->btnPublish);
    settle();
    EXPECT_EQ(shares, 0);
    // The form is still up after publish, and nothing was logged.
    EXPECT_EQ(panel->popupViewController(), form);
    EXPECT_EQ(panelLines(), std::vector<std::string>{});

    press(form->btnClose);
    // The close is logged at the press, before the fade has run.
    EXPECT_EQ(panelLines(), (std::vector<std::string>{"panel popup share-form close"}));
    auto modal = panel->popupContentView();
    ASSERT_TRUE(modal);
    // The background already counts as not shown while the form's view is still inside it; the
    // view is removed only when the fade ends.
    EXPECT_FALSE(modal->isShown());
    EXPECT_EQ(form->view()->superview(), modal.get()) << "fading out";
    // Moves the virtual clock just past the end of the fade, so the removal is due when the loop
    // runs.
    loop().advance(ui::ModalContentView::kFadeDuration + 0.05);
    loop().runUntilIdle();
    EXPECT_EQ(form->view()->superview(), nullptr);
    EXPECT_EQ(panel->popupViewController(), nullptr);
    EXPECT_EQ(shares, 0);

    // Closing again asks nothing.
    form->onClose();
    // Still the one line from the first close; a form that is already gone logs nothing more.
    EXPECT_EQ(panelLines().size(), 1u);
}

TEST_F(ShareTargetTest, SignInShowsAWaitNoticeThatStays) {
    auto form = KXSharePopupViewController::create();
    form->setup();
    // The event is sent straight to the button because setup leaves it hidden, where a tap could
    // not reach it. The button acts on touch down, not on release.
    form->btnLogin->sendActionsForControlEvents(ui::ControlEventTouchDown);
    loop().runUntilIdle();
    auto shown = ui::Alert::visibleAlerts();
    // Must hold before front is called, which needs a list that is not empty.
    ASSERT_EQ(shown.size(), 1u);
    auto alert = shown.front();
    EXPECT_EQ(alert, form->waitAlert);
    EXPECT_EQ(alert->title(), "请稍等");
    EXPECT_EQ(alert->message(), "");
    // With no buttons and no delegate the user cannot dismiss the notice, and nobody is told about
    // it.
    EXPECT_EQ(alert->numberOfButtons(), 0);
    EXPECT_EQ(alert->delegate(), nullptr);
    base::Strong<ui::ActivityIndicator> spinner;
    // The spinner is an ordinary subview of the notice, so it is found by its type.
    for (const auto& v : alert->subviews())
        if (auto s = std::dynamic_pointer_cast<ui::ActivityIndicator>(v)) spinner = s;
    ASSERT_TRUE(spinner);
    EXPECT_EQ(spinner->frame(), (gfx::Rect{117, 40, 50, 50}));
    EXPECT_EQ(spinner->style(), ui::ActivityIndicatorStyle::White);
    EXPECT_TRUE(spinner->isAnimating());

    // Nothing takes it away; pressed again, the same notice.
    loop().advance(30);
    loop().runUntilIdle();
    // The second call comes while the notice is up and must not stack another one on it.
    form->onLogin();
    EXPECT_EQ(ui::Alert::visibleAlerts(), std::vector<base::Strong<ui::Alert>>{alert});

    // It goes with the form.
    form.reset();
    loop().runUntilIdle();
    // The test itself still holds the notice in alert, so it disappears because the form takes it
    // down, not because its last owner let go.
    EXPECT_TRUE(ui::Alert::visibleAlerts().empty());
}

} // namespace
