// The panel base: its see-through root lets touches beside the controls reach
// the page and tells the panel; a control takes its touches, also hidden;
// every panel operation of the base does nothing; the popup presentation
// covers the screen until dismissed; the navigation-view base ignores all.
#include "PanelFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/base/Value.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalContentView.h"

using namespace paneltest;

namespace {

// The base panel, telling what reaches onTouchInside.
class RecordingPanel : public KXBaseControlPanelViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RecordingPanel() = default;

public:
    std::vector<gfx::Point> touchesBeside;
    void onTouchInside(gfx::Point point, const ui::Event* event) override {
        touchesBeside.push_back(point);
        // The point is recorded before the base's own handling runs, so the override only observes
        // and the base behaviour stays under test.
        KXBaseControlPanelViewController::onTouchInside(point, event);
    }
};

class BasePanelTest : public PanelTest {
protected:
    void SetUp() override {
        PanelTest::SetUp();
        panel = base::make<RecordingPanel>();
        content().addSubview(panel->view());
        panel->view()->setFrame({0, 0, 768, 1024});
        // The control covers x 100 to 180 and y 200 to 260, so the point (140, 230) tapped in many
        // of the tests is its centre.
        control = ui::Button::create(gfx::Rect{100, 200, 80, 60});
        // The action captures the fixture itself, which outlives the button because TearDown
        // releases the button first.
        control->addTarget(panel, [this] { ++controlTaps; }, ui::ControlEventTouchUpInside);
        panel->view()->addSubview(control);
        loop().runUntilIdle();
    }
    void TearDown() override {
        control.reset();
        // A test may already have released the panel; resetting an empty reference does nothing.
        panel.reset();
        PanelTest::TearDown();
    }
    base::Strong<RecordingPanel> panel;
    base::Strong<ui::Button> control;
    int controlTaps = 0;
};

} // namespace

TEST_F(BasePanelTest, RootIsASeeThroughViewOfEveryAutoresizingFlagWithThePanelAsDelegate) {
    auto clear = std::dynamic_pointer_cast<ClearView>(panel->view());
    ASSERT_NE(clear, nullptr);
    // 63 is 111111 in binary, which is six flags, all set.
    EXPECT_EQ(clear->autoresizingMask, 63u);
    EXPECT_EQ(clear->delegate.lock().get(), static_cast<ClearViewDelegate*>(panel.get()));

    auto fresh = KXBaseControlPanelViewController::create();
    // The base starts at 0, whereas the basic panel starts at -1 until a rotation is reported.
    EXPECT_EQ(fresh->orientation, 0);
    EXPECT_EQ(fresh->sx, 1.0f);
    EXPECT_EQ(fresh->sy, 1.0f);
    EXPECT_EQ(fresh->sx1, 1.0f);
    EXPECT_EQ(fresh->sy1, 1.0f);
    EXPECT_TRUE(fresh->bookController.expired());
}

TEST_F(BasePanelTest, TouchBesideEveryControlReachesThePageAndTellsThePanel) {
    // The panel's view is moved so that its coordinates differ from the
    // screen's: the panel is told in its root view's coordinates.
    panel->view()->setFrame({8, 16, 700, 1000});
    loop().runUntilIdle();
    // With the view's origin at (8, 16), this screen point becomes (400, 500) in the panel's root
    // view.
    tap({408, 516});
    EXPECT_EQ(page->began, 1);
    EXPECT_EQ(page->ended, 1);
    EXPECT_EQ(controlTaps, 0);
    ASSERT_FALSE(panel->touchesBeside.empty());
    // How often the panel is told about one tap is left open, but every report must carry the same
    // converted point.
    for (gfx::Point p : panel->touchesBeside) {
        EXPECT_FLOAT_EQ(p.x, 400);
        EXPECT_FLOAT_EQ(p.y, 500);
    }
}

TEST_F(BasePanelTest, TouchOnAControlGoesToTheControlAndNotThePage) {
    tap({140, 230});
    EXPECT_EQ(controlTaps, 1);
    EXPECT_EQ(page->began, 0);
    EXPECT_TRUE(panel->touchesBeside.empty());
}

