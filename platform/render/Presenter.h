#pragma once
// The desktop presenter: one SDL2 window showing the screen upright, input
// turned into touches, rotations, tilts, typed text and lifecycle events.
//
// The presenter knows nothing of views: it draws through a callback and
// hands its input to a PresenterInput, which the host wires into the view
// toolkit. Attached to the run loop, the loop sleeps in an SDL event wait,
// input is dispatched at the start of a turn and the window is redrawn at
// the end of a turn when something changed, at most once per frame.
//
// Windowless runs use SDL_VIDEODRIVER=offscreen.
#include "platform/base/RunLoop.h"
#include "platform/gfx/Geometry.h"
#include "platform/render/Renderer.h"

#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

struct SDL_Window;
union SDL_Event;

namespace gfx { class Context; }

namespace render {

enum class TouchPhase { Began, Moved, Ended, Cancelled };

enum class LifecycleEvent {
    WillResignActive,
    DidEnterBackground,
    WillEnterForeground,
    DidBecomeActive,
    WillTerminate,
};

// Receives the window's input, in upright screen points. Every callback
// defaults to doing nothing.
class PresenterInput {
public:
    virtual ~PresenterInput() = default;
    // One finger (the left button, or a touch screen's first finger, which
    // SDL reports as the mouse), or two for a Ctrl + drag pinch: the second
    // finger mirrors the first about Presenter::pinchPivot, so the fingers
    // start apart and a drag away from the pivot spreads them, one towards
    // it closes them (Presenter::pinchMirror).
    virtual void touches(TouchPhase, const std::vector<gfx::Point>&) {}
    // Typed text, while text input is on; Return arrives as "\n" and
    // Backspace as "\b".
    virtual void textTyped(const std::string&) {}
    // Keys 1 to 4 (while text input is off).
    virtual void rotateDevice(int) {}
    // Arrow keys: a tilt step in g (left/right along x, up/down along y).
    // With Shift held every arrow tilts; without it Left, Right, Home and
    // Backspace are first offered to key(), and Left and Right tilt only
    // when key() answers NO.
    virtual void tilt(float, float) {}
    // A named key ("left", "right", "home", "back", while text input is
    // off; "escape" always, before Esc quits): YES when the input used it
    // (an Esc used does not quit).
    virtual bool key(const std::string&) { return false; }
    virtual void lifecycle(LifecycleEvent) {}
};

class Presenter {
public:
    // Draws the screen: the context's target is cleared to black (but where
    // the cover function says the drawing paints opaque), its user space is
    // in upright screen points and its device scale is pixelScale().
    using DrawFunction = std::function<void(gfx::Context&)>;
    // Tells what changed since the last call: the window pixels (at the
    // given window pixels per point) that may show differently now.
    using DamageFunction = std::function<std::vector<DeviceBox>(float pixelScale)>;
    // Tells which window pixels the next drawing is sure to paint opaque:
    // they are not cleared to black first.
    using CoverFunction = std::function<std::vector<DeviceBox>(float pixelScale)>;

    struct Options {
        gfx::Size uprightSize{768, 1024};   // points
        float scale = 1;                    // screen scale
        float zoom = 1;                     // window zoom on top of it
        // The window is made smaller when it would not fit its display: the
        // zoom goes down until the whole window lies on the display's
        // usable area (fittedZoom). Off, the zoom holds whatever the size.
        bool fitDisplay = false;
        std::string title = "bookloom";
        // Redraw after every commit that changed a layer, and tick at 60 Hz
        // while the compositor has animations.
        bool followCompositor = true;
    };

    // The tilt of one arrow key press.
    static constexpr float kTiltStep = 0.1f;
    // Half the distance at which a Ctrl + drag pinch's fingers start, in
    // points.
    static constexpr float kPinchHalfSpan = 50;
    // The point a Ctrl + drag pinch pressed at `press` mirrors its second
    // finger about: kPinchHalfSpan points from the press towards the
    // centre of the upright screen (to the left of a press at the centre
    // itself). The second finger thus starts on the side of the screen's
    // middle, mostly on the same object as the first, and a drag towards
    // the screen's edge spreads the fingers, one back closes them.
    static gfx::Point pinchPivot(gfx::Point press, gfx::Size upright);
    // The least distance between a Ctrl + drag pinch's fingers is twice
    // this, in points.
    static constexpr float kPinchMinHalfSpan = 5;
    // Where the second finger of a Ctrl + drag pinch pressed at `press`,
    // mirrored about `pivot`, stands while the first is at `finger`: the
    // mirror image of `finger`, except that the fingers never come closer
    // than 2 × kPinchMinHalfSpan along the line they started on. A drag
    // back past the pivot thus keeps the fingers on their sides, at their
    // least distance, so an inward drag stays a closing pinch.
    static gfx::Point pinchMirror(gfx::Point press, gfx::Point pivot, gfx::Point finger);

    // None (and why, in `error`) when no window can be shown: SDL opens no
    // display, or only one of its invisible video drivers (offscreen, dummy)
    // when no display answers. An invisible driver is taken when the
    // SDL_VIDEODRIVER variable names it (tests, headless captures).
    static std::unique_ptr<Presenter> open(const Options& options, DrawFunction draw, PresenterInput* input,
                                           std::string* error = nullptr);
    // YES for the name of a video driver whose windows nobody sees.
    static bool isInvisibleVideoDriver(std::string_view driver);
    ~Presenter();
    Presenter(const Presenter&) = delete;
    Presenter& operator=(const Presenter&) = delete;

