// The page curls (and the ripple) drawn frame after frame: the live picture
// is kept while the live page shows nothing new, and a frame drawn with the kept pictures is
// the frame a fresh renderer draws; the cut parts are cut where they land.
#include "platform/render/Renderer.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Transition.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace renderer_curl_test {

namespace {

using base::Strong;
using layer::Layer;
using render::Renderer;

constexpr int W = 160, H = 120;

// A picture with detail in every part: diagonal bands of two colours over a
// gradient, so any misplaced or missing pixel shows.
gfx::ImagePtr bands(std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> px(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            const std::uint32_t base = ((x + 2 * y) / 9) % 2 ? a : b;
            const std::uint32_t shade = std::uint32_t(x * 255 / W) & 0xff;
            px[std::size_t(y) * W + x] = (base & 0xffffff00u) | shade;
        }
    return gfx::Image::fromPixels({W, H}, std::move(px));
}

// The same at two pixels a point.
gfx::ImagePtr bandsAtTwice(std::uint32_t a, std::uint32_t b) {
    std::vector<std::uint32_t> px(std::size_t(4) * W * H);
    for (int y = 0; y < 2 * H; ++y)
        for (int x = 0; x < 2 * W; ++x) {
            const std::uint32_t base = ((x + 2 * y) / 17) % 2 ? a : b;
            const std::uint32_t shade = std::uint32_t(x * 255 / (2 * W)) & 0xff;
            px[std::size_t(y) * 2 * W + x] = (base & 0xffffff00u) | shade;
        }
    return gfx::Image::fromPixels({2 * W, 2 * H}, std::move(px), 2);
}

Strong<Layer> layerWith(gfx::Rect frame) {
    auto l = Layer::create();
    l->setFrame(frame);
    return l;
}

int channelGap(std::uint32_t a, std::uint32_t b) {
    int gap = 0;
    for (int shift : {24, 16, 8, 0})
        gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
    return gap;
}

// Pixels of two pictures of the same size that differ at all.
int differing(const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
    if (!a || !b || a->pixelSize() != b->pixelSize()) return -1;
    int n = 0;
    for (int y = 0; y < a->pixelSize().height; ++y)
        for (int x = 0; x < a->pixelSize().width; ++x) { if (a->pixelAt(x, y) != b->pixelAt(x, y) && getenv("KINDS") && n < 6) fprintf(stderr, "  px %d,%d %08x %08x\n", x, y, a->pixelAt(x,y), b->pixelAt(x,y)); n += a->pixelAt(x, y) != b->pixelAt(x, y); }
    return n;
}

struct CurlScene {
    Strong<Layer> root, page, mark;
    double t0 = 0;
};

// A page showing one picture and a small square, curled over to a page
// showing another picture: the transition is added after a commit, and the
// page then changes to the new picture (the live one). `beforeCommit` runs
// on the scene before the commit that the transition starts from.
CurlScene curlScene(layer::TransitionType type, bool withMark = true,
                    const std::function<void(CurlScene&)>& beforeCommit = {}) {
    CurlScene s{layerWith({0, 0, W, H}), layerWith({0, 0, W, H}), layerWith({100, 70, 20, 20})};
    s.page->setContents(bands(0xff2040c0u, 0xfff0e0a0u));
    s.mark->setBackgroundColor(gfx::Color::red());
    if (withMark) s.page->addSublayer(s.mark);
    s.root->addSublayer(s.page);
    s.root->setWindowRoot(true);
    if (beforeCommit) beforeCommit(s);
    layer::Compositor::shared().commit();
    auto t = layer::Transition::make(type, layer::TransitionSubtype::FromRight);
    t->duration = 1;
    s.page->addAnimation(*t, "animationPageChange");
    s.page->setContents(bands(0xff30a040u, 0xffe04060u));
    s.t0 = base::RunLoop::main().now();
    return s;
}

TEST(RendererCurl, FramesKeepTheLivePictureAndDrawWhatAFreshRendererDraws) {
    // The ripple keeps its blended picture's memory from frame to frame too.
    for (auto type : {layer::TransitionType::PageCurl, layer::TransitionType::PageUnCurl,
                      layer::TransitionType::RippleEffect}) {
        SCOPED_TRACE(std::string(layer::Transition::nameOf(type)));
        CurlScene s = curlScene(type);
        Renderer kept;
        const std::size_t drawnBefore = kept.livePicturesDrawn();
        for (double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            auto frame = kept.renderAt(*s.root, s.t0 + at);
            Renderer fresh;
            EXPECT_EQ(differing(frame, fresh.renderAt(*s.root, s.t0 + at)), 0) << "at " << at;
        }
        // Five frames, one drawing of the live page.
        EXPECT_EQ(kept.livePicturesDrawn() - drawnBefore, 1u);

        // The live page changes: the next frame draws it again and shows it.
        s.mark->setBackgroundColor(gfx::Color::blue());
        auto changed = kept.renderAt(*s.root, s.t0 + 0.9);
        EXPECT_EQ(kept.livePicturesDrawn() - drawnBefore, 2u);
        Renderer fresh;
        auto expected = fresh.renderAt(*s.root, s.t0 + 0.9);
        EXPECT_EQ(differing(changed, expected), 0);
        // A frame later without change reuses it again.
        kept.renderAt(*s.root, s.t0 + 0.95);
        EXPECT_EQ(kept.livePicturesDrawn() - drawnBefore, 2u);

        // A new page controller's content below the page: its layers, added
        // to the live subtree, show at the next frame.
        auto extra = layerWith({10, 10, 30, 30});
        extra->setBackgroundColor(gfx::Color::green());
        s.page->addSublayer(extra);
        auto added = kept.renderAt(*s.root, s.t0 + 0.95);
        EXPECT_EQ(differing(added, Renderer().renderAt(*s.root, s.t0 + 0.95)), 0);
        EXPECT_EQ(kept.livePicturesDrawn() - drawnBefore, 3u);
    }
}

TEST(RendererCurl, ATurnReusesThePicturesOfTheTurnBeforeAndDrawsWhatAFreshRendererDraws) {
    for (auto type : {layer::TransitionType::PageCurl, layer::TransitionType::PageUnCurl,
                      layer::TransitionType::RippleEffect, layer::TransitionType::Fade}) {
        SCOPED_TRACE(std::string(layer::Transition::nameOf(type)));
        Renderer kept;
        {
            // A whole turn, drawn to its end and a frame past it.
            CurlScene first = curlScene(type);
            for (double at : {0.2, 0.5, 0.8, 1.2}) kept.renderAt(*first.root, first.t0 + at);
        }
        const std::size_t madeBefore = kept.transitionPicturesMade();
        ASSERT_GT(madeBefore, 0u);

        // The next turn takes its pictures from the last turn's, which still
        // hold that turn's pages, and its pages are see-through (no picture,
        // a half-clear background): every frame is the one a fresh renderer
        // draws.
        CurlScene second{layerWith({0, 0, W, H}), layerWith({0, 0, W, H}), layerWith({30, 20, 40, 30})};
        second.page->setBackgroundColor(gfx::Color{0.2f, 0.4f, 0.6f, 0.5f});
        second.mark->setBackgroundColor(gfx::Color::red());
        second.page->addSublayer(second.mark);
        second.root->addSublayer(second.page);
        second.root->setWindowRoot(true);
        layer::Compositor::shared().commit();
        auto turn = layer::Transition::make(type, layer::TransitionSubtype::FromRight);
        turn->duration = 1;
        second.page->addAnimation(*turn, "animationPageChange");
        second.mark->setFrame({90, 60, 50, 40});
        second.page->setBackgroundColor(gfx::Color{0.7f, 0.3f, 0.1f, 0.4f});
        second.t0 = base::RunLoop::main().now();
        for (double at : {0.05, 0.3, 0.5, 0.7, 0.95}) {
            auto frame = kept.renderAt(*second.root, second.t0 + at);
            EXPECT_EQ(differing(frame, Renderer().renderAt(*second.root, second.t0 + at)), 0) << "at " << at;
        }
        EXPECT_EQ(kept.transitionPicturesMade(), madeBefore);

        // Once the caches are cleared (memory pressure, the screen closed),
        // a turn makes its pictures anew.
        kept.renderAt(*second.root, second.t0 + 1.2);
        kept.clearCaches();
        CurlScene third = curlScene(type);
        kept.renderAt(*third.root, third.t0 + 0.5);
        EXPECT_GT(kept.transitionPicturesMade(), madeBefore);
    }
}

TEST(RendererCurl, APagePicturedAheadIsTheCurlsFromPictureUnlessItShowedOtherwise) {
    // The page is pictured (renderLayer, as a turner does in the wait
    // before its curl), then perhaps changed, then committed and curled.
    struct Case {
        const char* name;
        bool pictured;
        float scale;
        std::function<void(CurlScene&)> before, after;
        std::size_t fromDrawn;
    };
    const auto nothing = [](CurlScene&) {};
    const Case cases[] = {
        {"not pictured", false, 1, nothing, nothing, 1},
        {"pictured, unchanged", true, 1, nothing, nothing, 0},
        {"changed after", true, 1, nothing, [](CurlScene& s) { s.mark->setBackgroundColor(gfx::Color::blue()); },
         1},
        {"moved after", true, 1, nothing, [](CurlScene& s) { s.mark->setFrame({90, 70, 20, 20}); }, 1},
        {"hidden when pictured", true, 1, [](CurlScene& s) { s.page->setHidden(true); },
         [](CurlScene& s) { s.page->setHidden(false); }, 1},
        {"see-through when pictured", true, 1, [](CurlScene& s) { s.page->setOpacity(0.5f); },
         [](CurlScene& s) { s.page->setOpacity(1); }, 1},
        {"pictured at two pixels a point", true, 2, nothing, nothing, 1},
    };
    for (auto type : {layer::TransitionType::PageCurl, layer::TransitionType::PageUnCurl}) {
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(layer::Transition::nameOf(type)) + ", " + c.name);
            Renderer kept;
            gfx::ImagePtr ahead;
            std::vector<std::uint32_t> aheadPixels;
            CurlScene s = curlScene(type, true, [&](CurlScene& scene) {
                c.before(scene);
                if (c.pictured) ahead = kept.renderLayer(*scene.page, c.scale);
                if (ahead) aheadPixels.assign(ahead->pixels(), ahead->pixels() + std::size_t(W) * H);
                c.after(scene);
            });
            const std::size_t drawnBefore = kept.fromPicturesDrawn();
            for (double at : {0.02, 0.5, 0.9}) {
                auto frame = kept.renderAt(*s.root, s.t0 + at);
                EXPECT_EQ(differing(frame, Renderer().renderAt(*s.root, s.t0 + at)), 0) << "at " << at;
            }
            EXPECT_EQ(kept.fromPicturesDrawn() - drawnBefore, c.fromDrawn);

            // The curl ends, and the next one takes its pictures from the
            // spares: the picture taken ahead is never one of them.
            kept.renderAt(*s.root, s.t0 + 1.2);
            CurlScene next = curlScene(type);
            for (double at : {0.3, 0.6}) kept.renderAt(*next.root, next.t0 + at);
            if (ahead && c.scale == 1) {
                ASSERT_EQ(ahead->pixelSize(), (gfx::PixelSize{W, H}));
                EXPECT_TRUE(std::equal(aheadPixels.begin(), aheadPixels.end(), ahead->pixels()));
            }
            kept.renderAt(*next.root, next.t0 + 1.2);
        }
    }
}

