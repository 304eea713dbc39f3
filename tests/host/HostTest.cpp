// The host run headless on the virtual clock: a script taps a button and
// shoots the screen, swipes arrive upright in every orientation, the first
// screen is white at the profile's size, the window's input reaches the
// toolkit, and the program itself writes its screenshots.
#include "host/Host.h"
#include "host/HostInput.h"
#include "host/HostOptions.h"
#include "host/HostScript.h"
#include "platform/base/Files.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/ui/Accelerometer.h"
#include "platform/ui/Application.h"
#include "platform/ui/Button.h"
#include "platform/ui/Device.h"
#include "platform/ui/SwipeGestureRecognizer.h"
#include "platform/ui/View.h"
#include "platform/ui/ViewController.h"
#include "platform/web/FakeWebView.h"
#include "platform/web/WebView.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <sstream>
#include <string>
#include <sys/wait.h>
#include <unistd.h>

namespace fs = std::filesystem;

namespace {

// A blue button on a white screen; its touch-up-inside counts taps.
class ButtonScreen : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ButtonScreen() = default;

public:
    static constexpr gfx::Rect kButton{100, 200, 200, 100};
    int taps = 0;
    std::vector<int> rotations;
    base::Strong<ui::Button> button;

    void viewDidLoad() override {
        view()->setBackgroundColor(gfx::Color::white());
        button = ui::Button::create(kButton);
        button->setBackgroundColor(gfx::Color::blue());
        button->addTarget(weakSelf<base::Object>(), [this] { ++taps; }, ui::ControlEventTouchUpInside);
        view()->addSubview(button);
    }
    void didRotateFromInterfaceOrientation(int from) override { rotations.push_back(from); }
};

// Records the direction of every swipe on its view.
class SwipeScreen : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    SwipeScreen() = default;

public:
    std::vector<unsigned> swipes;
    base::Strong<ui::SwipeGestureRecognizer> swipe;
    void viewDidLoad() override {
        swipe = ui::SwipeGestureRecognizer::create(
            weakSelf<base::Object>(), [this] { swipes.push_back(swipe->direction); },
            ui::SwipeLeft | ui::SwipeRight | ui::SwipeUp | ui::SwipeDown);
        view()->addGestureRecognizer(swipe);
    }
};

// Two web views, loading two addresses.
class WebScreen : public ui::ViewController {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    WebScreen() = default;

public:
    std::vector<base::Strong<web::WebView>> views;
    void viewDidLoad() override {
        for (const char* address : {"http://a.example/", "http://b.example/"}) {
            views.push_back(web::WebView::create({0, 0, 100, 100}));
            view()->addSubview(views.back());
            views.back()->load(address);
        }
    }
};

class HostRun : public ::testing::Test {
protected:
    void SetUp() override {
        dir = (fs::temp_directory_path() /
               ("bookloom-host-test-" + std::to_string(::getpid()) + "-" +
                ::testing::UnitTest::GetInstance()->current_test_info()->name()))
                  .string();
        fs::remove_all(dir);
        fs::create_directories(dir);
    }
    void TearDown() override { fs::remove_all(dir); }

    std::string writeScript(const std::string& text) {
        std::string path = dir + "/script.txt";
        std::ofstream(path) << text;
        return path;
    }
    HostOptions headless(const std::string& script) {
        HostOptions o;
        o.headless = true;
        o.script = writeScript(script);
        o.shots = dir + "/shots";
        o.resources = dir;
        return o;
    }
    int run(const HostOptions& o, AppDelegate::RootFactory root = {}) {
        out.str("");
        err.str("");
        return Host::run(o, out, err, std::move(root));
    }
    static std::uint32_t rgb(const gfx::Image& image, float x, float y) {
        float s = image.scale();
        return image.pixelAt(int(x * s), int(y * s)) & 0xffffffu;
    }

    std::string dir;
    std::ostringstream out, err;
};

constexpr std::uint32_t kWhite = 0xffffff, kBlue = 0x0000ff;

} // namespace

