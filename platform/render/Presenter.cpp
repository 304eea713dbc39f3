#include "platform/render/Presenter.h"

#include "platform/gfx/Context.h"
#include "platform/layer/Compositor.h"

#include <SDL.h>
#include <cairo.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cmath>
#include <limits>
#include <optional>

namespace render {

namespace {

constexpr double kFrameInterval = 1.0 / 60.0;

// The SDL event type that interrupts an idle wait.
std::atomic<Uint32> wakeEventType{0};

Uint32 ensureWakeEvent() {
    Uint32 type = wakeEventType.load();
    if (type == 0) {
        type = SDL_RegisterEvents(1);
        if (type == Uint32(-1)) type = SDL_USEREVENT;
        wakeEventType.store(type);
    }
    return type;
}

// Whether Ctrl was held when the button that is being handled went down.
// SDL reads every event the window has waiting before it hands the first
// one over, so its keyboard state is the one after the last of them: a
// Ctrl press and a button press that arrive together would otherwise be
// judged by whatever Ctrl does later in the batch. A Ctrl key event still
// queued behind the button's happened after it and tells how Ctrl stood
// before; with none, SDL's state is that at the press.
bool presenterCtrlHeldAtPress() {
    constexpr int kLookAhead = 64;
    SDL_Event pending[kLookAhead];
    const int n = SDL_PeepEvents(pending, kLookAhead, SDL_PEEKEVENT, SDL_KEYDOWN, SDL_KEYUP);
    for (int i = 0; i < n; ++i) {
        const SDL_KeyboardEvent& key = pending[i].key;
        if (key.keysym.sym != SDLK_LCTRL && key.keysym.sym != SDLK_RCTRL) continue;
        // Let go, or repeating while held: it was down at the press.
        if (key.type == SDL_KEYUP || key.repeat) return true;
        // Pressed after the button: only the other Ctrl key can have been down.
        const Uint16 other = key.keysym.sym == SDLK_LCTRL ? KMOD_RCTRL : KMOD_LCTRL;
        return (key.keysym.mod & other) != 0;
    }
    return (SDL_GetModState() & KMOD_CTRL) != 0;
}

} // namespace

bool Presenter::isInvisibleVideoDriver(std::string_view driver) {
    for (std::string_view name : {"offscreen", "dummy", "evdev"})
        if (driver.size() == name.size() && SDL_strncasecmp(driver.data(), name.data(), name.size()) == 0) return true;
    return false;
}

std::unique_ptr<Presenter> Presenter::open(const Options& options, DrawFunction draw, PresenterInput* input,
                                           std::string* error) {
    auto fail = [error](std::string why) -> std::unique_ptr<Presenter> {
        if (error) *error = std::move(why);
        return nullptr;
    };
    if (!(options.uprightSize.width > 0) || !(options.uprightSize.height > 0) || !(options.scale > 0) ||
        !(options.zoom > 0))
        return fail("the window has no size");
    // Frames are drawn by Cairo into the window's own pixels: no GL
    // renderer behind the window surface.
    SDL_SetHint(SDL_HINT_FRAMEBUFFER_ACCELERATION, "0");
    if (SDL_InitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS) != 0) return fail(SDL_GetError());
    // When no display answers, SDL goes on to a driver that shows nothing:
    // a window there would run unseen. Such a driver is taken only when
    // SDL_VIDEODRIVER names it.
    const char* driver = SDL_GetCurrentVideoDriver();
    const char* asked = SDL_GetHint(SDL_HINT_VIDEODRIVER);
    if (driver && isInvisibleVideoDriver(driver) && !(asked && SDL_strcasecmp(asked, driver) == 0)) {
        std::string where;
        for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY"})
            if (const char* value = SDL_getenv(name); value && *value)
                where += std::string(where.empty() ? "" : ", ") + name + "=" + value;
        std::string why = "no display answered" + (where.empty() ? std::string() : " (" + where + ")") +
                          "; only the invisible " + driver + " video driver was left";
        SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
        return fail(std::move(why));
    }
    std::unique_ptr<Presenter> p(new Presenter(options, std::move(draw), input));
    // A window that will be fitted opens at its fitted size on the first
    // display, where it is centred; placeWindow fits it again to the
    // display it is on.
    SDL_Rect first{};
    if (options.fitDisplay && (SDL_GetDisplayUsableBounds(0, &first) == 0 || SDL_GetDisplayBounds(0, &first) == 0))
        p->zoom_ = fittedZoom({first.x, first.y, first.w, first.h}, options.uprightSize, options.scale, options.zoom);
    float ps = p->pixelScale();
    p->window_ = SDL_CreateWindow(options.title.c_str(), SDL_WINDOWPOS_CENTERED, SDL_WINDOWPOS_CENTERED,
                                  int(std::lround(options.uprightSize.width * ps)),
                                  int(std::lround(options.uprightSize.height * ps)), 0);
    if (!p->window_) return fail(SDL_GetError());   // the destructor shuts the subsystem down
    // SDL centres a window larger than the display with its top-left off
    // it: placed again, its top bar and left side stay in reach.
    p->placeWindow();
    ensureWakeEvent();
    SDL_StopTextInput();
    return p;
}