TEST(RendererCurl, AFoldTintsOnlyWhatItShowsAndEachPixelOnce) {
    // Only the folded page's back is tinted, where the fold shows it: a curl
    // starts with a corner and grows; an uncurl starts with most of the
    // page folded, but of its back only a corner lands on the page. Over
    // the whole turn no pixel is tinted twice.
    struct Case {
        layer::TransitionType type;
        std::size_t firstAtMost, firstAtLeast;
    };
    const std::size_t all = std::size_t(W) * H;
    for (const Case& c : {Case{layer::TransitionType::PageCurl, all / 8, 1},
                          Case{layer::TransitionType::PageUnCurl, all / 8, 1}}) {
        SCOPED_TRACE(std::string(layer::Transition::nameOf(c.type)));
        CurlScene s = curlScene(c.type);
        Renderer kept;
        kept.renderAt(*s.root, s.t0 + 0.05);
        const std::size_t first = kept.backPixelsTinted();
        EXPECT_GE(first, c.firstAtLeast);
        EXPECT_LE(first, c.firstAtMost);
        for (double at : {0.1, 0.3, 0.5, 0.7, 0.9}) {
            auto frame = kept.renderAt(*s.root, s.t0 + at);
            EXPECT_EQ(differing(frame, Renderer().renderAt(*s.root, s.t0 + at)), 0) << "at " << at;
        }
        EXPECT_LE(kept.backPixelsTinted(), all);
        EXPECT_GT(kept.backPixelsTinted(), first);
    }
}

