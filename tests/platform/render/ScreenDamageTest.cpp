// Drawing only what changed: after each change of a sequence, the screen
// drawn again within its damage over the last picture is the screen drawn
// whole, to the bit; a frame where nothing changed has no damage, and a
// small change a small one.
#include "platform/render/Renderer.h"

#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Transition.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

namespace screen_damage_test {

namespace {

using base::Strong;
using layer::Layer;
using render::DeviceBox;
using render::Renderer;

constexpr double kScale = 2;

gfx::ImagePtr stripes(int w, int h, std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[std::size_t(y) * w + x] = (x / 3 + y / 5) % 2 ? a : b;
    return gfx::Image::fromPixels({w, h}, std::move(px));
}

Strong<Layer> box(gfx::Rect frame, gfx::Color background = gfx::Color::clear()) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(background);
    return l;
}

// A picture of the whole screen, kept from frame to frame as a window
// keeps its pixels.
struct Picture {
    int w, h;
    cairo_surface_t* surface;
    explicit Picture(gfx::Size upright)
        : w(int(upright.width * kScale)), h(int(upright.height * kScale)),
          surface(cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h)) {}
    ~Picture() { cairo_surface_destroy(surface); }
    Picture(const Picture&) = delete;
    Picture& operator=(const Picture&) = delete;

    // Draws the screen within `boxes` (all of it when null), over black.
    void draw(Renderer& renderer, const render::Screen& screen, double t, const std::vector<DeviceBox>* boxes) {
        cairo_t* cr = cairo_create(surface);
        if (boxes) Renderer::clipToBoxes(cr, *boxes);
        cairo_set_source_rgb(cr, 0, 0, 0);
        cairo_paint(cr);
        cairo_scale(cr, kScale, kScale);
        renderer.drawScreen(cr, screen, t);
        cairo_destroy(cr);
        cairo_surface_flush(surface);
    }
    // The first pixel where two pictures differ, or "".
    std::string differenceFrom(const Picture& other) const {
        const int stride = cairo_image_surface_get_stride(surface);
        const unsigned char* a = cairo_image_surface_get_data(surface);
        const unsigned char* b = cairo_image_surface_get_data(other.surface);
        for (int y = 0; y < h; ++y)
            if (std::memcmp(a + std::size_t(y) * stride, b + std::size_t(y) * stride, std::size_t(w) * 4) != 0)
                for (int x = 0; x < w; ++x) {
                    std::uint32_t p = 0, q = 0;
                    std::memcpy(&p, a + std::size_t(y) * stride + std::size_t(x) * 4, 4);
                    std::memcpy(&q, b + std::size_t(y) * stride + std::size_t(x) * 4, 4);
                    if (p != q) {
                        char text[64];
                        std::snprintf(text, sizeof text, "%d,%d: %08x, not %08x", x, y, unsigned(p), unsigned(q));
                        return text;
                    }
                }
        return "";
    }
};

long area(const std::vector<DeviceBox>& boxes) {
    long a = 0;
    for (const DeviceBox& b : boxes) a += long(b.width) * b.height;
    return a;
}