Presenter::Presenter(const Options& options, DrawFunction draw, PresenterInput* input)
    : options_(options), zoom_(options.zoom), draw_(std::move(draw)), input_(input) {}

Presenter::~Presenter() {
    detach();
    if (window_) SDL_DestroyWindow(window_);
    SDL_QuitSubSystem(SDL_INIT_VIDEO | SDL_INIT_EVENTS);
}

void Presenter::attach(base::RunLoop& loop) {
    detach();
    loop_ = &loop;
    loop.setIdleWait([this](double seconds) { waitForEvent(seconds); }, [] { wakeUp(); });
    inputHook_ = loop.addPhaseHook(base::TurnPhase::Input, [this] { pumpEvents(); });
    presentHook_ = loop.addPhaseHook(base::TurnPhase::Present, [this] { presentIfDue(); });
    frameTarget_ = base::make<base::Object>();
    wantFrames(isAnimating());
}

void Presenter::detach() {
    if (!loop_) return;
    if (frameToken_) loop_->removeFrameObserver(frameToken_);
    frameToken_ = 0;
    loop_->removePhaseHook(inputHook_);
    loop_->removePhaseHook(presentHook_);
    loop_->setIdleWait(nullptr, nullptr);
    frameTarget_.reset();
    loop_ = nullptr;
}

void Presenter::setAnimating(bool animating) {
    animating_ = animating;
    wantFrames(isAnimating());
}

void Presenter::wantFrames(bool want) {
    if (!loop_) return;
    // The frame observer only makes the loop tick at frame times; the
    // present phase of that turn does the drawing.
    if (want && !frameToken_)
        frameToken_ = loop_->addFrameObserver(frameTarget_, [](double) {});
    else if (!want && frameToken_) {
        loop_->removeFrameObserver(frameToken_);
        frameToken_ = 0;
    }
}

void Presenter::setTextInput(bool on) {
    textInput_ = on;
    if (on) SDL_StartTextInput();
    else SDL_StopTextInput();
}

void Presenter::setUprightSize(gfx::Size size) {
    if (!(size.width > 0) || !(size.height > 0)) return;
    options_.uprightSize = size;
    placeWindow();
    needsDisplay_ = true;
    redrawAll_ = true;
}

DeviceBox Presenter::windowPlacement(const DeviceBox& display, int width, int height) {
    const long long x = display.x + (static_cast<long long>(display.width) - width) / 2;
    const long long y = display.y + (static_cast<long long>(display.height) - height) / 2;
    const auto clampToInt = [](long long v) {
        return int(std::clamp<long long>(v, std::numeric_limits<int>::min(), std::numeric_limits<int>::max()));
    };
    return {clampToInt(std::max<long long>(x, display.x)), clampToInt(std::max<long long>(y, display.y)), width,
            height};
}

