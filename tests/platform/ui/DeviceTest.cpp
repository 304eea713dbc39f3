// Device profiles, the screen, versions, the accelerometer and the
// application's lifecycle.
#include "UiFixture.h"

#include "platform/base/NotificationCenter.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Device.h"
#include "platform/ui/Screen.h"

using namespace uitest;

// The default is checked before any profile is chosen; the loop then switches one shared device,
// which the test leaves on the last row's profile.
TEST(Device, ProfilesFeedTheScreen) {
    struct Case {
        const char* name;
        ui::Idiom idiom;
        gfx::Size bounds;
        float scale;
        // The mode is the bounds in pixels, that is bounds times scale: phone-tall's 320 by 568 at
        // scale 2 gives 640 by 1136.
        gfx::Size mode;
    } cases[] = {
        {"tablet", ui::Idiom::Pad, {768, 1024}, 1, {768, 1024}},
        {"tablet-2x", ui::Idiom::Pad, {768, 1024}, 2, {1536, 2048}},
        {"phone", ui::Idiom::Phone, {320, 480}, 2, {640, 960}},
        {"phone-tall", ui::Idiom::Phone, {320, 568}, 2, {640, 1136}},
    };
    auto& d = ui::Device::current();
    EXPECT_EQ(d.profile().name, "tablet");   // the default
    for (auto& c : cases) {
        ASSERT_TRUE(d.useProfile(c.name));
        EXPECT_EQ(d.userInterfaceIdiom(), c.idiom);
        EXPECT_EQ(d.systemVersion(), "7.0");
        EXPECT_EQ(ui::Screen::main().bounds(), (gfx::Rect{{0, 0}, c.bounds}));
        EXPECT_EQ(ui::Screen::main().scale(), c.scale);
        EXPECT_EQ(ui::Screen::main().currentModeSize(), c.mode);
        // The graphics layer keeps a scale of its own to read, and it has to follow the profile
        // together with the screen's.
        EXPECT_EQ(gfx::screenScale(), c.scale);
    }
    // An unknown name is refused and changes nothing, so the profile from the loop's last row is
    // still in force.
    EXPECT_FALSE(d.useProfile("watch"));
    EXPECT_EQ(d.profile().name, "phone-tall");
}

TEST(Device, VersionsCompareByTheirNumbers) {
    struct Case {
        const char* a;
        const char* b;
        // The expected sign is 1 when a is newer, -1 when b is, and 0 when they are equal. Parts
        // compare as numbers: 10.1 beats 9.3 although its first character sorts lower. A missing
        // part counts as zero, so 7.0 equals 7.
        int expect;
    } cases[] = {
        {"7.0", "6.0", 1}, {"6.0", "7.0", -1}, {"7.0", "7", 0},   {"10.1", "9.3", 1},
        {"7.0.1", "7.0", 1}, {"6.1.3", "6.10", -1}, {"", "0", 0}, {"7.0", "7.0", 0},
    };
    for (auto& c : cases) EXPECT_EQ(ui::compareVersions(c.a, c.b), c.expect) << c.a << " vs " << c.b;
}

TEST(Device, TheAccelerometerDeliversToItsDelegateOfTheMoment) {
    struct D : ui::AccelerometerDelegate {
        std::vector<ui::Acceleration> got;
        void accelerometer(ui::Accelerometer&, const ui::Acceleration& a) override { got.push_back(a); }
    };
    auto first = std::make_shared<D>(), second = std::make_shared<D>();
    auto& acc = ui::Accelerometer::shared();
    acc.setDelegate(first);
    // The sample is queued, not handed over here, which leaves room to swap the delegate before
    // the loop runs.
    acc.inject(0.1, -0.5, 0.9);
    EXPECT_TRUE(first->got.empty());   // on the next turn
    acc.setDelegate(second);           // the delegate at delivery time gets it
    base::RunLoop::main().runUntilIdle();
    EXPECT_TRUE(first->got.empty());
    ASSERT_EQ(second->got.size(), 1u);
    EXPECT_DOUBLE_EQ(second->got[0].y, -0.5);
    acc.clearDelegate();
    // With the delegate cleared this sample goes to nobody, so the count in second stays at 1.
    acc.inject(0, 0, 0);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(second->got.size(), 1u);
    // Weak: a delegate that has gone gets nothing and is not kept.
    acc.setDelegate(second);
    // This drops the test's last strong reference while the accelerometer still has the delegate
    // set. The sample below then finds no one, and delegate() reads as null.
    second.reset();
    acc.inject(0, 0, 0);
    base::RunLoop::main().runUntilIdle();
    EXPECT_EQ(acc.delegate(), nullptr);
}

TEST(Device, RotatingPostsTheOrientationChange) {
    int posts = 0;
    auto observer = base::make<base::Object>();
    base::NotificationCenter::defaultCenter().addObserver(observer, base::DeviceOrientationDidChange, {},
                                                         [&](const base::Notification&) { ++posts; });
    ui::Device::current().rotate(5);
    // The count is read without running the loop, so the notification has to go out during rotate
    // itself.
    EXPECT_EQ(posts, 1);
    EXPECT_EQ(ui::Device::current().orientation(), 5);
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 1);   // face up turns nothing
}

TEST(Device, LifecycleEventsReachTheDelegateAndAreposted) {
    struct D : ui::ApplicationDelegate {
        Log log;
        void applicationWillFinishLaunching() override { log.add("willFinish"); }
        void applicationDidFinishLaunching() override { log.add("didFinish"); }
        void applicationDidBecomeActive() override { log.add("active"); }
        void applicationWillResignActive() override { log.add("resign"); }
        void applicationDidEnterBackground() override { log.add("background"); }
        void applicationWillEnterForeground() override { log.add("foreground"); }
        void applicationWillTerminate() override { log.add("terminate"); }
    };
    auto d = std::make_shared<D>();
    Log posted;
    auto observer = base::make<base::Object>();
    // These five names cover activation, background and termination. The two launch callbacks have
    // no entry here, so the posted list starts at AppDidBecomeActive.
    for (const char* n : {base::AppDidBecomeActive, base::AppWillResignActive, base::AppDidEnterBackground,
                          base::AppWillEnterForeground, base::AppWillTerminate})
        base::NotificationCenter::defaultCenter().addObserver(observer, n, {}, [&](const base::Notification& x) {
            posted.add(x.name);
        });
    auto& app = ui::Application::shared();
    // The delegate has to be in place before launch, or it would miss willFinish and didFinish.
    app.setDelegate(d);
    app.launch();
    app.simulateBackground();
    app.simulateForeground();
    app.simulateResignActive();
    app.simulateTerminate();
    // One call can raise several events: launch gives the first three, going to the background
    // gives resign then background, and coming back gives foreground then active. Terminating adds
    // just its own event, which is why the resign before it is simulated separately.
    EXPECT_EQ(d->log.joined(),
              "willFinish didFinish active resign background foreground active resign terminate");
    EXPECT_EQ(posted.joined(), "AppDidBecomeActive AppWillResignActive AppDidEnterBackground AppWillEnterForeground "
                               "AppDidBecomeActive AppWillResignActive AppWillTerminate");
    EXPECT_EQ(app.statusBarHeight(), 20);
    // Hiding the bar makes its height 0, so layout that subtracts the height needs no separate
    // check for a hidden bar.
    app.setStatusBarHidden(true);
    EXPECT_EQ(app.statusBarHeight(), 0);
}