TEST(ScreenDamage, DrawingWithinTheDamageGivesTheWholeDrawing) {
    // A landscape screen (a portrait device turned): a window whose page
    // holds a picture, a box with a shadow, a translucent group that masks
    // its child, a cover in perspective with a child, contents centred
    // beyond their bounds, and a layer that will fade by a transition.
    render::Screen screen;
    screen.size = {150, 200};
    screen.scale = float(kScale);
    screen.interfaceOrientation = 3;
    auto window = box({0, 0, 150, 200}, gfx::Color::white());
    auto page = box({0, 0, 200, 150});
    page->setPosition({75, 100});
    page->setTransform(gfx::Transform3D::fromAffine({0, 1, -1, 0, 0, 0}));
    window->addSublayer(page);
    screen.windows = {window.get()};

    auto picture = box({10, 10, 40, 30});
    picture->setContents(stripes(40, 30, 0xffff0000u, 0xff0000ffu));
    auto shadowed = box({60, 12, 30, 20}, gfx::Color(0.2f, 0.7f, 0.2f, 0.8f));
    shadowed->setShadowOpacity(0.7f);
    shadowed->setShadowRadius(4);
    shadowed->setShadowOffset({3, 5});
    auto group = box({100, 10, 50, 40}, gfx::Color(0, 0, 1, 0.3f));
    group->setOpacity(0.6f);
    group->setMasksToBounds(true);
    auto inner = box({20, 15, 50, 40}, gfx::Color::red());
    group->addSublayer(inner);
    auto cover = box({20, 70, 50, 50}, gfx::Color(1, 0.5f, 0, 1));
    cover->setTransform(gfx::Transform3D::concat(gfx::Transform3D::rotation(0.6, 0, 1, 0),
                                                 gfx::Transform3D::perspective(-1.0 / 200)));
    auto coverChild = box({10, 10, 20, 20}, gfx::Color::blue());
    cover->addSublayer(coverChild);
    auto centred = box({100, 80, 20, 20});
    centred->setContents(stripes(50, 16, 0xff00ffffu, 0xff000000u));
    centred->setContentsGravity(layer::ContentsGravity::Center);
    auto fading = box({140, 90, 50, 50}, gfx::Color(0.5f, 0, 0.5f, 1));
    for (const auto& l : {picture, shadowed, group, cover, centred, fading}) page->addSublayer(l);
    window->setWindowRoot(true);
    layer::Compositor::shared().commit();

    Renderer renderer;
    Picture kept(Renderer::uprightSize(screen));
    Picture whole(Renderer::uprightSize(screen));
    const long screenArea = long(kept.w) * kept.h;
    Strong<Layer> extra;
    struct Step {
        const char* name;
        double t;
        std::function<void()> change;
        long atMost;   // damage, in pixels
    };
    const std::vector<Step> steps = {
        {"the first frame", 0, [] {}, screenArea},
        {"nothing changed", 0, [] {}, 0},
        {"a picture moved by half a point", 0, [&] { picture->setPosition({picture->position().x + 0.5f, 25}); },
         screenArea / 10},
        {"a shadow's box turned translucent", 0, [&] { shadowed->setOpacity(0.4f); }, screenArea / 5},
        {"a masked child in a translucent group recoloured", 0,
         [&] { inner->setBackgroundColor(gfx::Color::green()); }, screenArea / 10},
        {"the cover turned further", 0,
         [&] {
             cover->setTransform(gfx::Transform3D::concat(gfx::Transform3D::rotation(0.9, 0, 1, 0),
                                                          gfx::Transform3D::perspective(-1.0 / 200)));
         },
         screenArea / 5},
        {"the cover's child recoloured", 0, [&] { coverChild->setBackgroundColor(gfx::Color::white()); },
         screenArea / 5},
        {"the centred contents replaced", 0,
         [&] { centred->setContents(stripes(60, 10, 0xffffff00u, 0xff00ff00u)); }, screenArea / 5},
        // A new rank for a layer is a new rank for those it passes.
        {"the picture brought to the front", 0, [&] { picture->setZPosition(10); }, screenArea},
        {"a layer added and one taken away", 0,
         [&] {
             extra = box({30, 50, 60, 30}, gfx::Color(0, 0, 0, 0.5f));
             page->addSublayer(extra);
             shadowed->removeFromSuperlayer();
         },
         screenArea},
        {"the picture hidden", 0, [&] { picture->setHidden(true); }, screenArea / 10},
        {"a slide under way", 0.25,
         [&] {
             auto slide = layer::BasicAnimation::make("position.x");
             slide->fromValue = 40.0;
             slide->toValue = 160.0;
             slide->duration = 1;
             slide->beginTime = 0.0001;
             extra->addAnimation(*slide, "slide");
         },
         screenArea},
        {"the slide later", 0.5, [] {}, screenArea / 2},
        {"a fade under way", 0.6,
         [&] {
             layer::Compositor::shared().commit();
             fading->addAnimation(*layer::Transition::make(layer::TransitionType::Fade), "imageFade");
             fading->setBackgroundColor(gfx::Color(0, 0.8f, 0.8f, 1));
         },
         screenArea},
        {"the fade later", 0.7, [] {}, screenArea / 5},
        {"the fade and the slide over", 2,
         [&] {
             fading->removeAllAnimations();
             extra->removeAllAnimations();
         },
         screenArea / 2},
        {"nothing changed at the end", 2, [] {}, 0},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<DeviceBox> damage = renderer.screenDamage(screen, step.t, kScale);
        EXPECT_LE(area(damage), step.atMost) << step.name;
        kept.draw(renderer, screen, step.t, &damage);
        Renderer fresh;
        whole.draw(fresh, screen, step.t, nullptr);
        EXPECT_EQ(kept.differenceFrom(whole), "") << step.name;
    }

    // Another orientation is a new screen: all of it.
    screen.interfaceOrientation = 4;
    EXPECT_EQ(area(renderer.screenDamage(screen, 2, kScale)), screenArea);
    window->setWindowRoot(false);
}