TEST_F(BasePanelTest, HiddenControlStillInTheViewBlocksThePageAndDoesNotAct) {
    // Hiding alone does not give the place back to the page. A panel that wants touches to pass
    // has to take the control out of the view, as the second half of this test does.
    control->setHidden(true);
    tap({140, 230});
    EXPECT_EQ(controlTaps, 0);
    EXPECT_EQ(page->began, 0);
    EXPECT_TRUE(panel->touchesBeside.empty());
    // Out of the view, its place passes touches again.
    control->removeFromSuperview();
    tap({140, 230});
    EXPECT_EQ(page->began, 1);
    EXPECT_EQ(panel->touchesBeside.size() >= 1, true);
}

TEST_F(BasePanelTest, ClearViewWithoutDelegateLetsTouchesThroughAndTellsNobody) {
    auto clear = base::make<ClearView>(gfx::Rect{0, 0, 768, 1024});
    content().addSubview(clear);
    // The subview fills only the corner up to (10, 10), so the tap at (300, 300) is beside it. It
    // must pass both this view and the fixture's panel below to reach the page.
    clear->addSubview(ui::View::create({0, 0, 10, 10}));
    tap({300, 300});
    EXPECT_EQ(page->began, 1);
}

TEST_F(BasePanelTest, AFullScreenPhotoPutsThePanelAsideUntilItCloses) {
    // The panel hidden for a launch page stays hidden when a photo closes.
    auto post = [](bool lifted) {
        // The value is true when a photo is lifted to full screen and false when it closes.
        base::NotificationCenter::defaultCenter().post("PhotoFullscreenChange", base::Value(lifted));
    };
    struct Case {
        bool hiddenBefore;
        std::vector<bool> posts;
        bool hiddenAfter;
        int taps;   // the control's taps at the end
    };
    const Case cases[] = {
        {false, {true}, true, 0},
        {false, {true, false}, false, 1},
        {false, {true, true, false}, false, 1},   // a second lift changes nothing
        {false, {false}, false, 1},               // nothing lifted: nothing to give back
        {true, {true, false}, true, 0},
    };
    for (const Case& c : cases) {
        // The state before the photo is set first, because it is what the panel must return to. In
        // the last case the panel was already hidden, so closing the photo must not show it.
        panel->view()->setHidden(c.hiddenBefore);
        controlTaps = 0;
        for (bool lifted : c.posts) post(lifted);
        EXPECT_EQ(panel->view()->isHidden(), c.hiddenAfter) << c.hiddenBefore << " " << c.posts.size();
        // The tap checks the effect as well as the flag: a hidden panel must not let its control
        // act.
        tap({140, 230});
        EXPECT_EQ(controlTaps, c.taps) << c.hiddenBefore << " " << c.posts.size();
        // The first case ends with the photo still lifted. Closing it here keeps that lift from
        // carrying over into the next case, and the panel is then shown again whatever the case
        // left behind.
        post(false);
        panel->view()->setHidden(false);
    }
}

TEST_F(BasePanelTest, PanelOperationsOfTheBaseDoNothing) {
    const gfx::Rect frameBefore = panel->view()->frame();
    const std::size_t subviewsBefore = panel->view()->subviews().size();
    // The rectangle differs from the current frame on purpose, so a base that did apply it would
    // fail the frame check below.
    panel->setup({10, 20, 300, 400});
    panel->refreshPanel(0, 1, false);
    panel->disable();
    panel->popDown();
    panel->dismissPopup();
    // The qualified call goes past the recording override straight to the base's version, with no
    // event at all.
    panel->KXBaseControlPanelViewController::onTouchInside({1, 1}, nullptr);
    loop().runUntilIdle();
    EXPECT_EQ(panel->view()->frame(), frameBefore);
    EXPECT_EQ(panel->view()->subviews().size(), subviewsBefore);
    EXPECT_TRUE(control->isEnabled()) << "the base's disable touches no control";
    EXPECT_FALSE(control->isHidden());
    EXPECT_EQ(panel->popupViewController(), nullptr);
    // The base operations write no log lines either.
    EXPECT_TRUE(events.empty());
}

