// The key-frame values of one run are bounded whatever the book asks: a
// key-frame sequence samples each passage over its own length and shares
// the bound among its passages, a path is thinned to the bound, a book that
// asks for more leaves a trace, and a run added to a layer shares its
// values with the layer's copy instead of copying them.
#include "AnimationTestSupport.h"

#include "animation/AdvanceAnimation.h"
#include "animation/KeyframeBuilder.h"
#include "animation/MovementAnimation.h"
#include "tests/support/AllocationProbe.h"

#include "platform/base/Trace.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/KeyframeAnimation.h"

#include <string>
#include <vector>

using namespace animtest;

namespace {

// A key-frame sequence of `states` authored states, each reached `ms`
// milliseconds after the one before, in a run of `runMs` milliseconds.
std::string packedSequence(int states, int ms, int runMs) {
    std::string body = "<AnimationType>ANIMATION_SENIOR</AnimationType><Duration>" + std::to_string(runMs) +
                       "</Duration><EaseType>AnimationEaseType_EaseInOutQuad</EaseType>"
                       "<AnimationData><AnimationModels>";
    for (int i = 0; i < states; ++i)
        body += "<AnimationModel><PointX>" + std::to_string(100 + i) + "</PointX><PointY>200</PointY><Duration>" +
                std::to_string(ms) + "</Duration><ObjWidth>" + std::to_string(50 + i % 7) +
                "</ObjWidth><ObjHeight>40</ObjHeight><ObjRotation>" + std::to_string(i % 90) +
                "</ObjRotation><ObjAlpha>1</ObjAlpha></AnimationModel>";
    return body + "</AnimationModels></AnimationData>";
}

// The values of every key-frame animation of the run under `key`.
std::size_t valuesOfRun(const layer::Layer& layer, const std::string& key) {
    auto top = layer.animationForKey(key);
    std::size_t n = 0;
    auto count = [&](const layer::Animation& a) {
        if (auto k = dynamic_cast<const layer::KeyframeAnimation*>(&a)) n += k->values.size();
    };
    if (auto group = dynamic_cast<const layer::AnimationGroup*>(top.get())) {
        for (const auto& a : group->animations) count(*a);
    } else if (top) {
        count(*top);
    }
    return n;
}

// Collects the traces made while it is alive.
struct TraceLog {
    std::vector<std::string> messages;
    TraceLog() {
        base::setTraceSink([this](const base::TraceRecord& r) { messages.push_back(r.message); });
    }
    ~TraceLog() { base::setTraceSink({}); }
};

// What one run may allocate at most: the bound's values with room for the
// tracks, the group and the layer's bookkeeping.
constexpr std::size_t kRunBytes = 48u << 20;

class RunValueBound : public AnimationFixture {};

} // namespace

// 200 passages of five minutes each: sampled at their own length they would
// ask for 14 million values; the run holds no more than the bound, keeps
// every state and the passages' times, and building it and adding it to the
// layer stays within a few tens of megabytes.
TEST_F(RunValueBound, APackedKeyFrameSequenceStaysWithinTheBound) {
    auto a = decodeData(packedSequence(200, 300000, 300000));
    ASSERT_TRUE(a);
    TraceLog traces;
    {
        testsupport::AllocationProbe probe;
        start(*a);
        if (testsupport::AllocationProbe::measured()) {
            EXPECT_LT(probe.total(), kRunBytes);
            RecordProperty("allocated", std::to_string(probe.total()));
        }
    }
    const std::size_t values = valuesOfRun(objectLayer(), AdvanceAnimation::kLayerKey);
    EXPECT_LE(values, KeyframeBuilder::kMaxRunValues);
    EXPECT_GT(values, KeyframeBuilder::kMaxRunValues * 9 / 10) << "the bound is shared out, not wasted";
    ASSERT_EQ(traces.messages.size(), 1u);
    EXPECT_NE(traces.messages[0].find("201 states"), std::string::npos) << traces.messages[0];

    auto group = std::dynamic_pointer_cast<const layer::AnimationGroup>(
        objectLayer().animationForKey(AdvanceAnimation::kLayerKey));
    ASSERT_TRUE(group);
    ASSERT_EQ(group->animations.size(), 200u * 4 + 1) << "every passage is in the run";
    EXPECT_DOUBLE_EQ(group->animations[4]->beginTime, 300.0);
    EXPECT_DOUBLE_EQ(group->animations[4]->duration, 300.0);
    auto& path = dynamic_cast<const layer::KeyframeAnimation&>(*group->animations.back());
    EXPECT_EQ(path.values.size(), 201u);
    EXPECT_EQ(*path.values.back().point(), gfx::Point(299, 200));
    // The first passage still runs from the object to the first state.
    runTo(150);
    EXPECT_NEAR(shown().position.x, 150, 60);
    EXPECT_NEAR(shown().bounds.size.width, 125, 2);
}