float Presenter::fittedZoom(const DeviceBox& display, gfx::Size upright, float scale, float zoom) {
    if (!(upright.width > 0) || !(upright.height > 0) || !(scale > 0) || !(zoom > 0) || display.width <= 0 ||
        display.height <= 0)
        return zoom;
    // The window's pixels as open and setUprightSize make them.
    const auto fits = [&](float z) {
        const float ps = scale * z;
        return std::lround(upright.width * ps) <= display.width && std::lround(upright.height * ps) <= display.height;
    };
    if (fits(zoom)) return zoom;
    float z = float(std::min(double(display.width) / (double(upright.width) * scale),
                             double(display.height) / (double(upright.height) * scale)));
    // Rounding may leave the window a pixel too large: a hair less.
    for (int i = 0; i < 64 && z > 0 && !fits(z); ++i) z = std::nextafter(z, 0.0f);
    return z > 0 ? std::min(z, zoom) : zoom;
}

std::optional<DeviceBox> Presenter::usableArea() const {
    if (!window_) return std::nullopt;
    const int index = SDL_GetWindowDisplayIndex(window_);
    SDL_Rect area{};
    if (index < 0 || (SDL_GetDisplayUsableBounds(index, &area) != 0 && SDL_GetDisplayBounds(index, &area) != 0))
        return std::nullopt;
    // The window manager's frame around the window takes room too.
    int top = 0, left = 0, bottom = 0, right = 0;
    if (SDL_GetWindowBordersSize(window_, &top, &left, &bottom, &right) != 0) top = left = bottom = right = 0;
    const DeviceBox inside{area.x + std::max(left, 0), area.y + std::max(top, 0),
                           area.w - std::max(left, 0) - std::max(right, 0),
                           area.h - std::max(top, 0) - std::max(bottom, 0)};
    if (inside.width <= 0 || inside.height <= 0) return std::nullopt;
    return inside;
}

void Presenter::placeWindow() {
    if (!window_) return;
    const std::optional<DeviceBox> area = usableArea();
    if (options_.fitDisplay && area)
        zoom_ = fittedZoom(*area, options_.uprightSize, options_.scale, options_.zoom);
    const float ps = pixelScale();
    const int w = int(std::lround(options_.uprightSize.width * ps));
    const int h = int(std::lround(options_.uprightSize.height * ps));
    int shownW = 0, shownH = 0;
    SDL_GetWindowSize(window_, &shownW, &shownH);
    if (shownW != w || shownH != h) {
        SDL_SetWindowSize(window_, w, h);
        redrawAll_ = true;
    }
    if (!area) return;
    const DeviceBox at = windowPlacement(*area, w, h);
    SDL_SetWindowPosition(window_, at.x, at.y);
}

void Presenter::setDamageFunction(DamageFunction damage) {
    damage_ = std::move(damage);
    redrawAll_ = true;
}

