// The order of animation start and stop callbacks.
#include "LayerTestSupport.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"

#include <gtest/gtest.h>

#include <limits>

using namespace layer;
using layertest::loop;
using layertest::now;
using layertest::recorder;
using Log = std::vector<std::string>;

namespace {

BasicAnimation fade(double duration, const std::shared_ptr<AnimationDelegate>& delegate) {
    BasicAnimation a("opacity");
    a.fromValue = 0.0;
    a.toValue = 1.0;
    a.duration = duration;
    a.delegate = delegate;
    return a;
}

// Runs the loop to `t`, then records a queue item's turn in the log.
void mark(Log& log, double at, const std::string& text) {
    loop().performOwning(at - now(), [&log, text] { log.push_back(text + " @" + layertest::Recorder::fmt(now())); });
}

} // namespace

// Add with a delayed start: no call inside add; start at the begin, stop YES
// once at the end, before a queue item due at the same time.
TEST(Callbacks, DelayedStartThenFinish) {
    Log log;
    auto a = recorder(log, "A");
    auto l = Layer::create();
    auto fadeA = fade(1, a);
    fadeA.beginTime = l->localTime() + 0.5;
    l->addAnimation(fadeA, "a");
    mark(log, 1.5, "queue");
    EXPECT_TRUE(log.empty());
    loop().runUntilIdle();
    EXPECT_TRUE(log.empty());
    loop().advance(5);
    EXPECT_EQ(log, (Log{"start A @0.5", "stop A YES @1.5", "queue @1.5"}));
    EXPECT_TRUE(l->animationKeys().empty());   // removed on completion
}

// Replacing under a key stops the old one with NO on the next turn; removing
// before the start sends only the stop; a kept animation still reports YES.
TEST(Callbacks, ReplaceAndRemove) {
    Log log;
    auto a = recorder(log, "A"), b = recorder(log, "B"), c = recorder(log, "C"), d = recorder(log, "D");
    auto l = Layer::create();
    l->addAnimation(fade(1, a), "k");
    loop().runUntilIdle();
    EXPECT_EQ(log, (Log{"start A @0"}));

    loop().advance(0.5);
    auto kept = fade(1, b);
    kept.removedOnCompletion = false;
    l->addAnimation(kept, "k");
    EXPECT_EQ(log.size(), 1u);   // nothing inside add
    loop().runUntilIdle();
    // At one time: starts before stops.
    EXPECT_EQ(log, (Log{"start A @0", "start B @0.5", "stop A NO @0.5"}));

    auto late = fade(1, c);
    late.beginTime = l->localTime() + 10;
    l->addAnimation(late, "later");
    auto forever = fade(1, d);
    forever.repeatCount = std::numeric_limits<float>::infinity();
    l->addAnimation(forever, "");   // an empty key replaces nothing
    l->addAnimation(forever, "");
    EXPECT_EQ(l->animationKeys(), (std::vector<std::string>{"k", "later"}));
    loop().advance(0.25);
    l->removeAnimation("later");
    EXPECT_EQ(l->animationForKey("later"), nullptr);
    loop().advance(2);
    EXPECT_EQ(log, (Log{"start A @0", "start B @0.5", "stop A NO @0.5", "start D @0.5", "start D @0.5",
                        "stop C NO @0.75", "stop B YES @1.5"}));
    // B stays after finishing; removing it now sends nothing more, while the
    // endless ones stop with NO.
    EXPECT_EQ(l->animationKeys(), (std::vector<std::string>{"k"}));
    log.clear();
    l->removeAllAnimations();
    loop().runUntilIdle();
    EXPECT_EQ(log, (Log{"stop D NO @2.75", "stop D NO @2.75"}));
}

// A stop callback that removes every animation of the layer (the end call of
// an object animation): an event already detected is still delivered, and
// the others stop with NO on the next turn.
TEST(Callbacks, RemovalInsideAStop) {
    Log log;
    auto a = recorder(log, "A"), b = recorder(log, "B"), c = recorder(log, "C");
    auto l = Layer::create();
    auto kept = fade(1, a);
    kept.removedOnCompletion = false;
    kept.fillMode = FillMode::Forwards;
    l->addAnimation(kept, "a");
    l->addAnimation(fade(1, b), "b");   // ends at the same time as A
    auto forever = fade(1, c);
    forever.repeatCount = std::numeric_limits<float>::infinity();
    l->addAnimation(forever, "c");
    a->onStop = [&](bool) {
        l->removeAllAnimations();
        log.push_back("removed all");
    };
    loop().advance(3);
    EXPECT_EQ(log, (Log{"start A @0", "start B @0", "start C @0", "stop A YES @1", "removed all",
                        "stop B YES @1", "stop C NO @1"}));
    EXPECT_TRUE(l->animationKeys().empty());
}