TEST_F(HostRun, ScriptTapsAButtonAndShootsTheScreen) {
    base::Strong<ButtonScreen> screen;
    auto factory = [&] { return screen = base::make<ButtonScreen>(); };
    ASSERT_EQ(run(headless("wait 0.5\ntap 200 250\ntap 20 20\nshot screen\n"), factory), 0) << err.str();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->taps, 1);   // the tap beside the button does not count
    std::string png = dir + "/shots/screen.png";
    EXPECT_NE(out.str().find(png), std::string::npos) << out.str();

    auto image = gfx::Image::fromFile(png);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize().width, 768);
    EXPECT_EQ(image->pixelSize().height, 1024);
    EXPECT_EQ(rgb(*image, 200, 250), kBlue);
    EXPECT_EQ(rgb(*image, 101, 201), kBlue);
    EXPECT_EQ(rgb(*image, 299, 299), kBlue);
    EXPECT_EQ(rgb(*image, 99, 250), kWhite);
    EXPECT_EQ(rgb(*image, 200, 301), kWhite);
    EXPECT_EQ(rgb(*image, 700, 1000), kWhite);
}

TEST_F(HostRun, RotationTurnsTheShotAndTheTouches) {
    base::Strong<ButtonScreen> screen;
    auto factory = [&] { return screen = base::make<ButtonScreen>(); };
    // The root view turns with the interface: in landscape it fills the
    // 1024 x 768 upright screen and the button shows where its frame says,
    // for the eye and for a finger alike.
    ASSERT_EQ(run(headless("rotate 3\ntap 200 250\nshot land\nrotate 4\ntap 200 250\nshot left\n"), factory), 0)
        << err.str();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->rotations, (std::vector<int>{1, 3}));
    EXPECT_EQ(screen->taps, 2);

    for (const char* name : {"land", "left"}) {
        auto image = gfx::Image::fromFile(dir + "/shots/" + name + ".png");
        ASSERT_TRUE(image) << name;
        EXPECT_EQ(image->pixelSize().width, 1024) << name;
        EXPECT_EQ(image->pixelSize().height, 768) << name;
        EXPECT_EQ(rgb(*image, 101, 201), kBlue) << name;
        EXPECT_EQ(rgb(*image, 299, 299), kBlue) << name;
        EXPECT_EQ(rgb(*image, 99, 250), kWhite) << name;
        EXPECT_EQ(rgb(*image, 1020, 760), kWhite) << name;   // the root view reaches the far corner
    }
}

TEST_F(HostRun, SwipesGoTheWayTheyAreNamed) {
    base::Strong<SwipeScreen> screen;
    auto factory = [&] { return screen = base::make<SwipeScreen>(); };
    ASSERT_EQ(run(headless("swipe left\nwait 1\nswipe right\nwait 1\nswipe up\nwait 1\nswipe down\n"), factory),
              0)
        << err.str();
    ASSERT_TRUE(screen);
    EXPECT_EQ(screen->swipes, (std::vector<unsigned>{ui::SwipeLeft, ui::SwipeRight, ui::SwipeUp, ui::SwipeDown}));
}

TEST_F(HostRun, SwipesGoTheWayTheyAreNamedInEveryOrientation) {
    for (int orientation : {2, 3, 4}) {
        base::Strong<SwipeScreen> screen;
        auto factory = [&] { return screen = base::make<SwipeScreen>(); };
        std::string script = "rotate " + std::to_string(orientation) +
                              "\nwait 1\nswipe left\nwait 1\nswipe right\nwait 1\nswipe up\nwait 1\nswipe down\n";
        ASSERT_EQ(run(headless(script), factory), 0) << err.str();
        ASSERT_TRUE(screen);
        EXPECT_EQ(screen->swipes, (std::vector<unsigned>{ui::SwipeLeft, ui::SwipeRight, ui::SwipeUp, ui::SwipeDown}))
            << "orientation " << orientation;
    }
}