TEST(ScreenDamage, ALayerMovedByAFractionOfAPixelLeavesNoTrail) {
    // A layer standing between pixels, moved by less than a pixel: the
    // pixels its antialiased edges touched at the old place and touch at the
    // new are drawn again. Each layer is 30 x 20 points, centred at `from`
    // (points) and moved by `by` (pixels, two to a point).
    struct Kind {
        const char* name;
        std::function<Strong<Layer>()> make;
    };
    const std::vector<Kind> kinds = {
        {"an opaque box", [] { return box({0, 0, 30, 20}, gfx::Color(0.9f, 0.1f, 0.1f, 1)); }},
        {"a picture",
         [] {
             auto l = box({0, 0, 30, 20});
             l->setContents(stripes(45, 33, 0xff00ff00u, 0xff202020u));
             return l;
         }},
        {"a translucent group",
         [] {
             auto l = box({0, 0, 30, 20}, gfx::Color(0.2f, 0.2f, 0.9f, 1));
             l->setOpacity(0.6f);
             l->addSublayer(box({3.3f, 2.2f, 10, 10}, gfx::Color::red()));
             return l;
         }},
        {"a masked layer with a picture beyond its bounds",
         [] {
             auto l = box({0, 0, 30, 20}, gfx::Color(0.2f, 0.2f, 0.2f, 0.5f));
             l->setMasksToBounds(true);
             auto c = box({-5.3f, 3.7f, 30, 20});
             c->setContents(stripes(45, 33, 0xff00ff00u, 0xff202020u));
             l->addSublayer(c);
             return l;
         }},
    };
    struct Move {
        gfx::Point from, by;
    };
    const std::vector<Move> moves = {
        {{34.38500214f, 25.38199806f}, {0.318f, 0.345f}},
        {{34.32600021f, 26.07150078f}, {0.393f, -0.234f}},
        {{34.81149673f, 26.48450089f}, {0.423f, 0.246f}},
        {{34.99049377f, 26.48050117f}, {0.235f, 0.27f}},
        {{20.3f, 15.6f}, {-0.35f, 0.15f}},
    };
    for (const Kind& kind : kinds) {
        SCOPED_TRACE(kind.name);
        for (const Move& move : moves) {
            render::Screen screen;
            screen.size = {80, 60};
            screen.scale = float(kScale);
            auto window = box({0, 0, 80, 60}, gfx::Color::white());
            auto moving = kind.make();
            moving->setPosition(move.from);
            window->addSublayer(moving);
            window->setWindowRoot(true);
            screen.windows = {window.get()};
            layer::Compositor::shared().commit();
            Renderer renderer;
            Picture kept(Renderer::uprightSize(screen));
            Picture whole(Renderer::uprightSize(screen));
            kept.draw(renderer, screen, 0, nullptr);
            renderer.screenDamage(screen, 0, kScale);

            moving->setPosition({move.from.x + move.by.x / float(kScale), move.from.y + move.by.y / float(kScale)});
            const std::vector<DeviceBox> damage = renderer.screenDamage(screen, 0, kScale);
            // Only the pixels about the layer, not the whole screen.
            EXPECT_LT(area(damage), long(kept.w) * kept.h / 2);
            kept.draw(renderer, screen, 0, &damage);
            Renderer fresh;
            whole.draw(fresh, screen, 0, nullptr);
            EXPECT_EQ(kept.differenceFrom(whole), "")
                << "from " << move.from.x << "," << move.from.y << " by " << move.by.x << "," << move.by.y;
            window->setWindowRoot(false);
        }
    }
}