// Adds to a page what each kind of drawing the walk does shows. Across the
// middle: a picture turned against the pixels, one enlarged, a layer in
// perspective (drawn whole or not at all); above and below them: a
// translucent group masking its child, a box with a shadow and round
// corners, a turned box with a border, a box half outside the page.
void addEveryKindOfDrawing(Layer& page) {
    auto turned = layerWith({55, 45, 40, 30});
    turned->setContents(bands(0xffe0c020u, 0xff202020u));
    turned->setTransform(gfx::Transform3D::rotation(0.35, 0, 0, 1));
    auto enlarged = layerWith({8, 40, 40, 40});
    enlarged->setContents(bands(0xff80ff80u, 0xff8000ffu));
    enlarged->setContentsRect({0, 0, 0.3f, 0.3f});
    auto leaning = layerWith({105, 38, 30, 40});
    leaning->setBackgroundColor(gfx::Color(1, 0.5f, 0, 1));
    leaning->setTransform(gfx::Transform3D::concat(gfx::Transform3D::rotation(0.6, 0, 1, 0),
                                                   gfx::Transform3D::perspective(-1.0 / 200)));
    auto group = layerWith({20, 4, 50, 22});
    group->setBackgroundColor(gfx::Color(0, 0, 1, 0.3f));
    group->setOpacity(0.6f);
    group->setMasksToBounds(true);
    auto inner = layerWith({20, 8, 50, 40});
    inner->setBackgroundColor(gfx::Color::red());
    group->addSublayer(inner);
    auto shadowed = layerWith({110, 94, 30, 16});
    shadowed->setBackgroundColor(gfx::Color(0.2f, 0.7f, 0.2f, 0.8f));
    shadowed->setCornerRadius(6);
    shadowed->setShadowOpacity(0.7f);
    shadowed->setShadowRadius(4);
    shadowed->setShadowOffset({3, 5});
    auto tilted = layerWith({30, 96, 36, 14});
    tilted->setBackgroundColor(gfx::Color(0.1f, 0.6f, 0.9f, 1));
    tilted->setBorderColor(gfx::Color::black());
    tilted->setBorderWidth(1.5f);
    tilted->setTransform(gfx::Transform3D::rotation(0.3, 0, 0, 1));
    auto outside = layerWith({140, -10, 40, 30});
    outside->setBackgroundColor(gfx::Color(0.5f, 0, 0.5f, 1));
    for (const auto& l : {turned, enlarged, leaning, group, shadowed, tilted, outside}) page.addSublayer(l);
}

