// Alerts and popovers.
#include "UiFixture.h"

#include "platform/ui/Alert.h"
#include "platform/ui/Button.h"
#include "platform/ui/ModalContentView.h"
#include "platform/ui/PinchFullscreenView.h"
#include "platform/ui/Popover.h"
#include "platform/ui/Toolbar.h"
#include "platform/ui/Touches.h"

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace overlay_test {

using namespace uitest;

namespace {
struct AlertLog : ui::AlertDelegate {
    Log log;
    void alertViewClickedButtonAtIndex(ui::Alert*, int i) override { log.add("clicked " + std::to_string(i)); }
    void alertViewDidDismissWithButtonIndex(ui::Alert*, int i) override { log.add("dismissed " + std::to_string(i)); }
};
struct Under : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    using ui::View::View;
    Under() = default;

public:
    int touches = 0;
    void touchesBegan(const ui::TouchSet&, const ui::Event*) override { ++touches; }
};
// A view that takes Esc whenever it is asked.
struct Taker : ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Taker() = default;

public:
    int asked = 0;
    bool performEscape() override {
        ++asked;
        return true;
    }
};
} // namespace

class Overlays : public UiTest {};

TEST_F(Overlays, AnAlertBlocksBelowAndAnswersInOrder) {
    auto under = base::make<Under>(gfx::Rect{0, 0, 768, 1024});
    content().addSubview(under);
    auto d = std::make_shared<AlertLog>();
    {
        auto alert = ui::Alert::create("", "Camera not avilable!", d, "Cancel", {"OK"});
        EXPECT_EQ(alert->numberOfButtons(), 2);
        EXPECT_EQ(alert->cancelButtonIndex(), 0);
        EXPECT_EQ(alert->buttonTitleAtIndex(1), "OK");
        alert->show();
    }
    // Kept alive while shown.
    ASSERT_EQ(ui::Alert::visibleAlerts().size(), 1u);
    auto alert = ui::Alert::visibleAlerts().front();
    ui::Touches::tap({10, 10});
    EXPECT_EQ(under->touches, 0);   // blocked

    alert->answer(1);
    EXPECT_EQ(d->log.joined(), "clicked 1");
    EXPECT_FALSE(alert->isVisible());
    loop().runOneTurn();
    EXPECT_EQ(d->log.joined(), "clicked 1 dismissed 1");
    EXPECT_TRUE(ui::Alert::visibleAlerts().empty());
    ui::Touches::tap({10, 10});
    EXPECT_EQ(under->touches, 1);

    // Tapping the alert's own button does the same.
    d->log.clear();
    auto second = ui::Alert::create("Title", "Text", d, "OK");
    second->show();
    alert.reset();
    ui::Button* ok = nullptr;
    for (auto& s : second->subviews())
        if (auto* b = dynamic_cast<ui::Button*>(s.get())) ok = b;
    ASSERT_TRUE(ok);
    gfx::Rect r = ok->convertRectTo(ok->bounds(), nullptr);
    ui::Touches::tap({r.midX(), r.midY()});
    loop().runUntilIdle();
    EXPECT_EQ(d->log.joined(), "clicked 0 dismissed 0");
}