TEST(ScreenCover, WhatItCoversIsPaintedOpaqueWhateverWasThere) {
    // A landscape screen (a portrait device turned, its page turned back)
    // at one and at two pixels per point: the cover is the whole pixels of
    // the opaque box, of the opaque box between pixels, of the opaque
    // picture and of the opaque picture between pixels (a sliding page's);
    // not the translucent box, the opaque child of a faded group or the
    // layer under a running fade. Drawing over any picture, cleared to black
    // only outside the cover, gives the drawing made over black.
    render::Screen screen;
    screen.size = {150, 200};
    screen.interfaceOrientation = 3;
    auto window = box({0, 0, 150, 200});
    auto page = box({0, 0, 200, 150});
    page->setPosition({75, 100});
    page->setTransform(gfx::Transform3D::fromAffine({0, 1, -1, 0, 0, 0}));
    window->addSublayer(page);
    screen.windows = {window.get()};
    auto opaque = box({10, 10, 30, 20}, gfx::Color(0.9f, 0.2f, 0.1f, 1));
    auto between = box({60.25f, 40.5f, 20, 10}, gfx::Color(0.1f, 0.9f, 0.2f, 1));
    auto picture = box({100, 10, 40, 30});
    picture->setContents(stripes(40, 30, 0xffff0000u, 0xff0000ffu));
    auto sliding = box({20.3f, 110.6f, 40, 30});
    sliding->setContents(stripes(40, 30, 0xff00ff00u, 0xff202020u));
    auto translucent = box({20, 60, 40, 40}, gfx::Color(0, 0, 1, 0.5f));
    auto group = box({70, 70, 40, 40});
    group->setOpacity(0.6f);
    group->addSublayer(box({0, 0, 40, 40}, gfx::Color::red()));
    auto fading = box({140, 90, 50, 50}, gfx::Color(0.5f, 0, 0.5f, 1));
    for (const auto& l : {opaque, between, picture, sliding, translucent, group, fading}) page->addSublayer(l);
    window->setWindowRoot(true);
    layer::Compositor::shared().commit();
    fading->addAnimation(*layer::Transition::make(layer::TransitionType::Fade), "imageFade");
    fading->setBackgroundColor(gfx::Color(0, 0.8f, 0.8f, 1));
    const double t = 0.1;

    for (const int scale : {1, 2}) {
        SCOPED_TRACE(scale);
        Renderer renderer;
        const std::vector<DeviceBox> cover = renderer.screenCover(screen, t, scale);
        if (scale == 1) EXPECT_EQ(area(cover), 30 * 20 + 19 * 9 + 40 * 30 + 39 * 29);
        else EXPECT_EQ(area(cover), 60 * 40 + 39 * 20 + 80 * 60 + 79 * 59);

        const gfx::Size upright = Renderer::uprightSize(screen);
        const int w = int(upright.width) * scale, h = int(upright.height) * scale;
        auto drawn = [&](bool overOld) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            cairo_set_source_rgba(cr, 0.3, 0.9, 0.6, 0.7);
            cairo_paint(cr);
            cairo_set_source_rgb(cr, 0, 0, 0);
            if (overOld) {
                const cairo_rectangle_int_t all{0, 0, w, h};
                cairo_region_t* bare = cairo_region_create_rectangle(&all);
                for (const DeviceBox& b : cover) {
                    const cairo_rectangle_int_t r{b.x, b.y, b.width, b.height};
                    cairo_region_subtract_rectangle(bare, &r);
                }
                for (int i = 0; i < cairo_region_num_rectangles(bare); ++i) {
                    cairo_rectangle_int_t r;
                    cairo_region_get_rectangle(bare, i, &r);
                    cairo_rectangle(cr, r.x, r.y, r.width, r.height);
                }
                cairo_region_destroy(bare);
                cairo_fill(cr);
            } else {
                cairo_paint(cr);
            }
            cairo_scale(cr, scale, scale);
            renderer.drawScreen(cr, screen, t);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            std::vector<std::uint32_t> px(std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                std::memcpy(px.data() + std::size_t(y) * w,
                            cairo_image_surface_get_data(surface) +
                                std::size_t(y) * cairo_image_surface_get_stride(surface),
                            std::size_t(w) * 4);
            cairo_surface_destroy(surface);
            return px;
        };
        EXPECT_TRUE(drawn(true) == drawn(false));
    }
    window->setWindowRoot(false);
}