TEST_F(HostRun, FirstScreenIsWhiteAtTheProfilesSize) {
    struct Case {
        const char* device;
        int width, height;
    };
    for (Case c : {Case{"tablet", 768, 1024}, Case{"phone", 640, 960}, Case{"phone-tall", 640, 1136}}) {
        HostOptions o = headless("wait 1\nshot first\n");
        o.device = c.device;
        ASSERT_EQ(run(o), 0) << err.str();
        auto image = gfx::Image::fromFile(dir + "/shots/first.png");
        ASSERT_TRUE(image) << c.device;
        EXPECT_EQ(image->pixelSize().width, c.width) << c.device;
        EXPECT_EQ(image->pixelSize().height, c.height) << c.device;
        for (auto [x, y] : {std::pair{0, 0}, std::pair{c.width - 1, c.height - 1}, std::pair{c.width / 2, c.height / 2}})
            EXPECT_EQ(image->pixelAt(x, y), 0xffffffffu) << c.device << " " << x << "," << y;
        fs::remove_all(dir + "/shots");
        gfx::Image::clearCaches();
        base::resetForTests();
    }
}

TEST_F(HostRun, FailuresReportAndSetTheStatus) {
    // A shot into a folder that cannot be made fails with its line.
    std::ofstream(dir + "/file") << "x";
    HostOptions o = headless("wait 1\nshot a\n");
    o.shots = dir + "/file/shots";
    EXPECT_EQ(run(o), 1);
    EXPECT_NE(err.str().find("line 2: cannot make the shots folder"), std::string::npos) << err.str();

    // A script that cannot be read, or does not parse, stops before launch.
    EXPECT_EQ(run(headless("wait 1\nfly away\n")), 2);
    EXPECT_NE(err.str().find("line 2: unknown command \"fly\""), std::string::npos) << err.str();
    EXPECT_FALSE(ui::Application::shared().keyWindow());
    o = headless("");
    o.script = dir + "/missing.txt";
    EXPECT_EQ(run(o), 2);

    o = headless("");
    o.resources = dir + "/no-such-folder";
    EXPECT_EQ(run(o), 2);
    EXPECT_NE(err.str().find("no resources folder"), std::string::npos);
}

// Web views whose pages the engine cannot show: the run says why once, on
// standard error and in the event log, however many views cannot.
TEST_F(HostRun, WebPagesThatCannotBeShownAreSaidOnce) {
    web::FakeWebView::install();
    web::FakeWebView::cannotShowUrl("http://a.example/", "the web browser could not run: no descriptor");
    web::FakeWebView::cannotShowUrl("http://b.example/", "the server of local documents could not start");
    base::Strong<WebScreen> screen;
    HostOptions o = headless("wait 1\n");
    o.log = dir + "/events.txt";
    ASSERT_EQ(run(o, [&] { return screen = base::make<WebScreen>(); }), 0) << err.str();
    ASSERT_TRUE(screen);
    for (const auto& view : screen->views) EXPECT_TRUE(view->cannotBeShown());
    EXPECT_EQ(err.str(), "bookloom-host: web pages cannot be shown: the web browser could not run: no descriptor\n");
    std::ifstream log(o.log);
    std::vector<std::string> said;
    for (std::string line; std::getline(log, line);)
        if (line.find("cannot be shown") != std::string::npos) said.push_back(line.substr(line.find(' ') + 1));
    EXPECT_EQ(said, std::vector<std::string>{"host web pages cannot be shown: the web browser could not run: no descriptor"});
}

TEST_F(HostRun, ScriptsNeedTheVirtualClock) {
    base::RunLoop::main().setClock(std::make_shared<base::RealClock>());
    HostScriptError error;
    auto script = HostScript::parse("wait 100\n");
    ASSERT_TRUE(script);
    EXPECT_FALSE(script->run(dir, &error));
    EXPECT_NE(error.message.find("virtual clock"), std::string::npos);
}