TEST(RendererCurl, TheLivePageIsDrawnOnlyWhereTheTurnShowsItAndFramesMatchItDrawnWhole) {
    // At the start of a curl the new page shows only where the old, opaque
    // page has lifted; at the start of an uncurl only the corner of it that
    // has come down. Its picture grows as the turn shows more, each pixel
    // drawn once, and every frame is the frame drawn with the whole picture
    // (made by a renderer that first drew the turn's last moment, which
    // shows all of the page).
    // At a scale between the pixels (the bounds' edges cross pixels), an
    // uncurl still draws only what lands on the page; a curl draws the new
    // page whole, the old one not covering it pixel for pixel.
    for (float scale : {1.0f, 2.0f, 1.37f}) {
        for (auto type : {layer::TransitionType::PageCurl, layer::TransitionType::PageUnCurl}) {
            SCOPED_TRACE(std::string(layer::Transition::nameOf(type)) + " at " + std::to_string(scale) + "x");
            CurlScene s = curlScene(type);
            addEveryKindOfDrawing(*s.page);
            // The new page's own picture as fine as the screen (between the
            // pixels, a colour: a picture would be scaled, drawn whole).
            if (scale == 2) s.page->setContents(bandsAtTwice(0xff30a040u, 0xffe04060u));
            if (scale == 1.37f) {
                s.page->setContents(nullptr);
                s.page->setBackgroundColor(gfx::Color(0.3f, 0.6f, 0.2f, 1));
            }
            const std::size_t all = std::size_t(std::ceil(W * scale)) * std::size_t(std::ceil(H * scale));
            Renderer whole;
            whole.renderAt(*s.root, s.t0 + 0.999, scale);
            ASSERT_EQ(whole.livePixelsDrawn(), all);
            Renderer kept;
            kept.renderAt(*s.root, s.t0 + 0.02, scale);
            EXPECT_GT(kept.livePixelsDrawn(), 0u);
            const bool pixelForPixel = scale != 1.37f;
            if (pixelForPixel || type == layer::TransitionType::PageUnCurl)
                EXPECT_LE(kept.livePixelsDrawn(), all / 8);
            else
                EXPECT_EQ(kept.livePixelsDrawn(), all);
            for (double at : {0.02, 0.1, 0.2, 0.35, 0.5, 0.65, 0.8, 0.9, 0.97}) {
                auto frame = kept.renderAt(*s.root, s.t0 + at, scale);
                EXPECT_EQ(differing(frame, whole.renderAt(*s.root, s.t0 + at, scale)), 0) << "at " << at;
            }
            EXPECT_GT(kept.livePixelsDrawn(), all / 2);
            EXPECT_LE(kept.livePixelsDrawn(), all);
            EXPECT_EQ(kept.livePicturesDrawn(), 1u);
            // The whole picture drew nothing more.
            EXPECT_EQ(whole.livePixelsDrawn(), all);
        }
    }
}

