#include "platform/render/Renderer.h"

#include "platform/base/RunLoop.h"
#include "platform/gfx/Bitmap.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/Transition.h"
#include "platform/render/LayerPainter.h"

#include <cairo.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace renderer_test {

namespace {

using base::Strong;
using layer::Layer;
using render::Renderer;

constexpr std::uint32_t kRed = 0xffff0000u, kBlue = 0xff0000ffu, kWhite = 0xffffffffu, kBlack = 0xff000000u;

gfx::ImagePtr solid(int w, int h, std::uint32_t argb) {
    return gfx::Image::fromPixels({w, h}, std::vector<std::uint32_t>(std::size_t(w) * h, argb));
}

// Left half red, right half blue.
gfx::ImagePtr split(int w, int h) {
    std::vector<std::uint32_t> px(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) px[std::size_t(y) * w + x] = x < w / 2 ? kRed : kBlue;
    return gfx::Image::fromPixels({w, h}, std::move(px));
}

Strong<Layer> layerWith(gfx::Rect frame, gfx::Color background = gfx::Color::clear()) {
    auto l = Layer::create();
    l->setFrame(frame);
    l->setBackgroundColor(background);
    return l;
}

std::uint32_t px(const gfx::ImagePtr& image, float x, float y) {
    return image ? image->pixelAt(int(x), int(y)) : 0xdeadbeefu;
}

unsigned alphaOf(std::uint32_t p) { return p >> 24; }

// Premultiplied channels of a pixel expected to be `colour` at alpha a.
void expectNear(std::uint32_t actual, std::uint32_t expected, int tolerance, const std::string& where) {
    for (int shift : {24, 16, 8, 0}) {
        int a = int((actual >> shift) & 0xff), e = int((expected >> shift) & 0xff);
        EXPECT_NEAR(a, e, tolerance) << where << std::hex << " actual " << actual << " expected " << expected;
    }
}

TEST(Renderer, PaintersOrderZPositionHiddenAndTransparentLayers) {
    auto root = layerWith({0, 0, 100, 100}, gfx::Color::white());
    auto front = layerWith({10, 10, 50, 50}, gfx::Color::red());
    front->setZPosition(1);
    auto back = layerWith({30, 30, 50, 50}, gfx::Color::blue());
    auto hidden = layerWith({0, 0, 100, 100}, gfx::Color::green());
    hidden->setHidden(true);
    auto invisible = layerWith({0, 0, 100, 100}, gfx::Color::green());
    invisible->setOpacity(0);
    root->addSublayer(front);
    root->addSublayer(back);
    root->addSublayer(hidden);
    root->addSublayer(invisible);
    Renderer r;
    auto image = r.renderAt(*root, 0);
    ASSERT_TRUE(image);
    EXPECT_EQ(image->pixelSize(), (gfx::PixelSize{100, 100}));
    EXPECT_EQ(px(image, 45, 45), kRed);    // overlap: the higher zPosition wins over insertion order
    EXPECT_EQ(px(image, 70, 70), kBlue);
    EXPECT_EQ(px(image, 5, 5), kWhite);
    // Scale 2 doubles the pixels.
    auto twice = r.renderAt(*root, 0, 2);
    ASSERT_TRUE(twice);
    EXPECT_EQ(twice->pixelSize(), (gfx::PixelSize{200, 200}));
    EXPECT_EQ(px(twice, 90, 90), kRed);
    // Empty bounds give no picture.
    EXPECT_FALSE(r.renderAt(*layerWith({0, 0, 0, 10}), 0));
}

TEST(Renderer, OpacityWithSublayersIsAGroupAndMasksToBoundsClips) {
    auto root = layerWith({0, 0, 100, 100});
    auto group = layerWith({0, 0, 100, 100});
    group->setOpacity(0.5f);
    group->addSublayer(layerWith({0, 0, 60, 60}, gfx::Color::red()));
    group->addSublayer(layerWith({40, 40, 60, 60}, gfx::Color::blue()));
    root->addSublayer(group);
    Renderer r;
    auto image = r.renderAt(*root, 0);
    // The overlap is the blue child at half opacity, not red under blue at 0.75.
    expectNear(px(image, 50, 50), 0x80000080u, 1, "group overlap");
    expectNear(px(image, 10, 10), 0x80800000u, 1, "group red");

    struct Case { bool masks; std::uint32_t outside; } cases[] = {{true, 0u}, {false, kRed}};
    for (const auto& c : cases) {
        auto canvas = layerWith({0, 0, 100, 100});
        auto clip = layerWith({20, 20, 40, 40});
        clip->setMasksToBounds(c.masks);
        clip->addSublayer(layerWith({-20, -20, 80, 80}, gfx::Color::red()));
        canvas->addSublayer(clip);
        auto shot = r.renderAt(*canvas, 0);
        EXPECT_EQ(px(shot, 10, 10), c.outside) << "masks " << c.masks;
        EXPECT_EQ(px(shot, 30, 30), kRed) << "masks " << c.masks;
    }
}

TEST(Renderer, ContentsGravityRectangleScaleAndOrientation) {
    using G = layer::ContentsGravity;
    using O = gfx::ImageOrientation;
    struct Probe { float x, y; std::uint32_t colour; };
    struct Case {
        const char* name;
        gfx::Rect contentsRect;
        G gravity;
        float contentsScale;
        O orientation;
        gfx::Size layerSize;
        std::vector<Probe> probes;
    } cases[] = {
        {"whole", {0, 0, 1, 1}, G::Resize, 1, O::Up, {40, 20}, {{5, 10, kRed}, {35, 10, kBlue}}},
        {"right half", {0.5f, 0, 0.5f, 1}, G::Resize, 1, O::Up, {40, 20}, {{5, 10, kBlue}, {35, 10, kBlue}}},
        // The part of the rectangle outside the unit square shows nothing.
        {"outside", {-0.5f, 0, 1, 1}, G::Resize, 1, O::Up, {40, 20}, {{5, 10, 0u}, {15, 10, 0u}, {25, 10, kRed}, {35, 10, kRed}}},
        {"center", {0, 0, 1, 1}, G::Center, 1, O::Up, {40, 20}, {{5, 10, 0u}, {12, 10, kRed}, {28, 10, kBlue}, {20, 2, 0u}}},
        {"center at scale 2", {0, 0, 1, 1}, G::Center, 2, O::Up, {40, 20}, {{16, 10, kRed}, {24, 10, kBlue}, {12, 10, 0u}, {20, 6, 0u}}},
        {"left", {0, 0, 1, 1}, G::Left, 1, O::Up, {40, 20}, {{5, 10, kRed}, {15, 10, kBlue}, {25, 10, 0u}}},
        {"aspect", {0, 0, 1, 1}, G::ResizeAspect, 1, O::Up, {40, 40}, {{5, 5, 0u}, {5, 20, kRed}, {35, 20, kBlue}, {35, 35, 0u}}},
        {"aspect fill", {0, 0, 1, 1}, G::ResizeAspectFill, 1, O::Up, {20, 20}, {{2, 10, kRed}, {18, 10, kBlue}}},
        {"down", {0, 0, 1, 1}, G::Resize, 1, O::Down, {40, 20}, {{5, 10, kBlue}, {35, 10, kRed}}},
        {"up mirrored", {0, 0, 1, 1}, G::Resize, 1, O::UpMirrored, {40, 20}, {{5, 10, kBlue}, {35, 10, kRed}}},
        // A quarter turn clockwise puts the left (red) half on top.
        {"right", {0, 0, 1, 1}, G::Resize, 1, O::Right, {20, 40}, {{10, 5, kRed}, {10, 35, kBlue}}},
        {"left turn", {0, 0, 1, 1}, G::Resize, 1, O::Left, {20, 40}, {{10, 5, kBlue}, {10, 35, kRed}}},
    };
    Renderer r;
    for (const auto& c : cases) {
        auto root = layerWith({0, 0, c.layerSize.width, c.layerSize.height});
        auto l = layerWith({0, 0, c.layerSize.width, c.layerSize.height});
        l->setContents(split(20, 10)->withOrientation(c.orientation));
        l->setContentsRect(c.contentsRect);
        l->setContentsGravity(c.gravity);
        l->setContentsScale(c.contentsScale);
        root->addSublayer(l);
        auto image = r.renderAt(*root, 0);
        ASSERT_TRUE(image) << c.name;
        for (const auto& p : c.probes)
            EXPECT_EQ(px(image, p.x, p.y), p.colour) << c.name << " at " << p.x << "," << p.y;
    }
}

// Four red columns (rows), one white, one black, four blue: a stretchable
// picture whose caps are the four at either end.
gfx::ImagePtr capped(bool vertical) {
    const std::uint32_t band[10] = {kRed, kRed, kRed, kRed, kWhite, kBlack, kBlue, kBlue, kBlue, kBlue};
    const int w = vertical ? 3 : 10, h = vertical ? 10 : 3;
    std::vector<std::uint32_t> pixels(std::size_t(w) * h);
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = band[vertical ? y : x];
    auto image = gfx::Image::fromPixels({w, h}, std::move(pixels));
    return vertical ? image->resizable(4, 0, 4, 0) : image->resizable(0, 4, 0, 4);
}

TEST(Renderer, StretchableContentsKeepTheirCapsAndStretchTheMiddle) {
    using G = layer::ContentsGravity;
    struct Probe { float along; std::uint32_t colour; };
    struct Case {
        const char* name;
        bool vertical;
        G gravity;
        float length;   // of the layer along the picture's band
        std::vector<Probe> probes;
    } cases[] = {
        // 40 points: caps of 4 at their own size, the two middle pixels 16
        // points each.
        {"wide", false, G::Resize, 40, {{0, kRed}, {3, kRed}, {4, kWhite}, {10, kWhite}, {30, kBlack}, {35, kBlack},
                                        {36, kBlue}, {39, kBlue}}},
        {"tall", true, G::Resize, 40, {{0, kRed}, {3, kRed}, {5, kWhite}, {10, kWhite}, {31, kBlack}, {35, kBlack},
                                       {36, kBlue}, {39, kBlue}}},
        // Narrower than both caps: they share the room, nothing of the middle.
        {"narrow", false, G::Resize, 6, {{0, kRed}, {2, kRed}, {3, kBlue}, {5, kBlue}}},
        // Gravities that do not resize show the picture at its own size.
        {"centre", false, G::Center, 40, {{14, 0u}, {15, kRed}, {18, kRed}, {19, kWhite}, {20, kBlack}, {21, kBlue},
                                          {24, kBlue}, {25, 0u}}},
    };
    Renderer r;
    for (const auto& c : cases) {
        const gfx::Size size = c.vertical ? gfx::Size{3, c.length} : gfx::Size{c.length, 3};
        auto root = layerWith({0, 0, size.width, size.height});
        auto l = layerWith({0, 0, size.width, size.height});
        l->setContents(capped(c.vertical));
        l->setContentsGravity(c.gravity);
        root->addSublayer(l);
        auto image = r.renderAt(*root, 0);
        ASSERT_TRUE(image) << c.name;
        for (const auto& p : c.probes) {
            const float x = c.vertical ? 1 : p.along, y = c.vertical ? p.along : 1;
            EXPECT_EQ(px(image, x, y), p.colour) << c.name << " at " << p.along;
        }
    }
    // The same picture not stretchable is scaled whole, as before: its red
    // columns take 16 points.
    auto root = layerWith({0, 0, 40, 3});
    auto l = layerWith({0, 0, 40, 3});
    std::vector<std::uint32_t> plain(30);
    for (int i = 0; i < 30; ++i) plain[std::size_t(i)] = capped(false)->pixelAt(i % 10, 0);
    l->setContents(gfx::Image::fromPixels({10, 3}, std::move(plain)));
    root->addSublayer(l);
    auto image = r.renderAt(*root, 0);
    EXPECT_EQ(px(image, 12, 1), kRed);
    EXPECT_EQ(px(image, 28, 1), kBlue);
}

TEST(Renderer, BackgroundBorderCornersShadowAndDrawnContents) {
    Renderer r;
    auto root = layerWith({0, 0, 60, 60});
    auto box = layerWith({10, 10, 30, 30}, gfx::Color::white());
    box->setBorderWidth(2);
    box->setBorderColor(gfx::Color::black());
    box->setCornerRadius(8);
    box->setShadowOpacity(1);
    box->setShadowOffset({10, 10});
    box->setShadowRadius(0);
    box->setShadowColor(gfx::Color::blue());
    // Drawn content covers the bounds above the background.
    auto drawn = solid(2, 2, 0xff00ff00u);
    auto dot = layerWith({20, 20, 10, 10});
    dot->setDrawnContents(drawn);
    box->addSublayer(dot);
    root->addSublayer(box);
    auto image = r.renderAt(*root, 0);
    EXPECT_EQ(px(image, 10.5f, 25), kBlack);                 // border, inside the bounds
    EXPECT_EQ(px(image, 15, 25), kWhite);
    EXPECT_EQ(alphaOf(px(image, 10.5f, 10.5f)), 0u);          // rounded corner
    EXPECT_EQ(px(image, 45, 45), kBlue);                      // the shadow, offset
    EXPECT_EQ(px(image, 5, 5), 0u);
    EXPECT_EQ(px(image, 35, 35), 0xff00ff00u);                // drawn content of the sublayer
    // The shadow follows a change of the shape it is made from.
    EXPECT_EQ(px(image, 52, 30), 0u);
    box->setBounds({0, 0, 40, 40});
    image = r.renderAt(*root, 0);
    EXPECT_EQ(px(image, 52, 30), kBlue);
}

TEST(Renderer, AffineTransformsTurnAboutTheAnchor) {
    Renderer r;
    struct Case { gfx::Point anchor; std::vector<std::pair<gfx::Point, std::uint32_t>> probes; } cases[] = {
        // About the centre: the left (red) half ends up on top.
        {{0.5f, 0.5f}, {{{50, 42}, kRed}, {{50, 58}, kBlue}, {{35, 50}, 0u}}},
        // About the top-left corner at (50, 50): x runs down, y runs left.
        {{0, 0}, {{{40, 55}, kRed}, {{40, 85}, kBlue}, {{60, 60}, 0u}}},
    };
    for (const auto& c : cases) {
        auto root = layerWith({0, 0, 100, 100});
        auto l = Layer::create();
        l->setBounds({0, 0, 40, 20});
        l->setAnchorPoint(c.anchor);
        l->setPosition({50, 50});
        l->setContents(split(20, 10));
        l->setTransform(gfx::Transform3D::rotation(M_PI / 2, 0, 0, 1));
        root->addSublayer(l);
        auto image = r.renderAt(*root, 0);
        for (const auto& [p, colour] : c.probes)
            EXPECT_EQ(px(image, p.x, p.y), colour) << "anchor " << c.anchor.x << " at " << p.x << "," << p.y;
    }
}

TEST(Renderer, SingleSidedLayersSeenFromBehindAreNotDrawn) {
    Renderer r;
    struct Case { gfx::Transform3D transform; bool doubleSided; std::uint32_t left; } cases[] = {
        {gfx::Transform3D::rotation(M_PI, 0, 1, 0), true, kBlue},   // mirrored
        {gfx::Transform3D::rotation(M_PI, 0, 1, 0), false, 0u},
        {gfx::Transform3D::concat(gfx::Transform3D::rotation(2.5, 0, 1, 0), gfx::Transform3D::perspective(-0.002)),
         false, 0u},
        {gfx::Transform3D::concat(gfx::Transform3D::rotation(0.3, 0, 1, 0), gfx::Transform3D::perspective(-0.002)),
         false, kRed},
    };
    for (const auto& c : cases) {
        auto root = layerWith({0, 0, 100, 60});
        auto l = layerWith({10, 10, 80, 40});
        l->setContents(split(20, 10));
        l->setDoubleSided(c.doubleSided);
        l->setTransform(c.transform);
        root->addSublayer(l);
        auto image = r.renderAt(*root, 0);
        EXPECT_EQ(px(image, 30, 30), c.left) << "double-sided " << c.doubleSided;
    }
}

// The homography of a layer placed in its superlayer, for checking where a
// point lands.
gfx::Point project(const Layer& l, gfx::Point p) {
    const auto& b = l.bounds();
    double ax = b.origin.x + l.anchorPoint().x * b.size.width, ay = b.origin.y + l.anchorPoint().y * b.size.height;
    auto m = gfx::Transform3D::concat(gfx::Transform3D::translation(-ax, -ay), l.transform());
    m = gfx::Transform3D::concat(m, gfx::Transform3D::translation(l.position().x, l.position().y));
    return *m.apply(p);
}

TEST(Renderer, PerspectiveLayerFlattensItsSubtreeAndKeepsItsOpacity) {
    Renderer r;
    auto root = layerWith({0, 0, 200, 200});
    auto card = layerWith({50, 50, 100, 100}, gfx::Color::white());
    card->setOpacity(0.5f);
    card->setTransform(gfx::Transform3D::concat(gfx::Transform3D::rotation(0.7, 0, 1, 0),
                                                gfx::Transform3D::perspective(-0.004)));
    card->addSublayer(layerWith({40, 40, 20, 20}, gfx::Color::red()));
    root->addSublayer(card);
    auto image = r.renderAt(*root, 0);
    gfx::Point centre = project(*card, {50, 50}), corner = project(*card, {15, 15});
    expectNear(px(image, centre.x, centre.y), 0x80800000u, 2, "child in the plane");
    expectNear(px(image, corner.x, corner.y), 0x80808080u, 2, "card");
    // The quad follows the projection: one edge nearer (longer) than the
    // other, each corner drawn, nothing beyond the edges.
    gfx::Point top0 = project(*card, {0, 0}), bottom0 = project(*card, {0, 100});
    gfx::Point top1 = project(*card, {100, 0}), bottom1 = project(*card, {100, 100});
    EXPECT_GT(std::fabs(std::fabs(bottom0.y - top0.y) - std::fabs(bottom1.y - top1.y)), 10);
    for (gfx::Point inside : {gfx::Point{6, 6}, gfx::Point{94, 6}, gfx::Point{6, 94}, gfx::Point{94, 94}}) {
        gfx::Point q = project(*card, inside);
        EXPECT_NEAR(double(alphaOf(px(image, q.x, q.y))), 128, 2) << inside.x << "," << inside.y;
    }
    for (gfx::Point outside : {gfx::Point{50, -6}, gfx::Point{50, 106}, gfx::Point{-6, 50}, gfx::Point{106, 50}}) {
        gfx::Point q = project(*card, outside);
        EXPECT_EQ(alphaOf(px(image, q.x, q.y)), 0u) << outside.x << "," << outside.y;
    }
}

TEST(Renderer, APerspectivePictureKeptFromFrameToFrameShowsOnlyTheNewDrawing) {
    // Cards of one size in perspective, drawn one after another by one
    // renderer (which keeps the flattened picture for the next) and each by
    // a renderer of its own: the same pixels, whatever the card before left
    // in the kept picture.
    auto card = [](int kind) {
        auto root = layerWith({0, 0, 200, 200}, gfx::Color::white());
        auto c = layerWith({50, 50, 100, 100});
        c->setTransform(gfx::Transform3D::concat(gfx::Transform3D::rotation(0.6, 0, 1, 0),
                                                 gfx::Transform3D::perspective(-0.004)));
        switch (kind) {
        case 0:   // opaque all over
            c->setContents(solid(100, 100, kRed));
            break;
        case 1:   // a small box only
            c->addSublayer(layerWith({40, 40, 20, 20}, gfx::Color::blue()));
            break;
        case 2:   // an opaque picture over its left half, a faded one beside it
            c->setContents(split(100, 100));
            c->setContentsGravity(layer::ContentsGravity::Left);
            c->addSublayer(layerWith({50, 0, 50, 100}, gfx::Color(0, 1, 0, 0.5f)));
            break;
        default:   // translucent all over
            c->setBackgroundColor(gfx::Color(0, 0, 0, 0.3f));
            break;
        }
        root->addSublayer(c);
        return root;
    };
    Renderer kept;
    for (int kind : {0, 1, 0, 2, 3, 2, 0, 3}) {
        SCOPED_TRACE(kind);
        auto root = card(kind);
        auto again = kept.renderAt(*root, 0);
        Renderer fresh;
        auto alone = fresh.renderAt(*root, 0);
        ASSERT_TRUE(again && alone);
        int differing = 0;
        for (int y = 0; y < 200; ++y)
            for (int x = 0; x < 200; ++x) differing += again->pixelAt(x, y) != alone->pixelAt(x, y);
        EXPECT_EQ(differing, 0);
    }
}

TEST(Renderer, TransformLayerKeepsItsSublayersIn3D) {
    Renderer r;
    // Height of the drawn column at x, in pixels with alpha.
    auto columnHeight = [](const gfx::ImagePtr& image, int x) {
        int n = 0;
        for (int y = 0; y < image->pixelSize().height; ++y) n += alphaOf(image->pixelAt(x, y)) > 128;
        return n;
    };
    int skew[2];
    for (int i = 0; i < 2; ++i) {
        auto root = layerWith({0, 0, 200, 200});
        auto container = Layer::create(i == 0 ? layer::LayerKind::Transform : layer::LayerKind::Plain);
        container->setFrame({0, 0, 200, 200});
        container->setTransform(gfx::Transform3D::perspective(-0.004));
        auto child = layerWith({50, 50, 100, 100}, gfx::Color::red());
        child->setTransform(gfx::Transform3D::rotation(0.8, 0, 1, 0));
        container->addSublayer(child);
        root->addSublayer(container);
        auto image = r.renderAt(*root, 0);
        // The child's turned edges: about 50·cos 0.8 ≈ 35 from the centre.
        skew[i] = std::abs(columnHeight(image, 100 - 25) - columnHeight(image, 100 + 25));
        EXPECT_GT(columnHeight(image, 100), 90);
    }
    EXPECT_GT(skew[0], 10);   // in perspective: one edge nearer than the other
    EXPECT_LE(skew[1], 1);    // flattened first: a plain squeeze
}

TEST(Renderer, PresentationAtATimeAgainstModelRendering) {
    auto root = layerWith({0, 0, 100, 100});
    auto mover = layerWith({0, 0, 20, 20}, gfx::Color::red());
    root->addSublayer(mover);
    auto slide = layer::BasicAnimation::make("position.x");
    slide->fromValue = 10.0;
    slide->toValue = 90.0;
    slide->duration = 1;
    mover->addAnimation(*slide, "slide");
    Renderer r;
    auto mid = r.renderAt(*root, 0.5);
    EXPECT_EQ(px(mid, 50, 10), kRed);
    EXPECT_EQ(px(mid, 10, 10), 0u);
    // The model keeps the layer at x 0..20; the root's own transform is left out.
    root->setTransform(gfx::Transform3D::rotation(0.3, 0, 0, 1));
    auto model = r.renderLayer(*root, 1, render::RenderMode::Model);
    ASSERT_TRUE(model);
    EXPECT_EQ(px(model, 10, 10), kRed);
    EXPECT_EQ(px(model, 50, 10), 0u);
    EXPECT_EQ(px(model, 1, 19), kRed);
}

TEST(Renderer, ALayerDrawnAgainUnchangedGivesItsPictureAgain) {
    // A page taken into a picture ahead of a turn: asked again while it
    // shows the same, it gives the same picture without drawing; any change
    // its picture would show (a colour, a place, new contents, a layer
    // added, another scale) draws it again, and the new picture is the one a
    // fresh renderer draws.
    auto page = layerWith({0, 0, 60, 40}, gfx::Color::white());
    auto box = layerWith({5, 5, 20, 10}, gfx::Color::red());
    auto picture = layerWith({30, 10, 20, 20});
    picture->setContents(split(8, 8));
    page->addSublayer(box);
    page->addSublayer(picture);
    Renderer r;
    const gfx::ImagePtr first = r.renderLayer(*page, 1);
    ASSERT_TRUE(first);
    const std::size_t drawn = r.layerPicturesDrawn();
    // Where the page itself stands does not show in its picture, nor a
    // layer made anew just as it was.
    page->setPosition({200, 300});
    box->removeFromSuperlayer();
    box = layerWith({5, 5, 20, 10}, gfx::Color::red());
    page->insertSublayer(box, 0);
    EXPECT_EQ(r.renderLayer(*page, 1), first);
    EXPECT_EQ(r.layerPicturesDrawn(), drawn);

    struct Change {
        const char* name;
        std::function<void()> apply;
        float scale;
    };
    Strong<Layer> extra;
    const std::vector<Change> changes = {
        {"a colour", [&] { box->setBackgroundColor(gfx::Color::blue()); }, 1},
        {"a place", [&] { box->setPosition({30, 25}); }, 1},
        {"new contents", [&] { picture->setContents(solid(8, 8, kRed)); }, 1},
        {"a layer added",
         [&] {
             extra = layerWith({40, 30, 10, 5}, gfx::Color::black());
             page->addSublayer(extra);
         },
         1},
        {"a layer hidden", [&] { extra->setHidden(true); }, 1},
        {"a layer made anew as a layer of another kind",
         [&] {
             box->removeFromSuperlayer();
             box = Layer::create(layer::LayerKind::Transform);
             box->setFrame({30, 25, 20, 10});
             box->setBackgroundColor(gfx::Color::blue());
             page->insertSublayer(box, 0);
         },
         1},
        {"another scale", [] {}, 2},
    };
    for (const Change& change : changes) {
        SCOPED_TRACE(change.name);
        r.renderLayer(*page, 1);
        change.apply();
        const std::size_t drawnBefore = r.layerPicturesDrawn();
        const gfx::ImagePtr after = r.renderLayer(*page, change.scale);
        EXPECT_EQ(r.layerPicturesDrawn(), drawnBefore + 1);
        const gfx::ImagePtr expected = Renderer().renderLayer(*page, change.scale);
        ASSERT_TRUE(after && expected);
        ASSERT_EQ(after->pixelSize(), expected->pixelSize());
        for (int y = 0; y < expected->pixelSize().height; ++y)
            for (int x = 0; x < expected->pixelSize().width; ++x)
                ASSERT_EQ(after->pixelAt(x, y), expected->pixelAt(x, y)) << x << "," << y;
        // And unchanged once more, the same picture.
        EXPECT_EQ(r.renderLayer(*page, change.scale), after);
    }

    // Cleared caches draw it anew.
    const gfx::ImagePtr kept = r.renderLayer(*page, 1);
    r.clearCaches();
    EXPECT_NE(r.renderLayer(*page, 1), kept);
}

TEST(Renderer, ALayerShowingOnlyAPictureOnePixelToOnePicturesAsThatPicture) {
    // A picture view of a page's picture (as a flip turns it) is pictured as
    // that picture, not drawn again; anything else it shows draws it. Either
    // way the picture is what drawing the layer gives.
    auto detailed = [](int w, int h, float scale) {
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
        for (int y = 0; y < h; ++y)
            for (int x = 0; x < w; ++x) {
                const std::uint32_t a = std::uint32_t(80 + (x * 7 + y * 3) % 176);
                const std::uint32_t r = a * std::uint32_t(x % 5) / 4, g = a * std::uint32_t(y % 3) / 2;
                pixels[std::size_t(y) * std::size_t(w) + std::size_t(x)] = a << 24 | r << 16 | g << 8 | (a / 2);
            }
        return gfx::Image::fromPixels({w, h}, std::move(pixels), scale);
    };
    struct Case {
        const char* name;
        std::function<void(Layer&)> set;
        float scale;
        bool same;
    };
    const auto asItIs = [](Layer&) {};
    const std::vector<Case> cases = {
        {"as it is", asItIs, 1, true},
        {"a picture of two pixels a point, pictured so", [&](Layer& l) { l.setContents(detailed(80, 60, 2)); }, 2,
         true},
        {"pictured at another scale", asItIs, 2, false},
        {"a background under it", [](Layer& l) { l.setBackgroundColor(gfx::Color::blue()); }, 1, false},
        {"a border",
         [](Layer& l) {
             l.setBorderWidth(2);
             l.setBorderColor(gfx::Color::red());
         },
         1, false},
        {"rounded corners", [](Layer& l) { l.setCornerRadius(6); }, 1, false},
        {"a shadow", [](Layer& l) { l.setShadowOpacity(0.5f); }, 1, false},
        {"half see-through", [](Layer& l) { l.setOpacity(0.5f); }, 1, false},
        {"a sublayer", [](Layer& l) { l.addSublayer(layerWith({4, 4, 8, 8}, gfx::Color::red())); }, 1, false},
        {"part of the picture", [](Layer& l) { l.setContentsRect({0, 0, 0.5f, 1}); }, 1, false},
        {"centred", [](Layer& l) { l.setContentsGravity(layer::ContentsGravity::Center); }, 1, false},
        {"a pixel wider than the picture", [](Layer& l) { l.setBounds({0, 0, 41, 30}); }, 1, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto l = layerWith({0, 0, 40, 30});
        l->setContents(detailed(40, 30, 1));
        c.set(*l);
        Renderer r;
        const gfx::ImagePtr picture = r.renderLayer(*l, c.scale);
        ASSERT_TRUE(picture);
        EXPECT_EQ(picture == l->contents(), c.same);
        const gfx::ImagePtr drawn = Renderer().renderAt(*l, base::RunLoop::main().now(), c.scale);
        ASSERT_TRUE(drawn);
        ASSERT_EQ(picture->pixelSize(), drawn->pixelSize());
        EXPECT_EQ(picture->scale(), drawn->scale());
        for (int y = 0; y < drawn->pixelSize().height; ++y)
            for (int x = 0; x < drawn->pixelSize().width; ++x)
                ASSERT_EQ(picture->pixelAt(x, y), drawn->pixelAt(x, y)) << x << "," << y;
    }
}

TEST(Renderer, ALayerShowingWhatAnotherShowedGivesThatLayersPicture) {
    // A page built off-screen ahead of a turn is pictured; the page shown
    // when the turn comes, made anew by other layers, takes that picture
    // while it shows the same looks (the same pictures) in the same places
    // and both showed. Otherwise it is drawn, as a fresh renderer draws it.
    const gfx::ImagePtr art = split(8, 8);
    auto makePage = [&](const std::function<void(Layer& page, Layer& box, Layer& picture)>& change) {
        auto page = layerWith({0, 0, 60, 40}, gfx::Color::white());
        auto box = layerWith({5, 5, 20, 10}, gfx::Color::red());
        auto picture = layerWith({30, 10, 20, 20});
        picture->setContents(art);
        page->addSublayer(box);
        page->addSublayer(picture);
        change(*page, *box, *picture);
        return page;
    };
    const auto asItIs = [](Layer&, Layer&, Layer&) {};
    struct Case {
        const char* name;
        std::function<void(Layer&, Layer&, Layer&)> ahead, shown;
        float scale;
        bool taken;
    };
    const std::vector<Case> cases = {
        {"the same looks in the same places", asItIs, asItIs, 1, true},
        {"placed elsewhere itself", asItIs, [](Layer& page, Layer&, Layer&) { page.setPosition({300, 200}); }, 1,
         true},
        {"a layer placed elsewhere", asItIs, [](Layer&, Layer& box, Layer&) { box.setPosition({30, 25}); }, 1,
         false},
        {"another colour", asItIs, [](Layer&, Layer& box, Layer&) { box.setBackgroundColor(gfx::Color::blue()); },
         1, false},
        {"a picture of the same pixels, but another",
         asItIs, [](Layer&, Layer&, Layer& picture) { picture.setContents(split(8, 8)); }, 1, false},
        {"a layer more", asItIs,
         [](Layer& page, Layer&, Layer&) { page.addSublayer(layerWith({40, 30, 10, 5}, gfx::Color::black())); }, 1,
         false},
        {"hidden when pictured ahead", [](Layer& page, Layer&, Layer&) { page.setHidden(true); }, asItIs, 1, false},
        {"hidden when asked", asItIs, [](Layer& page, Layer&, Layer&) { page.setHidden(true); }, 1, false},
        {"at another scale", asItIs, asItIs, 2, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Renderer r;
        auto ahead = makePage(c.ahead);
        const gfx::ImagePtr early = r.renderLayer(*ahead, 1);
        ASSERT_TRUE(early);
        auto shown = makePage(c.shown);
        const std::size_t drawn = r.layerPicturesDrawn();
        const gfx::ImagePtr picture = r.renderLayer(*shown, c.scale);
        EXPECT_EQ(picture == early, c.taken);
        EXPECT_EQ(r.layerPicturesDrawn() - drawn, c.taken ? 0u : 1u);
        const gfx::ImagePtr expected = Renderer().renderLayer(*shown, c.scale);
        ASSERT_EQ(bool(picture), bool(expected));
        if (!expected) continue;
        ASSERT_EQ(picture->pixelSize(), expected->pixelSize());
        for (int y = 0; y < expected->pixelSize().height; ++y)
            for (int x = 0; x < expected->pixelSize().width; ++x)
                ASSERT_EQ(picture->pixelAt(x, y), expected->pixelAt(x, y)) << x << "," << y;
    }
}

TEST(Renderer, TransitionBlendsTheCommittedPictureIntoTheLiveOne) {
    auto root = layerWith({0, 0, 100, 50});
    auto page = layerWith({0, 0, 100, 50});
    page->setContents(solid(4, 4, kRed));
    root->addSublayer(page);
    root->setWindowRoot(true);
    layer::Compositor::shared().commit();
    page->addAnimation(*layer::Transition::make(layer::TransitionType::Push, layer::TransitionSubtype::FromRight),
                       "animationPageChange");
    // Changes after the add are the "to" picture, even before any commit.
    page->setContents(solid(4, 4, kBlue));
    Renderer r;
    auto start = r.renderAt(*root, 0);
    EXPECT_EQ(px(start, 10, 25), kRed);
    EXPECT_EQ(px(start, 90, 25), kRed);
    auto mid = r.renderAt(*root, 0.125);   // halfway through the default 0.25 s
    EXPECT_EQ(px(mid, 10, 25), kRed);
    EXPECT_EQ(px(mid, 90, 25), kBlue);
    EXPECT_EQ(r.cachedPictureCount(), 1u);
    auto end = r.renderAt(*root, 0.25);
    EXPECT_EQ(px(end, 10, 25), kBlue);
    // Once the transition has gone, its picture goes too.
    page->removeAllAnimations();
    r.renderAt(*root, 0.25);
    EXPECT_EQ(r.cachedPictureCount(), 0u);

    // A layer never committed starts from an empty picture.
    auto fresh = layerWith({0, 0, 100, 50});
    fresh->setContents(solid(4, 4, kBlue));
    fresh->addAnimation(*layer::Transition::make(layer::TransitionType::Fade), "imageFade");
    auto faded = r.renderAt(*fresh, 0.125);
    expectNear(px(faded, 50, 25), 0x80000080u, 2, "fade from nothing");
}

// The ripple, drawn: stripes standing symmetrically about the centre stay
// symmetric under its round rings; halfway the rings bend the stripes in a
// band while the middle, where the water has calmed, is the plain blend of
// the two pictures; both ends are the pictures themselves, and a frame at a
// given time is the same whichever renderer draws it.
TEST(Renderer, RippleBendsBothPicturesInARingAboutTheCentre) {
    constexpr int W = 160, H = 120;
    std::vector<std::uint32_t> pixels(std::size_t(W) * H);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x)
            pixels[std::size_t(y) * W + x] = int(std::fabs(x + 0.5 - W / 2.0)) / 6 % 2 ? kRed : kWhite;
    const auto stripes = gfx::Image::fromPixels({W, H}, std::move(pixels));
    struct Scene {
        Strong<Layer> root, page;
    };
    auto sceneWith = [&](layer::TransitionType type) {
        Scene s{layerWith({0, 0, W, H}), layerWith({0, 0, W, H})};
        s.page->setContents(stripes);
        s.root->addSublayer(s.page);
        s.root->setWindowRoot(true);
        layer::Compositor::shared().commit();
        auto t = layer::Transition::make(type);
        t->duration = 1;
        s.page->addAnimation(*t, "imageFade");
        s.page->setContents(solid(4, 4, kBlue));
        return s;
    };
    const double t0 = base::RunLoop::main().now();
    Scene ripple = sceneWith(layer::TransitionType::RippleEffect);
    Scene fade = sceneWith(layer::TransitionType::Fade);
    Renderer r;
    auto channelGap = [](std::uint32_t a, std::uint32_t b) {
        int gap = 0;
        for (int shift : {24, 16, 8, 0}) gap = std::max(gap, std::abs(int((a >> shift) & 0xff) - int((b >> shift) & 0xff)));
        return gap;
    };

    auto half = r.renderAt(*ripple.root, t0 + 0.5);
    auto plain = r.renderAt(*fade.root, t0 + 0.5);
    ASSERT_TRUE(half && plain);
    int bent = 0;
    for (int y = 0; y < H; ++y) {
        for (int x = 0; x < W; ++x) {
            ASSERT_LE(channelGap(px(half, x, y), px(half, W - 1 - x, y)), 2) << x << "," << y;
            ASSERT_LE(channelGap(px(half, x, y), px(half, x, H - 1 - y)), 2) << x << "," << y;
            bent += channelGap(px(half, x, y), px(plain, x, y)) > 40;
        }
    }
    EXPECT_GT(bent, W * H / 20);
    for (auto [x, y] : {std::pair{80, 60}, std::pair{75, 58}, std::pair{86, 63}})
        EXPECT_LE(channelGap(px(half, x, y), px(plain, x, y)), 2) << x << "," << y;

    Renderer other;
    auto again = other.renderAt(*ripple.root, t0 + 0.5);
    ASSERT_TRUE(again);
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) ASSERT_EQ(px(again, x, y), px(half, x, y)) << x << "," << y;

    auto start = r.renderAt(*ripple.root, t0);
    auto end = r.renderAt(*ripple.root, t0 + 1 - 1e-9);
    for (int y = 0; y < H; y += 7) {
        for (int x = 0; x < W; x += 5) {
            EXPECT_EQ(px(start, x, y), stripes->pixelAt(x, y)) << x << "," << y;
            EXPECT_LE(channelGap(px(end, x, y), kBlue), 1) << x << "," << y;
        }
    }
}

TEST(Renderer, BitmapContentsShowWhatWasLastMarkedChanged) {
    auto bitmap = std::make_shared<gfx::Bitmap>(gfx::PixelSize{4, 4});
    auto fill = [&](std::uint32_t v) { std::fill(bitmap->pixels(), bitmap->pixels() + 16, v); };
    auto l = layerWith({0, 0, 8, 8});
    l->setContentsBitmap(bitmap);
    Renderer r;
    fill(kRed);
    bitmap->markChanged();
    EXPECT_EQ(px(r.renderAt(*l, 0), 4, 4), kRed);
    fill(kBlue);   // written but not yet marked
    EXPECT_EQ(px(r.renderAt(*l, 0), 4, 4), kRed);
    bitmap->markChanged();
    EXPECT_EQ(px(r.renderAt(*l, 0), 4, 4), kBlue);
    // A contents picture wins over the bitmap.
    l->setContents(solid(2, 2, kWhite));
    EXPECT_EQ(px(r.renderAt(*l, 0), 4, 4), kWhite);
}

// Bounds far past any picture size give no picture; the pixel size is never
// taken from an out-of-range conversion.
TEST(Renderer, LayersLargerThanAnyPictureRenderToNone) {
    Renderer r;
    for (gfx::Rect frame : {gfx::Rect{0, 0, 1e30f, 10}, gfx::Rect{0, 0, 10, 3e38f}, gfx::Rect{0, 0, 20000, 10}}) {
        auto l = layerWith(frame, gfx::Color::red());
        EXPECT_EQ(r.renderAt(*l, 0), nullptr) << frame.size.width << " x " << frame.size.height;
        EXPECT_EQ(r.renderAt(*layerWith({0, 0, 10, 10}), 0, 1e38f), nullptr);
    }
}

TEST(Renderer, CaptureScreenWritesTheUprightScreen) {
    std::string dir = std::getenv("BOOKLOOM_HOME");
    std::string path = dir + "/screen.png";
    EXPECT_FALSE(Renderer::captureScreen(path));   // no screen yet

    // A portrait window 40 × 60 with a red strip along its portrait top.
    auto window = layerWith({0, 0, 40, 60}, gfx::Color::white());
    window->addSublayer(layerWith({0, 0, 40, 10}, gfx::Color::red()));
    struct Case { int orientation; gfx::PixelSize size; gfx::Point red, white; } cases[] = {
        {1, {40, 60}, {20, 5}, {20, 30}},
        {2, {40, 60}, {20, 55}, {20, 5}},
        {3, {60, 40}, {5, 20}, {55, 20}},
        {4, {60, 40}, {55, 20}, {5, 20}},
    };
    for (const auto& c : cases) {
        Renderer::setScreenProvider([&] {
            render::Screen s;
            s.windows = {window.get()};
            s.size = {40, 60};
            s.interfaceOrientation = c.orientation;
            return std::optional<render::Screen>(s);
        });
        ASSERT_TRUE(Renderer::captureScreen(path)) << c.orientation;
        auto shot = gfx::Image::fromFile(path);
        gfx::Image::clearCaches();
        ASSERT_TRUE(shot);
        EXPECT_EQ(shot->pixelSize(), c.size) << c.orientation;
        EXPECT_EQ(px(shot, c.red.x, c.red.y), kRed) << c.orientation;
        EXPECT_EQ(px(shot, c.white.x, c.white.y), kWhite) << c.orientation;
        std::filesystem::remove(path);
    }
    EXPECT_FALSE(Renderer::captureScreen(dir + "/no/such/folder/screen.png"));
}

TEST(Renderer, PicturesOfAnUprightPageInATurnedScreenGoUnmasked) {
    // The decision itself: an upright or quarter-turned user space is not
    // turned against the pixels, even with the residue a quarter turn's
    // cosine leaves; any real slant is.
    auto matrix = [](double xx, double yx, double xy, double yy) {
        cairo_matrix_t m;
        cairo_matrix_init(&m, xx, yx, xy, yy, 3, 4);
        return m;
    };
    const double residue = std::cos(M_PI / 2);
    ASSERT_NE(residue, 0.0);
    EXPECT_FALSE(render::LayerPainter::turnedAgainstPixels(matrix(2, 0, 0, 2)));
    EXPECT_FALSE(render::LayerPainter::turnedAgainstPixels(matrix(0, 1, -1, 0)));
    EXPECT_FALSE(render::LayerPainter::turnedAgainstPixels(matrix(1, residue, -residue, 1)));
    EXPECT_FALSE(render::LayerPainter::turnedAgainstPixels(matrix(residue, -1, 1, residue)));
    EXPECT_TRUE(render::LayerPainter::turnedAgainstPixels(matrix(0.7, 0.7, -0.7, 0.7)));
    EXPECT_TRUE(render::LayerPainter::turnedAgainstPixels(matrix(1, 1e-3, 0, 1)));

    // A landscape page in a portrait screen turned a quarter either way, the
    // window turning it back by its interface turn (with or without the
    // residue): its picture lands upright and goes without a mask.
    struct Case {
        int orientation;
        double angle;
    } cases[] = {{3, M_PI / 2}, {4, -M_PI / 2}};
    for (const Case& c : cases) {
        for (bool exact : {true, false}) {
            gfx::AffineTransform turn = gfx::AffineTransform::rotation(c.angle);
            if (exact) turn = {float(std::round(turn.a)), float(std::round(turn.b)), float(std::round(turn.c)),
                               float(std::round(turn.d)), 0, 0};
            auto window = layerWith({0, 0, 40, 60}, gfx::Color::white());
            auto page = layerWith({0, 0, 60, 40});
            page->setPosition({20, 30});
            page->setTransform(gfx::Transform3D::fromAffine(turn));
            auto picture = layerWith({10, 5, 20, 10});
            picture->setContents(solid(20, 10, kRed));
            page->addSublayer(picture);
            window->addSublayer(page);
            render::Screen screen;
            screen.windows = {window.get()};
            screen.size = {40, 60};
            screen.interfaceOrientation = c.orientation;
            Renderer renderer;
            const std::uint64_t masked = render::LayerPainter::maskedPictureCount();
            auto shot = renderer.renderScreen(screen, 0);
            ASSERT_TRUE(shot);
            EXPECT_EQ(render::LayerPainter::maskedPictureCount(), masked) << c.orientation << " exact " << exact;
            EXPECT_EQ(px(shot, 10, 5), kRed) << c.orientation << " exact " << exact;
            EXPECT_EQ(px(shot, 29, 14), kRed) << c.orientation << " exact " << exact;
            EXPECT_EQ(px(shot, 9, 5), kWhite) << c.orientation << " exact " << exact;
            EXPECT_EQ(px(shot, 30, 15), kWhite) << c.orientation << " exact " << exact;
        }
    }
}

} // namespace

} // namespace renderer_test