TEST_F(HostRun, ResourcesRootComesFromTheOptionThenTheEnvironment) {
    HostOptions o;
    o.resources = dir;
    EXPECT_EQ(Host::resourcesRoot(o), dir);
    o.resources.clear();
    ::setenv("BOOKLOOM_RESOURCES", "/somewhere/resources", 1);
    EXPECT_EQ(Host::resourcesRoot(o), "/somewhere/resources");
    ::unsetenv("BOOKLOOM_RESOURCES");
    // The test program has no build resources beside its folder.
    EXPECT_EQ(Host::resourcesRoot(o), base::Files::resources());
}

TEST(HostOptionsParse, ReadsTheCommandLine) {
    const char* argv[] = {"bookloom-host", "--resources", "/r",     "--script", "s.txt", "--shots", "/d",
                          "--device",      "phone",       "--seconds", "2.5",   "--zoom", "0.5"};
    std::string error;
    auto o = HostOptions::parse(int(std::size(argv)), argv, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->resources, "/r");
    EXPECT_EQ(o->script, "s.txt");
    EXPECT_TRUE(o->headless);   // a script runs headless
    EXPECT_EQ(o->shots, "/d");
    EXPECT_EQ(o->device, "phone");
    EXPECT_EQ(o->seconds, 2.5);
    ASSERT_TRUE(o->zoom);
    EXPECT_FLOAT_EQ(*o->zoom, 0.5f);

    const char* plain[] = {"bookloom-host"};
    o = HostOptions::parse(1, plain);
    ASSERT_TRUE(o);
    EXPECT_FALSE(o->headless);
    EXPECT_EQ(o->device, "tablet");
    EXPECT_FALSE(o->seconds);
    EXPECT_FALSE(o->zoom);   // none asked for: the window may be fitted to the display
    EXPECT_TRUE(o->book.empty());
    EXPECT_TRUE(o->log.empty());
    EXPECT_FALSE(o->reopenOnClose);

    const char* book[] = {"bookloom-host", "--book", "/pubs/tale", "--log", "/tmp/events.txt", "--on-close",
                          "reopen"};
    o = HostOptions::parse(int(std::size(book)), book, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->book, "/pubs/tale");
    EXPECT_EQ(o->log, "/tmp/events.txt");
    EXPECT_TRUE(o->reopenOnClose);
    EXPECT_TRUE(o->page.empty());
    const char* start[] = {"bookloom-host", "--page", "gallery1"};
    o = HostOptions::parse(int(std::size(start)), start, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->page, "gallery1");
    // The longest id taken; one character more is refused below.
    const std::string longestPageId(HostOptions::kMaxPageIdLength, 'p');
    const char* longest[] = {"bookloom-host", "--page", longestPageId.c_str()};
    o = HostOptions::parse(int(std::size(longest)), longest, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_EQ(o->page, longestPageId);
    const char* quit[] = {"bookloom-host", "--on-close", "quit"};
    o = HostOptions::parse(int(std::size(quit)), quit, &error);
    ASSERT_TRUE(o) << error;
    EXPECT_FALSE(o->reopenOnClose);

    struct Bad {
        std::vector<const char*> args;
        const char* says;
    };
    const std::string longPageId(HostOptions::kMaxPageIdLength + 1, 'p');
    const Bad bad[] = {
        {{"--frobnicate"}, "unknown option"},
        {{"--script"}, "needs a value"},
        {{"--shots", ""}, "needs a value"},
        {{"--device", "watch"}, "unknown device"},
        {{"--seconds", "-1"}, "--seconds"},
        {{"--seconds", "soon"}, "--seconds"},
        {{"--zoom", "100"}, "--zoom"},
        {{"--book"}, "needs a value"},
        {{"--log", ""}, "needs a value"},
        {{"--on-close", "stay"}, "--on-close needs quit or reopen"},
        {{"--page"}, "needs a value"},
        {{"--page", "../pages/page1"}, "--page needs a page id"},
        {{"--page", "page\n1"}, "--page needs a page id"},
        {{"--page", longPageId.c_str()}, "--page needs a page id"},
    };
    for (const Bad& b : bad) {
        std::vector<const char*> args = {"bookloom-host"};
        args.insert(args.end(), b.args.begin(), b.args.end());
        EXPECT_FALSE(HostOptions::parse(int(args.size()), args.data(), &error)) << b.args[0];
        EXPECT_NE(error.find(b.says), std::string::npos) << error;
    }
}

TEST(HostOptionsParse, TheUsageNamesEveryScriptCommand) {
    // Each form as the usage writes it, and a line of it the script reads.
    struct Case {
        const char* form;
        const char* line;
    };
    const Case cases[] = {
        {"wait S", "wait 1"},
        {"tap X Y", "tap 1 2"},
        {"swipe left|right|up|down", "swipe up"},
        {"drag X1 Y1 X2 Y2 [S]", "drag 1 2 3 4 0.5"},
        {"pinch X Y SCALE [S]", "pinch 1 2 2"},
        {"key left|right|home|back|escape", "key escape"},
        {"type TEXT", "type some words"},
        {"enter", "enter"},
        {"rotate O", "rotate 3"},
        {"memory NAME", "memory soak"},
        {"shot NAME", "shot first"},
        {"check [PAGE]", "check page2"},
        {"settle [S]", "settle 30"},
    };
    const std::string usage = HostOptions::usage();
    std::size_t kinds = 0;
    for (const Case& c : cases) {
        EXPECT_NE(usage.find(c.form), std::string::npos) << c.form << "\n" << usage;
        HostScriptError error;
        auto script = HostScript::parse(c.line, &error);
        ASSERT_TRUE(script) << c.line << ": " << error.message;
        ASSERT_EQ(script->commands().size(), 1u) << c.line;
        kinds |= std::size_t(1) << unsigned(script->commands().front().kind);
    }
    // Every kind of command the script knows is among them.
    EXPECT_EQ(kinds, (std::size_t(1) << (unsigned(HostScriptCommand::Kind::Settle) + 1)) - 1);
}

// The window's input, as the presenter hands it over.
class HostWindowInput : public HostRun {};

TEST_F(HostWindowInput, MouseTouchesKeysAndLifecycleReachTheToolkit) {
    base::Strong<ButtonScreen> screen;
    HostOptions o = headless("");
    o.script.clear();
    // Launch headless with no script, then keep the screen alive to feed it
    // input the way the presenter does.
    auto delegate = std::make_shared<AppDelegate>([&] { return screen = base::make<ButtonScreen>(); });
    ui::Application::shared().setDelegate(delegate);
    ui::Application::shared().launch();
    base::RunLoop& loop = base::RunLoop::main();
    loop.runUntilIdle();

    HostInput input;
    int rotated = 0;
    input.onRotate = [&] { ++rotated; };

    // A click: down and up on the button.
    input.touches(render::TouchPhase::Began, {{150, 250}});
    loop.advance(0.05);
    input.touches(render::TouchPhase::Ended, {{150, 250}});
    loop.runUntilIdle();
    EXPECT_EQ(screen->taps, 1);
    // A press dragged off the button and released outside its slop.
    input.touches(render::TouchPhase::Began, {{150, 250}});
    loop.advance(0.05);
    input.touches(render::TouchPhase::Moved, {{600, 900}});
    loop.advance(0.05);
    input.touches(render::TouchPhase::Ended, {{600, 900}});
    loop.runUntilIdle();
    EXPECT_EQ(screen->taps, 1);
    // A cancelled press sends nothing.
    input.touches(render::TouchPhase::Began, {{150, 250}});
    loop.advance(0.05);
    input.touches(render::TouchPhase::Cancelled, {{150, 250}});
    loop.runUntilIdle();
    EXPECT_EQ(screen->taps, 1);

    // Keys 1-4 rotate the device and the window follows.
    input.rotateDevice(4);
    loop.runUntilIdle();
    EXPECT_EQ(ui::Device::current().orientation(), 4);
    EXPECT_EQ(ui::Application::shared().statusBarOrientation(), 4);
    EXPECT_EQ(rotated, 1);

    // Arrow keys tilt the accelerometer, each axis within one g.
    struct Tilts : ui::AccelerometerDelegate {
        std::vector<ui::Acceleration> readings;
        void accelerometer(ui::Accelerometer&, const ui::Acceleration& a) override { readings.push_back(a); }
    };
    auto tilts = std::make_shared<Tilts>();
    ui::Accelerometer::shared().setDelegate(tilts);
    for (int i = 0; i < 12; ++i) input.tilt(render::Presenter::kTiltStep, 0);
    input.tilt(0, -render::Presenter::kTiltStep);
    loop.runUntilIdle();
    ASSERT_EQ(tilts->readings.size(), 13u);
    EXPECT_NEAR(tilts->readings[0].x, 0.1, 1e-6);
    EXPECT_NEAR(tilts->readings[0].z, -std::sqrt(1 - 0.01), 1e-6);
    EXPECT_NEAR(tilts->readings[11].x, 1.0, 1e-6);
    EXPECT_NEAR(tilts->readings[12].y, -0.1, 1e-6);
    EXPECT_EQ(tilts->readings[12].z, 0.0);   // tilted over: nothing left for z

    // Window focus and minimising drive the lifecycle.
    struct Lifecycle : ui::ApplicationDelegate {
        std::string log;
        void applicationDidBecomeActive() override { log += "active "; }
        void applicationWillResignActive() override { log += "resign "; }
        void applicationDidEnterBackground() override { log += "background "; }
        void applicationWillEnterForeground() override { log += "foreground "; }
        void applicationWillTerminate() override { log += "terminate "; }
    };
    auto life = std::make_shared<Lifecycle>();
    ui::Application::shared().setDelegate(life);
    using render::LifecycleEvent;
    for (LifecycleEvent e : {LifecycleEvent::WillResignActive, LifecycleEvent::DidBecomeActive,
                             LifecycleEvent::WillResignActive, LifecycleEvent::DidEnterBackground,
                             LifecycleEvent::WillEnterForeground, LifecycleEvent::DidBecomeActive,
                             LifecycleEvent::WillTerminate})
        input.lifecycle(e);
    EXPECT_EQ(life->log, "resign active resign background foreground active terminate ");
    EXPECT_TRUE(ui::Application::shared().isActive());

    ui::Application::shared().setDelegate(nullptr);
    delegate->window.reset();
    loop.runUntilIdle();
}

TEST_F(HostRun, ProgramWritesTheScreenshotsOfAScriptedRun) {
    std::string script = writeScript("wait 2.0\ntap 512 384\nswipe left\ndrag 100 100 300 300 0.3\nrotate 3\nshot one\n");
    std::string cmd = std::string("'") + BOOKLOOM_HOST_EXE + "' --headless --script '" + script + "' --shots '" + dir +
                      "/shots' > '" + dir + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    auto image = gfx::Image::fromFile(dir + "/shots/one.png");
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize().width, 1024);
    EXPECT_EQ(image->pixelSize().height, 768);

    std::ofstream(script) << "wait 1\nshot ok\nshot ../out\n";
    int status = std::system(cmd.c_str());
    ASSERT_TRUE(WIFEXITED(status));
    EXPECT_EQ(WEXITSTATUS(status), 2);
    std::ifstream log(dir + "/out.txt");
    std::string text((std::istreambuf_iterator<char>(log)), std::istreambuf_iterator<char>());
    EXPECT_NE(text.find("line 3: the shot name must be a plain file name"), std::string::npos) << text;
}

