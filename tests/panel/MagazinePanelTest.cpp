// The magazine panel: its layout per orientation and device, the host's
// exit flag, the pop button and the bar with page turning stopped while the
// bar is shown, the thumbnail strip popped through the turner, the bar's
// documented toggle with the strip, home and exit, and the end of its
// observation when it goes.
#include "MagazinePanelTest.h"

#include "panel/KXMagazinePopupViewController.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Device.h"

#include <gtest/gtest.h>

namespace magazine_panel_test {

using namespace magazinetest;

namespace {

using Panel = KXMagazineViewController;

// A picture that can't be found gives a zero size, so the layout checks below compare numbers and
// do not read through a null image.
gfx::Size pictureSize(const char* name) {
    auto image = gfx::Image::named(name);
    return image ? image->size() : gfx::Size{};
}

// True for a direct child alone; a null on either side or a deeper descendant gives false.
bool inView(const base::Strong<ui::View>& child, const base::Strong<ui::View>& parent) {
    return child && parent && child->superview() == parent.get();
}

class MagazinePanelTest : public MagazineTest {
protected:
    // The bar's frame, its y telling whether it is shown.
    float barY() const { return panel->controlPanel->frame().origin.y; }
};

TEST_F(MagazinePanelTest, LoadBuildsThePopButtonAndTheBarWithItsButtons) {
    open();
    auto panelView = panel->view();
    // The bar lies above the pop button; the bookmark popup waits outside.
    ASSERT_EQ(panelView->subviews().size(), 2u);
    EXPECT_EQ(panelView->subviews()[0], panel->popBtn);
    EXPECT_EQ(panelView->subviews()[1], panel->controlPanel);
    EXPECT_FLOAT_EQ(panel->controlPanel->alpha(), 0.9f);
    // The whole list is compared in order, so a button added, dropped or moved in the bar fails
    // here. The share button belongs to it even though the layout hides it.
    const std::vector<base::Strong<ui::View>> bar = {panel->bgImg, panel->homeBtn, panel->shareBtn, panel->returnBtn,
                                                     panel->collectionButton};
    EXPECT_EQ(panel->controlPanel->subviews(), bar);
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(panel->collectionTableView->superview(), nullptr);
    EXPECT_FLOAT_EQ(panel->collectionTableView->alpha(), 0);

    // Pictures by name; the bookmark button's from the factory, underneath.
    EXPECT_EQ(panel->popBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("pop_btn_n.png"));
    EXPECT_EQ(panel->bgImg->image(), gfx::Image::named("mg_con_bg.png"));
    EXPECT_EQ(panel->homeBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("mg_home_btn_n.png"));
    EXPECT_EQ(panel->shareBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("mg_share_btn_n.png"));
    EXPECT_EQ(panel->returnBtn->imageForState(ui::ControlStateNormal), gfx::Image::named("mg_return_btn_n.png"));
    auto& mark = *panel->collectionButton;
    EXPECT_EQ(mark.backgroundImageForState(ui::ControlStateNormal), gfx::Image::named("Magazine_ShowCoNorUp.png"));
    // Selected and highlighted together is a state of its own with its own picture entry, so it is
    // checked beside the two single states. The state number is printed to tell which one failed.
    for (unsigned state : {unsigned(ui::ControlStateSelected), unsigned(ui::ControlStateHighlighted),
                           unsigned(ui::ControlStateSelected | ui::ControlStateHighlighted)})
        EXPECT_EQ(mark.backgroundImageForState(state), gfx::Image::named("Magazine_ShowCoNorDown.png")) << state;
    // The size comes from the exit button's picture, not from the background pictures checked just
    // above.
    EXPECT_EQ(mark.frame().size, pictureSize("mg_return_btn_n.png"));

    // The share-target popup is made with the view and knows the panel.
    ASSERT_TRUE(panel->magazinePopupViewController);
    EXPECT_EQ(panel->magazinePopupViewController->popupController.lock(), panel);
}

TEST_F(MagazinePanelTest, LayoutFollowsTheAreaInEachOrientationAndDevice) {
    struct Case {
        const char* profile;
        gfx::Rect area;
        bool portrait;
        gfx::Rect bookmarks;
    };
    // The bookmark popup is 323 wide and ends at the right edge, so 1024 - 323 = 701 and 768 - 323
    // = 445. On the 320 wide phone this gives -3, a little past the left edge. Its height is the
    // area's less 234: 768 - 234 = 534, 320 - 234 = 86.
    const Case cases[] = {
        {"tablet", {0, 0, 1024, 768}, false, {701, 0, 323, 534}},
        {"tablet", {0, 0, 768, 1024}, true, {445, 0, 323, 790}},
        {"phone", {0, 0, 480, 320}, false, {157, 0, 323, 86}},
        {"phone-tall", {0, 0, 320, 568}, true, {-3, 0, 323, 334}},
        // The area's origin is not used.
        {"tablet", {44, 20, 1024, 768}, false, {701, 0, 323, 534}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + " " + std::to_string(int(c.area.size.width)));
        ASSERT_TRUE(ui::Device::current().useProfile(c.profile));
        // The fixture holds one panel and open() puts a new one in its place, so the view of the
        // last round has to leave the page first. TearDown removes just the last panel's view.
        if (panel) panel->view()->removeFromSuperview();
        open(c.area);
        const float w = c.area.size.width, h = c.area.size.height;
        EXPECT_EQ(panel->isVerOritation, c.portrait);
        EXPECT_EQ(panel->collectionTableView->isVerOritaiton, c.portrait);
        EXPECT_EQ(panel->collectionTableView->frame(), c.bookmarks);

        const gfx::Size pop = pictureSize("pop_btn_n.png");
        // Centred on the bottom edge: in a 768 x 1024 area a picture 100 wide and 40 high would
        // stand at x 384 - 50 = 334 and y 1024 - 40 = 984.
        EXPECT_EQ(panel->popBtn->frame(), (gfx::Rect{w / 2 - pop.width / 2, h - pop.height, pop.width, pop.height}));
        EXPECT_EQ(panel->bgImg->frame(), (gfx::Rect{0, 0, w, 44}));
        // A hidden bar waits its own height above the top edge; shown, it has y 0.
        EXPECT_EQ(panel->controlPanel->frame(), (gfx::Rect{0, -44, w, 44}));

        const gfx::Size home = pictureSize("mg_home_btn_n.png");
        const gfx::Size share = pictureSize("mg_share_btn_n.png");
        const gfx::Size mark = pictureSize("mg_return_btn_n.png");
        EXPECT_EQ(panel->homeBtn->frame(), (gfx::Rect{20, 22 - home.height / 2, home.width, home.height}));
        // The exit button stands in the second place from the right and takes its size from the
        // share picture. With a picture 40 wide in a 1024 area, x is 1024 - (40 + 20) * 2 = 904.
        // The bookmark button has the outer place, 20 from the edge.
        EXPECT_EQ(panel->returnBtn->frame(),
                  (gfx::Rect{w - (share.width + 20) * 2, 22 - share.height / 2, share.width, share.height}));
        EXPECT_EQ(panel->collectionButton->frame(),
                  (gfx::Rect{w - mark.width - 20, 22 - mark.height / 2, mark.width, mark.height}));
        EXPECT_TRUE(panel->shareBtn->isHidden());
        EXPECT_TRUE(inView(panel->returnBtn, panel->controlPanel));
    }
}

TEST_F(MagazinePanelTest, ARotationWithTheBarShownKeepsItShown) {
    open({0, 0, 1024, 768});
    press(panel->popBtn);
    settle();
    // The orientation is given before the new area. Laying out again must keep the bar's y at 0
    // while its width goes from 1024 to 768; a layout that put y back to -44 would hide the bar
    // with isPoped still set.
    panel->setOrientation(1);
    panel->setup({0, 0, 768, 1024});
    EXPECT_EQ(panel->controlPanel->frame(), (gfx::Rect{0, 0, 768, 44}));
    EXPECT_TRUE(panel->isVerOritation);
    EXPECT_EQ(panel->collectionTableView->frame(), (gfx::Rect{445, 0, 323, 790}));
}

TEST_F(MagazinePanelTest, OnAPhoneTheExitButtonTakesTheSharePlaceAndTheHostFlagTakesItAway) {
    ASSERT_TRUE(ui::Device::current().useProfile("phone"));
    // This panel is made without open(), so it has no book controller and no setup() call: the
    // frames compared here are those that loading the view gives.
    panel = Panel::create();
    panel->view();
    EXPECT_TRUE(panel->shareBtn->isHidden());
    EXPECT_EQ(panel->returnBtn->frame(), panel->shareBtn->frame());
    EXPECT_TRUE(inView(panel->returnBtn, panel->controlPanel));

    for (const char* profile : {"tablet", "phone"}) {
        SCOPED_TRACE(profile);
        ASSERT_TRUE(ui::Device::current().useProfile(profile));
        if (panel && panel->isViewLoaded()) panel->view()->removeFromSuperview();
        // open() runs this callback before it links the book controller and loads the view, so the
        // flag is already set when the bar is built.
        open({0, 0, 1024, 768}, [](Panel& p) { p.setIsHideBackBtn(true); });
        EXPECT_TRUE(panel->isHideBackBtn);
        EXPECT_TRUE(panel->returnBtn->isHidden());
        // The button is taken out of the bar as well as hidden.
        EXPECT_FALSE(inView(panel->returnBtn, panel->controlPanel));
        // The rest of the bar is there.
        EXPECT_TRUE(inView(panel->homeBtn, panel->controlPanel));
        EXPECT_TRUE(inView(panel->collectionButton, panel->controlPanel));
    }
}

TEST_F(MagazinePanelTest, PopButtonShowsTheBarStopsTurningAndPopsTheStripUpAndTheStripTakesItAway) {
    open();
    makeStrip({{"a"}, {"b"}, {"c"}}, {"a.png", "b.png", "c.png"});

    press(panel->popBtn);
    EXPECT_TRUE(panel->isPoped);
    EXPECT_EQ(barY(), 0);
    EXPECT_TRUE(panel->popBtn->isHidden());
    // The panel stops page turning first and then calls onNav, where the turner finds the strip
    // down and pops it up. take() empties the record, so the next check sees new calls alone.
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"disableAction", "onNav"}));
    EXPECT_TRUE(strip->isPoped);
    // The bar slides for 0.2 seconds.
    auto keys = panel->controlPanel->layer()->animationKeys();
    // The keys are read before settle(), while the slide still runs, and an empty list stops the
    // test, as the loop would otherwise pass without checking anything. The frame's y is 0 already
    // because the frame holds the end value.
    ASSERT_FALSE(keys.empty());
    for (const auto& key : keys) EXPECT_DOUBLE_EQ(panel->controlPanel->layer()->animationForKey(key)->duration, 0.2);
    settle();

    // The strip's close button: the strip goes down and folds the bar,
    // which lets the pages turn again.
    press(strip->btnClose);
    EXPECT_FALSE(strip->isPoped);
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(barY(), -44);
    EXPECT_FALSE(panel->popBtn->isHidden());
    // No onNav here: the strip goes down by itself and calls popDownControlPanel, whose popDown()
    // on the panel then records enableAction.
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"popDownControlPanel", "enableAction"}));
    EXPECT_EQ(events, (std::vector<std::string>{"panel button pop"}));
}

