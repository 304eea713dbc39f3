// Layers hidden under a sublayer that paints every pixel of the clip opaque
// are not drawn. What shows stays the same; what the renderer skipped shows
// in the from-picture of a transition running underneath, kept only when
// the transition was drawn.
#include "platform/render/Renderer.h"

#include "platform/layer/Compositor.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"

#include <gtest/gtest.h>

#include <cairo.h>

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace renderer_occlusion_test {

namespace {

using base::Strong;
using layer::Layer;
using render::Renderer;

constexpr std::uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu, kBlack = 0xff000000u;

gfx::ImagePtr solid(int w, int h, std::uint32_t argb) {
    return gfx::Image::fromPixels({w, h}, std::vector<std::uint32_t>(std::size_t(w) * h, argb));
}

Strong<Layer> layerWith(gfx::Rect frame, gfx::Color background = gfx::Color::clear()) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(background);
    return l;
}

std::uint32_t px(const gfx::ImagePtr& image, int x, int y) { return image ? image->pixelAt(x, y) : 0xdeadbeefu; }

// A 100 x 50 window whose page runs a push from red to blue, with a cover
// laid over the page.
struct Scene {
    Strong<Layer> root = layerWith({0, 0, 100, 50});
    Strong<Layer> page = layerWith({0, 0, 100, 50});

    explicit Scene(const std::function<void(Layer& root)>& addCover) {
        page->setContents(solid(4, 4, kRed));
        root->addSublayer(page);
        root->setWindowRoot(true);
        layer::Compositor::shared().commit();
        page->addAnimation(
            *layer::Transition::make(layer::TransitionType::Push, layer::TransitionSubtype::FromRight),
            "animationPageChange");
        page->setContents(solid(4, 4, kBlue));
        addCover(*root);
    }
    ~Scene() { root->setWindowRoot(false); }
};

Strong<Layer> pictureLayer(gfx::Rect frame, gfx::ImagePtr image, layer::ContentsGravity gravity) {
    auto l = layerWith(frame);
    l->setContents(std::move(image));
    l->setContentsGravity(gravity);
    return l;
}

TEST(RendererOcclusion, OnlyASublayerSureToPaintEveryPixelOpaqueHidesWhatLiesBelow) {
    using G = layer::ContentsGravity;
    struct Case {
        const char* name;
        std::function<void(Layer&)> cover;
        bool hides;
        std::uint32_t at10;   // the pixel (10, 25) drawn; 0: not checked
    };
    std::vector<std::uint32_t> holed(100 * 50, kWhite);
    holed[25 * 100 + 70] = 0;
    const std::vector<Case> cases = {
        {"an opaque background over everything",
         [](Layer& root) { root.addSublayer(layerWith({0, 0, 100, 50}, gfx::Color::white())); }, true, kWhite},
        {"two opaque halves side by side",
         [](Layer& root) {
             auto both = layerWith({0, 0, 100, 50});
             both->addSublayer(layerWith({0, 0, 50, 50}, gfx::Color::white()));
             both->addSublayer(layerWith({50, 0, 50, 50}, gfx::Color::black()));
             root.addSublayer(both);
         },
         true, kWhite},
        {"an opaque picture one pixel to one",
         [](Layer& root) { root.addSublayer(pictureLayer({0, 0, 100, 50}, solid(100, 50, kBlack), G::Resize)); },
         true, kBlack},
        {"halves of a wider opaque picture, each cut to its half",
         [](Layer& root) {
             auto left = pictureLayer({0, 0, 50, 50}, solid(100, 50, kWhite), G::Left);
             left->setMasksToBounds(true);
             auto right = pictureLayer({50, 0, 50, 50}, solid(100, 50, kWhite), G::Right);
             right->setMasksToBounds(true);
             root.addSublayer(left);
             root.addSublayer(right);
         },
         true, kWhite},
        {"an opaque picture stretched",
         [](Layer& root) { root.addSublayer(pictureLayer({0, 0, 100, 50}, solid(50, 25, kBlack), G::Resize)); },
         false, kBlack},
        {"a picture with one clear pixel",
         [&holed](Layer& root) {
             root.addSublayer(pictureLayer({0, 0, 100, 50}, gfx::Image::fromPixels({100, 50}, holed), G::Resize));
         },
         false, kWhite},
        {"a background not quite opaque",
         [](Layer& root) { root.addSublayer(layerWith({0, 0, 100, 50}, gfx::Color(1, 1, 1, 0.99f))); }, false, 0},
        {"an opaque background at half opacity",
         [](Layer& root) {
             auto cover = layerWith({0, 0, 100, 50}, gfx::Color::white());
             cover->setOpacity(0.5f);
             root.addSublayer(cover);
         },
         false, 0},
        {"rounded corners",
         [](Layer& root) {
             auto cover = layerWith({0, 0, 100, 50}, gfx::Color::white());
             cover->setCornerRadius(5);
             root.addSublayer(cover);
         },
         false, kWhite},
        {"half the window only",
         [](Layer& root) { root.addSublayer(layerWith({0, 0, 50, 50}, gfx::Color::white())); }, false, kWhite},
        {"half a pixel off",
         [](Layer& root) { root.addSublayer(layerWith({0.5f, 0, 100, 50}, gfx::Color::white())); }, false, kWhite},
        {"hidden",
         [](Layer& root) {
             auto cover = layerWith({0, 0, 100, 50}, gfx::Color::white());
             cover->setHidden(true);
             root.addSublayer(cover);
         },
         false, 0},
        {"an opaque background turned a little",
         [](Layer& root) {
             auto cover = layerWith({0, 0, 100, 50}, gfx::Color::white());
             cover->setTransform(gfx::Transform3D::rotation(0.01, 0, 0, 1));
             root.addSublayer(cover);
         },
         false, 0},
    };
    // The same judgement on a screen of one, two and one and a half pixels
    // a point (a cover half a point off lies on whole pixels at two, but
    // still leaves the first column).
    for (const float scale : {1.0f, 2.0f, 1.5f})
        for (const Case& c : cases) {
            SCOPED_TRACE(std::string(c.name) + " at " + std::to_string(scale) + " pixels a point");
            Scene scene(c.cover);
            Renderer r;
            auto mid = r.renderAt(*scene.root, 0.125, scale);
            EXPECT_EQ(r.cachedPictureCount(), c.hides ? 0u : 1u);
            if (c.at10) {
                EXPECT_EQ(px(mid, int(10 * scale), int(25 * scale)), c.at10);
            }
        }
}

TEST(RendererOcclusion, AScaledDrawingHidesWhatLiesBelowAndDrawsTheSame) {
    Scene scene([](Layer& root) { root.addSublayer(layerWith({0, 0, 100, 50}, gfx::Color::white())); });
    Renderer r;
    auto twice = r.renderAt(*scene.root, 0.125, 2);
    ASSERT_TRUE(twice);
    EXPECT_EQ(r.cachedPictureCount(), 0u);
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 200; ++x) ASSERT_EQ(px(twice, x, y), kWhite) << x << "," << y;
}