TEST(RendererCurl, WhereTheOldPageLiesFlatItsOwnPixelsShow) {
    // The new page is left out under the old page's flat part: every pixel
    // that part covers whole (away from the folded flap over it) is the old
    // page's own pixel.
    gfx::ImagePtr old;
    CurlScene s = curlScene(layer::TransitionType::PageCurl, true,
                            [&](CurlScene& scene) { old = Renderer().renderLayer(*scene.page, 1); });
    addEveryKindOfDrawing(*s.page);
    ASSERT_TRUE(old);
    for (double at : {0.02, 0.15, 0.3, 0.45}) {
        SCOPED_TRACE("at " + std::to_string(at));
        auto frame = Renderer().renderAt(*s.root, s.t0 + at);
        auto transition = s.page->transitionAt(s.t0 + at);
        ASSERT_TRUE(transition && frame);
        const auto parts = transition->parts({float(W), float(H)});
        ASSERT_EQ(parts.size(), 3u);
        const std::vector<gfx::Point>& flat = parts[1].clip;
        ASSERT_GE(flat.size(), 3u);
        // Inside the convex cut: on the same side of every edge as its
        // other corners.
        auto inside = [&](double x, double y) {
            int sense = 0;
            for (std::size_t i = 0; i < flat.size(); ++i) {
                const gfx::Point a = flat[i], b = flat[(i + 1) % flat.size()];
                const double cross = (b.x - a.x) * (y - a.y) - (b.y - a.y) * (x - a.x);
                const int side = cross > 1e-9 ? 1 : cross < -1e-9 ? -1 : 0;
                if (side == 0 || (sense != 0 && side != sense)) return false;
                sense = side;
            }
            return true;
        };
        // The flap as placed, and how near a point is to it (0 inside).
        std::vector<gfx::Point> flap;
        for (const gfx::Point& q : parts[2].clip) {
            const gfx::Transform3D& m = parts[2].transform;
            flap.push_back({float(q.x * m.m11 + q.y * m.m21 + m.m41), float(q.x * m.m12 + q.y * m.m22 + m.m42)});
        }
        auto nearFlap = [&](double x, double y) {
            if (flap.size() < 3) return false;
            bool left = true, right = true;
            double best = HUGE_VAL;
            for (std::size_t i = 0; i < flap.size(); ++i) {
                const gfx::Point a = flap[i], b = flap[(i + 1) % flap.size()];
                const double dx = b.x - a.x, dy = b.y - a.y, len2 = dx * dx + dy * dy;
                const double cross = dx * (y - a.y) - dy * (x - a.x);
                left = left && cross >= 0;
                right = right && cross <= 0;
                const double t = len2 > 0 ? std::clamp(((x - a.x) * dx + (y - a.y) * dy) / len2, 0.0, 1.0) : 0;
                best = std::min(best, std::hypot(x - (a.x + t * dx), y - (a.y + t * dy)));
            }
            return left || right || best < 2.5;
        };
        int checked = 0, differ = 0;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                if (!inside(x, y) || !inside(x + 1, y) || !inside(x, y + 1) || !inside(x + 1, y + 1)) continue;
                if (nearFlap(x + 0.5, y + 0.5)) continue;
                ++checked;
                differ += frame->pixelAt(x, y) != old->pixelAt(x, y);
            }
        EXPECT_GT(checked, W * H / 10);
        EXPECT_EQ(differ, 0);
    }
}