TEST_F(Overlays, APopoverSitsBesideItsAnchorAndAnOutsideTouchDismissesIt) {
    struct D : ui::PopoverDelegate {
        int dismissed = 0;
        void popoverControllerDidDismissPopover(ui::Popover*) override { ++dismissed; }
    };
    auto d = std::make_shared<D>();
    auto under = base::make<Under>(gfx::Rect{0, 0, 768, 1024});
    content().addSubview(under);
    auto contentVC = ui::ViewController::create();
    auto pop = ui::Popover::create(contentVC);
    pop->setDelegate(d);
    pop->setPopoverContentSize({400, 280});

    struct Case {
        gfx::Rect anchor;
        gfx::Rect expect;
    } cases[] = {
        {{300, 100, 40, 40}, {120, 144, 400, 280}},     // below
        {{300, 900, 40, 40}, {120, 616, 400, 280}},     // above
        {{700, 100, 40, 40}, {368, 144, 400, 280}},     // below, kept inside the screen
    };
    for (auto& c : cases) {
        pop->presentFromRect(c.anchor, under.get(), ui::PopoverArrowAny, false);
        EXPECT_TRUE(pop->isPopoverVisible());
        EXPECT_EQ(pop->panelFrame(), c.expect);
        EXPECT_EQ(contentVC->view()->frame().size, (gfx::Size{400, 280}));
        pop->dismiss(false);
        EXPECT_FALSE(pop->isPopoverVisible());
    }
    EXPECT_EQ(d->dismissed, 0);   // dismissing by code tells nobody

    // Tall content that fits neither above nor below goes beside.
    pop->setPopoverContentSize({300, 600});
    pop->presentFromRect({100, 400, 40, 200}, under.get(), ui::PopoverArrowAny, false);
    EXPECT_EQ(pop->panelFrame(), (gfx::Rect{144, 200, 300, 600}));
    pop->dismiss(false);

    // A touch outside: dismissed and told, and the touch goes no further.
    pop->setPopoverContentSize({400, 280});
    pop->presentFromRect({300, 100, 40, 40}, under.get(), ui::PopoverArrowAny, true);
    loop().runUntilIdle();
    ui::Touches::tap({20, 900});
    EXPECT_FALSE(pop->isPopoverVisible());
    EXPECT_EQ(d->dismissed, 1);
    EXPECT_EQ(under->touches, 0);
    loop().advance(1.0);
    ui::Touches::tap({20, 900});
    EXPECT_EQ(under->touches, 1);

    // From a toolbar item.
    auto bar = ui::Toolbar::create({0, 980, 768, 44});
    content().addSubview(bar);
    auto token = base::make<base::Object>();
    int taps = 0;
    auto item = ui::BarButtonItem::withTitle("Chapters", token, [&] { ++taps; });
    bar->setItems({ui::BarButtonItem::flexibleSpace(), item});
    ui::Touches::tap(bar->convertRectTo(item->view()->frame(), nullptr).center());
    EXPECT_EQ(taps, 1);
    pop->presentFromItem(item.get(), ui::PopoverArrowAny, false);
    EXPECT_LE(pop->panelFrame().maxY(), 980 - ui::Popover::kGap);
    pop->dismiss(false);
}

// Esc, offered to the windows front to back, closes the frontmost thing
// that lies over the screen, one at a time: a popover (as a touch outside
// it would, its delegate told), then a popup, then a full-screen view; a
// hidden or fully transparent view is never asked, though it lies in
// front. With nothing open it is not taken.
TEST_F(Overlays, EscClosesTheFrontmostOverlayOneAtATime) {
    struct D : ui::PopoverDelegate {
        int dismissed = 0;
        void popoverControllerDidDismissPopover(ui::Popover*) override { ++dismissed; }
    };
    auto escape = [] {
        for (const auto& w : ui::Application::shared().windowsFrontToBack())
            if (w && ui::View::escapeFrontmost(*w)) return true;
        return false;
    };
    auto hidden = base::make<Taker>();
    hidden->setHidden(true);
    auto pinch = ui::PinchFullscreenView::create({100, 100, 200, 150});
    pinch->setRootViewController(root);
    content().addSubview(pinch);
    pinch->moveToFullscreen(false);
    loop().runUntilIdle();
    ASSERT_TRUE(pinch->isFullscreen());
    auto modal = ui::ModalContentView::show(ui::View::create(gfx::Rect{0, 0, 300, 200}), &content(), false);
    ASSERT_TRUE(modal && modal->isShown());
    content().addSubview(hidden);   // in front, but hidden
    auto clear = base::make<Taker>();
    clear->setAlpha(0);
    content().addSubview(clear);    // frontmost, but transparent
    auto d = std::make_shared<D>();
    auto pop = ui::Popover::create(ui::ViewController::create());
    pop->setDelegate(d);
    pop->setPopoverContentSize({400, 280});
    pop->presentFromRect({300, 100, 40, 40}, &content(), ui::PopoverArrowAny, false);
    ASSERT_TRUE(pop->isPopoverVisible());

    struct Step {
        const char* closes;
        std::function<bool()> open;
    };
    const Step steps[] = {
        {"the popover", [&] { return pop->isPopoverVisible(); }},
        {"the popup", [&] { return modal->isShown(); }},
        {"the full-screen view", [&] { return pinch->isFullscreen(); }},
    };
    for (const Step& s : steps) {
        ASSERT_TRUE(s.open()) << s.closes;
        EXPECT_TRUE(escape()) << s.closes;
        EXPECT_FALSE(s.open()) << s.closes;
        loop().advance(1.0);
    }
    EXPECT_EQ(d->dismissed, 1);
    EXPECT_EQ(pinch->superview(), &content());   // back in its place
    EXPECT_FALSE(escape());
    EXPECT_EQ(hidden->asked, 0);
    EXPECT_EQ(clear->asked, 0);
    // Shown, the same view takes it; the transparent one in front of it
    // still is not asked until it shows.
    hidden->setHidden(false);
    EXPECT_TRUE(escape());
    EXPECT_EQ(hidden->asked, 1);
    EXPECT_EQ(clear->asked, 0);
    clear->setAlpha(1);
    EXPECT_TRUE(escape());
    EXPECT_EQ(clear->asked, 1);
    EXPECT_EQ(hidden->asked, 1);
}