TEST_F(MagazinePanelTest, ATapBesideTheControlsFoldsTheStripFirstAndTheBarOnTheNextTap) {
    open();
    makeStrip({{"a"}, {"b"}, {"c"}}, {"a.png", "b.png", "c.png"});
    press(panel->popBtn);
    settle();
    mt->take();
    // press() sends the button's action without a touch, while tap() sends a real one, so the
    // page's count is noted before the tap.
    const int pageTouches = page->ended;

    // Beside the controls and above the strip: the bar hides and the turner
    // is asked to put the strip away; the strip going down asks the panel to
    // fold, which finds the bar hidden and shows it again.
    tap({100, 400});
    EXPECT_FALSE(strip->isPoped);
    EXPECT_TRUE(panel->isPoped);
    EXPECT_EQ(barY(), 0);
    EXPECT_TRUE(panel->popBtn->isHidden());
    // The calls are nested. The panel hides the bar (enableAction) and asks for popDownNav; the
    // strip going down calls popDownControlPanel, and the panel's popDown() turns the bar back on
    // (disableAction).
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"enableAction", "popDownNav", "popDownControlPanel", "disableAction"}));
    EXPECT_EQ(page->ended, pageTouches + 1) << "the touch reaches the page";
    settle();

    // The second tap hides the bar; the strip is down already.
    tap({100, 400});
    EXPECT_FALSE(panel->isPoped);
    EXPECT_EQ(barY(), -44);
    EXPECT_FALSE(panel->popBtn->isHidden());
    EXPECT_FALSE(strip->isPoped);
    // A strip that is down does not call popDownControlPanel, so nothing toggles the bar a second
    // time and it stays hidden.
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"enableAction", "popDownNav"}));
    settle();

    // With the bar hidden a tap beside changes nothing.
    tap({100, 400});
    EXPECT_FALSE(panel->isPoped);
    EXPECT_TRUE(mt->take().empty());
}

