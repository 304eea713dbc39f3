// Layers whose bounds lie out of sight are passed over only when nothing
// they show can reach the picture: sublayers standing outside a parent that
// does not mask, shadows thrown back into sight, contents set beyond the
// bounds by their gravity and turned layers whose corners reach in all still
// show.
#include "platform/render/Renderer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

namespace renderer_culling_test {

namespace {

using base::Strong;
using layer::Layer;
using render::Renderer;

constexpr std::uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu;

Strong<Layer> box(gfx::Rect frame, gfx::Color background = gfx::Color::clear()) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(background);
    return l;
}

std::uint32_t pixel(const gfx::ImagePtr& image, int x, int y) { return image ? image->pixelAt(x, y) : 0xdeadbeefu; }

TEST(RendererCulling, OutOfSightLayersShowWhatReachesThePicture) {
    // The picture is 100 x 100 points; every case probes one point of it.
    struct Case {
        const char* name;
        void (*build)(Layer& root);
        int x, y;
        bool shows;   // whether the probe shows red
    };
    const Case cases[] = {
        {"a sublayer standing back in sight from a parent out of sight",
         [](Layer& root) {
             auto parent = box({150, 10, 40, 40});
             parent->addSublayer(box({-120, 0, 30, 30}, gfx::Color::red()));
             root.addSublayer(parent);
         },
         45, 20, true},
        {"the same parent masking to its bounds hides it",
         [](Layer& root) {
             auto parent = box({150, 10, 40, 40});
             parent->setMasksToBounds(true);
             parent->addSublayer(box({-120, 0, 30, 30}, gfx::Color::red()));
             root.addSublayer(parent);
         },
         45, 20, false},
        {"a shadow thrown back into sight",
         [](Layer& root) {
             auto l = box({110, 20, 30, 30}, gfx::Color::blue());
             l->setShadowOpacity(1);
             l->setShadowRadius(0);
             l->setShadowColor(gfx::Color::red());
             l->setShadowOffset({-40, 0});
             root.addSublayer(l);
         },
         80, 30, true},
        {"a turned layer whose corner reaches in",
         [](Layer& root) {
             auto l = box({0, 0, 60, 60}, gfx::Color::red());
             l->setPosition({130, 50});
             l->setTransform(gfx::Transform3D::rotation(M_PI / 4, 0, 0, 1));
             root.addSublayer(l);
         },
         95, 50, true},
        {"contents centred beyond bounds out of sight",
         [](Layer& root) {
             auto l = box({110, 40, 20, 20});
             std::vector<std::uint32_t> red(std::size_t(80) * 20, kRed);
             l->setContents(gfx::Image::fromPixels({80, 20}, std::move(red)));
             l->setContentsGravity(layer::ContentsGravity::Center);
             root.addSublayer(l);
         },
         95, 50, true},
        {"a layer wholly out of sight, beside one in sight",
         [](Layer& root) {
             root.addSublayer(box({100, 0, 50, 100}, gfx::Color::blue()));
             root.addSublayer(box({60, 0, 40, 100}, gfx::Color::red()));
         },
         99, 50, true},
        {"a masking column scrolled into sight",
         [](Layer& root) {
             auto content = box({0, 0, 300, 100});
             content->setBounds({200, 0, 300, 100});   // scrolled by 200 points
             for (int column = 0; column < 3; ++column) {
                 auto page = box({float(column) * 100 + 100, 0, 100, 100});
                 page->setMasksToBounds(true);
                 page->addSublayer(box({10, 10, 80, 80}, column == 1 ? gfx::Color::red() : gfx::Color::blue()));
                 content->addSublayer(page);
             }
             root.addSublayer(content);
         },
         50, 50, true},
    };
    for (const Case& c : cases) {
        Renderer renderer;
        auto root = box({0, 0, 100, 100});
        c.build(*root);
        auto image = renderer.renderAt(*root, 0);
        ASSERT_TRUE(image) << c.name;
        if (c.shows) EXPECT_EQ(pixel(image, c.x, c.y), kRed) << c.name;
        else EXPECT_EQ(pixel(image, c.x, c.y) >> 24, 0u) << c.name;
    }
}

TEST(RendererCulling, PerspectiveLayersOutOfSightMakeNoPicture) {
    // A row of covers standing in perspective, as a cover flow shows them,
    // in a strip that waits below the picture or slides up into it.
    auto build = [](float stripY) {
        auto root = box({0, 0, 100, 100});
        auto strip = box({0, stripY, 100, 40});
        for (int i = 0; i < 5; ++i) {
            auto cover = box({float(i) * 20, 5, 20, 30}, gfx::Color::red());
            gfx::Transform3D turn = gfx::Transform3D::rotation(i == 2 ? 0 : (i < 2 ? 1 : -1) * 1.2, 0, 1, 0);
            cover->setTransform(gfx::Transform3D::concat(turn, gfx::Transform3D::perspective(-1.0 / 300)));
            cover->addSublayer(box({2, 2, 16, 26}, gfx::Color::blue()));
            strip->addSublayer(cover);
        }
        root->addSublayer(strip);
        return root;
    };
    struct Case {
        const char* name;
        float stripY;
        std::size_t pictures;
    } cases[] = {
        {"below the picture", 130, 0},
        {"above the picture", -60, 0},
        {"partly in sight", 80, 4},   // the centre cover faces the reader: no picture of its own
        {"in sight", 30, 4},
    };
    for (const Case& c : cases) {
        Renderer renderer;
        auto root = build(c.stripY);
        auto image = renderer.renderAt(*root, 0);
        ASSERT_TRUE(image) << c.name;
        EXPECT_EQ(renderer.perspectivePictureCount(), c.pictures) << c.name;
        // The centre cover's blue inner layer, and a turned cover beside it.
        if (c.pictures) {
            EXPECT_EQ(pixel(image, 50, int(c.stripY) + 12), kBlue) << c.name;
            EXPECT_NE(pixel(image, 30, int(c.stripY) + 12) >> 24, 0u) << c.name;
        }
    }

    // Covers wholly behind the eye show nothing and make no picture, facing
    // the reader or turned.
    for (double angle : {0.0, 0.3}) {
        Renderer renderer;
        auto root = box({0, 0, 100, 100});
        auto behind = box({40, 40, 20, 20}, gfx::Color::red());
        gfx::Transform3D away =
            gfx::Transform3D::concat(gfx::Transform3D::rotation(angle, 0, 1, 0), gfx::Transform3D::translation(0, 0, 400));
        behind->setTransform(gfx::Transform3D::concat(away, gfx::Transform3D::perspective(-1.0 / 300)));
        root->addSublayer(behind);
        auto image = renderer.renderAt(*root, 0);
        ASSERT_TRUE(image);
        EXPECT_EQ(renderer.perspectivePictureCount(), 0u) << angle;
        for (int y = 0; y < 100; y += 7)
            for (int x = 0; x < 100; x += 7) ASSERT_EQ(pixel(image, x, y) >> 24, 0u) << angle << " at " << x << "," << y;
    }
}

} // namespace

} // namespace renderer_culling_test