// Esc during the lift to full screen is not lost: the view goes up, its
// did-move hook runs, and it comes straight back down; one Esc, view
// closed. Esc while it moves back is taken and starts nothing more.
TEST_F(Overlays, EscDuringTheLiftClosesTheViewWhenTheLiftEnds) {
    struct Hooks : ui::PinchFullscreenViewDelegate {
        std::vector<std::string> seen;
        void pinchViewWillMoveToFullscreen(ui::PinchFullscreenView*) override { seen.push_back("will-lift"); }
        void pinchViewDidMoveToFullscreen(ui::PinchFullscreenView*) override { seen.push_back("lifted"); }
        void pinchViewWillMoveToOriginal(ui::PinchFullscreenView*) override { seen.push_back("will-back"); }
        void pinchViewDidMoveToOriginal(ui::PinchFullscreenView*) override { seen.push_back("back"); }
    };
    auto hooks = std::make_shared<Hooks>();
    auto pinch = ui::PinchFullscreenView::create({100, 100, 200, 150});
    pinch->setRootViewController(root);
    pinch->setDelegate(hooks);
    content().addSubview(pinch);
    const double move = ui::PinchFullscreenView::kMoveDuration;

    pinch->moveToFullscreen(true);
    loop().advance(move / 3);
    ASSERT_TRUE(pinch->isMoving());
    EXPECT_TRUE(ui::View::escapeFrontmost(*pinch->window()));
    EXPECT_TRUE(pinch->isFullscreen()) << "the lift runs to its end";
    loop().advance(move);
    EXPECT_FALSE(pinch->isFullscreen()) << "and the view goes back at once";
    EXPECT_TRUE(pinch->isMoving());
    // Esc while it moves back: taken, nothing more starts.
    EXPECT_TRUE(ui::View::escapeFrontmost(*pinch->window()));
    loop().advance(move * 2);
    EXPECT_FALSE(pinch->isMoving());
    EXPECT_EQ(pinch->superview(), &content()) << "back in its place";
    EXPECT_EQ(hooks->seen, (std::vector<std::string>{"will-lift", "lifted", "will-back", "back"}));

    // The next lift is not closed by the Esc of the one before.
    hooks->seen.clear();
    pinch->moveToFullscreen(true);
    loop().advance(move * 2);
    EXPECT_TRUE(pinch->isFullscreen());
    EXPECT_EQ(hooks->seen, (std::vector<std::string>{"will-lift", "lifted"}));
}

} // namespace overlay_test
