// View controllers: lazy loading, appearance callbacks on the next turn,
// presenting and dismissing, and the rotation hooks.
#include "UiFixture.h"

#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

using namespace uitest;

namespace {

class Recorded : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Recorded(Log* l, std::string n) : log(l), name(std::move(n)) {}

public:
    Log* log;
    std::string name;
    int loads = 0;
    int mask = ui::MaskAll;
    bool allow = true;
    void loadView() override {
        ++loads;
        log->add(name + ".loadView");
        ui::ViewController::loadView();
    }
    void viewDidLoad() override { log->add(name + ".viewDidLoad"); }
    void viewWillAppear(bool) override { log->add(name + ".willAppear"); }
    void viewDidAppear(bool) override { log->add(name + ".didAppear"); }
    void viewWillDisappear(bool) override { log->add(name + ".willDisappear"); }
    void viewDidDisappear(bool) override { log->add(name + ".didDisappear"); }
    int supportedInterfaceOrientations() override {
        log->add(name + ".supported");
        return mask;
    }
    bool shouldAutorotateToInterfaceOrientation(int o) override {
        log->add(name + ".shouldAutorotate(" + std::to_string(o) + ")");
        return allow;
    }
    void willRotateToInterfaceOrientation(int o, double d) override {
        log->add(name + ".willRotate(" + std::to_string(o) + "," + std::to_string(int(d * 10)) + ")");
    }
    void didRotateFromInterfaceOrientation(int from) override {
        log->add(name + ".didRotate(" + std::to_string(from) + ")");
    }
};

class LayoutView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    LayoutView(const gfx::Rect& f, Log* l) : ui::View(f), log(l) {}

public:
    Log* log;
    void layoutSubviews() override {
        log->add("layout " + std::to_string(int(bounds().size.width)) + "x" +
                 std::to_string(int(bounds().size.height)));
    }
};

} // namespace

class Controllers : public ::testing::Test {
protected:
    Log log;
    base::Strong<ui::Window> window = ui::Window::create();
    base::RunLoop& loop() { return base::RunLoop::main(); }
};

TEST_F(Controllers, TheViewLoadsLazilyOnce) {
    auto vc = base::make<Recorded>(&log, "vc");
    EXPECT_FALSE(vc->isViewLoaded());
    auto v = vc->view();
    EXPECT_TRUE(vc->isViewLoaded());
    EXPECT_EQ(vc->view(), v);
    EXPECT_EQ(log.joined(), "vc.loadView vc.viewDidLoad");
    // The default view: the screen's size, flexible.
    EXPECT_EQ(v->frame(), ui::Screen::main().bounds());
    EXPECT_EQ(v->autoresizingMask, unsigned(ui::FlexibleAll));
}

TEST_F(Controllers, AWindowsFirstDisplayAsksTheOrientationThenAppearsNextTurn) {
    auto root = base::make<Recorded>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    EXPECT_EQ(log.joined(), "root.loadView root.viewDidLoad");
    log.clear();
    loop().runUntilIdle();
    // The screen's mask is read first: it stands in an orientation it
    // supports before it is asked and appears.
    EXPECT_EQ(log.joined(), "root.supported root.shouldAutorotate(1) root.willAppear root.didAppear");
    EXPECT_EQ(root->view()->window(), window.get());
}

