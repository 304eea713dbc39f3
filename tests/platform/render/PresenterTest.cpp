// The desktop presenter on SDL's offscreen video driver (set by the test
// main): frames reach the window surface, input becomes touches, rotations,
// tilts, text and lifecycle events, and the run loop drives it.
#include "platform/render/Presenter.h"

#include "platform/gfx/Context.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"

#include <SDL.h>
#include <cairo.h>
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace {

using render::LifecycleEvent;
using render::Presenter;
using render::TouchPhase;

class Log : public render::PresenterInput {
public:
    std::vector<std::string> lines;
    void touches(TouchPhase phase, const std::vector<gfx::Point>& points) override {
        static const char* names[] = {"began", "moved", "ended", "cancelled"};
        std::ostringstream s;
        s << names[int(phase)];
        for (const auto& p : points) s << " " << p.x << "," << p.y;
        lines.push_back(s.str());
    }
    void textTyped(const std::string& text) override { lines.push_back("text " + text); }
    void rotateDevice(int o) override { lines.push_back("rotate " + std::to_string(o)); }
    void tilt(float dx, float dy) override {
        std::ostringstream s;
        s << "tilt " << dx << "," << dy;
        lines.push_back(s.str());
    }
    void lifecycle(LifecycleEvent e) override {
        static const char* names[] = {"resign", "background", "foreground", "active", "terminate"};
        lines.push_back(names[int(e)]);
    }
};

struct Fixture {
    Log log;
    int draws = 0;
    float deviceScale = 0;
    std::unique_ptr<Presenter> presenter;

    explicit Fixture(float zoom = 2) {
        Presenter::Options o;
        o.uprightSize = {100, 80};
        o.zoom = zoom;
        presenter = Presenter::open(
            o,
            [this](gfx::Context& context) {
                ++draws;
                deviceScale = context.deviceScale();
                context.setFillColor({1, 0, 0});
                context.fillRect({10, 10, 20, 20});
            },
            &log);
        // Drop the window's own start-up events.
        SDL_PumpEvents();
        SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    }
};

void pushMouse(Uint32 type, int x, int y) {
    SDL_Event e{};
    e.type = type;
    if (type == SDL_MOUSEMOTION) {
        e.motion.x = x;
        e.motion.y = y;
        e.motion.state = SDL_BUTTON_LMASK;
    } else {
        e.button.button = SDL_BUTTON_LEFT;
        e.button.x = x;
        e.button.y = y;
    }
    SDL_PushEvent(&e);
}

void pushKey(SDL_Keycode key) {
    SDL_Event e{};
    e.type = SDL_KEYDOWN;
    e.key.keysym.sym = key;
    SDL_PushEvent(&e);
}

void pushWindow(Uint8 event) {
    SDL_Event e{};
    e.type = SDL_WINDOWEVENT;
    e.window.event = event;
    SDL_PushEvent(&e);
}

Uint32 windowPixel(SDL_Window* window, int x, int y) {
    SDL_Surface* s = SDL_GetWindowSurface(window);
    Uint32 p = 0;
    SDL_LockSurface(s);
    std::memcpy(&p, static_cast<Uint8*>(s->pixels) + y * s->pitch + x * s->format->BytesPerPixel,
                s->format->BytesPerPixel);
    SDL_UnlockSurface(s);
    Uint8 r, g, b;
    SDL_GetRGB(p, s->format, &r, &g, &b);
    return Uint32(r) << 16 | Uint32(g) << 8 | b;
}

TEST(Presenter, ShowsTheScreenZoomedAndFollowsRotation) {
    Fixture f;
    ASSERT_TRUE(f.presenter) << SDL_GetError();
    int w, h;
    SDL_GetWindowSize(f.presenter->window(), &w, &h);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 160);
    ASSERT_TRUE(f.presenter->present());
    EXPECT_EQ(windowPixel(f.presenter->window(), 30, 30), 0xff0000u);   // (15, 15) in points
    EXPECT_EQ(windowPixel(f.presenter->window(), 70, 30), 0x000000u);
    EXPECT_EQ(f.deviceScale, 2.0f);   // window pixels per point, for hairlines and shadows
    // Placed on its display at every size: moved away, it comes back.
    SDL_Rect display{};
    ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(f.presenter->window()), &display), 0);
    SDL_SetWindowPosition(f.presenter->window(), display.x + 3, display.y - 50);
    f.presenter->setUprightSize({80, 100});
    SDL_GetWindowSize(f.presenter->window(), &w, &h);
    EXPECT_EQ(w, 160);
    EXPECT_EQ(h, 200);
    int x = 0, y = 0;
    SDL_GetWindowPosition(f.presenter->window(), &x, &y);
    const render::DeviceBox placed =
        Presenter::windowPlacement({display.x, display.y, display.w, display.h}, 160, 200);
    EXPECT_EQ(x, placed.x);
    EXPECT_EQ(y, placed.y);
    EXPECT_GE(y, display.y);
    EXPECT_TRUE(f.presenter->needsDisplay());
}

