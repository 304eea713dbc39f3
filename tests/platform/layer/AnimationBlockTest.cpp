// View-animation blocks: the model changes at once, the presentation moves
// from the value shown, and the completion comes later from the run loop.
#include "LayerTestSupport.h"

#include "platform/layer/AnimationBlock.h"
#include "platform/layer/Layer.h"

#include <gtest/gtest.h>

using namespace layer;
using layertest::loop;
using layertest::now;
using Log = std::vector<std::string>;

namespace {

std::string at(const std::string& what) { return what + " @" + layertest::Recorder::fmt(now()); }

AnimationBlock::Options timed(double duration, double delay = 0) {
    AnimationBlock::Options o;
    o.duration = duration;
    o.delay = delay;
    return o;
}

void moveTo(Layer& l, gfx::Point p) {
    AnimationBlock::change(l, "position", [&] { l.setPosition(p); });
}

} // namespace

TEST(AnimationBlocks, ModelAtOnceCompletionLater) {
    Log log;
    auto l = Layer::create();
    auto block = AnimationBlock::begin(timed(0.5));
    moveTo(*l, {100, 0});
    block->setWillStart([&] { log.push_back(at("will start")); });
    block->setCompletion([&](bool finished) { log.push_back(at(finished ? "done YES" : "done NO")); });
    block->commit();
    EXPECT_EQ(l->position(), gfx::Point(100, 0));
    EXPECT_EQ(l->animationKeys(), (std::vector<std::string>{"view.position"}));
    EXPECT_TRUE(log.empty());
    EXPECT_NEAR(l->evaluate(0.25).position.x, 50, 1e-3);    // ease-in-out half-way
    EXPECT_NEAR(l->evaluate(0.125).position.x, 12.916, 1e-2);
    EXPECT_TRUE(AnimationBlock::blocksInteraction(*l));
    loop().advance(1);
    EXPECT_EQ(log, (Log{"will start @0", "done YES @0.5"}));
    EXPECT_FALSE(AnimationBlock::blocksInteraction(*l));
    EXPECT_TRUE(l->animationKeys().empty());
}

// A later block on the same property starts from the value shown and makes
// the earlier block complete with NO.
TEST(AnimationBlocks, ReplacedBlockCompletesWithNo) {
    Log log;
    auto l = Layer::create();
    auto first = AnimationBlock::begin(timed(1));
    moveTo(*l, {100, 0});
    AnimationBlock::change(*l, "opacity", [&] { l->setOpacity(0.5f); });
    first->setCompletion([&](bool f) { log.push_back(at(f ? "first YES" : "first NO")); });
    first->commit();
    loop().advance(0.5);
    const float shown = l->evaluate(now()).position.x;
    EXPECT_NEAR(shown, 50, 1e-3);
    auto second = AnimationBlock::begin(timed(1));
    moveTo(*l, {0, 0});
    second->setCompletion([&](bool f) { log.push_back(at(f ? "second YES" : "second NO")); });
    second->commit();
    EXPECT_NEAR(l->evaluate(now()).position.x, shown, 1e-3);
    // The first block's opacity runs on; the block completes when it ends.
    loop().advance(2);
    EXPECT_EQ(log, (Log{"first NO @1", "second YES @1.5"}));
}

// Nothing animated, or a duration of 0: the change shows at once and the
// completion comes on the next turn, never inside commit.
TEST(AnimationBlocks, EmptyAndInstantBlocks) {
    Log log;
    auto l = Layer::create();
    auto empty = AnimationBlock::begin(timed(0.3));
    empty->setCompletion([&](bool f) { log.push_back(at(f ? "empty YES" : "empty NO")); });
    empty->commit();
    auto instant = AnimationBlock::begin(timed(0));
    moveTo(*l, {5, 5});
    instant->setCompletion([&](bool f) { log.push_back(at(f ? "instant YES" : "instant NO")); });
    instant->commit();
    EXPECT_FALSE(l->hasAnimations());
    EXPECT_EQ(l->position(), gfx::Point(5, 5));
    EXPECT_TRUE(log.empty());
    loop().runUntilIdle();
    EXPECT_EQ(log, (Log{"empty YES @0", "instant YES @0"}));
}

// With a delay the value shown before the block holds until the animation
// begins; nested blocks each keep their own changes.
TEST(AnimationBlocks, DelayAndNesting) {
    Log log;
    auto l = Layer::create();
    auto other = Layer::create();
    auto outer = AnimationBlock::begin(timed(0.4, 0.2));
    moveTo(*l, {40, 0});
    auto inner = AnimationBlock::begin(timed(1));
    moveTo(*other, {10, 0});
    inner->setCompletion([&](bool f) { log.push_back(at(f ? "inner YES" : "inner NO")); });
    outer->setWillStart([&] { log.push_back(at("outer starts")); });
    outer->setCompletion([&](bool f) { log.push_back(at(f ? "outer YES" : "outer NO")); });
    outer->commit();   // closes the inner block first
    EXPECT_FALSE(inner->isOpen());
    EXPECT_EQ(AnimationBlock::current(), nullptr);
    EXPECT_NEAR(l->evaluate(0.1).position.x, 0, 1e-4);
    EXPECT_NEAR(l->evaluate(0.4).position.x, 20, 1e-3);
    loop().advance(2);
    EXPECT_EQ(log, (Log{"outer starts @0.2", "outer YES @0.6", "inner YES @1"}));
}

// A frame written in a block animates both of the layer's key paths it
// changes, each from the value shown.
TEST(AnimationBlocks, FrameChangeAnimatesPositionAndBounds) {
    auto l = Layer::create();
    l->setFrame({0, 0, 100, 100});
    auto block = AnimationBlock::begin(timed(1));
    AnimationBlock::change(*l, std::vector<std::string>{"position", "bounds"},
                           [&] { l->setFrame({100, 0, 200, 50}); });
    block->commit();
    EXPECT_EQ(l->frame(), gfx::Rect(100, 0, 200, 50));
    EXPECT_EQ(l->animationKeys(), (std::vector<std::string>{"view.position", "view.bounds"}));
    const LayerState half = l->evaluate(0.5);
    EXPECT_NEAR(half.position.x, 125, 1e-3);
    EXPECT_NEAR(half.bounds.size.width, 150, 1e-3);
    EXPECT_NEAR(half.bounds.size.height, 75, 1e-3);
}