TEST_F(Controllers, AppearanceAfterADismissalComesOnTheNextTurn) {
    auto host = base::make<Recorded>(&log, "host");
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
    auto book = base::make<Recorded>(&log, "book");

    log.clear();
    host->present(book, false, [&] { log.add("presented"); });
    // The tree changed at once; nothing was said yet.
    EXPECT_EQ(book->view()->window(), window.get());
    EXPECT_EQ(book->view()->frame(), window->bounds());
    EXPECT_EQ(host->view()->window(), nullptr);
    EXPECT_EQ(log.joined(), "book.loadView book.viewDidLoad");
    log.clear();
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(),
              "book.supported book.shouldAutorotate(1) host.willDisappear book.willAppear host.didDisappear "
              "book.didAppear presented");
    EXPECT_EQ(host->presentedViewController(), book);
    EXPECT_EQ(book->presentingViewController(), host);

    log.clear();
    book->dismiss(false, [&] { log.add("dismissed"); });
    EXPECT_EQ(host->view()->window(), window.get());
    EXPECT_EQ(book->view()->window(), nullptr);
    EXPECT_EQ(log.joined(), "");
    loop().runOneTurn();
    // Back on top, the host's mask is read at the end of the turn.
    EXPECT_EQ(log.joined(),
              "book.willDisappear host.willAppear book.didDisappear host.didAppear dismissed host.supported");
    EXPECT_EQ(host->presentedViewController(), nullptr);

    // A controller that has gone by the next turn hears nothing.
    log.clear();
    auto other = base::make<Recorded>(&log, "other");
    host->present(other, false);
    loop().runUntilIdle();
    log.clear();
    host->dismiss(false);
    other.reset();
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "host.willAppear host.didAppear host.supported");
}

TEST_F(Controllers, AnAnimatedPresentationHoldsItsDidCallbacksUntilTheEnd) {
    auto host = base::make<Recorded>(&log, "host");
    window->setRootViewController(host);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
    auto sheet = base::make<Recorded>(&log, "sheet");
    sheet->view();
    log.clear();
    host->present(sheet, true, [&] { log.add("done"); });
    loop().advance(0.1);
    EXPECT_EQ(log.joined(), "sheet.supported sheet.shouldAutorotate(1) host.willDisappear sheet.willAppear");
    EXPECT_EQ(host->view()->window(), window.get());   // still shown under the sliding sheet
    loop().advance(0.3);
    EXPECT_EQ(log.joined(),
              "sheet.supported sheet.shouldAutorotate(1) host.willDisappear sheet.willAppear host.didDisappear "
              "sheet.didAppear done");
    EXPECT_EQ(sheet->view()->frame(), window->bounds());
    EXPECT_EQ(host->view()->window(), nullptr);
}

TEST_F(Controllers, ViewsEnteringAWindowMakeTheirControllersAppear) {
    auto root = base::make<Recorded>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
    auto child = base::make<Recorded>(&log, "child");
    log.clear();
    root->view()->addSubview(child->view());
    EXPECT_EQ(log.joined(), "child.loadView child.viewDidLoad");
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "child.loadView child.viewDidLoad child.willAppear child.didAppear");
    log.clear();
    // Removed and put back in the same turn: nothing to tell.
    child->view()->removeFromSuperview();
    root->view()->addSubview(child->view());
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "");
    child->view()->removeFromSuperview();
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "child.willDisappear child.didDisappear");
}

TEST_F(Controllers, RotationHooksComeInThePlatformsOrder) {
    auto root = base::make<Recorded>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
    auto content = base::make<LayoutView>(root->view()->bounds(), &log);
    content->autoresizingMask = ui::FlexibleAll;
    root->view()->addSubview(content);
    loop().runUntilIdle();

    log.clear();
    ui::Device::current().rotate(3);
    EXPECT_EQ(log.joined(), "root.supported root.shouldAutorotate(3) root.willRotate(3,4) layout 1024x768 root.didRotate(1)");
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 3);
    EXPECT_EQ(ui::Device::current().orientation(), 3);
    EXPECT_EQ(root->view()->bounds().size, (gfx::Size{1024, 768}));
    EXPECT_EQ(root->view()->frame(), window->bounds());

    // A mask without the orientation: shouldAutorotate is not asked.
    struct Case {
        int mask;
        bool allow;
        int to;
        const char* expect;
        int after;
    } cases[] = {
        {ui::MaskLandscape, true, 1, "root.supported", 3},
        {ui::MaskAll, false, 1, "root.supported root.shouldAutorotate(1)", 3},
        {ui::MaskLandscape, true, 4, "root.supported root.shouldAutorotate(4) root.willRotate(4,4) root.didRotate(3)", 4},
        {ui::MaskAll, true, 5, "", 4},   // face up: no rotation
    };
    for (auto& c : cases) {
        root->mask = c.mask;
        root->allow = c.allow;
        log.clear();
        ui::Device::current().rotate(c.to);
        EXPECT_EQ(log.joined(), c.expect) << c.to;
        EXPECT_EQ(ui::Application::shared().statusBarOrientation(), c.after);
    }

    // Setting the status-bar orientation lays out without the hooks.
    log.clear();
    ui::Application::shared().setStatusBarOrientation(1);
    loop().runUntilIdle();
    EXPECT_EQ(log.joined(), "layout 768x1024");
}