TEST(Presenter, MouseAndKeysBecomeTouchesRotationsTiltsAndText) {
    Fixture f;
    ASSERT_TRUE(f.presenter);
    // One finger, in points (window pixels / zoom 2).
    pushMouse(SDL_MOUSEBUTTONDOWN, 40, 60);
    pushMouse(SDL_MOUSEMOTION, 50, 60);
    pushMouse(SDL_MOUSEBUTTONUP, 60, 60);
    // Ctrl + drag: a pinch whose second finger mirrors the first about a
    // point 50 points from the press towards the screen's centre (50, 40):
    // the fingers start 100 points apart, and a drag towards the centre
    // closes them.
    f.presenter->pumpEvents();
    SDL_SetModState(KMOD_LCTRL);
    pushMouse(SDL_MOUSEBUTTONDOWN, 40, 80);
    f.presenter->pumpEvents();
    SDL_SetModState(KMOD_NONE);
    pushMouse(SDL_MOUSEMOTION, 60, 80);
    pushMouse(SDL_MOUSEBUTTONUP, 60, 80);
    pushKey(SDLK_3);
    pushKey(SDLK_LEFT);
    pushKey(SDLK_DOWN);
    f.presenter->pumpEvents();
    // With text input on, digits are text and do not rotate.
    f.presenter->setTextInput(true);
    pushKey(SDLK_3);
    SDL_Event text{};
    text.type = SDL_TEXTINPUT;
    std::strcpy(text.text.text, "3");
    SDL_PushEvent(&text);
    pushKey(SDLK_BACKSPACE);
    f.presenter->pumpEvents();
    f.presenter->setTextInput(false);
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{
                               "began 20,30", "moved 25,30", "ended 30,30",
                               "began 20,40 120,40", "moved 30,40 110,40", "ended 30,40 110,40",
                               "rotate 3", "tilt -0.1,0", "tilt 0,0.1",
                               "text 3", "text \b"}));
}

TEST(Presenter, APinchsSecondFingerStartsApartTowardsTheScreensMiddle) {
    struct Case {
        gfx::Point press;
        gfx::Point pivot;
    };
    const gfx::Size screen{1024, 768};
    const Case cases[] = {
        {{112, 384}, {162, 384}},   // left of the centre: the pivot to its right
        {{512, 84}, {512, 134}},    // above it: below
        {{812, 784}, {782, 744}},   // beyond the corner: back along the diagonal
        {{512, 384}, {462, 384}},   // at the centre: to the left
    };
    for (const Case& c : cases) {
        const gfx::Point pivot = Presenter::pinchPivot(c.press, screen);
        EXPECT_NEAR(pivot.x, c.pivot.x, 1e-3) << c.press.x << "," << c.press.y;
        EXPECT_NEAR(pivot.y, c.pivot.y, 1e-3) << c.press.x << "," << c.press.y;
        // The fingers start 2 x 50 points apart.
        EXPECT_NEAR(std::hypot(pivot.x - c.press.x, pivot.y - c.press.y), Presenter::kPinchHalfSpan, 1e-3);
    }
}

