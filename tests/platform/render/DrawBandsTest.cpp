// The page turns drawn in bands on the shared band pool: the hard flip's
// flap in perspective, the corner curl and the page curl, at several moments
// on a screen of two pixels a point, each frame the same to the pixel as the
// frame drawn on one thread. The ThreadSanitizer job runs this program too.
#include "platform/render/Renderer.h"

#include "platform/base/BandPool.h"
#include "platform/base/RunLoop.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Transform3D.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace draw_bands_test {

namespace {

using base::Strong;
using layer::Layer;
using render::Renderer;

constexpr int W = 320, H = 240;
constexpr float kScale = 2;
constexpr double kPi = 3.14159265358979323846;

// A page picture at `scale` pixels a point (two by default, the screen's)
// with detail everywhere: slanted bands of two colours over a gradient, so
// that a pixel sampled from the wrong place or left out shows.
gfx::ImagePtr page(std::uint32_t a, std::uint32_t b, float scale = kScale) {
    const int w = int(W * scale), h = int(H * scale);
    std::vector<std::uint32_t> px(std::size_t(w) * std::size_t(h));
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) {
            const std::uint32_t base = ((x + 3 * y) / 13) % 2 ? a : b;
            const std::uint32_t shade = std::uint32_t((x ^ y) * 255 / w) & 0xff;
            px[std::size_t(y) * std::size_t(w) + std::size_t(x)] = (base & 0xffffff00u) | shade;
        }
    return gfx::Image::fromPixels({w, h}, std::move(px), scale);
}

Strong<Layer> layerWith(gfx::Rect frame) {
    auto l = Layer::create();
    l->setFrame(frame);
    return l;
}

// The pixels of two pictures of one size that differ; -1 for pictures of
// different sizes or none.
long differing(const gfx::ImagePtr& a, const gfx::ImagePtr& b) {
    if (!a || !b || a->pixelSize() != b->pixelSize()) return -1;
    long n = 0;
    for (int y = 0; y < a->pixelSize().height; ++y)
        for (int x = 0; x < a->pixelSize().width; ++x) n += a->pixelAt(x, y) != b->pixelAt(x, y);
    return n;
}

// Draws the root at each moment through the pool and on one thread (each
// with a renderer of its own) and compares the two frames.
void expectFramesAsOnOneThread(const Layer& root, const std::vector<double>& moments) {
    base::BandPool& pool = base::BandPool::shared();
    for (double t : moments) {
        SCOPED_TRACE(testing::Message() << "at " << t);
        const long runsBefore = pool.sharedRuns();
        Renderer banded;
        const gfx::ImagePtr frame = banded.renderAt(root, t, kScale);
        ASSERT_TRUE(frame);
        // The turn's pictures went through the pool's threads.
        EXPECT_GT(pool.sharedRuns(), runsBefore);
        gfx::ImagePtr alone;
        {
            base::BandPool::OneThread oneThread;
            const long runs = pool.sharedRuns();
            Renderer single;
            alone = single.renderAt(root, t, kScale);
            EXPECT_EQ(pool.sharedRuns(), runs);
        }
        EXPECT_EQ(differing(frame, alone), 0);
    }
}

class DrawBands : public testing::Test {
protected:
    void SetUp() override {
        if (base::BandPool::shared().threadCount() == 0) GTEST_SKIP() << "a machine of one processor has no pool";
    }
};