// A headless shot of the sample's media page shows the film's picture, not
// the stand-in shown before a film has opened: the scripted clock waits for
// the film's opening and first picture, which its decoder makes in real
// time, as a window shows them within a frame. The shot is taken two frames
// after the film starts playing.
TEST_F(HostRun, AHeadlessShotOfTheMediaPageShowsTheFilmsPicture) {
    // From the cover through the night pages to the last one's button; the
    // film starts 0.867 s after the tap.
    const std::string script = writeScript("wait 4\ntap 230 678\nwait 2\nkey right\nwait 1\nkey right\nwait 1\n"
                                           "tap 512 664\nwait 0.9\nshot media\n");
    const std::string cmd = std::string("'") + BOOKLOOM_HOST_EXE + "' --headless --resources '" + BOOKLOOM_BINARY_DIR +
                            "/resources' --book '" + SAMPLE_BOOK_DIR + "' --script '" + script + "' --shots '" + dir +
                            "/shots' --log '" + dir + "/events.log' > '" + dir + "/out.txt' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream events(dir + "/events.log");
    const std::string log((std::istreambuf_iterator<char>(events)), std::istreambuf_iterator<char>());
    ASSERT_NE(log.find("movie play film.mp4"), std::string::npos) << log;
    EXPECT_NE(log.find("MovieReadyForDisplayDidChange"), std::string::npos) << log;
    auto shot = gfx::Image::fromFile(dir + "/shots/media.png");
    ASSERT_TRUE(shot);
    // The film (at 540, 110, 440 x 330) opens with its seven colour bars
    // across the top: white, yellow, cyan, green, magenta, red, blue.
    const std::uint32_t bars[] = {0xffffff, 0xffff00, 0x00ffff, 0x00ff00, 0xff00ff, 0xff0000, 0x0000ff};
    for (int i = 0; i < 7; ++i) {
        const int x = 540 + int((i + 0.5) * 440 / 7), y = 160;
        const std::uint32_t p = shot->pixelAt(x, y);
        for (int shift : {16, 8, 0})
            EXPECT_NEAR(int((p >> shift) & 0xff), int((bars[i] >> shift) & 0xff), 64)
                << "bar " << i << " at " << x << "," << y << " is " << std::hex << p;
    }
}