// The window's events reach the presenter in batches, and SDL's keyboard
// state is the one after the whole batch: whether a press is a pinch is told
// by Ctrl as it stood when the button went down, from the Ctrl key events
// queued behind the press, so a Ctrl press and a drag that arrive together
// pinch as they do one frame apart.
TEST(Presenter, CtrlDecidesAPinchAsItStoodWhenTheButtonWentDownInABatchOfEvents) {
    struct Key {
        Uint32 type;
        SDL_Keycode sym;
        Uint16 mod;   // the modifiers after the key, as SDL gives them
        bool repeat;
    };
    struct Case {
        const char* name;
        Uint16 stateAfterBatch;   // SDL's modifier state once the batch is read
        std::vector<Key> before, after;   // key events around the button's press
        bool pinch;
    };
    const Key ctrlDown{SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL, false};
    const Key ctrlUp{SDL_KEYUP, SDLK_LCTRL, KMOD_NONE, false};
    const Case cases[] = {
        {"Ctrl pressed and let go around the drag", KMOD_NONE, {ctrlDown}, {ctrlUp}, true},
        {"Ctrl held from before, let go after the drag", KMOD_NONE, {}, {ctrlUp}, true},
        {"Ctrl pressed after the button", KMOD_LCTRL, {}, {ctrlDown}, false},
        {"Ctrl repeating while held", KMOD_LCTRL, {}, {{SDL_KEYDOWN, SDLK_LCTRL, KMOD_LCTRL, true}}, true},
        {"left Ctrl pressed after the button, right Ctrl held", KMOD_CTRL, {},
         {{SDL_KEYDOWN, SDLK_LCTRL, KMOD_CTRL, false}}, true},
        {"Ctrl held, no key event in the batch", KMOD_LCTRL, {}, {}, true},
        {"no Ctrl at all", KMOD_NONE, {}, {}, false},
    };
    for (const Case& c : cases) {
        Fixture f;
        ASSERT_TRUE(f.presenter);
        auto pushKeys = [](const std::vector<Key>& keys) {
            for (const Key& k : keys) {
                SDL_Event e{};
                e.type = k.type;
                e.key.keysym.sym = k.sym;
                e.key.keysym.mod = k.mod;
                e.key.repeat = k.repeat ? 1 : 0;
                SDL_PushEvent(&e);
            }
        };
        SDL_SetModState(SDL_Keymod(c.stateAfterBatch));
        pushKeys(c.before);
        pushMouse(SDL_MOUSEBUTTONDOWN, 40, 80);
        pushKeys(c.after);
        pushMouse(SDL_MOUSEMOTION, 60, 80);
        pushMouse(SDL_MOUSEBUTTONUP, 60, 80);
        f.presenter->pumpEvents();
        SDL_SetModState(KMOD_NONE);
        const std::vector<std::string> pinch{"began 20,40 120,40", "moved 30,40 110,40", "ended 30,40 110,40"};
        const std::vector<std::string> drag{"began 20,40", "moved 30,40", "ended 30,40"};
        EXPECT_EQ(f.log.lines, c.pinch ? pinch : drag) << c.name;
    }
}

TEST(Presenter, TheWindowIsCentredAndItsTopLeftCornerStaysOnTheScreen) {
    using render::DeviceBox;
    struct Case {
        const char* what;
        DeviceBox display;
        int width, height;
        int x, y;
    };
    const Case cases[] = {
        {"landscape on a wide screen", {0, 0, 1366, 768}, 1024, 768, 171, 0},
        {"upright, taller than the screen", {0, 0, 1366, 768}, 768, 1024, 299, 0},
        {"small on a large screen", {0, 0, 1920, 1080}, 1024, 768, 448, 156},
        {"wider and taller than the screen", {0, 0, 800, 600}, 1024, 768, 0, 0},
        {"a second display with a panel above", {1920, 40, 1280, 984}, 1024, 768, 2048, 148},
        {"taller than a display that starts below zero", {0, -200, 1000, 500}, 600, 900, 200, -200},
    };
    for (const Case& c : cases) {
        const DeviceBox at = Presenter::windowPlacement(c.display, c.width, c.height);
        EXPECT_EQ(at, (DeviceBox{c.x, c.y, c.width, c.height})) << c.what << ": " << at.x << "," << at.y;
    }
}