TEST_F(BasePanelTest, PopupCoversTheScreenOverADimmedBackgroundUntilATapBesideIt) {
    auto popup = ui::ViewController::create();
    popup->view()->setFrame({0, 0, 200, 100});
    panel->presentPopupViewController(popup, true);
    auto modal = panel->popupContentView();
    ASSERT_NE(modal, nullptr);
    // The dimmed view hangs in the window and not in the panel's view, which lets it cover the
    // whole screen.
    EXPECT_EQ(modal->window(), window.get());
    EXPECT_EQ(popup->view()->superview(), modal.get());
    // An alpha strictly between 0 and 1 means that the screen below stays visible but darkened.
    EXPECT_LT(modal->backgroundColor().a, 1.0f);
    EXPECT_GT(modal->backgroundColor().a, 0.0f);
    // The extra 0.1 takes the clock past the end of the fade, so the checks see the final state.
    loop().advance(ui::ModalContentView::kFadeDuration + 0.1);
    // Centred on the screen.
    EXPECT_EQ(popup->view()->convertRectTo(popup->view()->bounds(), nullptr), (gfx::Rect{284, 462, 200, 100}));

    // A tap on the popup itself neither closes it nor reaches the page or
    // the panel's control below.
    tap({384, 512});
    EXPECT_EQ(panel->popupViewController(), popup);
    // This is the control's centre, outside the popup, which covers x 284 to 484 and y 462 to 562.
    // The background must take the tap, so neither the control nor the page notices it.
    tap({140, 230});
    EXPECT_EQ(page->began, 0);
    EXPECT_EQ(controlTaps, 0);
    // That tap was on the dimmed background: it fades the popup away.
    loop().advance(ui::ModalContentView::kFadeDuration + 0.1);
    // An animated dismissal is complete only after the fade, so the clock had to advance before
    // this check.
    EXPECT_EQ(panel->popupViewController(), nullptr);
    EXPECT_EQ(modal->superview(), nullptr);
    EXPECT_EQ(popup->view()->superview(), nullptr);
    tap({140, 230});
    EXPECT_EQ(controlTaps, 1);
}

TEST_F(BasePanelTest, DismissWithoutAnimationRemovesAtOnceAndANewPopupReplacesTheOld) {
    auto first = ui::ViewController::create();
    auto second = ui::ViewController::create();
    panel->dismissPopupViewController(true);   // nothing shown: nothing happens
    panel->presentPopupViewController(first, false);
    auto firstModal = panel->popupContentView();
    panel->presentPopupViewController(second, false);
    // The loop has not run since the second popup was presented, so the first one must have been
    // removed within that call.
    EXPECT_EQ(firstModal->superview(), nullptr);
    EXPECT_EQ(panel->popupViewController(), second);
    panel->dismissPopupViewController(false);
    EXPECT_EQ(panel->popupViewController(), nullptr);
    EXPECT_EQ(second->view()->superview(), nullptr);
    // The control answers again, which shows that no dimmed view is left over it.
    tap({140, 230});
    EXPECT_EQ(controlTaps, 1);
}

TEST_F(BasePanelTest, ReleasingThePanelTakesItsPopupOffTheScreen) {
    auto popup = ui::ViewController::create();
    panel->presentPopupViewController(popup, true);
    // The test keeps its own references to the popup and its background. The background must
    // therefore leave the screen because the panel takes it away, not because nobody holds it any
    // longer.
    auto modal = panel->popupContentView();
    panel->view()->removeFromSuperview();
    panel.reset();
    loop().advance(1);
    EXPECT_EQ(modal->superview(), nullptr);
    tap({300, 300});
    EXPECT_EQ(page->began, 1);
}

TEST(NavViewBase, EveryOperationIsIgnored) {
    auto nav = KXNavView::create();
    // A snapshot is given so that load() has something it could show; the list must come out
    // unchanged and no subview may appear.
    nav->snapshots = {"a.png"};
    nav->load();
    nav->popup();
    nav->refresh();
    nav->changeToVertical();
    nav->changeToHorizontal();
    nav->hide();
    nav->popdown();
    EXPECT_FALSE(nav->isPoped);
    EXPECT_FALSE(nav->isHidden());
    EXPECT_TRUE(nav->subviews().empty());
    // The calls to change orientation must not resize the view, so its frame stays empty.
    EXPECT_EQ(nav->frame(), gfx::Rect{});
    EXPECT_EQ(nav->snapshots, std::vector<std::string>{"a.png"});
}