// On a machine without a sound card the host says once, in its own words,
// that sound is off, and the sound library's own complaints stay quiet. The
// library is given an empty configuration, so no machine's card is found.
TEST_F(HostRun, ProgramWithoutASoundDeviceSaysSoOnceAndQuietly) {
    const std::string config = dir + "/sound.conf";
    std::ofstream(config) << "";
    const std::string output = dir + "/out.txt";
    // A window on the real clock (the virtual clock never opens a device);
    // the sample's first page starts its music after three seconds.
    std::string cmd = "SDL_VIDEODRIVER=offscreen SDL_AUDIODRIVER=alsa ALSA_CONFIG_PATH='" + config + "' '" +
                      BOOKLOOM_HOST_EXE + "' --seconds 3.5 > '" + output + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0].rfind("bookloom-host: no sound device was found (", 0), 0u) << lines[0];
    EXPECT_NE(lines[0].find("); sound is off"), std::string::npos) << lines[0];
}

// DISPLAY naming no display that answers: SDL would go on to its invisible
// offscreen driver, and the book would run in a window nobody sees. The host
// says so once and runs headless, on the virtual clock (the log's last line
// is stamped with exactly the seconds asked for), as without DISPLAY.
TEST_F(HostRun, ProgramWithADisplayThatDoesNotAnswerRunsHeadless) {
    const std::string output = dir + "/out.txt";
    const std::string log = dir + "/events.txt";
    std::string cmd = "env -u SDL_VIDEODRIVER -u WAYLAND_DISPLAY DISPLAY=:9731 SDL_AUDIODRIVER=dummy '" +
                      std::string(BOOKLOOM_HOST_EXE) + "' --seconds 5 --log '" + log + "' > '" + output + "' 2>&1";
    ASSERT_EQ(std::system(cmd.c_str()), 0) << cmd;
    // The host's own lines (SDL may have said something while it looked).
    std::ifstream in(output);
    std::vector<std::string> lines;
    for (std::string line; std::getline(in, line);)
        if (line.rfind("bookloom-host: ", 0) == 0) lines.push_back(line);
    ASSERT_EQ(lines.size(), 1u) << ::testing::PrintToString(lines);
    EXPECT_EQ(lines[0],
              "bookloom-host: no window could be opened (no display answered (DISPLAY=:9731); only the invisible "
              "offscreen video driver was left); running headless");
    std::ifstream events(log);
    std::string last;
    for (std::string line; std::getline(events, line);) last = line;
    EXPECT_EQ(last.rfind("5.000 ", 0), 0u) << last;
}
