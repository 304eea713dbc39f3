// Transitions: names, the committed "from" picture, timing and callbacks,
// and the placement of the two pictures.
#include "LayerTestSupport.h"

#include "platform/layer/Layer.h"
#include "platform/layer/Transition.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>

using namespace layer;
using layertest::loop;
using layertest::now;
using layertest::recorder;
using Log = std::vector<std::string>;

TEST(Transitions, NamesInEffectNumberOrder) {
    const char* names[] = {"fade", "push", "reveal", "moveIn", "cube",
                           "suckEffect", "oglFlip", "rippleEffect", "pageCurl", "pageUnCurl"};
    for (int i = 0; i < 10; ++i) {
        auto t = Transition::typeNamed(names[i]);
        ASSERT_TRUE(t.has_value()) << names[i];
        EXPECT_EQ(static_cast<int>(*t), i);
        EXPECT_EQ(Transition::nameOf(*t), names[i]);
    }
    EXPECT_FALSE(Transition::typeNamed("Fade").has_value());
    EXPECT_EQ(Transition::subtypeNamed("fromBottom"), TransitionSubtype::FromBottom);
    EXPECT_EQ(Transition::subtypeNamed(""), TransitionSubtype::None);
    EXPECT_FALSE(Transition::subtypeNamed("fromright").has_value());
}

// The page is changed and the transition added in the same turn: the "from"
// picture is the tree as committed at the end of the turn before; "to" is
// the live tree, including changes made in the start callback.
TEST(Transitions, FromPictureIsTheLastCommit) {
    Log log;
    auto r = recorder(log, "T");
    auto root = Layer::create();
    root->setWindowRoot(true);
    auto page = Layer::create();
    page->setBounds({0, 0, 100, 80});
    page->setBackgroundColor(gfx::Color::red());
    auto oldItem = Layer::create();
    oldItem->setOpacity(0.5f);
    page->addSublayer(oldItem);
    root->addSublayer(page);
    loop().runUntilIdle();

    loop().advance(1);
    page->setBackgroundColor(gfx::Color::blue());
    oldItem->removeFromSuperlayer();
    oldItem.reset();
    page->addSublayer(Layer::create());
    page->addSublayer(Layer::create());
    auto t = Transition::make(TransitionType::Push, TransitionSubtype::FromRight);
    t->delegate = r;
    r->onStart = [&] { page->setBackgroundColor(gfx::Color::green()); };
    page->addAnimation(*t, "animationPageChange");

    auto frame = page->transitionAt(now());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->type, TransitionType::Push);
    EXPECT_EQ(frame->subtype, TransitionSubtype::FromRight);
    EXPECT_EQ(frame->key, "animationPageChange");
    ASSERT_NE(frame->from, nullptr);
    EXPECT_EQ(frame->from->state.backgroundColor, gfx::Color::red());
    ASSERT_EQ(frame->from->sublayers.size(), 1u);   // the removed item is still in it
    EXPECT_EQ(frame->from->sublayers[0]->state.opacity, 0.5f);

    // Later commits leave the picture alone; the start callback's change is
    // live.
    loop().runUntilIdle();
    frame = page->transitionAt(now());
    ASSERT_TRUE(frame.has_value());
    EXPECT_EQ(frame->from->state.backgroundColor, gfx::Color::red());
    EXPECT_EQ(page->evaluate(now()).backgroundColor, gfx::Color::green());
    EXPECT_EQ(page->committedSnapshot()->sublayers.size(), 2u);

    // Duration 0 lasts 0.25 s, linear.
    EXPECT_NEAR(page->transitionAt(now() + 0.125)->progress, 0.5, 1e-9);
    loop().advance(1);
    EXPECT_EQ(log, (Log{"start T @1", "stop T YES @1.25"}));
    EXPECT_FALSE(page->transitionAt(now()).has_value());
}