// A window that would not fit the display is made smaller, its zoom
// lowered, until the whole of it lies on the display; one that fits keeps
// its zoom. The screen keeps its points: only the window's pixels change.
TEST(Presenter, AWindowLargerThanTheDisplayIsZoomedDownUntilItLiesWhollyOnIt) {
    using render::DeviceBox;
    struct Case {
        const char* what;
        DeviceBox display;
        gfx::Size upright;
        float scale, zoom;
        int width, height;   // the fitted window
    };
    const Case cases[] = {
        {"an upright reader on a 768-high screen", {0, 0, 1366, 768}, {768, 1024}, 1, 1, 576, 768},
        {"the 2x tablet on a 1366 x 768 screen", {0, 0, 1366, 768}, {1024, 768}, 2, 1, 1024, 768},
        {"the 2x tablet on a 1920 x 1080 screen", {0, 0, 1920, 1080}, {1024, 768}, 2, 1, 1440, 1080},
        {"the 2x tablet upright on a 1920 x 1080 screen", {0, 0, 1920, 1080}, {768, 1024}, 2, 1, 810, 1080},
        {"the tablet on a 1366 x 768 screen fits as it is", {0, 0, 1366, 768}, {1024, 768}, 1, 1, 1024, 768},
        {"a zoom that fits is kept", {0, 0, 1920, 1080}, {100, 80}, 1, 2, 200, 160},
        {"an area below a panel, on a second display", {1920, 40, 1280, 984}, {768, 1024}, 1, 1, 738, 984},
        {"a width that does not divide evenly", {0, 0, 333, 1000}, {1000, 700}, 1, 1, 333, 233},
    };
    for (const Case& c : cases) {
        const float zoom = Presenter::fittedZoom(c.display, c.upright, c.scale, c.zoom);
        EXPECT_LE(zoom, c.zoom) << c.what;
        const float ps = c.scale * zoom;
        const int w = int(std::lround(c.upright.width * ps)), h = int(std::lround(c.upright.height * ps));
        EXPECT_EQ(w, c.width) << c.what;
        EXPECT_EQ(h, c.height) << c.what;
        // Placed, the whole window lies on the display.
        const DeviceBox at = Presenter::windowPlacement(c.display, w, h);
        EXPECT_GE(at.x, c.display.x) << c.what;
        EXPECT_GE(at.y, c.display.y) << c.what;
        EXPECT_LE(at.x + at.width, c.display.x + c.display.width) << c.what;
        EXPECT_LE(at.y + at.height, c.display.y + c.display.height) << c.what;
    }
}

// In a real window: asked to fit, a screen larger than the display opens
// wholly on it and follows a rotation, fitted again; with its zoom given
// (not fitted) it opens as large as asked, its top-left corner on the
// display, where SDL alone would centre it with that corner off it.
TEST(Presenter, AWindowOpensOnTheDisplayFittedOrWithItsTopLeftCornerOnIt) {
    SDL_Rect display{};
    {
        Fixture probe;
        ASSERT_TRUE(probe.presenter) << SDL_GetError();
        ASSERT_EQ(SDL_GetDisplayUsableBounds(SDL_GetWindowDisplayIndex(probe.presenter->window()), &display), 0);
    }
    // Three quarters of the display's width, and half as tall again as it.
    const gfx::Size tall{float(display.w * 3 / 4), float(display.h * 3 / 2)};
    auto open = [](gfx::Size upright, bool fit) {
        Presenter::Options o;
        o.uprightSize = upright;
        o.fitDisplay = fit;
        return Presenter::open(o, [](gfx::Context&) {}, nullptr);
    };
    auto expectOnDisplay = [&display](const Presenter& p, const char* what) {
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(p.window(), &x, &y);
        SDL_GetWindowSize(p.window(), &w, &h);
        EXPECT_GE(x, display.x) << what;
        EXPECT_GE(y, display.y) << what;
        EXPECT_LE(x + w, display.x + display.w) << what;
        EXPECT_LE(y + h, display.y + display.h) << what;
    };
    {
        auto fitted = open(tall, true);
        ASSERT_TRUE(fitted) << SDL_GetError();
        EXPECT_LT(fitted->zoom(), 1.0f);
        expectOnDisplay(*fitted, "fitted at open");
        // The screen keeps its points: a window pixel is 1 / zoom points.
        EXPECT_FLOAT_EQ(fitted->pixelScale(), fitted->zoom());
        // Turned, it is smaller than the display both ways: zoom 1 again.
        fitted->setUprightSize({float(display.w / 2), float(display.h / 2)});
        EXPECT_FLOAT_EQ(fitted->zoom(), 1.0f);
        expectOnDisplay(*fitted, "fitted after a turn to a smaller size");
        fitted->setUprightSize(tall);
        EXPECT_LT(fitted->zoom(), 1.0f);
        expectOnDisplay(*fitted, "fitted after a turn back");
    }
    {
        auto asked = open(tall, false);
        ASSERT_TRUE(asked) << SDL_GetError();
        EXPECT_FLOAT_EQ(asked->zoom(), 1.0f);
        int x = 0, y = 0, w = 0, h = 0;
        SDL_GetWindowPosition(asked->window(), &x, &y);
        SDL_GetWindowSize(asked->window(), &w, &h);
        EXPECT_EQ(h, int(tall.height));
        EXPECT_GE(x, display.x);
        EXPECT_GE(y, display.y);
        EXPECT_LE(x + w, display.x + display.w);   // it is narrower than the display
    }
}