bool Presenter::present() {
    SDL_Surface* surface = SDL_GetWindowSurface(window_);
    if (!surface) return false;
    const SDL_PixelFormat* f = surface->format;
    // Cairo draws straight into a 32-bit xRGB window surface; any other
    // format gets a converted copy.
    bool direct = f->BytesPerPixel == 4 && f->Rmask == 0xff0000 && f->Gmask == 0xff00 && f->Bmask == 0xff;
    // What changed: asked at every frame, so that the damage is always
    // counted from the frame before. Only a surface that keeps its pixels
    // between frames (the window's own, of the same size) is drawn over.
    const DeviceBox whole{0, 0, surface->w, surface->h};
    std::vector<DeviceBox> boxes{whole};
    if (damage_) {
        std::vector<DeviceBox> changed = damage_(pixelScale());
        const bool keeps = direct && !redrawAll_ && surface->w == keptWidth_ && surface->h == keptHeight_;
        if (keeps) {
            boxes.clear();
            cairo_region_t* region = cairo_region_create();
            for (const DeviceBox& b : changed) {
                const DeviceBox in = b.intersect(whole);
                if (in.empty()) continue;
                const cairo_rectangle_int_t r{in.x, in.y, in.width, in.height};
                cairo_region_union_rectangle(region, &r);
            }
            // Many small pieces cost more in clipping than their bounding box.
            constexpr int kMaxPieces = 32;
            const int pieces = cairo_region_num_rectangles(region);
            if (pieces > kMaxPieces) {
                cairo_rectangle_int_t r;
                cairo_region_get_extents(region, &r);
                boxes.push_back({r.x, r.y, r.width, r.height});
            } else {
                for (int i = 0; i < pieces; ++i) {
                    cairo_rectangle_int_t r;
                    cairo_region_get_rectangle(region, i, &r);
                    boxes.push_back({r.x, r.y, r.width, r.height});
                }
            }
            cairo_region_destroy(region);
            // Nothing changed: nothing is drawn or sent.
            if (boxes.empty()) return true;
        }
    }
    redrawAll_ = false;
    keptWidth_ = surface->w;
    keptHeight_ = surface->h;
    if (SDL_MUSTLOCK(surface) && SDL_LockSurface(surface) != 0) return false;
    cairo_surface_t* target =
        direct ? cairo_image_surface_create_for_data(static_cast<unsigned char*>(surface->pixels), CAIRO_FORMAT_RGB24,
                                                     surface->w, surface->h, surface->pitch)
               : cairo_image_surface_create(CAIRO_FORMAT_ARGB32, surface->w, surface->h);
    cairo_t* cr = cairo_create(target);
    const bool partial = !(boxes.size() == 1 && boxes.front() == whole);
    if (partial) Renderer::clipToBoxes(cr, boxes);
    for (const DeviceBox& b : boxes) pixelsDrawn_ += std::uint64_t(b.width) * std::uint64_t(b.height);
    cairo_set_source_rgb(cr, 0, 0, 0);
    std::vector<DeviceBox> cover;
    if (cover_) cover = cover_(pixelScale());
    if (cover.empty()) {
        cairo_paint(cr);
    } else {
        // Only what the drawing does not paint opaque is cleared.
        cairo_region_t* bare = cairo_region_create();
        for (const DeviceBox& b : boxes) {
            const cairo_rectangle_int_t r{b.x, b.y, b.width, b.height};
            cairo_region_union_rectangle(bare, &r);
        }
        for (const DeviceBox& b : cover) {
            const cairo_rectangle_int_t r{b.x, b.y, b.width, b.height};
            cairo_region_subtract_rectangle(bare, &r);
        }
        const int pieces = cairo_region_num_rectangles(bare);
        cairo_new_path(cr);
        for (int i = 0; i < pieces; ++i) {
            cairo_rectangle_int_t r;
            cairo_region_get_rectangle(bare, i, &r);
            cairo_rectangle(cr, r.x, r.y, r.width, r.height);
        }
        cairo_region_destroy(bare);
        if (pieces > 0) cairo_fill(cr);
    }
    cairo_scale(cr, pixelScale(), pixelScale());
    if (draw_) {
        gfx::Context context(cr, pixelScale());
        draw_(context);
    }
    cairo_destroy(cr);
    cairo_surface_flush(target);
    bool ok = cairo_surface_status(target) == CAIRO_STATUS_SUCCESS;
    if (ok && !direct)
        ok = SDL_ConvertPixels(surface->w, surface->h, SDL_PIXELFORMAT_ARGB8888, cairo_image_surface_get_data(target),
                               cairo_image_surface_get_stride(target), f->format, surface->pixels,
                               surface->pitch) == 0;
    cairo_surface_destroy(target);
    if (SDL_MUSTLOCK(surface)) SDL_UnlockSurface(surface);
    if (ok && partial) {
        std::vector<SDL_Rect> rects;
        rects.reserve(boxes.size());
        for (const DeviceBox& b : boxes) rects.push_back({b.x, b.y, b.width, b.height});
        ok = SDL_UpdateWindowSurfaceRects(window_, rects.data(), int(rects.size())) == 0;
    } else {
        ok = ok && SDL_UpdateWindowSurface(window_) == 0;
    }
    if (ok) ++frames_;
    else redrawAll_ = true;
    return ok;
}