TEST(Transitions, NeverCommittedAndReplaced) {
    Log log;
    auto a = recorder(log, "A"), b = recorder(log, "B");
    auto l = Layer::create();
    Transition fade;
    fade.duration = 1;
    fade.delegate = a;
    l->addAnimation(fade, "imageFade");
    EXPECT_EQ(l->transitionAt(now())->from, nullptr);   // an empty picture
    loop().advance(0.5);
    Transition next = fade;
    next.delegate = b;
    l->addAnimation(next, "imageFade");
    EXPECT_NE(l->transitionAt(now())->from, nullptr);
    loop().advance(2);
    EXPECT_EQ(log, (Log{"start A @0", "start B @0.5", "stop A NO @0.5", "stop B YES @1.5"}));
}

namespace {

gfx::Point place(const TransitionPart& part, gfx::Point p) { return part.transform.apply(p).value(); }

const TransitionPart* find(const std::vector<TransitionPart>& parts, TransitionPart::Picture pic) {
    for (const auto& p : parts)
        if (p.picture == pic) return &p;
    return nullptr;
}

} // namespace

// Where the top-left corner of each picture goes, a quarter of the way
// through, on bounds of 100 × 80.
TEST(Transitions, SlidingPlacements) {
    using P = TransitionPart::Picture;
    struct Row {
        TransitionType type;
        TransitionSubtype subtype;
        gfx::Point from, to;
        P top;   // drawn last
    };
    const Row rows[] = {
        {TransitionType::Push, TransitionSubtype::FromRight, {-25, 0}, {75, 0}, P::To},
        {TransitionType::Push, TransitionSubtype::FromLeft, {25, 0}, {-75, 0}, P::To},
        {TransitionType::Push, TransitionSubtype::None, {25, 0}, {-75, 0}, P::To},
        {TransitionType::Push, TransitionSubtype::FromTop, {0, 20}, {0, -60}, P::To},
        {TransitionType::Push, TransitionSubtype::FromBottom, {0, -20}, {0, 60}, P::To},
        {TransitionType::Reveal, TransitionSubtype::FromRight, {-25, 0}, {0, 0}, P::From},
        {TransitionType::MoveIn, TransitionSubtype::FromRight, {0, 0}, {75, 0}, P::To},
        {TransitionType::MoveIn, TransitionSubtype::FromBottom, {0, 0}, {0, 60}, P::To},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(std::string(Transition::nameOf(row.type)) + " " + std::string(Transition::nameOf(row.subtype)));
        TransitionFrame f;
        f.type = row.type;
        f.subtype = row.subtype;
        f.progress = 0.25;
        const auto parts = f.parts({100, 80});
        ASSERT_EQ(parts.size(), 2u);
        const gfx::Point from = place(*find(parts, P::From), {0, 0});
        const gfx::Point to = place(*find(parts, P::To), {0, 0});
        EXPECT_NEAR(from.x, row.from.x, 1e-4);
        EXPECT_NEAR(from.y, row.from.y, 1e-4);
        EXPECT_NEAR(to.x, row.to.x, 1e-4);
        EXPECT_NEAR(to.y, row.to.y, 1e-4);
        EXPECT_EQ(parts.back().picture, row.top);
    }
    TransitionFrame fade;
    fade.progress = 0.25;
    const auto parts = fade.parts({100, 80});
    EXPECT_FLOAT_EQ(find(parts, P::From)->opacity, 0.75f);
    EXPECT_FLOAT_EQ(find(parts, P::To)->opacity, 0.25f);
}