// A Ctrl + drag pulled in towards the screen's middle, long past where its
// fingers would meet: the pinch only closes, its span never growing and
// never under its least, however far the drag goes.
TEST(Presenter, ALongInwardCtrlDragKeepsClosingThePinch) {
    Fixture f;   // 100 x 80 points at zoom 2: the middle is at (50, 40)
    ASSERT_TRUE(f.presenter);
    SDL_SetModState(KMOD_LCTRL);
    pushMouse(SDL_MOUSEBUTTONDOWN, 20, 80);   // (10, 40) in points
    f.presenter->pumpEvents();
    SDL_SetModState(KMOD_NONE);
    // Right along the middle line, past the middle and on to the far edge.
    for (int x = 22; x <= 200; x += 2) pushMouse(SDL_MOUSEMOTION, x, 80);
    pushMouse(SDL_MOUSEBUTTONUP, 200, 80);
    f.presenter->pumpEvents();
    ASSERT_GE(f.log.lines.size(), 3u);
    double last = 2 * Presenter::kPinchHalfSpan, least = last;
    for (const std::string& line : f.log.lines) {
        std::istringstream in(line);
        std::string phase;
        float x1, y1, x2, y2;
        char comma;
        ASSERT_TRUE(in >> phase >> x1 >> comma >> y1 >> x2 >> comma >> y2) << line;
        const double span = std::hypot(x2 - x1, y2 - y1);
        const double scale = span / (2 * Presenter::kPinchHalfSpan);
        EXPECT_LE(scale, 1.0 + 1e-6) << line;
        EXPECT_LE(span, last + 1e-3) << line;   // never opening again
        EXPECT_GE(span, 2 * Presenter::kPinchMinHalfSpan - 1e-3) << line;
        // The second finger stays on its side: right of the first.
        EXPECT_GT(x2, x1) << line;
        last = span;
        least = std::min(least, span);
    }
    EXPECT_NEAR(least, 2 * Presenter::kPinchMinHalfSpan, 1e-3);
}

TEST(Presenter, WindowEventsBecomeLifecycleEvents) {
    Fixture f;
    ASSERT_TRUE(f.presenter);
    pushWindow(SDL_WINDOWEVENT_FOCUS_LOST);
    pushWindow(SDL_WINDOWEVENT_FOCUS_GAINED);
    pushWindow(SDL_WINDOWEVENT_MINIMIZED);
    pushWindow(SDL_WINDOWEVENT_RESTORED);
    // A press in progress is cancelled when the window closes.
    pushMouse(SDL_MOUSEBUTTONDOWN, 10, 10);
    pushKey(SDLK_ESCAPE);
    pushWindow(SDL_WINDOWEVENT_CLOSE);   // once only
    f.presenter->pumpEvents();
    EXPECT_EQ(f.log.lines,
              (std::vector<std::string>{"resign", "active", "resign", "background", "foreground", "active",
                                        "began 5,5", "cancelled 5,5", "terminate"}));
    EXPECT_TRUE(f.presenter->terminated());
}