// Only the top-level animation of a group reports; a delegate that has gone
// gets nothing.
TEST(Callbacks, OnlyTopLevelAndLiveDelegates) {
    Log log;
    auto g = recorder(log, "G"), child = recorder(log, "child");
    auto gone = recorder(log, "gone");
    auto l = Layer::create();
    auto inner = std::make_shared<BasicAnimation>(fade(0.5, child));
    AnimationGroup group;
    group.animations = {inner};
    group.duration = 1;
    group.delegate = g;
    l->addAnimation(group, "g");
    l->addAnimation(fade(1, gone), "gone");
    gone.reset();
    loop().advance(2);
    EXPECT_EQ(log, (Log{"start G @0", "stop G YES @1"}));
}

// Pause (speed 0, offset = local time) freezes the value and the events; a
// resume continues from the paused value; a sublayer freezes with it.
TEST(Callbacks, PauseAndResume) {
    Log log;
    auto a = recorder(log, "A"), b = recorder(log, "B");
    auto root = Layer::create();
    auto l = Layer::create();
    root->addSublayer(l);
    l->setOpacity(0.9f);
    l->addAnimation(fade(2, a), "fade");
    auto childFade = fade(1, b);
    childFade.beginTime = 1.0;   // a delayed start that falls inside the pause
    auto child = Layer::create();
    l->addSublayer(child);
    child->addAnimation(childFade, "fade");

    loop().advance(0.5);
    const double paused = l->localTime();
    l->setSpeed(0);
    l->setTimeOffset(paused);
    EXPECT_TRUE(child->isFrozen());
    loop().advance(3);
    EXPECT_NEAR(l->evaluate(now()).opacity, 0.25, 1e-6);
    EXPECT_EQ(log, (Log{"start A @0"}));

    // Resume: speed 1, offset 0, begin 0, then begin = local time − paused.
    l->setSpeed(1);
    l->setTimeOffset(0);
    l->setBeginTime(0);
    l->setBeginTime(l->localTime() - paused);
    EXPECT_NEAR(l->evaluate(now()).opacity, 0.25, 1e-6);
    EXPECT_NEAR(l->evaluate(now() + 1).opacity, 0.75, 1e-6);
    loop().advance(5);
    EXPECT_EQ(log, (Log{"start A @0", "start B @4", "stop A YES @5", "stop B YES @5"}));
}

// An animation added while its layer is paused starts when the layer runs
// again.
TEST(Callbacks, AddedWhilePaused) {
    Log log;
    auto a = recorder(log, "A");
    auto l = Layer::create();
    l->setSpeed(0);
    l->setTimeOffset(l->localTime());
    l->addAnimation(fade(1, a), "fade");
    loop().advance(2);
    EXPECT_TRUE(log.empty());
    const double paused = l->timeOffset();
    l->setSpeed(1);
    l->setTimeOffset(0);
    l->setBeginTime(0);
    l->setBeginTime(l->localTime() - paused);
    loop().advance(2);
    EXPECT_EQ(log, (Log{"start A @2", "stop A YES @3"}));
}

// The last owner lets go of a layer inside one of its animation callbacks:
// the events already detected are still delivered, the layer's other
// animations stop with NO, and nothing touches freed memory.
TEST(Callbacks, LayerReleasedInsideACallback) {
    Log log;
    auto a = recorder(log, "A"), b = recorder(log, "B"), c = recorder(log, "C");
    auto root = Layer::create();
    auto l = Layer::create();
    root->addSublayer(l);
    l->addAnimation(fade(1, a), "a");
    l->addAnimation(fade(1, b), "b");
    auto forever = fade(1, c);
    forever.repeatCount = std::numeric_limits<float>::infinity();
    l->addAnimation(forever, "c");
    base::Weak<Layer> weak = l;
    a->onStart = [&] {
        l->removeFromSuperlayer();
        l.reset();
        log.push_back(weak.expired() ? "released" : "alive");
    };
    loop().advance(2);
    EXPECT_EQ(log, (Log{"start A @0", "released", "start B @0", "start C @0", "stop A NO @0", "stop B NO @0",
                        "stop C NO @0"}));
}