TEST_F(MagazinePanelTest, ATapInsideTheStripLeavesTheBarAsItIs) {
    open();
    makeStrip({{"a"}, {"b"}, {"c"}}, {"a.png", "b.png", "c.png"});
    press(panel->popBtn);
    settle();
    mt->take();
    // On the strip's background, left of the pop button's place.
    const gfx::Rect band = strip->bgImg->frame();
    // The band's frame is relative to the strip, so the strip's own y is added to get a point on
    // the page.
    const gfx::Point inside{40, strip->frame().origin.y + band.origin.y + band.size.height / 2};
    tap(inside);
    EXPECT_TRUE(panel->isPoped);
    EXPECT_TRUE(strip->isPoped);
    // The strip may ask the turner for other things on a tap, so just enableAction is ruled out,
    // the call that goes with a folding bar.
    for (const auto& call : mt->take()) EXPECT_NE(call, "enableAction");
}

TEST_F(MagazinePanelTest, WithoutABookControllerTheButtonsAskNobodyAndTheBarStillMoves) {
    // open() would link the book and the turner. Here both exist in the fixture but the panel
    // knows neither, so the checks at the end can show that no call reached them.
    panel = Panel::create();
    content().addSubview(panel->view());
    panel->view()->setFrame({0, 0, 768, 1024});
    panel->setup({0, 0, 768, 1024});
    press(panel->popBtn);
    EXPECT_TRUE(panel->isPoped);
    press(panel->homeBtn);
    press(panel->returnBtn);
    press(panel->collectionButton);
    EXPECT_TRUE(panel->collectionButton->isSelected()) << "only the button changes";
    EXPECT_EQ(panel->collectionTableView->superview(), nullptr);
    // Called directly, as the layout hides the share button.
    panel->onShareBtn();
    EXPECT_EQ(panel->magazinePopupViewController->snappath, "");
    panel->dismissPopup();
    // One tap is enough here, unlike with a strip, because nothing calls back to show the bar
    // again.
    tap({100, 400});
    EXPECT_FALSE(panel->isPoped);
    EXPECT_TRUE(mt->calls.empty());
    EXPECT_EQ(book->closes, 0);
}