TEST(RendererCurl, ASeeThroughOldPageLeavesTheNewPageDrawnWhereItLies) {
    // Under an old page that is not opaque everywhere, or not drawn pixel
    // for pixel, the new page shows through: its picture is drawn whole
    // where the curl lies over it.
    const std::function<void(CurlScene&)> seeThrough = [](CurlScene& s) {
        s.page->setContents(nullptr);
        s.page->setBackgroundColor(gfx::Color(0.9f, 0.9f, 0.2f, 0.7f));
    };
    struct Case {
        const char* name;
        std::function<void(CurlScene&)> before;
        float scale;
    };
    for (const Case& c : {Case{"see-through", seeThrough, 1.0f}, Case{"between pixels", {}, 1.01f}}) {
        SCOPED_TRACE(c.name);
        CurlScene s = curlScene(layer::TransitionType::PageCurl, true, c.before);
        addEveryKindOfDrawing(*s.page);
        Renderer kept;
        auto frame = kept.renderAt(*s.root, s.t0 + 0.05, c.scale);
        const std::size_t all = std::size_t(std::ceil(W * c.scale)) * std::size_t(std::ceil(H * c.scale));
        EXPECT_EQ(kept.livePixelsDrawn(), all);
        Renderer whole;
        whole.renderAt(*s.root, s.t0 + 0.999, c.scale);
        EXPECT_EQ(differing(frame, whole.renderAt(*s.root, s.t0 + 0.05, c.scale)), 0);
    }
}