TEST(ScreenCover, ALayerLessThanOpaqueCoversNothingBelowIt) {
    // A landscape screen: a veil, a layer at each opacity below, over the
    // window (which has no background, so nothing under the veil is painted
    // opaque), holds a page turned back upright with an opaque box standing
    // one point to one pixel. Only a layer and all above it at full
    // opacity cover what was there: the veil lets what is under it through,
    // so the box counts for nothing, and a frame drawn over the last
    // picture, cleared outside the cover, is the frame drawn over black.
    struct Case {
        float opacity;
        long cover;   // pixels
    };
    for (const Case& c : std::vector<Case>{{1, 40 * 30}, {0.99f, 0}, {0.7f, 0}, {0.3f, 0}}) {
        const float opacity = c.opacity;
        SCOPED_TRACE(opacity);
        render::Screen screen;
        screen.size = {60, 80};
        screen.interfaceOrientation = 3;
        auto window = box({0, 0, 60, 80});
        auto veil = box({0, 0, 60, 80});
        veil->setOpacity(opacity);
        auto page = box({0, 0, 80, 60});
        page->setPosition({30, 40});
        page->setTransform(gfx::Transform3D::fromAffine({0, 1, -1, 0, 0, 0}));
        page->addSublayer(box({10, 10, 40, 30}, gfx::Color(0.9f, 0.2f, 0.1f, 1)));
        veil->addSublayer(page);
        window->addSublayer(veil);
        window->setWindowRoot(true);
        screen.windows = {window.get()};
        layer::Compositor::shared().commit();

        Renderer renderer;
        const std::vector<DeviceBox> cover = renderer.screenCover(screen, 0, 1);
        EXPECT_EQ(area(cover), c.cover);

        const gfx::Size upright = Renderer::uprightSize(screen);
        const int w = int(upright.width), h = int(upright.height);
        auto drawn = [&](bool overOld) {
            cairo_surface_t* surface = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, w, h);
            cairo_t* cr = cairo_create(surface);
            // The last picture: something else entirely.
            cairo_set_source_rgb(cr, 0.2, 0.9, 0.4);
            cairo_paint(cr);
            cairo_save(cr);
            if (overOld) {
                cairo_rectangle(cr, 0, 0, w, h);
                for (const DeviceBox& b : cover) cairo_rectangle(cr, b.x, b.y, b.width, b.height);
                cairo_set_fill_rule(cr, CAIRO_FILL_RULE_EVEN_ODD);
                cairo_clip(cr);
            }
            cairo_set_source_rgb(cr, 0, 0, 0);
            cairo_paint(cr);
            cairo_restore(cr);
            renderer.drawScreen(cr, screen, 0);
            cairo_destroy(cr);
            cairo_surface_flush(surface);
            const unsigned char* data = cairo_image_surface_get_data(surface);
            std::vector<std::uint32_t> px(std::size_t(w) * h);
            for (int y = 0; y < h; ++y)
                std::memcpy(px.data() + std::size_t(y) * w,
                            data + std::size_t(y) * cairo_image_surface_get_stride(surface), std::size_t(w) * 4);
            cairo_surface_destroy(surface);
            return px;
        };
        EXPECT_TRUE(drawn(true) == drawn(false));
        window->setWindowRoot(false);
    }
}

} // namespace

} // namespace screen_damage_test