TEST(RendererOcclusion, AScreenTurnedOrStretchedHidesNothing) {
    // Only an upright drawing as many pixels a point across as down is
    // judged; the page then draws under the cover.
    Scene scene([](Layer& root) { root.addSublayer(layerWith({0, 0, 100, 50}, gfx::Color::white())); });
    for (const bool turned : {false, true}) {
        SCOPED_TRACE(turned ? "turned" : "stretched");
        Renderer r;
        cairo_surface_t* target = cairo_image_surface_create(CAIRO_FORMAT_ARGB32, 200, 200);
        cairo_t* cr = cairo_create(target);
        if (turned) {
            cairo_translate(cr, 100, 0);
            cairo_rotate(cr, 0.3);
        } else {
            cairo_scale(cr, 2, 1);
        }
        r.drawLayer(cr, *scene.root, 0.125);
        EXPECT_EQ(r.cachedPictureCount(), 1u);
        cairo_destroy(cr);
        cairo_surface_destroy(target);
    }
}

TEST(RendererOcclusion, TheCoverHidesOnlyWhatIsDrawnBeforeIt) {
    // The page lies above the cover: it is drawn, transition and all.
    auto root = layerWith({0, 0, 100, 50});
    auto cover = layerWith({0, 0, 100, 50}, gfx::Color::white());
    auto page = layerWith({0, 0, 100, 50});
    page->setContents(solid(4, 4, kRed));
    root->addSublayer(cover);
    root->addSublayer(page);
    root->setWindowRoot(true);
    layer::Compositor::shared().commit();
    page->addAnimation(*layer::Transition::make(layer::TransitionType::Push, layer::TransitionSubtype::FromRight),
                       "animationPageChange");
    page->setContents(solid(4, 4, kBlue));
    Renderer r;
    auto mid = r.renderAt(*root, 0.125);
    EXPECT_EQ(r.cachedPictureCount(), 1u);
    EXPECT_EQ(px(mid, 10, 25), kRed);
    EXPECT_EQ(px(mid, 90, 25), kBlue);
    root->setWindowRoot(false);
}

TEST(RendererOcclusion, SublayersCoveringTheClipHideTheirLayersOwnDrawing) {
    // A red layer with a blue border and a black shadow below it, and a
    // white sublayer: its own drawing shows wherever the sublayer leaves
    // any of the clip (the picture's bounds) to it.
    struct Case {
        const char* name;
        gfx::Rect child;
        bool masks;
        float opacity;
        std::uint32_t inside, shadow, outside;   // (50, 25), (50, 42), (5, 5)
    };
    const std::vector<Case> cases = {
        {"the sublayer over the layer's bounds alone", {0, 0, 80, 30}, false, 1, kWhite, kBlack, 0},
        {"the sublayer over the whole picture", {-20, -20, 140, 90}, false, 1, kWhite, kWhite, kWhite},
        {"the sublayer cut to the layer's bounds", {-20, -20, 140, 90}, true, 1, kWhite, kBlack, 0},
        {"the whole picture covered in a faded group", {-20, -20, 140, 90}, false, 0.5f, 0x80808080u, 0x80808080u,
         0x80808080u},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto root = layerWith({0, 0, 100, 50});
        auto layer = layerWith({10, 10, 80, 30}, gfx::Color::red());
        layer->setBorderWidth(3);
        layer->setBorderColor(gfx::Color::blue());
        layer->setShadowOpacity(1);
        layer->setShadowRadius(0);
        layer->setShadowOffset({0, 5});
        layer->setMasksToBounds(c.masks);
        layer->setOpacity(c.opacity);
        layer->addSublayer(layerWith(c.child, gfx::Color::white()));
        root->addSublayer(layer);
        Renderer r;
        auto picture = r.renderAt(*root, 0);
        EXPECT_EQ(px(picture, 50, 25), c.inside);
        EXPECT_EQ(px(picture, 50, 42), c.shadow);
        EXPECT_EQ(px(picture, 5, 5), c.outside);
    }
}

} // namespace

} // namespace renderer_occlusion_test