// The frame as it was drawn before: each part's picture cut to its polygon
// (and a page's back tinted) in a copy, the copy placed through the part's
// transform.
gfx::ImagePtr cutCopiesFrame(const layer::TransitionFrame& frame, cairo_surface_t* from, cairo_surface_t* to) {
    std::vector<std::uint32_t> pixels(std::size_t(W) * H, 0);
    cairo_surface_t* target = cairo_image_surface_create_for_data(reinterpret_cast<unsigned char*>(pixels.data()),
                                                                  CAIRO_FORMAT_ARGB32, W, H, W * 4);
    cairo_t* cr = cairo_create(target);
    for (const layer::TransitionPart& part : frame.parts({float(W), float(H)})) {
        if (!(part.opacity > 0)) continue;
        cairo_surface_t* picture = part.picture == layer::TransitionPart::Picture::To ? to : from;
        cairo_surface_t* shaped = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, W, H);
        cairo_t* c = cairo_create(shaped);
        if (!part.clip.empty()) {
            for (std::size_t i = 0; i < part.clip.size(); ++i) {
                if (i == 0) cairo_move_to(c, part.clip[i].x, part.clip[i].y);
                else cairo_line_to(c, part.clip[i].x, part.clip[i].y);
            }
            cairo_close_path(c);
            cairo_clip(c);
        }
        cairo_set_source_surface(c, picture, 0, 0);
        cairo_paint(c);
        if (part.backFace) {
            cairo_set_operator(c, CAIRO_OPERATOR_ATOP);
            cairo_set_source_rgba(c, 1, 1, 1, 0.45);
            cairo_paint(c);
        }
        cairo_destroy(c);
        const gfx::Transform3D& m = part.transform;
        cairo_matrix_t placed;
        cairo_matrix_init(&placed, m.m11, m.m12, m.m21, m.m22, m.m41, m.m42);
        cairo_save(cr);
        cairo_transform(cr, &placed);
        cairo_set_source_surface(cr, shaped, 0, 0);
        cairo_pattern_set_filter(cairo_get_source(cr), CAIRO_FILTER_BILINEAR);
        cairo_paint_with_alpha(cr, std::min(1.0f, part.opacity));
        cairo_restore(cr);
        cairo_surface_destroy(shaped);
    }
    cairo_destroy(cr);
    cairo_surface_destroy(target);
    return gfx::Image::fromPixels({W, H}, std::move(pixels));
}

// Distance from a point to the edges of the parts' polygons as placed.
double distanceToCuts(const layer::TransitionFrame& frame, double x, double y) {
    double best = HUGE_VAL;
    for (const layer::TransitionPart& part : frame.parts({float(W), float(H)})) {
        const gfx::Transform3D& m = part.transform;
        auto place = [&](gfx::Point p) {
            return std::pair{p.x * m.m11 + p.y * m.m21 + m.m41, p.x * m.m12 + p.y * m.m22 + m.m42};
        };
        for (std::size_t i = 0; i < part.clip.size(); ++i) {
            auto [ax, ay] = place(part.clip[i]);
            auto [bx, by] = place(part.clip[(i + 1) % part.clip.size()]);
            const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
            const double t = len2 > 0 ? std::clamp(((x - ax) * dx + (y - ay) * dy) / len2, 0.0, 1.0) : 0;
            best = std::min(best, std::hypot(x - (ax + t * dx), y - (ay + t * dy)));
        }
    }
    return best;
}

TEST(RendererCurl, CutWhereThePartsLandMatchesCuttingCopiesAwayFromTheCuts) {
    for (auto type : {layer::TransitionType::PageCurl, layer::TransitionType::PageUnCurl}) {
        SCOPED_TRACE(std::string(layer::Transition::nameOf(type)));
        CurlScene s = curlScene(type, false);
        auto fromImage = bands(0xff2040c0u, 0xfff0e0a0u);
        auto toImage = bands(0xff30a040u, 0xffe04060u);
        Renderer r;
        for (double at : {0.2, 0.45, 0.8}) {
            auto frame = s.page->transitionAt(s.t0 + at);
            ASSERT_TRUE(frame);
            auto drawn = r.renderAt(*s.root, s.t0 + at);
            auto before = cutCopiesFrame(*frame, fromImage->cairoSurface(), toImage->cairoSurface());
            ASSERT_TRUE(drawn && before);
            int nearCuts = 0;
            for (int y = 0; y < H; ++y)
                for (int x = 0; x < W; ++x) {
                    const int gap = channelGap(drawn->pixelAt(x, y), before->pixelAt(x, y));
                    if (gap <= 1) continue;
                    // Only the antialiased pixels along a cut may differ.
                    ASSERT_LT(distanceToCuts(*frame, x + 0.5, y + 0.5), 2.0) << x << "," << y << " at " << at;
                    ++nearCuts;
                }
            EXPECT_LT(nearCuts, 4 * (W + H)) << "at " << at;
        }
    }
}

} // namespace

} // namespace renderer_curl_test