namespace screen_damage_test {
namespace {

TEST(ScreenDamage, AWindowShownAboveAnotherIsDrawnIntoTheNextFrame) {
    // A reader's window wholly opaque, then a popup's window over it: a
    // clear window the size of the screen holding a rounded panel that
    // masks to its bounds, with a list in it, that fades in. Every frame
    // drawn within its damage over the last is the screen drawn whole.
    // Upright, and landscape on a device held upright (the popup's
    // holder then turned a quarter within its window).
    for (int orientation : {1, 3}) {
    SCOPED_TRACE(orientation);
    render::Screen screen;
    screen.size = orientation == 3 ? gfx::Size{90, 120} : gfx::Size{120, 90};
    screen.scale = float(kScale);
    screen.interfaceOrientation = orientation;
    auto reader = box({0, 0, screen.size.width, screen.size.height}, gfx::Color::white());
    auto page = box({0, 0, 120, 90});
    page->setContents(stripes(120, 90, 0xff808080u, 0xffe0e0e0u));
    reader->addSublayer(page);
    reader->addSublayer(box({0, 0, 120, 12}, gfx::Color(0.9f, 0.9f, 0.9f, 1)));
    reader->setWindowRoot(true);
    screen.windows = {reader.get()};
    layer::Compositor::shared().commit();

    auto popup = box({0, 0, screen.size.width, screen.size.height});
    auto holder = box({0, 0, 120, 90});
    holder->setPosition({screen.size.width / 2, screen.size.height / 2});
    if (orientation == 3) holder->setTransform(gfx::Transform3D::fromAffine({0, 1, -1, 0, 0, 0}));
    auto panel = box({50, 16, 60, 50}, gfx::Color::white());
    panel->setCornerRadius(6);
    panel->setMasksToBounds(true);
    auto list = box({0, 0, 60, 50});
    for (int i = 0; i < 4; ++i) list->addSublayer(box({4, 4 + 12.0f * i, 52, 9}, gfx::Color(0.1f, 0.2f, 0.8f, 1)));
    panel->addSublayer(list);
    holder->addSublayer(panel);
    popup->addSublayer(holder);
    popup->setHidden(true);
    popup->setWindowRoot(true);

    Renderer renderer;
    Picture kept(Renderer::uprightSize(screen));
    Picture whole(Renderer::uprightSize(screen));
    kept.draw(renderer, screen, 0, nullptr);
    renderer.screenDamage(screen, 0, kScale);

    struct Step {
        const char* name;
        double t;
        std::function<void()> change;
    };
    const std::vector<Step> steps = {
        {"the popup's window listed, hidden", 0, [&] { screen.windows = {reader.get(), popup.get()}; }},
        {"the popup shown, fading in", 0.05,
         [&] {
             popup->setHidden(false);
             auto fade = layer::BasicAnimation::make("opacity");
             fade->fromValue = 0.0;
             fade->toValue = 1.0;
             fade->duration = 0.2;
             fade->beginTime = 0.05;
             panel->addAnimation(*fade, "fade");
             layer::Compositor::shared().commit();
         }},
        {"the fade half-way", 0.15, [] {}},
        {"the fade over", 0.5, [] {}},
        {"nothing changed", 0.5, [] {}},
        {"the popup hidden", 0.5, [&] { popup->setHidden(true); }},
    };
    for (const Step& step : steps) {
        step.change();
        const std::vector<DeviceBox> damage = renderer.screenDamage(screen, step.t, kScale);
        kept.draw(renderer, screen, step.t, &damage);
        Renderer fresh;
        whole.draw(fresh, screen, step.t, nullptr);
        EXPECT_EQ(kept.differenceFrom(whole), "") << step.name;
    }
    reader->setWindowRoot(false);
    popup->setWindowRoot(false);
    }
}

} // namespace
} // namespace screen_damage_test
