// Presentation values at chosen times for each kind of animation.
#include "LayerTestSupport.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/KeyPath.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/Wiggle.h"
#include "platform/layer/Layer.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

using namespace layer;
using layertest::loop;

namespace {

double opacityAt(const Layer& l, double t) { return l.evaluate(t).opacity; }
double numberAt(const Layer& l, const char* path, double t) {
    return l.presentationValue(path, t)->number().value();
}

base::Strong<Layer> makeLayer() {
    auto l = Layer::create();
    l->setBounds({0, 0, 100, 50});
    l->setPosition({200, 100});
    l->setOpacity(0.9f);
    return l;
}

BasicAnimation fade(double duration) {
    BasicAnimation a("opacity");
    a.fromValue = 0.0;
    a.toValue = 1.0;
    a.duration = duration;
    return a;
}

} // namespace

// One basic opacity animation from 0 to 1 over 1 s, with the timing fields
// of each row; the model opacity is 0.9.
TEST(Timing, BasicMediaTimingTable) {
    struct Row {
        const char* name;
        std::function<void(BasicAnimation&)> setup;
        std::vector<std::pair<double, double>> expect;   // time → opacity
    };
    const double model = 0.9;
    const std::vector<Row> rows = {
        {"repeat 2.5, fill forwards, kept",
         [](BasicAnimation& a) {
             a.repeatCount = 2.5f;
             a.fillMode = FillMode::Forwards;
             a.removedOnCompletion = false;
         },
         {{0.25, 0.25}, {1.25, 0.25}, {2.4, 0.4}, {2.5, 0.5}, {9, 0.5}}},
        {"repeat for ever",
         [](BasicAnimation& a) { a.repeatCount = std::numeric_limits<float>::infinity(); },
         {{0.3, 0.3}, {7.3, 0.3}, {1000.75, 0.75}}},
        {"autoreverse, fill forwards, kept",
         [](BasicAnimation& a) {
             a.autoreverses = true;
             a.fillMode = FillMode::Forwards;
             a.removedOnCompletion = false;
         },
         {{0.5, 0.5}, {1.25, 0.75}, {1.75, 0.25}, {3, 0}}},
        {"autoreverse, repeat 1.5",
         [](BasicAnimation& a) {
             a.autoreverses = true;
             a.repeatCount = 1.5f;
             a.fillMode = FillMode::Forwards;
             a.removedOnCompletion = false;
         },
         {{2.5, 0.5}, {3, 1}, {5, 1}}},
        {"fill forwards, removed on completion",
         [](BasicAnimation& a) { a.fillMode = FillMode::Forwards; },
         {{0.5, 0.5}, {1, model}, {2, model}}},
        {"fill removed, kept",
         [](BasicAnimation& a) { a.removedOnCompletion = false; },
         {{0.999, 0.999}, {1, model}}},
        {"delayed begin, fill backwards",
         [](BasicAnimation& a) {
             a.beginTime = 2;
             a.fillMode = FillMode::Backwards;
         },
         {{1, 0}, {2.5, 0.5}, {3.5, model}}},
        {"delayed begin, no fill",
         [](BasicAnimation& a) { a.beginTime = 2; },
         {{1, model}, {2.25, 0.25}}},
        {"zero duration lasts 0.25 s",
         [](BasicAnimation& a) {
             a.duration = 0;
             a.fillMode = FillMode::Forwards;
             a.removedOnCompletion = false;
         },
         {{0.125, 0.5}, {0.25, 1}}},
        {"repeat duration 1.5",
         [](BasicAnimation& a) {
             a.repeatDuration = 1.5;
             a.fillMode = FillMode::Forwards;
             a.removedOnCompletion = false;
         },
         {{1.25, 0.25}, {4, 0.5}}},
        {"animation speed 2",
         [](BasicAnimation& a) { a.speed = 2; },
         {{0.25, 0.5}, {0.5, model}}},
        {"ease in",
         [](BasicAnimation& a) { a.timingFunction = TimingFunction::easeIn(); },
         {{0.5, 0.3153568}}},
        {"ease out",
         [](BasicAnimation& a) { a.timingFunction = TimingFunction::easeOut(); },
         {{0.5, 0.6846432}}},
        {"ease in and out, per cycle",
         [](BasicAnimation& a) {
             a.timingFunction = TimingFunction::easeInOut();
             a.repeatCount = 2;
         },
         {{0.25, 0.1291619}, {1.25, 0.1291619}, {1.5, 0.5}}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        auto l = makeLayer();
        BasicAnimation a = fade(1);
        row.setup(a);
        l->addAnimation(a, "fade");
        for (auto [t, v] : row.expect) EXPECT_NEAR(opacityAt(*l, t), v, 1e-5) << "at t = " << t;
    }
}

TEST(Timing, MissingEndsTakeTheValueBuiltSoFar) {
    auto l = makeLayer();
    BasicAnimation to("position.x");
    to.toValue = 300.0;
    to.duration = 1;
    l->addAnimation(to, "to");
    EXPECT_NEAR(numberAt(*l, "position.x", 0.5), 250, 1e-4);
    // A later animation of a sub-path works on the value built so far, and
    // the later animation on one key path wins.
    BasicAnimation y("position");
    y.fromValue = gfx::Point(0, 0);
    y.toValue = gfx::Point(0, 40);
    y.duration = 1;
    l->addAnimation(y, "y");
    EXPECT_NEAR(numberAt(*l, "position.y", 0.5), 20, 1e-4);
    EXPECT_NEAR(numberAt(*l, "position.x", 0.5), 0, 1e-4);
}

TEST(Timing, TransformSubPathsKeepPerspectiveAndScale) {
    auto l = makeLayer();
    gfx::Transform3D t = gfx::Transform3D::rotation(0.3, 0, 0, 1);
    t.m34 = 0.002f;
    l->setTransform(t);
    BasicAnimation flip("transform.rotation.y");
    flip.fromValue = M_PI / 2;
    flip.toValue = 0.0;
    flip.duration = 1;
    l->addAnimation(flip, "flip");
    const gfx::Transform3D shown = l->evaluate(0.5).transform;
    EXPECT_NEAR(shown.component(gfx::TransformComponent::RotationY), M_PI / 4, 1e-4);
    EXPECT_NEAR(shown.component(gfx::TransformComponent::RotationZ), 0.3, 1e-4);
    EXPECT_NEAR(shown.decompose()->perspective[2], 0.002, 1e-6);
    // The model is untouched.
    EXPECT_EQ(l->transform(), t);

    auto s = makeLayer();
    s->setTransform(gfx::Transform3D::scale(2, 2));
    BasicAnimation spin("transform.rotation");
    spin.fromValue = 0.0;
    spin.toValue = 1.0;
    spin.duration = 1;
    s->addAnimation(spin, "spin");
    const gfx::Transform3D spun = s->evaluate(0.5).transform;
    EXPECT_NEAR(spun.component(gfx::TransformComponent::RotationZ), 0.5, 1e-4);
    EXPECT_NEAR(spun.component(gfx::TransformComponent::Scale), 2, 1e-4);
}

TEST(Timing, KeyframeModes) {
    auto l = makeLayer();
    KeyframeAnimation linear("position.x");
    linear.values = {0.0, 10.0, 0.0, 10.0};
    linear.duration = 1;
    l->addAnimation(linear, "k");
    EXPECT_NEAR(numberAt(*l, "position.x", 1.0 / 6), 5, 1e-4);
    EXPECT_NEAR(numberAt(*l, "position.x", 1.0 / 3), 10, 1e-4);

    // Catmull-Rom with the end values doubled: 0.5 × (10·0.5 + 40·0.25 −
    // 30·0.125) = 5.625 half-way through the first segment; the spline still
    // passes through every value at its key time.
    KeyframeAnimation cubic = linear;
    cubic.calculationMode = CalculationMode::Cubic;
    l->addAnimation(cubic, "k");
    EXPECT_NEAR(numberAt(*l, "position.x", 1.0 / 6), 5.625, 1e-4);
    EXPECT_NEAR(numberAt(*l, "position.x", 2.0 / 3), 0, 1e-4);
    EXPECT_NEAR(numberAt(*l, "position.x", 0.5), 5, 1e-4);

    // Cubic points with uneven key times: each point at its key time.
    KeyframeAnimation path("position");
    path.values = {gfx::Point(0, 0), gfx::Point(100, 50), gfx::Point(120, 200)};
    path.keyTimes = {0, 0.25, 1};
    path.calculationMode = CalculationMode::Cubic;
    path.duration = 2;
    l->addAnimation(path, "k");
    auto p = l->evaluate(0.5).position;
    EXPECT_NEAR(p.x, 100, 1e-3);
    EXPECT_NEAR(p.y, 50, 1e-3);
    p = l->evaluate(1.9).position;
    EXPECT_GT(p.y, 50);
    EXPECT_LT(p.y, 200);

    // Key times that start late and end beyond 1: the first value shows
    // before the first key time, and the last value is never reached.
    KeyframeAnimation late("opacity");
    late.values = {0.0, 0.5, 1.0};
    late.keyTimes = {0.2, 0.6, 1.4};
    late.duration = 1;
    late.fillMode = FillMode::Forwards;
    late.removedOnCompletion = false;
    l->addAnimation(late, "late");
    EXPECT_NEAR(opacityAt(*l, 0.1), 0, 1e-6);
    EXPECT_NEAR(opacityAt(*l, 0.4), 0.25, 1e-6);
    EXPECT_NEAR(opacityAt(*l, 5), 0.75, 1e-6);

    // Discrete holds each value until the next key time; paced spaces by
    // distance (0 → 10 → 40: the second value at a third of the time).
    KeyframeAnimation discrete("position.y");
    discrete.values = {1.0, 2.0, 3.0};
    discrete.calculationMode = CalculationMode::Discrete;
    discrete.duration = 1;
    l->addAnimation(discrete, "d");
    EXPECT_NEAR(numberAt(*l, "position.y", 0.49), 1, 1e-6);
    EXPECT_NEAR(numberAt(*l, "position.y", 0.5), 2, 1e-6);
    KeyframeAnimation paced("position.y");
    paced.values = {0.0, 10.0, 40.0};
    paced.keyTimes = {0, 0.9, 1};
    paced.calculationMode = CalculationMode::Paced;
    paced.duration = 1;
    l->addAnimation(paced, "d");
    EXPECT_NEAR(numberAt(*l, "position.y", 0.25), 10, 1e-4);
}

TEST(Timing, PathWithAutomaticRotation) {
    auto l = makeLayer();
    l->setValueForKeyPath("transform.rotation", 0.1);
    // Two straight segments, 100 then 50 long: paced by arc length since the
    // key times do not match the three vertices.
    BezierPath path;
    path.moveTo({0, 0});
    path.lineTo({100, 0});
    path.lineTo({100, 50});
    KeyframeAnimation move("position");
    move.path = path;
    move.keyTimes = {0, 1};
    move.rotationMode = RotationMode::Auto;
    move.duration = 3;
    l->addAnimation(move, "move");
    auto at = [&](double t) { return l->evaluate(t); };
    EXPECT_NEAR(at(1.5).position.x, 75, 0.05);
    EXPECT_NEAR(at(1.5).position.y, 0, 0.05);
    EXPECT_NEAR(at(1.5).transform.component(gfx::TransformComponent::RotationZ), 0.1, 1e-4);
    EXPECT_NEAR(at(2.4).position.x, 100, 0.05);
    EXPECT_NEAR(at(2.4).position.y, 20, 0.05);
    EXPECT_NEAR(at(2.4).transform.component(gfx::TransformComponent::RotationZ), 0.1 + M_PI / 2, 1e-4);

    // The chain of the spline movement: P0, P2 as ends, P1 as both controls;
    // its direction vanishes at the start and is taken from the path there.
    BezierPath chain;
    chain.moveTo({0, 0});
    chain.curveTo({0, 0}, {100, 0}, {100, 100});
    KeyframeAnimation curve("position");
    curve.path = chain;
    curve.keyTimes = {0, 0.5, 1};
    curve.rotationMode = RotationMode::Auto;
    curve.duration = 1;
    curve.fillMode = FillMode::Forwards;
    curve.removedOnCompletion = false;
    l->addAnimation(curve, "move");
    EXPECT_NEAR(at(0).transform.component(gfx::TransformComponent::RotationZ), 0.1, 1e-3);
    EXPECT_NEAR(at(5).position.x, 100, 1e-3);
    EXPECT_NEAR(at(5).position.y, 100, 1e-3);
    EXPECT_NEAR(at(5).transform.component(gfx::TransformComponent::RotationZ), 0.1 + M_PI / 2, 1e-3);

    // Key times matching the vertices: vertex k at key time k.
    KeyframeAnimation timed("position");
    timed.path = path;
    timed.keyTimes = {0, 0.8, 1};
    timed.duration = 1;
    l->addAnimation(timed, "move");
    EXPECT_NEAR(at(0.4).position.x, 50, 0.05);
    EXPECT_NEAR(at(0.9).position.y, 25, 0.05);
}

// A group with children that begin later, a zero-duration child and a child
// that ends with its group.
TEST(Timing, GroupChildren) {
    auto l = makeLayer();
    auto fadeIn = std::make_shared<BasicAnimation>(fade(1));   // 0…1 s, no fill
    auto slide = BasicAnimation::make("position.x");           // 1…2 s, no fill
    slide->fromValue = 0.0;
    slide->toValue = 100.0;
    slide->beginTime = 1;
    slide->duration = 1;
    auto step = BasicAnimation::make("bounds.size.width");     // instant at 0.5 s
    step->toValue = 50.0;
    step->beginTime = 0.5;
    step->duration = 0;
    step->fillMode = FillMode::Forwards;
    auto turn = BasicAnimation::make("transform.rotation.z");  // 1.5…2 s, no fill
    turn->fromValue = 0.0;
    turn->toValue = 1.0;
    turn->beginTime = 1.5;
    turn->duration = 0.5;
    AnimationGroup group;
    group.animations = {fadeIn, slide, step, turn};
    group.duration = 2;
    group.beginTime = 1;   // the whole group starts 1 s late
    group.fillMode = FillMode::Forwards;
    group.removedOnCompletion = false;
    l->addAnimation(group, "group");

    struct Expect {
        double t, opacity, x, width, rotation;
    };
    const Expect table[] = {
        {0.5, 0.9, 200, 100, 0},      // group not begun
        {1.25, 0.25, 200, 100, 0},    // step not yet
        {1.5, 0.5, 200, 50, 0},       // the step at its begin
        {2.5, 0.9, 50, 50, 0},        // fade over, slide half-way
        {2.75, 0.9, 75, 50, 0.5},
        {5.0, 0.9, 100, 50, 1},       // group ended: children ending with it hold
    };
    for (const auto& e : table) {
        SCOPED_TRACE(e.t);
        const LayerState s = l->evaluate(e.t);
        EXPECT_NEAR(s.opacity, e.opacity, 1e-5);
        EXPECT_NEAR(s.position.x, e.x, 1e-3);
        EXPECT_NEAR(s.bounds.size.width, e.width, 1e-3);
        EXPECT_NEAR(s.transform.component(gfx::TransformComponent::RotationZ), e.rotation, 1e-4);
    }

    // A child repeating "as long as its group" (the largest float), swinging
    // to and fro inside a group that repeats twice.
    auto swing = KeyframeAnimation::make("transform.rotation.z");
    swing->values = {0.1, -0.1};
    swing->duration = 0.25;
    swing->autoreverses = true;
    swing->repeatCount = std::numeric_limits<float>::max();
    AnimationGroup shake;
    shake.animations = {swing};
    shake.duration = 1;
    shake.repeatCount = 2;
    auto s = makeLayer();
    s->addAnimation(shake, "shake");
    EXPECT_NEAR(s->evaluate(0.125).transform.component(gfx::TransformComponent::RotationZ), 0, 1e-4);
    EXPECT_NEAR(s->evaluate(0.25).transform.component(gfx::TransformComponent::RotationZ), -0.1, 1e-4);
    EXPECT_NEAR(s->evaluate(1.5).transform.component(gfx::TransformComponent::RotationZ), 0.1, 1e-4);
    EXPECT_NEAR(s->evaluate(2.5).transform.component(gfx::TransformComponent::RotationZ), 0, 1e-4);
}

TEST(Timing, PresentationNeedsACommitInAWindow) {
    auto root = Layer::create();
    auto child = Layer::create();
    root->addSublayer(child);
    loop().runUntilIdle();
    EXPECT_FALSE(child->presentation().has_value());
    root->setWindowRoot(true);
    EXPECT_FALSE(child->presentation().has_value());
    loop().runUntilIdle();
    ASSERT_TRUE(child->presentation().has_value());
    // A layer that joins the window later gets one at the next commit.
    auto late = Layer::create();
    child->addSublayer(late);
    EXPECT_FALSE(late->presentation().has_value());
    loop().runUntilIdle();
    EXPECT_TRUE(late->presentation().has_value());
}

TEST(Timing, WiggleRepeatsForEver) {
    auto l = makeLayer();
    l->setValueForKeyPath("transform.rotation", 0.2);
    wiggle(*l);
    EXPECT_EQ(l->animationKeys(), (std::vector<std::string>{"wiggle"}));
    auto z = [&](double t) { return l->evaluate(t).transform.component(gfx::TransformComponent::RotationZ); };
    EXPECT_NEAR(z(0.0625), 0.05, 1e-5);
    EXPECT_NEAR(z(100.1875), -0.05, 1e-5);
    l->removeAnimation(kWiggleKey);
    EXPECT_NEAR(z(100.1875), 0.2, 1e-5);
}