TEST_F(DrawBands, TheHardFlipsFlapIsDrawnAsOnOneThreadAtEveryAngle) {
    // The pages pictured at the screen's two pixels a point, and at one
    // (their still halves then doubled pixel by pixel).
    for (float pictureScale : {kScale, 1.0f}) {
        SCOPED_TRACE(testing::Message() << "pictures at " << pictureScale << "x");
        // The flipper's layers: two still halves and the flap hinged on the
        // centre line, its faces one-sided, in the flipper's perspective.
        auto root = layerWith({0, 0, W, H});
        root->setBackgroundColor(gfx::Color::white());
        const gfx::ImagePtr current = page(0xff2040c0u, 0xfff0e0a0u, pictureScale),
                            next = page(0xff30a040u, 0xffe04060u, pictureScale);
        auto half = [&](gfx::Rect frame, const gfx::ImagePtr& image, layer::ContentsGravity gravity) {
            auto l = layerWith(frame);
            l->setMasksToBounds(true);
            l->setContentsScale(1.0f);
            l->setContentsGravity(gravity);
            l->setContents(image);
            return l;
        };
        root->addSublayer(half({0, 0, W / 2, H}, current, layer::ContentsGravity::Left));
        root->addSublayer(half({W / 2, 0, W / 2, H}, next, layer::ContentsGravity::Right));
        auto flap = Layer::create(layer::LayerKind::Transform);
        flap->setAnchorPoint({1.0f, 0.5f});
        flap->setFrame({0, 0, W / 2, H});
        auto front = half({0, 0, W / 2, H}, next, layer::ContentsGravity::Left);
        front->setDoubleSided(false);
        auto back = half({0, 0, W / 2, H}, current, layer::ContentsGravity::Right);
        back->setDoubleSided(false);
        back->setTransform(gfx::Transform3D::rotation(kPi, 0, 1, 0));
        flap->addSublayer(front);
        flap->addSublayer(back);
        root->addSublayer(flap);
        // From lying over the right half (-π) to the left one (0): near its
        // start, a quarter of the way, steep on either side of upright (wide
        // enough still to be drawn in bands), three quarters.
        for (double angle : {-0.9 * kPi, -0.75 * kPi, -0.6 * kPi, -0.4 * kPi, -0.25 * kPi}) {
            SCOPED_TRACE(testing::Message() << "angle " << angle / kPi << " pi");
            flap->setTransform(gfx::Transform3D::perspective(0.0004).rotated(angle, 0, 1, 0));
            expectFramesAsOnOneThread(*root, {base::RunLoop::main().now()});
        }
    }
}

// A page curled over to the next: the transition starts from the committed
// page, which then shows the next picture.
struct Curl {
    Strong<Layer> root, page;
    double t0 = 0;
};

Curl curl(layer::TransitionType type, layer::TransitionSubtype subtype) {
    Curl c{layerWith({0, 0, W, H}), layerWith({0, 0, W, H})};
    c.page->setContents(page(0xff2040c0u, 0xfff0e0a0u));
    c.root->addSublayer(c.page);
    c.root->setWindowRoot(true);
    layer::Compositor::shared().commit();
    auto t = layer::Transition::make(type, subtype);
    t->duration = 1;
    c.page->addAnimation(*t, "animationPageChange");
    c.page->setContents(page(0xff30a040u, 0xffe04060u));
    c.t0 = base::RunLoop::main().now();
    return c;
}

TEST_F(DrawBands, TheCurlsAreDrawnAsOnOneThreadThroughoutTheTurn) {
    struct Case {
        const char* name;
        layer::TransitionType type;
        layer::TransitionSubtype subtype;
    };
    // The corner curl turns with the view's curl up and down (no side
    // given), the page curl from the right.
    const Case cases[] = {
        {"corner curl up", layer::TransitionType::PageCurl, layer::TransitionSubtype::None},
        {"corner curl down", layer::TransitionType::PageUnCurl, layer::TransitionSubtype::None},
        {"page curl", layer::TransitionType::PageCurl, layer::TransitionSubtype::FromRight},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const Curl scene = curl(c.type, c.subtype);
        std::vector<double> moments;
        for (double k : {0.15, 0.35, 0.5, 0.65, 0.85}) moments.push_back(scene.t0 + k);
        expectFramesAsOnOneThread(*scene.root, moments);
    }
}

} // namespace

} // namespace draw_bands_test