TEST(Presenter, RunLoopDispatchesInputAndRedrawsAtMostOncePerFrame) {
    auto& loop = base::RunLoop::main();
    Fixture f(1);
    ASSERT_TRUE(f.presenter);
    f.presenter->attach(loop);
    loop.runOneTurn();
    EXPECT_EQ(f.draws, 1);   // the first frame
    loop.runOneTurn();
    EXPECT_EQ(f.draws, 1);   // nothing changed
    f.presenter->setNeedsDisplay();
    loop.runOneTurn();
    EXPECT_EQ(f.draws, 1);   // same frame: waits for the next tick
    loop.advance(1.0 / 60);
    EXPECT_EQ(f.draws, 2);
    loop.advance(1.0);
    EXPECT_EQ(f.draws, 2);

    // While animating, every frame tick redraws.
    f.presenter->setAnimating(true);
    loop.advance(0.1);
    EXPECT_GE(f.draws, 7);
    f.presenter->setAnimating(false);
    int settled = f.draws;
    loop.advance(0.5);
    EXPECT_EQ(f.draws, settled);

    // Input is dispatched at the start of a turn.
    pushKey(SDLK_2);
    loop.runOneTurn();
    EXPECT_EQ(f.log.lines, (std::vector<std::string>{"rotate 2"}));

    // A wake-up ends the idle wait at once (a long wait would stall here).
    Presenter::wakeUp();
    f.presenter->waitForEvent(30.0);
    f.presenter->detach();
}

TEST(Presenter, RedrawsAfterLayerChangesAndTicksWhileTheCompositorAnimates) {
    auto& loop = base::RunLoop::main();
    Fixture f(1);
    ASSERT_TRUE(f.presenter);
    f.presenter->attach(loop);
    auto root = layer::Layer::create();
    root->setWindowRoot(true);
    root->setFrame({0, 0, 100, 80});
    loop.advance(0.5);
    int drawn = f.draws;
    EXPECT_GE(drawn, 1);
    loop.advance(0.5);
    EXPECT_EQ(f.draws, drawn);   // idle: nothing changed
    root->setOpacity(0.5f);     // a model change, committed at the end of the turn
    loop.runOneTurn();
    EXPECT_EQ(f.draws, drawn + 1);

    auto fade = layer::BasicAnimation::make("opacity");
    fade->fromValue = 0.0;
    fade->toValue = 1.0;
    fade->duration = 0.5;
    root->addAnimation(*fade, "fade");
    drawn = f.draws;
    loop.advance(0.5);
    EXPECT_GE(f.draws, drawn + 25);   // about one frame per 1/60 s
    loop.advance(0.1);
    drawn = f.draws;
    loop.advance(1.0);
    EXPECT_EQ(f.draws, drawn);   // the animation has gone: no more frames

    // One held by its fill after its end shows the same at every frame: one
    // frame where it came to rest, then none. One waiting to begin neither
    // ticks until it begins.
    auto held = layer::BasicAnimation::make("opacity");
    held->fromValue = 1.0;
    held->toValue = 0.2;
    held->duration = 0.2;
    held->beginTime = root->localTime() + 0.5;
    held->fillMode = layer::FillMode::Forwards;
    held->removedOnCompletion = false;
    root->addAnimation(*held, "held");
    loop.advance(0.4);
    EXPECT_LE(f.draws, drawn + 1);   // the add itself may be drawn once
    drawn = f.draws;
    loop.advance(0.4);
    EXPECT_GE(f.draws, drawn + 8);   // the run, at about one frame per 1/60 s
    drawn = f.draws;
    loop.advance(1.0);
    EXPECT_LE(f.draws, drawn + 1);
    drawn = f.draws;
    loop.advance(1.0);
    EXPECT_EQ(f.draws, drawn);
    EXPECT_TRUE(root->animationForKey("held"));
    f.presenter->detach();
}