// A book within the bound is sampled 60 times a second over each passage
// and leaves no trace.
TEST_F(RunValueBound, AnOrdinarySequenceIsNotThinned) {
    auto a = decodeData(packedSequence(20, 1500, 30000));
    TraceLog traces;
    start(*a);
    EXPECT_TRUE(traces.messages.empty());
    EXPECT_EQ(valuesOfRun(objectLayer(), AdvanceAnimation::kLayerKey), 20u * 4 * 92 + 21);
}

// A path of a million points is run through the bound's number of them,
// evenly chosen, from its first point to its last.
TEST_F(RunValueBound, APathOfAMillionPointsIsThinnedToTheBound) {
    auto move = base::make<MovementAnimation>();
    move->duration = 10;
    move->times = 1;
    constexpr std::size_t kPoints = 1000000;
    move->points.reserve(kPoints);
    for (std::size_t i = 0; i < kPoints; ++i)
        move->points.emplace_back(float(i % 1000), float(i / 1000));
    TraceLog traces;
    {
        testsupport::AllocationProbe probe;
        start(*move);
        if (testsupport::AllocationProbe::measured()) {
            EXPECT_LT(probe.total(), kRunBytes);
            RecordProperty("allocated", std::to_string(probe.total()));
        }
    }
    EXPECT_EQ(valuesOfRun(objectLayer(), MovementAnimation::kMoveKey), KeyframeBuilder::kMaxRunValues);
    ASSERT_EQ(traces.messages.size(), 1u);
    auto& spline =
        dynamic_cast<const layer::KeyframeAnimation&>(*objectLayer().animationForKey(MovementAnimation::kMoveKey));
    EXPECT_EQ(*spline.values.front().point(), gfx::Point(0, 0));
    EXPECT_EQ(*spline.values.back().point(), gfx::Point(999, 999));
    EXPECT_EQ(spline.keyTimes.size(), KeyframeBuilder::kMaxRunValues);
    EXPECT_NEAR(spline.keyTimes.back(), 1.0, 1e-3);
}

// Adding a run to a layer copies the animation but not its values; a copy
// that is changed takes values of its own and leaves the other alone.
TEST_F(RunValueBound, ALayerSharesTheValuesOfTheRunAddedToIt) {
    auto fade = KeyframeBuilder::animation("opacity", 300, 0, 1, nullptr);
    ASSERT_EQ(fade->values.size(), 18002u);
    objectLayer().addAnimation(*fade, "fade");
    auto held = std::dynamic_pointer_cast<const layer::KeyframeAnimation>(objectLayer().animationForKey("fade"));
    ASSERT_TRUE(held);
    EXPECT_NE(held.get(), fade.get()) << "the layer holds its own copy";
    EXPECT_TRUE(held->values.sharesWith(fade->values));

    fade->values.push_back(0.5);
    EXPECT_FALSE(held->values.sharesWith(fade->values));
    EXPECT_EQ(held->values.size(), 18002u);
    EXPECT_EQ(fade->values.size(), 18003u);
    EXPECT_NEAR(*held->values.back().number(), 1.0, 1e-9);
}