    // Hooks the presenter into the loop: the idle wait becomes an SDL event
    // wait (woken by postFromAnyThread), input is dispatched in the input
    // phase and the window redrawn in the present phase. Close, or Esc the
    // input does not take, sends will-terminate and quits the loop.
    void attach(base::RunLoop& loop);
    void detach();

    // Something on screen changed: the next present phase redraws.
    void setNeedsDisplay() { needsDisplay_ = true; }
    bool needsDisplay() const { return needsDisplay_; }
    // While animations run the loop ticks at 60 Hz and every frame redraws
    // (on top of the compositor's own animations when followed).
    void setAnimating(bool animating);
    bool isAnimating() const { return animating_ || compositorAnimating_; }
    // Text input on: typed text goes to textTyped and digits do not rotate.
    void setTextInput(bool on);
    // With a damage function, a frame draws and sends only the pixels it
    // names, over the window's last frame, and a frame where nothing
    // changed sends nothing. The first frame, and those after the window
    // was exposed, resized or restored, draw everything.
    void setDamageFunction(DamageFunction damage);
    void setCoverFunction(CoverFunction cover) { cover_ = std::move(cover); }

    // The zoom at most `zoom` at which a screen of `upright` points, at
    // `scale` pixels per point, fits on a display's usable area: `zoom`
    // itself when the window fits at it, else the largest zoom whose window
    // (its size rounded to whole pixels as the window takes it) fits.
    static float fittedZoom(const DeviceBox& display, gfx::Size upright, float scale, float zoom);

    // Where a window of width × height pixels goes on a display whose
    // usable area is `display`: centred on it, but never with its top-left
    // corner off it (a window larger than the display reaches past its
    // right and bottom edges, where its top bar and left side stay in
    // reach).
    static DeviceBox windowPlacement(const DeviceBox& display, int width, int height);

    // A rotation changes the upright size: the window follows, fitted to
    // its display when asked, and is placed again on it (windowPlacement).
    void setUprightSize(gfx::Size size);
    gfx::Size uprightSize() const { return options_.uprightSize; }
    // Window pixels per screen point (scale × zoom, the zoom lowered to fit
    // the display when asked).
    float pixelScale() const { return options_.scale * zoom_; }
    float zoom() const { return zoom_; }

    // Draws now and shows the frame. Returns false when SDL failed.
    bool present();
    // Redraws if something changed and a frame has passed since the last one.
    void presentIfDue();
    // Reads pending SDL events and delivers them to the input.
    void pumpEvents();
    // Waits at most `seconds` for an SDL event (or a wake-up).
    void waitForEvent(double seconds);
    // Interrupts waitForEvent from any thread.
    static void wakeUp();

    bool terminated() const { return terminated_; }
    SDL_Window* window() const { return window_; }
    // Frames sent to the window, and the pixels drawn for them.
    std::uint64_t framesPresented() const { return frames_; }
    std::uint64_t pixelsDrawn() const { return pixelsDrawn_; }

private:
    Presenter(const Options& options, DrawFunction draw, PresenterInput* input);
    void handle(const SDL_Event& event);
    void terminate();
    gfx::Point toPoints(int x, int y) const;
    void deliverTouches(TouchPhase phase, gfx::Point p);
    // Keeps a frame observer registered while frames are wanted.
    void wantFrames(bool want);
    // Sizes the window for the upright size (fitted to its display when
    // asked) and puts it where windowPlacement says on that display.
    void placeWindow();
    // The usable area of the window's display, less the window's own
    // borders, as the window's inside may take it; none when SDL cannot
    // tell.
    std::optional<DeviceBox> usableArea() const;

    Options options_;
    // The zoom in force: options_.zoom, or less to fit the display.
    float zoom_ = 1;
    DrawFunction draw_;
    PresenterInput* input_ = nullptr;
    SDL_Window* window_ = nullptr;
    base::RunLoop* loop_ = nullptr;
    base::RunLoop::HookToken inputHook_ = 0, presentHook_ = 0;
    base::RunLoop::FrameToken frameToken_ = 0;
    std::shared_ptr<base::Object> frameTarget_;
    bool needsDisplay_ = true;
    // The next frame draws every pixel.
    bool redrawAll_ = true;
    int keptWidth_ = 0, keptHeight_ = 0;
    DamageFunction damage_;
    CoverFunction cover_;
    bool wasAnimating_ = false;
    bool animating_ = false;
    bool compositorAnimating_ = false;
    std::uint64_t seenChanges_ = 0;
    bool textInput_ = false;
    bool terminated_ = false;
    bool resignedActive_ = false;
    bool inBackground_ = false;
    // The finger (or pinch) in progress.
    bool pressed_ = false;
    bool pinching_ = false;
    gfx::Point pressPoint_;
    gfx::Point pinchPivot_;
    double lastPresent_ = -1;
    std::uint64_t frames_ = 0;
    std::uint64_t pixelsDrawn_ = 0;
};

} // namespace render