// An animation held by its fill after its end changes nothing once it has
// ended, and its last frame of the run showed it short of its end: the
// frame after that draws where it came to rest, once, and the window shows
// it from then on.
TEST(Presenter, AnAnimationComingToRestIsDrawnOnceWhereItStops) {
    auto& loop = base::RunLoop::main();
    auto root = layer::Layer::create();
    root->setWindowRoot(true);
    root->setFrame({0, 0, 100, 80});
    // The opacity each frame drew, painted as a grey.
    std::vector<float> drawn;
    Presenter::Options o;
    o.uprightSize = {100, 80};
    std::unique_ptr<Presenter> presenter = Presenter::open(
        o,
        [&](gfx::Context& context) {
            const auto shows = root->presentation();
            const float opacity = shows ? shows->opacity : root->opacity();
            drawn.push_back(opacity);
            context.setFillColor({opacity, opacity, opacity});
            context.fillRect({0, 0, 100, 80});
        },
        nullptr);
    ASSERT_TRUE(presenter);
    presenter->attach(loop);
    loop.advance(0.5);
    ASSERT_FALSE(drawn.empty());
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0xffffffu);

    constexpr float kRest = 0.2f;
    auto held = layer::BasicAnimation::make("opacity");
    held->fromValue = 1.0;
    held->toValue = double(kRest);
    // Not a whole number of frames: no frame of the run falls on its end.
    held->duration = 0.21;
    held->fillMode = layer::FillMode::Forwards;
    held->removedOnCompletion = false;
    root->addAnimation(*held, "held");
    drawn.clear();
    loop.advance(1.0);
    const std::vector<float> frames = drawn;
    loop.advance(1.0);
    EXPECT_EQ(drawn, frames) << "nothing drawn once at rest";

    int onTheWay = 0, atRest = 0;
    for (float opacity : frames) {
        if (std::abs(opacity - kRest) < 1e-4f) ++atRest;
        else if (opacity > kRest && opacity < 1) ++onTheWay;
    }
    EXPECT_GE(onTheWay, 10) << "about one frame per 1/60 s of the run";
    EXPECT_EQ(atRest, 1) << "the resting frame, once";
    ASSERT_FALSE(frames.empty());
    EXPECT_FLOAT_EQ(frames.back(), kRest);
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0x333333u) << "the grey of the opacity at rest";
    EXPECT_TRUE(root->animationForKey("held"));
    presenter->detach();
}

TEST(Presenter, DrawsAndSendsOnlyWhatChanged) {
    auto& loop = base::RunLoop::main();
    Presenter::Options o;
    o.uprightSize = {100, 80};
    int draws = 0;
    std::vector<std::vector<render::DeviceBox>> answers;
    std::unique_ptr<Presenter> presenter = Presenter::open(
        o,
        [&](gfx::Context& context) {
            ++draws;
            context.setFillColor({1, 0, 0});
            context.fillRect({0, 0, 100, 80});
        },
        nullptr);
    ASSERT_TRUE(presenter);
    presenter->setDamageFunction([&](float) {
        auto a = answers.empty() ? std::vector<render::DeviceBox>{} : answers.front();
        if (!answers.empty()) answers.erase(answers.begin());
        return a;
    });
    presenter->attach(loop);
    // The first frame draws everything, whatever the damage says.
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 100u * 80u);
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0xff0000u);
    // Nothing changed: nothing drawn or sent.
    std::uint64_t frames = presenter->framesPresented();
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(draws, 1);
    EXPECT_EQ(presenter->framesPresented(), frames);
    // A change draws its pixels alone, over the last frame.
    answers = {{{10, 10, 20, 5}, {15, 12, 20, 5}, {500, 500, 10, 10}}};
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(draws, 2);
    EXPECT_EQ(presenter->framesPresented(), frames + 1);
    EXPECT_EQ(presenter->pixelsDrawn(), 100u * 80u + 20u * 5u + 20u * 5u - 15u * 3u);
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0xff0000u);
    // An exposed window is drawn whole again.
    pushWindow(SDL_WINDOWEVENT_EXPOSED);
    presenter->pumpEvents();
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 2u * 100u * 80u + 20u * 5u + 20u * 5u - 15u * 3u);
    presenter->detach();
}