// A delegate that does nothing; it is there so that its removal from the accelerometer can be
// seen.
class TiltDelegate : public base::Object, public ui::AccelerometerDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    TiltDelegate() = default;
};

TEST_F(MagazinePanelTest, HomeStopsTheTiltAndGoesHomeAndExitClosesTheBook) {
    open();
    // The test holds the delegate to its end, so a null delegate after the press comes from the
    // home button and not from the object going away.
    auto tilt = base::make<TiltDelegate>();
    ui::Accelerometer::shared().setDelegate(tilt);
    press(panel->homeBtn);
    EXPECT_EQ(ui::Accelerometer::shared().delegate(), nullptr);
    EXPECT_EQ(mt->take(), (std::vector<std::string>{"homePage"}));

    // Closing releases the panel inside its own button's action.
    book->onClose = [this] {
        book->panel.reset();
        panel->view()->removeFromSuperview();
        panel.reset();
    };
    press(panel->returnBtn);
    EXPECT_EQ(book->closes, 1);
    EXPECT_EQ(events, (std::vector<std::string>{"panel button home", "panel button exit"}));
}

TEST_F(MagazinePanelTest, PageChangesAreFollowedUntilThePanelGoes) {
    open();
    makeStrip({{"a"}, {"b"}});
    // Counted after the strip is made. The strip stays alive through the second count, so the drop
    // is due to the panel.
    const auto before = base::NotificationCenter::defaultCenter().observerCount();
    base::Weak<Panel> gone = panel;
    panel->view()->removeFromSuperview();
    book->panel.reset();
    mt->panel.reset();
    panel.reset();
    // Lets work still waiting in the loop finish, as it could hold the panel a little longer.
    loop().runUntilIdle();
    EXPECT_EQ(gone.lock(), nullptr);
    EXPECT_LT(base::NotificationCenter::defaultCenter().observerCount(), before);
    // Posted with the panel gone: an observer left behind would be called on a dead object or
    // would ask the turner for something.
    base::NotificationCenter::defaultCenter().post("PageChangeRefreshTag", base::Value("b"));
    EXPECT_TRUE(mt->calls.empty());
}

} // namespace

} // namespace magazine_panel_test
