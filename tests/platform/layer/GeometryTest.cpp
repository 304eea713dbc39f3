// Frames of transformed layers, point conversion, hit testing, the tree and
// key paths on the model.
#include "LayerTestSupport.h"

#include "platform/base/Trace.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/KeyPath.h"
#include "platform/layer/Layer.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

using namespace layer;

namespace {

void expectRect(const gfx::Rect& r, float x, float y, float w, float h, float tol = 1e-3f) {
    EXPECT_NEAR(r.origin.x, x, tol);
    EXPECT_NEAR(r.origin.y, y, tol);
    EXPECT_NEAR(r.size.width, w, tol);
    EXPECT_NEAR(r.size.height, h, tol);
}

base::Strong<Layer> box(gfx::Transform3D t) {
    auto l = Layer::create();
    l->setBounds({0, 0, 100, 50});
    l->setPosition({100, 100});
    l->setTransform(t);
    return l;
}

} // namespace

// Reading: the bounding box of the transformed bounds about the anchor.
TEST(Geometry, FrameOfTransformedLayers) {
    struct Row {
        const char* name;
        gfx::Transform3D t;
        gfx::Rect frame;
    };
    const double c30 = std::cos(M_PI / 6), s30 = std::sin(M_PI / 6);
    const float w30 = float(100 * c30 + 50 * s30), h30 = float(100 * s30 + 50 * c30);
    gfx::Transform3D perspective = gfx::Transform3D::rotation(M_PI / 2, 0, 0, 1);
    perspective.m34 = 0.002f;
    const Row rows[] = {
        {"identity", {}, {50, 75, 100, 50}},
        {"rotated 90°", gfx::Transform3D::rotation(M_PI / 2, 0, 0, 1), {75, 50, 50, 100}},
        {"rotated 90° with perspective", perspective, {75, 50, 50, 100}},
        {"scaled 2", gfx::Transform3D::scale(2, 2), {0, 50, 200, 100}},
        {"translated", gfx::Transform3D::translation(10, -5), {60, 70, 100, 50}},
        {"rotated 30°", gfx::Transform3D::rotation(M_PI / 6, 0, 0, 1), {100 - w30 / 2, 100 - h30 / 2, w30, h30}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto l = box(row.t);
        expectRect(l->frame(), row.frame.origin.x, row.frame.origin.y, row.frame.size.width, row.frame.size.height);
    }
    // Moving the anchor keeps the position, so the frame moves.
    auto l = box({});
    l->setAnchorPoint({0, 0});
    expectRect(l->frame(), 100, 100, 100, 50);
}

// Writing a frame on a transformed layer.
TEST(Geometry, SettingFramesOnTransformedLayers) {
    auto plain = box({});
    plain->setFrame({10, 20, 30, 40});
    expectRect(plain->bounds(), 0, 0, 30, 40);
    EXPECT_NEAR(plain->position().x, 25, 1e-4);
    EXPECT_NEAR(plain->position().y, 40, 1e-4);

    // 90°: the same size keeps the bounds; another one is mapped to (h, w).
    auto turned = box(gfx::Transform3D::rotation(M_PI / 2, 0, 0, 1));
    turned->setFrame({0, 0, 50, 100});
    expectRect(turned->bounds(), 0, 0, 100, 50);
    expectRect(turned->frame(), 0, 0, 50, 100);
    turned->setFrame({10, 10, 60, 120});
    expectRect(turned->bounds(), 0, 0, 120, 60);
    expectRect(turned->frame(), 10, 10, 60, 120);

    auto scaled = box(gfx::Transform3D::scale(2, 2));
    scaled->setFrame({10, 10, 100, 60});
    expectRect(scaled->bounds(), 0, 0, 50, 30);
    expectRect(scaled->frame(), 10, 10, 100, 60);

    // 30°: writing back the frame read at the same rotation changes nothing.
    auto odd = box(gfx::Transform3D::rotation(M_PI / 6, 0, 0, 1));
    const gfx::Rect read = odd->frame();
    odd->setFrame(read);
    expectRect(odd->bounds(), 0, 0, 100, 50);
    EXPECT_NEAR(odd->position().x, 100, 1e-3);
    EXPECT_NEAR(odd->position().y, 100, 1e-3);
    // A new size is the bounding box of the size mapped back through the
    // rotation; the origin lands where asked.
    odd->setFrame({0, 0, read.size.width, read.size.height + 10});
    EXPECT_NE(odd->bounds().size.width, 100);
    EXPECT_NEAR(odd->frame().origin.x, 0, 1e-3);
    EXPECT_NEAR(odd->frame().origin.y, 0, 1e-3);

    // Values that are not finite are ignored (and traced).
    std::vector<std::string> traces;
    base::setTraceSink([&](const base::TraceRecord& r) { traces.push_back(r.message); });
    const float nan = std::numeric_limits<float>::quiet_NaN();
    plain->setFrame({nan, 0, 10, 10});
    plain->setPosition({std::numeric_limits<float>::infinity(), 0});
    plain->setOpacity(nan);
    base::setTraceSink(nullptr);
    expectRect(plain->frame(), 10, 20, 30, 40);
    EXPECT_EQ(plain->opacity(), 1.0f);
    EXPECT_EQ(traces.size(), 3u);
}

TEST(Geometry, ConversionAndHitTest) {
    auto root = Layer::create();
    root->setBounds({0, 0, 400, 400});
    root->setAnchorPoint({0, 0});
    auto a = box(gfx::Transform3D::rotation(M_PI / 2, 0, 0, 1));   // frame (75, 50, 50, 100)
    auto b = Layer::create();
    b->setFrame({10, 10, 20, 20});
    root->addSublayer(a);
    a->addSublayer(b);
    // b's (0, 0) is a's (10, 10): 40 left of and 15 above a's centre, turned
    // 90° clockwise about it.
    const gfx::Point p = b->convertPointTo({0, 0}, root.get());
    EXPECT_NEAR(p.x, 115, 1e-3);
    EXPECT_NEAR(p.y, 60, 1e-3);
    const gfx::Point back = b->convertPointFrom(p, root.get());
    EXPECT_NEAR(back.x, 0, 1e-3);
    EXPECT_NEAR(back.y, 0, 1e-3);
    EXPECT_NEAR(b->convertPointTo({0, 0}, nullptr).x, 115, 1e-3);
    expectRect(a->convertRectTo({0, 0, 100, 50}, root.get()), 75, 50, 50, 100);

    // Hit tests on the model: front to back, half-open, hidden and masked.
    EXPECT_EQ(root->hitTest({114, 61}), b);
    EXPECT_EQ(root->hitTest({80, 140}), a);
    EXPECT_EQ(root->hitTest({74.5f, 60}), root);   // a's frame begins at x = 75
    auto front = Layer::create();
    front->setFrame({70, 40, 60, 30});
    root->addSublayer(front);
    EXPECT_EQ(root->hitTest({114, 61}), front);
    front->setZPosition(-1);   // drawn first, so behind
    EXPECT_EQ(root->hitTest({114, 61}), b);
    b->setHidden(true);
    EXPECT_EQ(root->hitTest({114, 61}), a);
    auto outside = Layer::create();
    outside->setFrame({-40, 0, 20, 20});   // outside a's bounds
    a->addSublayer(outside);
    const gfx::Point inOutside = outside->convertPointTo({5, 5}, root.get());
    EXPECT_EQ(root->hitTest(inOutside), outside);
    a->setMasksToBounds(true);
    EXPECT_EQ(root->hitTest(inOutside), root);
}

TEST(Geometry, TreeOrderAndCycles) {
    auto root = Layer::create();
    auto a = Layer::create(), b = Layer::create(), c = Layer::create();
    root->addSublayer(a);
    root->addSublayer(b);
    root->insertSublayerBelow(c, a.get());
    auto names = [&] {
        std::string s;
        for (auto* l : root->sublayersInDrawOrder()) s += l == a.get() ? "a" : l == b.get() ? "b" : "c";
        return s;
    };
    EXPECT_EQ(names(), "cab");
    root->insertSublayerAbove(c, b.get());
    EXPECT_EQ(names(), "abc");
    root->insertSublayer(b, 0);
    EXPECT_EQ(names(), "bac");
    // A sibling that is not a sublayer: above it is the top, below it the bottom.
    auto stranger = Layer::create();
    root->insertSublayerAbove(b, stranger.get());
    EXPECT_EQ(names(), "acb");
    root->insertSublayerBelow(b, stranger.get());
    EXPECT_EQ(names(), "bac");
    root->insertSublayerAbove(a, c.get());   // next to the last one: stays last
    EXPECT_EQ(names(), "bca");
    root->insertSublayerAbove(a, b.get());
    EXPECT_EQ(names(), "bac");
    a->setZPosition(5);
    EXPECT_EQ(names(), "bca");
    root->addSublayer(b);   // to the top of its z group
    EXPECT_EQ(names(), "cba");
    // A layer never goes into its own subtree.
    a->addSublayer(c);
    c->addSublayer(root);
    c->addSublayer(a);
    EXPECT_EQ(c->superlayer(), a.get());
    EXPECT_EQ(root->superlayer(), nullptr);
    c->removeFromSuperlayer();
    EXPECT_TRUE(a->sublayers().empty());
}

TEST(Geometry, KeyPathsOnTheModel) {
    auto l = box({});
    gfx::Transform3D t = gfx::Transform3D::rotation(0.4, 0, 0, 1);
    t.m34 = 0.002f;
    l->setTransform(t.scaled(1.5, 1.5));
    EXPECT_NEAR(*l->valueForKeyPath("transform.rotation")->number(), 0.4, 1e-5);
    EXPECT_NEAR(*l->valueForKeyPath("transform.scale")->number(), 1.5, 1e-5);
    ASSERT_TRUE(l->setValueForKeyPath("transform.rotation.y", 0.3));
    EXPECT_NEAR(l->transform().component(gfx::TransformComponent::RotationY), 0.3, 1e-5);
    EXPECT_NEAR(l->transform().component(gfx::TransformComponent::RotationZ), 0.4, 1e-5);
    EXPECT_NEAR(l->transform().component(gfx::TransformComponent::Scale), 1.5, 1e-5);
    // The perspective part of the decomposition stays.
    EXPECT_NEAR(l->transform().decompose()->perspective[2], 0.002, 1e-7);

    ASSERT_TRUE(l->setValueForKeyPath("contentsRect.origin.x", 1.0));
    EXPECT_EQ(l->contentsRect(), gfx::Rect(1, 0, 1, 1));
    ASSERT_TRUE(l->setValueForKeyPath("bounds.size.width", 40.0));
    EXPECT_EQ(l->bounds(), gfx::Rect(0, 0, 40, 50));
    EXPECT_EQ(*l->valueForKeyPath("position.y")->number(), 100);

    // Unknown paths, values of the wrong kind and non-finite numbers change
    // nothing.
    EXPECT_FALSE(l->valueForKeyPath("position.z").has_value());
    EXPECT_FALSE(l->setValueForKeyPath("frame", gfx::Rect(0, 0, 1, 1)));
    EXPECT_FALSE(l->setValueForKeyPath("position", 3.0));
    EXPECT_FALSE(l->setValueForKeyPath("opacity", std::nan("")));
    EXPECT_FALSE(l->setValueForKeyPath("transform.rotation", std::nan("")));
    EXPECT_EQ(l->opacity(), 1.0f);
}

namespace {

class Painter : public LayerDisplayDelegate {
public:
    void displayLayer(Layer& layer) override {
        ++calls;
        layer.setDrawnContents(picture);
    }
    int calls = 0;
    gfx::ImagePtr picture = gfx::Image::fromPixels({2, 2}, std::vector<std::uint32_t>(4, 0xff00ff00u));
};

} // namespace

// setNeedsDisplay asks the delegate once, in the display phase of the next
// turn, and what it drew is committed with the model.
TEST(Geometry, DisplayPassAndCommit) {
    auto painter = std::make_shared<Painter>();
    auto l = Layer::create();
    l->setDisplayDelegate(painter);
    l->setNeedsDisplay();
    l->setNeedsDisplay();
    EXPECT_EQ(painter->calls, 0);
    const auto before = Compositor::shared().changeCount();
    layertest::loop().runUntilIdle();
    EXPECT_EQ(painter->calls, 1);
    EXPECT_FALSE(l->needsDisplay());
    ASSERT_NE(l->committedSnapshot(), nullptr);
    EXPECT_EQ(l->committedSnapshot()->state.drawnContents, painter->picture);
    EXPECT_GT(Compositor::shared().changeCount(), before);
    layertest::loop().runUntilIdle();
    EXPECT_EQ(painter->calls, 1);
}

// Layers made and released while no turn runs (a page built and dropped
// again and again before it is shown) do not pile up in the compositor's
// lists, and the layers still alive are all committed at the next turn.
TEST(Geometry, LayersReleasedBeforeAnyTurnDoNotPileUpInTheCompositor) {
    Compositor& c = Compositor::shared();
    c.display();
    c.commit();
    ASSERT_EQ(c.pendingCount(), 0u);
    std::vector<base::Strong<Layer>> kept;
    std::size_t most = 0;
    for (int i = 0; i < 20000; ++i) {
        auto l = Layer::create();
        l->setBounds({0, 0, float(i % 97 + 1), 10});
        l->setNeedsDisplay();
        if (i % 100 == 0) kept.push_back(l);
        l.reset();
        if (i % 1000 == 999) base::drainReleasePool();
        most = std::max(most, c.pendingCount());
    }
    // Two lists, each within twice the layers alive (or its first sweep).
    EXPECT_LE(most, 2 * (std::max<std::size_t>(2 * kept.size(), 256) + 1));
    c.display();
    c.commit();
    for (std::size_t k = 0; k < kept.size(); ++k) {
        SCOPED_TRACE(k);
        ASSERT_NE(kept[k]->committedSnapshot(), nullptr);
        EXPECT_FLOAT_EQ(kept[k]->committedSnapshot()->state.bounds.size.width, float(k * 100 % 97 + 1));
    }
    EXPECT_EQ(c.pendingCount(), 0u);
}

// Components set by key path on fresh (identity) layers give exactly the
// matrix the component change gives, however often a value comes back and
// however many values pass; a layer already transformed still has its own
// transform changed.
TEST(Geometry, TransformComponentsByKeyPathOnFreshLayersAreExact) {
    struct Case {
        const char* keyPath;
        gfx::TransformComponent component;
    };
    const Case cases[] = {
        {"transform.rotation", gfx::TransformComponent::RotationZ},
        {"transform.rotation.x", gfx::TransformComponent::RotationX},
        {"transform.scale", gfx::TransformComponent::Scale},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.keyPath);
        for (int round = 0; round < 3; ++round) {
            for (int i = 0; i < 12; ++i) {   // more values than are remembered
                const double value = 0.1 * i + (i % 3 == 0 ? 0.0 : 0.5);
                auto l = Layer::create();
                ASSERT_TRUE(l->setValueForKeyPath(c.keyPath, PropertyValue(value)));
                EXPECT_EQ(l->transform(), gfx::Transform3D{}.withComponent(c.component, value)) << value;
            }
        }
    }
    auto turned = Layer::create();
    turned->setTransform(gfx::Transform3D::scale(2, 2, 1));
    ASSERT_TRUE(turned->setValueForKeyPath("transform.rotation", PropertyValue(0.5)));
    EXPECT_EQ(turned->transform(),
              gfx::Transform3D::scale(2, 2, 1).withComponent(gfx::TransformComponent::RotationZ, 0.5));
    EXPECT_NE(turned->transform(), gfx::Transform3D{}.withComponent(gfx::TransformComponent::RotationZ, 0.5));
}