// The 3D and folding types start on the old picture and end on the new one.
TEST(Transitions, ThreeDimensionalAndFoldingTypes) {
    using P = TransitionPart::Picture;
    const gfx::Size size{100, 80};
    auto visibleAt = [&](TransitionType type, TransitionSubtype sub, double p) {
        TransitionFrame f;
        f.type = type;
        f.subtype = sub;
        f.progress = p;
        return f.parts(size);
    };
    auto flat = [](const TransitionPart& part) {
        // The picture lies flat and in place: its corners map to themselves.
        for (gfx::Point c : {gfx::Point{0, 0}, gfx::Point{100, 0}, gfx::Point{0, 80}, gfx::Point{100, 80}}) {
            auto q = part.transform.apply(c);
            if (!q || std::fabs(q->x - c.x) > 1e-3 || std::fabs(q->y - c.y) > 1e-3) return false;
        }
        return part.clip.empty() && part.opacity > 0.999f;
    };
    for (auto type : {TransitionType::Cube, TransitionType::OglFlip}) {
        for (auto sub : {TransitionSubtype::FromRight, TransitionSubtype::FromLeft, TransitionSubtype::FromTop,
                         TransitionSubtype::FromBottom}) {
            SCOPED_TRACE(int(type) * 10 + int(sub));
            auto start = visibleAt(type, sub, 0);
            EXPECT_TRUE(flat(*find(start, P::From)));
            auto end = visibleAt(type, sub, 1);
            EXPECT_TRUE(flat(*find(end, P::To)));
        }
    }
    // Half-way through a cube turning in from the right, the two faces meet
    // at the shared edge in the middle, and the old face's far (left) edge is
    // shrunk by the perspective.
    auto half = visibleAt(TransitionType::Cube, TransitionSubtype::FromRight, 0.5);
    const auto& from = *find(half, P::From);
    const auto& to = *find(half, P::To);
    EXPECT_NEAR(from.transform.apply({100, 40})->x, to.transform.apply({0, 40})->x, 1e-3);
    // The new face joins the old one on the subtype's side.
    struct Edge {
        TransitionSubtype sub;
        gfx::Point fromEdge, toEdge;
    };
    for (const Edge& e : {Edge{TransitionSubtype::FromRight, {100, 40}, {0, 40}},
                          Edge{TransitionSubtype::FromLeft, {0, 40}, {100, 40}},
                          Edge{TransitionSubtype::FromTop, {50, 0}, {50, 80}},
                          Edge{TransitionSubtype::FromBottom, {50, 80}, {50, 0}}}) {
        auto parts = visibleAt(TransitionType::Cube, e.sub, 0.5);
        const auto a = find(parts, P::From)->transform.apply(e.fromEdge).value();
        const auto b = find(parts, P::To)->transform.apply(e.toEdge).value();
        EXPECT_NEAR(a.x, b.x, 1e-3) << int(e.sub);
        EXPECT_NEAR(a.y, b.y, 1e-3) << int(e.sub);
    }
    const float leftEdge = from.transform.apply({0, 80})->y - from.transform.apply({0, 0})->y;
    const float rightEdge = from.transform.apply({100, 80})->y - from.transform.apply({100, 0})->y;
    EXPECT_LT(leftEdge, rightEdge);
    EXPECT_LT(from.transform.apply({0, 40})->x, from.transform.apply({100, 40})->x);
    // The flip shows one picture at a time.
    EXPECT_EQ(visibleAt(TransitionType::OglFlip, TransitionSubtype::FromRight, 0.4).front().picture, P::From);
    EXPECT_EQ(visibleAt(TransitionType::OglFlip, TransitionSubtype::FromRight, 0.6).front().picture, P::To);

    // Page curl: at 0 the old page lies whole over the new one; half-way the
    // folded part is mirrored across the fold; at 1 nothing of it is left.
    auto curl0 = visibleAt(TransitionType::PageCurl, TransitionSubtype::FromRight, 0);
    EXPECT_EQ(curl0.front().picture, P::To);
    EXPECT_EQ(curl0.size(), 2u);
    EXPECT_EQ(curl0[1].clip.size(), 4u);
    auto curl = visibleAt(TransitionType::PageCurl, TransitionSubtype::FromRight, 0.5);
    ASSERT_EQ(curl.size(), 3u);
    EXPECT_TRUE(curl[2].backFace);
    // The fold through the centre mirrors the bottom-right corner onto the
    // top-left one.
    auto mirrored = curl[2].transform.apply({100, 80});
    EXPECT_NEAR(mirrored->x, 0, 1e-3);
    EXPECT_NEAR(mirrored->y, 0, 1e-3);
    auto curl1 = visibleAt(TransitionType::PageCurl, TransitionSubtype::FromRight, 1);
    EXPECT_FLOAT_EQ(curl1[1].opacity, 0);
    auto uncurl1 = visibleAt(TransitionType::PageUnCurl, TransitionSubtype::FromRight, 1);
    EXPECT_EQ(uncurl1[1].picture, P::To);
    EXPECT_EQ(uncurl1[1].clip.size(), 4u);

    // Suck: the old picture shrinks to the bottom centre and fades.
    auto suck = visibleAt(TransitionType::SuckEffect, TransitionSubtype::None, 0.5);
    const auto& old = *find(suck, P::From);
    EXPECT_FLOAT_EQ(old.opacity, 0.5f);
    EXPECT_NEAR(old.transform.apply({50, 80})->x, 50, 1e-3);
    EXPECT_NEAR(old.transform.apply({50, 80})->y, 80, 1e-3);
    EXPECT_NEAR(old.transform.apply({0, 0})->x, 25, 1e-3);
}