TEST(Presenter, AFailedFrameIsFollowedByAWholeOne) {
    // A frame whose drawing fails (its picture finished under it, as when
    // the window's memory goes) leaves the window's pixels unknown: the next
    // frame draws all of them, whatever the damage says, and shows them.
    Presenter::Options o;
    o.uprightSize = {100, 80};
    bool fail = false;
    gfx::Color colour{1, 0, 0};
    std::unique_ptr<Presenter> presenter = Presenter::open(
        o,
        [&](gfx::Context& context) {
            context.setFillColor(colour);
            context.fillRect({0, 0, 100, 80});
            if (fail) {
                cairo_surface_finish(cairo_get_target(context.cairo()));
                context.fillRect({0, 0, 100, 80});
            }
        },
        nullptr);
    ASSERT_TRUE(presenter);
    presenter->setDamageFunction([](float) { return std::vector<render::DeviceBox>{{10, 10, 20, 20}}; });
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 100u * 80u);
    // A change within the damage alone, drawn over the last frame.
    colour = {0, 0, 1};
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 100u * 80u + 20u * 20u);
    EXPECT_EQ(windowPixel(presenter->window(), 20, 20), 0x0000ffu);
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0xff0000u);

    fail = true;
    colour = {0, 1, 0};
    EXPECT_FALSE(presenter->present());
    fail = false;
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 100u * 80u + 20u * 20u + 20u * 20u + 100u * 80u);
    EXPECT_EQ(windowPixel(presenter->window(), 20, 20), 0x00ff00u);
    EXPECT_EQ(windowPixel(presenter->window(), 50, 40), 0x00ff00u);
    // And then the damage alone again.
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(presenter->pixelsDrawn(), 2u * 100u * 80u + 3u * 20u * 20u);
}

TEST(Presenter, LeavesWhatTheDrawingCoversUncleared) {
    // The drawing paints the left half red and says so: a frame that draws
    // nothing more clears the right half alone, the left keeping its red.
    Presenter::Options o;
    o.uprightSize = {100, 80};
    bool paint = true;
    std::unique_ptr<Presenter> presenter = Presenter::open(
        o,
        [&](gfx::Context& context) {
            if (!paint) return;
            context.setFillColor({1, 0, 0});
            context.fillRect({0, 0, 50, 80});
            context.fillRect({60, 0, 10, 80});
        },
        nullptr);
    ASSERT_TRUE(presenter);
    presenter->setCoverFunction([](float) { return std::vector<render::DeviceBox>{{0, 0, 50, 80}}; });
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(windowPixel(presenter->window(), 25, 40), 0xff0000u);
    EXPECT_EQ(windowPixel(presenter->window(), 65, 40), 0xff0000u);
    EXPECT_EQ(windowPixel(presenter->window(), 80, 40), 0u);
    paint = false;
    ASSERT_TRUE(presenter->present());
    EXPECT_EQ(windowPixel(presenter->window(), 25, 40), 0xff0000u);
    EXPECT_EQ(windowPixel(presenter->window(), 65, 40), 0u);
    EXPECT_EQ(windowPixel(presenter->window(), 80, 40), 0u);
}

} // namespace

TEST(Presenter, PageKeysGoToAnInputThatTakesThemAndTiltOtherwise) {
    // An input that takes the named keys: Left, Right, Home and Backspace
    // reach it; with Shift held the arrows tilt as before.
    struct Keys : Log {
        bool take = true;
        bool key(const std::string& name) override {
            lines.push_back("key " + name);
            return take;
        }
    };
    Keys keys;
    Presenter::Options o;
    o.uprightSize = {100, 80};
    auto presenter = Presenter::open(o, [](gfx::Context&) {}, &keys);
    ASSERT_TRUE(presenter);
    SDL_PumpEvents();
    SDL_FlushEvents(SDL_FIRSTEVENT, SDL_LASTEVENT);
    auto push = [](SDL_Keycode key, Uint16 mod) {
        SDL_Event e{};
        e.type = SDL_KEYDOWN;
        e.key.keysym.sym = key;
        e.key.keysym.mod = mod;
        SDL_PushEvent(&e);
    };
    push(SDLK_RIGHT, KMOD_NONE);
    push(SDLK_LEFT, KMOD_NONE);
    push(SDLK_HOME, KMOD_NONE);
    push(SDLK_BACKSPACE, KMOD_NONE);
    push(SDLK_LEFT, KMOD_LSHIFT);
    push(SDLK_UP, KMOD_NONE);
    presenter->pumpEvents();
    // An input that does not take them: the arrows tilt after the offer.
    keys.take = false;
    push(SDLK_RIGHT, KMOD_NONE);
    presenter->pumpEvents();
    EXPECT_EQ(keys.lines, (std::vector<std::string>{"key right", "key left", "key home", "key back", "tilt -0.1,0",
                                                     "tilt 0,-0.1", "key right", "tilt 0.1,0"}));
}