void Presenter::presentIfDue() {
    if (terminated_) return;
    if (options_.followCompositor) {
        auto& compositor = layer::Compositor::shared();
        if (compositor.changeCount() != seenChanges_) {
            seenChanges_ = compositor.changeCount();
            needsDisplay_ = true;
        }
        compositorAnimating_ = compositor.isAnimating();
    }
    bool animating = isAnimating();
    // The frame after the compositor's last animated one shows where its
    // animations came to rest.
    if (wasAnimating_ && !compositorAnimating_) needsDisplay_ = true;
    wasAnimating_ = compositorAnimating_;
    if (!needsDisplay_ && !animating) {
        wantFrames(false);
        return;
    }
    double now = loop_ ? loop_->now() : 0;
    if (lastPresent_ >= 0 && now >= lastPresent_ && now - lastPresent_ < kFrameInterval - 1e-9) {
        // Too soon after the last frame: come back at the next frame tick.
        wantFrames(true);
        return;
    }
    needsDisplay_ = false;
    lastPresent_ = now;
    present();
    wantFrames(animating);
}

void Presenter::waitForEvent(double seconds) {
    if (!(seconds > 0)) return;
    double ms = std::ceil(seconds * 1000.0);
    SDL_WaitEventTimeout(nullptr, ms > INT_MAX ? INT_MAX : int(ms));
}

void Presenter::wakeUp() {
    if (!SDL_WasInit(SDL_INIT_EVENTS)) return;
    SDL_Event event{};
    event.type = ensureWakeEvent();
    SDL_PushEvent(&event);
}

void Presenter::pumpEvents() {
    SDL_Event event;
    while (SDL_PollEvent(&event)) handle(event);
}

gfx::Point Presenter::toPoints(int x, int y) const {
    float ps = pixelScale();
    return {x / ps, y / ps};
}

gfx::Point Presenter::pinchPivot(gfx::Point press, gfx::Size upright) {
    const double dx = double(upright.width) / 2 - press.x, dy = double(upright.height) / 2 - press.y;
    const double length = std::hypot(dx, dy);
    if (!(length > 1e-3) || !std::isfinite(length)) return {press.x - kPinchHalfSpan, press.y};
    return {float(press.x + kPinchHalfSpan * dx / length), float(press.y + kPinchHalfSpan * dy / length)};
}

gfx::Point Presenter::pinchMirror(gfx::Point press, gfx::Point pivot, gfx::Point finger) {
    // The line the fingers started on, from the pivot out to the press.
    const double ux0 = double(press.x) - pivot.x, uy0 = double(press.y) - pivot.y;
    const double length = std::hypot(ux0, uy0);
    if (!(length > 1e-3) || !std::isfinite(length)) return {2 * pivot.x - finger.x, 2 * pivot.y - finger.y};
    const double ux = ux0 / length, uy = uy0 / length;
    // The finger from the pivot: along that line, and across it.
    const double dx = double(finger.x) - pivot.x, dy = double(finger.y) - pivot.y;
    const double along = dx * ux + dy * uy;
    const double acrossX = dx - along * ux, acrossY = dy - along * uy;
    const double kept = std::max(along, double(kPinchMinHalfSpan));
    // The mirror image of the finger (pivot − offset), with the part along
    // the line held at its least length.
    return {float(double(finger.x) - 2 * (kept * ux + acrossX)), float(double(finger.y) - 2 * (kept * uy + acrossY))};
}

void Presenter::deliverTouches(TouchPhase phase, gfx::Point p) {
    if (!input_) return;
    if (pinching_) {
        input_->touches(phase, {p, pinchMirror(pressPoint_, pinchPivot_, p)});
    } else {
        input_->touches(phase, {p});
    }
}

void Presenter::terminate() {
    if (terminated_) return;
    terminated_ = true;
    if (pressed_) {
        pressed_ = false;
        deliverTouches(TouchPhase::Cancelled, pressPoint_);
    }
    if (input_) input_->lifecycle(LifecycleEvent::WillTerminate);
    if (loop_) loop_->quit();
}