// The ripple: both pictures under one ripple, blended as a fade; still at
// both ends, its rings spreading from the centre until they have passed the
// corners, and moving points only inside its band and never further than
// its amplitude.
TEST(Transitions, RippleSpreadsFromTheCentreAndStillsAtBothEnds) {
    using P = TransitionPart::Picture;
    const gfx::Size size{200, 120};
    const double reach = std::hypot(100.0, 60.0);   // centre to corner
    auto framed = [&](double p) {
        TransitionFrame f;
        f.type = TransitionType::RippleEffect;
        f.progress = p;
        return f.parts(size);
    };
    double lastFront = -1;
    for (double p : {0.0, 0.1, 0.25, 0.5, 0.75, 0.9, 1.0}) {
        SCOPED_TRACE(p);
        const auto parts = framed(p);
        ASSERT_EQ(parts.size(), 2u);
        const auto& from = *find(parts, P::From);
        const auto& to = *find(parts, P::To);
        EXPECT_FLOAT_EQ(from.opacity, float(1 - p));
        EXPECT_FLOAT_EQ(to.opacity, float(p));
        ASSERT_TRUE(from.ripple && to.ripple);
        const Ripple& r = *from.ripple;
        EXPECT_EQ(r.centre, (gfx::Point{100, 60}));
        EXPECT_EQ(r.front, to.ripple->front);
        EXPECT_EQ(r.amplitude, to.ripple->amplitude);
        EXPECT_GT(r.front, lastFront);   // the rings only spread
        lastFront = r.front;
        // Sampled every half point out to past the corners.
        double largest = 0;
        for (double d = 0; d < reach + 10; d += 0.5) {
            const double s = r.shift(d);
            largest = std::max(largest, std::fabs(s));
            EXPECT_LE(std::fabs(s), r.amplitude + 1e-6) << d;
            if (d < r.inner() || d > r.outer()) {
                EXPECT_EQ(s, 0) << d;
            }
        }
        if (p == 0 || p == 1) {
            EXPECT_EQ(largest, 0);
        } else {
            EXPECT_GT(largest, 0);
        }
    }
    // Halfway the water rises most: its largest move is a good part of the
    // amplitude, which is itself a visible fraction of the picture.
    const Ripple half = *framed(0.5).front().ripple;
    EXPECT_GE(half.amplitude, 200 / 50.0);
    EXPECT_GT(half.amplitude, framed(0.25).front().ripple->amplitude);
    // At the end the band lies wholly past the corners.
    EXPECT_GE(framed(1).front().ripple->inner(), reach);
    // No other type carries a ripple.
    for (int t = 0; t < 10; ++t) {
        if (TransitionType(t) == TransitionType::RippleEffect) continue;
        TransitionFrame f;
        f.type = TransitionType(t);
        f.progress = 0.5;
        for (const auto& part : f.parts(size)) EXPECT_FALSE(part.ripple.has_value()) << t;
    }
}