TEST_F(Controllers, RotationGoesToThePresentedController) {
    auto root = base::make<Recorded>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    auto top = base::make<Recorded>(&log, "top");
    root->present(top, false);
    loop().runUntilIdle();
    log.clear();
    ui::Device::current().rotate(4);
    EXPECT_EQ(log.joined(), "top.supported top.shouldAutorotate(4) top.willRotate(4,4) top.didRotate(1)");
    EXPECT_EQ(top->view()->bounds().size, (gfx::Size{1024, 768}));
    // The interface turn is an exact quarter turn: no residue of a cosine
    // slants what the page draws against the pixels.
    EXPECT_EQ(top->view()->transform(), (gfx::AffineTransform{0, -1, 1, 0, 0, 0}));
    ui::Device::current().rotate(3);
    EXPECT_EQ(top->view()->transform(), (gfx::AffineTransform{0, 1, -1, 0, 0, 0}));
    ui::Device::current().rotate(2);
    EXPECT_EQ(top->view()->transform(), (gfx::AffineTransform{-1, 0, 0, -1, 0, 0}));
}

// A screen is presented in an orientation it supports: the device's when it
// can, else its first one; and when its mask comes to hold the way the
// device stands, the interface follows the device as if it had just turned.
TEST_F(Controllers, AScreenIsPresentedTheWayTheDeviceStandsWhenItCan) {
    auto root = base::make<Recorded>(&log, "root");
    window->setRootViewController(root);
    window->makeKeyAndVisible();
    loop().runUntilIdle();
    ASSERT_EQ(ui::Device::current().orientation(), 1);

    // A landscape screen on a device held upright: the first landscape
    // orientation, at once, with the rotation hooks (nothing asked), before
    // the first question and the appearance; then, the device standing
    // otherwise, the mask is read again at the end of each turn.
    auto top = base::make<Recorded>(&log, "top");
    top->mask = ui::MaskLandscape;
    log.clear();
    root->present(top, false);
    loop().runOneTurn();
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 3);
    EXPECT_EQ(top->view()->bounds().size, (gfx::Size{1024, 768}));
    EXPECT_EQ(log.joined(), "top.loadView top.viewDidLoad top.supported top.willRotate(3,4) top.didRotate(1) "
                            "top.shouldAutorotate(3) root.willDisappear top.willAppear root.didDisappear "
                            "top.didAppear top.supported");
    loop().runUntilIdle();

    // Its mask comes to hold the upright device: the device's turn is
    // replayed once, on the next turn; a refusal keeps the screen as it is.
    top->allow = false;
    top->mask = ui::MaskAll;
    log.clear();
    loop().runOneTurn();
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "top.supported top.shouldAutorotate(1) top.supported");
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 3);
    top->mask = ui::MaskLandscape;
    loop().runOneTurn();
    top->allow = true;
    top->mask = ui::MaskAll;
    log.clear();
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "top.supported top.shouldAutorotate(1) top.willRotate(1,4) top.didRotate(3)");
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 1);
    EXPECT_EQ(top->view()->bounds().size, (gfx::Size{768, 1024}));
    // Standing the way the device does, the screen's mask is not asked.
    log.clear();
    loop().runOneTurn();
    EXPECT_EQ(log.joined(), "");

    // Back to the root, which supports the interface as it stands: nothing
    // turns. Then a landscape screen on a device lying on its left side
    // takes the device's orientation rather than the first one.
    top->dismiss(false);
    loop().runUntilIdle();
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 1);
    ui::Device::current().rotate(4);
    ui::Application::shared().setStatusBarOrientation(1);
    auto side = base::make<Recorded>(&log, "side");
    side->mask = ui::MaskLandscape;
    root->mask = ui::MaskPortrait;
    root->present(side, false);
    loop().runUntilIdle();
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 4);
}