void Presenter::handle(const SDL_Event& event) {
    if (terminated_) return;
    switch (event.type) {
    case SDL_QUIT:
        terminate();
        break;
    case SDL_WINDOWEVENT:
        switch (event.window.event) {
        case SDL_WINDOWEVENT_CLOSE:
            terminate();
            break;
        case SDL_WINDOWEVENT_FOCUS_LOST:
            if (!resignedActive_ && !inBackground_) {
                resignedActive_ = true;
                if (input_) input_->lifecycle(LifecycleEvent::WillResignActive);
            }
            break;
        case SDL_WINDOWEVENT_FOCUS_GAINED:
            // Focus back without a minimise in between: active again.
            if (resignedActive_ && !inBackground_) {
                resignedActive_ = false;
                if (input_) input_->lifecycle(LifecycleEvent::DidBecomeActive);
            }
            break;
        case SDL_WINDOWEVENT_MINIMIZED:
            if (!inBackground_) {
                if (!resignedActive_ && input_) input_->lifecycle(LifecycleEvent::WillResignActive);
                resignedActive_ = true;
                inBackground_ = true;
                if (input_) input_->lifecycle(LifecycleEvent::DidEnterBackground);
            }
            break;
        case SDL_WINDOWEVENT_RESTORED:
            if (inBackground_) {
                inBackground_ = false;
                resignedActive_ = false;
                if (input_) {
                    input_->lifecycle(LifecycleEvent::WillEnterForeground);
                    input_->lifecycle(LifecycleEvent::DidBecomeActive);
                }
            }
            needsDisplay_ = true;
            redrawAll_ = true;
            break;
        case SDL_WINDOWEVENT_EXPOSED:
        case SDL_WINDOWEVENT_SIZE_CHANGED:
            needsDisplay_ = true;
            redrawAll_ = true;
            break;
        default:
            break;
        }
        break;
    case SDL_MOUSEBUTTONDOWN:
        if (event.button.button == SDL_BUTTON_LEFT && !pressed_) {
            pressed_ = true;
            pressPoint_ = toPoints(event.button.x, event.button.y);
            pinching_ = presenterCtrlHeldAtPress();
            pinchPivot_ = pinchPivot(pressPoint_, options_.uprightSize);
            deliverTouches(TouchPhase::Began, pressPoint_);
        }
        break;
    case SDL_MOUSEMOTION:
        if (pressed_)
            deliverTouches(TouchPhase::Moved, toPoints(event.motion.x, event.motion.y));
        break;
    case SDL_MOUSEBUTTONUP:
        if (pressed_ && event.button.button == SDL_BUTTON_LEFT) {
            deliverTouches(TouchPhase::Ended, toPoints(event.button.x, event.button.y));
            pressed_ = false;
            pinching_ = false;
        }
        break;
    case SDL_TEXTINPUT:
        if (textInput_ && input_) input_->textTyped(event.text.text);
        break;
    case SDL_KEYDOWN: {
        SDL_Keycode key = event.key.keysym.sym;
        if (key == SDLK_ESCAPE) {
            // Esc closes what the input has open (a popup), else quits.
            if (!input_ || !input_->key("escape")) terminate();
        } else if (textInput_) {
            if (!input_) break;
            if (key == SDLK_RETURN || key == SDLK_KP_ENTER) input_->textTyped("\n");
            else if (key == SDLK_BACKSPACE) input_->textTyped("\b");
        } else if (key >= SDLK_1 && key <= SDLK_4) {
            if (input_) input_->rotateDevice(int(key - SDLK_0));
        } else if (input_) {
            const bool shift = (event.key.keysym.mod & KMOD_SHIFT) != 0;
            if (!shift && key == SDLK_LEFT && input_->key("left")) break;
            if (!shift && key == SDLK_RIGHT && input_->key("right")) break;
            if (!shift && key == SDLK_HOME && input_->key("home")) break;
            if (!shift && key == SDLK_BACKSPACE && input_->key("back")) break;
            switch (key) {
            case SDLK_LEFT: input_->tilt(-kTiltStep, 0); break;
            case SDLK_RIGHT: input_->tilt(kTiltStep, 0); break;
            case SDLK_UP: input_->tilt(0, -kTiltStep); break;
            case SDLK_DOWN: input_->tilt(0, kTiltStep); break;
            default: break;
            }
        }
        break;
    }
    default:
        break;
    }
}

} // namespace render
