// The key-frame sequence animation.
#include "AnimationTestSupport.h"

#include "animation/AdvanceAnimation.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/KeyframeAnimation.h"

#include <cmath>
#include <numbers>

using namespace animtest;

namespace {

// Plays a sequence of authored states on an object and looks at it from three sides: the models
// decoded from the XML, the animation group held by the object's layer under "adAnimation", and
// the shown and model values of that layer as time advances. twoStates() writes the XML,
// decodeData() turns it into an animation, start() plays it, and runTo() moves the clock to an
// absolute time, not by a step. The expected numbers rest on an object frame of (100, 50, 200,
// 100), whose centre is (200, 100).
constexpr double kPi = std::numbers::pi;

// The duration goes in as milliseconds and the rotation as degrees, while the tracks are checked
// in seconds and radians. Delay, ObjX, ObjY and the ease type are fixed, so the decoding test can
// expect 7, 1, 2 and the quad name for either state.
std::string state(float x, float y, float ms, float w, float h, float degrees, float alpha) {
    auto f = [](float v) { return std::to_string(v); };
    return "<AnimationModel><PointX>" + f(x) + "</PointX><PointY>" + f(y) + "</PointY><Duration>" + f(ms) +
           "</Duration><Delay>7</Delay><ObjX>1</ObjX><ObjY>2</ObjY><ObjWidth>" + f(w) + "</ObjWidth><ObjHeight>" +
           f(h) + "</ObjHeight><ObjRotation>" + f(degrees) + "</ObjRotation><ObjAlpha>" + f(alpha) +
           "</ObjAlpha><EaseType>AnimationEaseType_EaseInQuad</EaseType></AnimationModel>";
}

// Two authored states of 500 and 1500 ms in a 2 s run.
std::string twoStates(const std::string& extra = "", const std::string& duration = "<Duration>2000</Duration>") {
    // An empty duration leaves the whole element out, which is how the run without a duration is
    // made. The default of 2000 equals 500 + 1500, so the last state falls exactly on the end of
    // the run.
    return "<AnimationType>ANIMATION_SENIOR</AnimationType>" + duration + extra +
           "<AnimationData><AnimationModels>" + state(300, 200, 500, 100, 50, 90, 0.5f) +
           state(500, 200, 1500, 200, 100, 0, 1) + "</AnimationModels></AnimationData>";
}

class Sequence : public AnimationFixture {
protected:
    // The cast to a reference throws if the decoder chose another class, so a wrong choice fails
    // the test at once. The reference does not keep the animation alive: on a temporary it is good
    // only within the same expression.
    AdvanceAnimation& advance(const base::Strong<Animation>& a) { return dynamic_cast<AdvanceAnimation&>(*a); }
    // Gives null both when nothing is stored under the key and when something other than a group
    // is, so callers assert on it before they read it. The pointer owns nothing.
    const layer::AnimationGroup* group() {
        return dynamic_cast<const layer::AnimationGroup*>(objectLayer().animationForKey("adAnimation").get());
    }
};

} // namespace

TEST_F(Sequence, DecodesTheStatesAfterABlankFirstOne) {
    auto a = decodeData(twoStates());
    auto& s = advance(a);
    // Two authored states give three models, because a blank one is put in front. It is a place
    // for the object's own state, which the first play fills in.
    ASSERT_EQ(s.models.size(), 3u);
    EXPECT_EQ(s.models[0].pointx, 0);
    EXPECT_EQ(s.models[0].easeType, "");
    const AdvanceAnimationModel& m = s.models[1];
    EXPECT_FLOAT_EQ(m.pointx, 300);
    EXPECT_FLOAT_EQ(m.pointy, 200);
    EXPECT_FLOAT_EQ(m.duration, 500);
    EXPECT_FLOAT_EQ(m.delay, 7);
    EXPECT_FLOAT_EQ(m.objx, 1);
    EXPECT_FLOAT_EQ(m.objy, 2);
    EXPECT_FLOAT_EQ(m.objwidth, 100);
    EXPECT_FLOAT_EQ(m.objheight, 50);
    EXPECT_FLOAT_EQ(m.objrotation, 90);
    EXPECT_FLOAT_EQ(m.objalpha, 0.5f);
    EXPECT_EQ(m.easeType, "AnimationEaseType_EaseInQuad");
    // 1 means that the first state has not been taken yet; the first play that takes it sets this
    // to 0.
    EXPECT_FLOAT_EQ(s.isFirstTime, 1.0f);

    // The blank model comes with the AnimationData element: without the element there are no
    // models, and an empty one gives just the blank. Among the children, Other is skipped and an
    // empty AnimationModel still counts, hence 1 + 1 = 2.
    EXPECT_EQ(advance(decodeData("<AnimationType>ANIMATION_SENIOR</AnimationType>")).models.size(), 0u);
    EXPECT_EQ(advance(decodeData("<AnimationType>ANIMATION_SENIOR</AnimationType><AnimationData/>")).models.size(), 1u);
    EXPECT_EQ(advance(decodeData("<AnimationType>ANIMATION_SENIOR</AnimationType><AnimationData><AnimationModels>"
                                 "<Other/><AnimationModel/></AnimationModels></AnimationData>"))
                  .models.size(),
              2u);
}

TEST_F(Sequence, FewerThanTwoStatesNeverPlays) {
    auto a = decodeData("<AnimationType>ANIMATION_SENIOR</AnimationType><Duration>500</Duration><AnimationData/>");
    start(*a);
    // Only the blank model exists, so there is no passage to play. The play is refused before it
    // marks anything, and even long after the 0.5 s duration the container has heard nothing.
    EXPECT_FALSE(a->isPlaying);
    EXPECT_TRUE(a->isFirstPlay);
    runTo(2);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_TRUE(container->calls.empty());
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));
}

TEST_F(Sequence, TracksAndKeyTimes) {
    // A rotation of 0.3 and an alpha of 0.8 differ from both authored states, so a first state
    // that was not read from the object would show.
    makeObject({100, 50, 200, 100}, 0.3);
    object->setAlpha(0.8f);
    loop().runOneTurn();
    auto a = decodeData(twoStates());
    start(*a);
    auto& s = advance(a);
    EXPECT_FLOAT_EQ(s.isFirstTime, 0);
    EXPECT_EQ(s.center, gfx::Point(200, 100));
    // The first state is the object itself, its rotation in radians.
    EXPECT_FLOAT_EQ(s.models[0].pointx, 200);
    EXPECT_FLOAT_EQ(s.models[0].objwidth, 200);
    EXPECT_NEAR(s.models[0].objrotation, 0.3, 1e-6);
    EXPECT_FLOAT_EQ(s.models[0].objalpha, 0.8f);
    EXPECT_EQ(s.containerRect, gfx::Rect(100, 50, 200, 100));

    const layer::AnimationGroup* g = group();
    ASSERT_NE(g, nullptr);
    EXPECT_DOUBLE_EQ(g->duration, 2.0);
    // Filling forwards and staying on after completion keep the last state on show until the group
    // is taken off, so the object does not jump back in between.
    EXPECT_EQ(g->fillMode, layer::FillMode::Forwards);
    EXPECT_FALSE(g->removedOnCompletion);
    const auto tracks = tracksOf(objectLayer(), "adAnimation");
    // Four tracks for each of the two passages, then one position path shared by the whole run: 2
    // * 4 + 1 = 9.
    ASSERT_EQ(tracks.size(), 9u);
    const char* order[] = {"opacity", "transform.rotation", "bounds.size.width", "bounds.size.height"};
    for (int i = 0; i < 8; ++i) EXPECT_EQ(tracks[i].keyPath, order[i % 4]) << i;
    // Passage into state 1 from the object, into state 2 from state 1.
    EXPECT_NEAR(tracks[0].from, 0.8, 1e-6);
    EXPECT_NEAR(tracks[0].to, 0.5, 1e-6);
    EXPECT_NEAR(tracks[1].from, 0.3, 1e-6);
    // The authored 90 degrees arrive as pi / 2 radians, the unit the object's own 0.3 is already
    // in.
    EXPECT_NEAR(tracks[1].to, kPi / 2, 1e-6);
    EXPECT_NEAR(tracks[2].to, 100, 1e-6);
    EXPECT_NEAR(tracks[5].from, kPi / 2, 1e-6);
    EXPECT_NEAR(tracks[5].to, 0, 1e-6);
    EXPECT_NEAR(tracks[6].from, 100, 1e-6);
    EXPECT_NEAR(tracks[6].to, 200, 1e-6);
    for (int i = 0; i < 8; ++i) {
        EXPECT_DOUBLE_EQ(g->animations[i]->duration, i < 4 ? 0.5 : 1.5) << i;
        // The second passage begins where the first ends, at 0.5 s, and its 1.5 s take it to the
        // group's end at 2 s.
        EXPECT_DOUBLE_EQ(g->animations[i]->beginTime, i < 4 ? 0 : 0.5) << i;
        // Sampled over the passage's own length, 60 times a second.
        EXPECT_EQ(dynamic_cast<const layer::KeyframeAnimation&>(*g->animations[i]).values.size(), i < 4 ? 32u : 92u)
            << i;
    }
    auto& path = dynamic_cast<const layer::KeyframeAnimation&>(*g->animations[8]);
    EXPECT_EQ(path.keyPath, "position");
    EXPECT_EQ(path.calculationMode, layer::CalculationMode::Cubic);
    // Key times are the running sum of the durations over the run's length: 0, 500 / 2000 = 0.25
    // and 2000 / 2000 = 1.
    EXPECT_EQ(path.keyTimes, (std::vector<double>{0, 0.25, 1}));
    ASSERT_EQ(path.values.size(), 3u);
    EXPECT_EQ(*path.values[0].point(), gfx::Point(200, 100));
    EXPECT_EQ(*path.values[1].point(), gfx::Point(300, 200));
    EXPECT_EQ(*path.values[2].point(), gfx::Point(500, 200));
}

TEST_F(Sequence, RunsThroughTheStatesAndTheModelFollows) {
    auto a = decodeData(twoStates());
    start(*a);
    runTo(0.25);
    // Halfway through the first passage the width from 200 to 100 is at 150 and the opacity from 1
    // to 0.5 is at 0.75. These are linear values: the authored quad ease-in would give 175 and
    // 0.875.
    EXPECT_NEAR(shown().bounds.size.width, 150, 1e-2);
    EXPECT_NEAR(shown().opacity, 0.75, 1e-3);
    runTo(0.5);
    EXPECT_NEAR(shown().position.x, 300, 1e-2);
    EXPECT_NEAR(shown().position.y, 200, 1e-2);
    EXPECT_NEAR(shownRotation(), kPi / 2, 1e-3);
    runTo(1.25);
    EXPECT_NEAR(shown().bounds.size.width, 150, 1e-2);
    // Ten times a second the shown state is copied into the layer: last at
    // 1.2 s.
    const layer::LayerState at = objectLayer().evaluate(1.2);
    EXPECT_NEAR(objectLayer().position().x, at.position.x, 1e-3);
    EXPECT_NEAR(objectLayer().bounds().size.width, at.bounds.size.width, 1e-3);
    EXPECT_NEAR(objectLayer().opacity(), at.opacity, 1e-4);

    runTo(2);
    ASSERT_EQ(container->times("end"), std::vector<double>{2.0});
    // With the group gone, only the layer's own values are left to show, so they must already hold
    // the last state.
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_NEAR(objectLayer().position().x, 500, 1e-2);
    EXPECT_NEAR(objectLayer().bounds().size.width, 200, 1e-2);
    EXPECT_NEAR(modelRotation(), 0, 1e-4);
    // The timer has stopped: nothing copies into the layer any more.
    objectLayer().setPosition({10, 10});
    runTo(3);
    EXPECT_EQ(objectLayer().position(), gfx::Point(10, 10));
}

TEST_F(Sequence, ReplayStartsFromTheFirstStateTakenAtTheFirstPlay) {
    container->componentView = object;
    auto a = decodeData(twoStates());
    start(*a);
    runTo(2);
    EXPECT_NEAR(objectLayer().position().x, 500, 1e-2);
    start(*a);
    // The start puts the layer back at once, before any time passes. Taking the first state anew
    // here would begin the run at (500, 200), where the first one ended.
    EXPECT_EQ(objectLayer().position(), gfx::Point(200, 100));
    EXPECT_EQ(objectLayer().bounds().size, gfx::Size(200, 100));
    runTo(2.5);
    EXPECT_NEAR(shown().position.x, 300, 1e-2);
    runTo(4);
    EXPECT_EQ(container->count("end"), 2);
    EXPECT_NEAR(objectLayer().position().x, 500, 1e-2);
}

TEST_F(Sequence, PauseAndResumeKeepTheOneGroup) {
    auto a = decodeData(twoStates());
    start(*a);
    runTo(0.5);
    // Kept only to compare addresses after the resume; it is never read through.
    const void* before = objectLayer().animationForKey("adAnimation").get();
    bind(*a);
    a->pause();
    runTo(5);
    EXPECT_NEAR(shown().position.x, 300, 1e-2);
    EXPECT_NEAR(objectLayer().position().x, 300, 1e-2);   // the timer copies the frozen state
    start(*a);
    EXPECT_EQ(objectLayer().animationForKey("adAnimation").get(), before);
    runTo(6.5);
    ASSERT_EQ(container->count("end"), 1);
    // The pause came at 0.5 s with 1.5 s left to run, and the resume at 5 s, so the end falls at 5
    // + 1.5 = 6.5.
    EXPECT_NEAR(container->times("end")[0], 6.5, 1e-9);
}

TEST_F(Sequence, StopPutsTheFirstStateBack) {
    container->alpha = 0.9f;
    auto a = decodeData(twoStates());
    a->stop();   // never played: nothing
    start(*a);
    runTo(0.7);
    // 0.7 s lies in the second passage, so going back to the previous state would give (300, 200)
    // and not the first state's (200, 100).
    a->stop();
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_EQ(objectLayer().position(), gfx::Point(200, 100));
    EXPECT_EQ(objectLayer().bounds(), gfx::Rect(0, 0, 200, 100));
    EXPECT_NEAR(modelRotation(), 0, 1e-6);
    runTo(3);
    // A stopped run reports no end, not even once its 2 s would have passed.
    EXPECT_EQ(container->count("end"), 0);
    EXPECT_EQ(objectLayer().position(), gfx::Point(200, 100));
}

TEST_F(Sequence, RunWithoutADurationHasFiniteKeyTimes) {
    auto a = decodeData(twoStates("", ""));
    start(*a);
    const layer::AnimationGroup* g = group();
    ASSERT_NE(g, nullptr);
    auto& path = dynamic_cast<const layer::KeyframeAnimation&>(*g->animations.back());
    // Reckoned against the 0.25 s a run without duration lasts.
    EXPECT_EQ(path.keyTimes, (std::vector<double>{0, 2, 8}));
    // A division by the decoded duration of 0 would give key times that are not finite and spread
    // into the position, so it is sampled during the run as well as after it.
    for (double t : {0.05, 0.1, 0.2}) {
        runTo(t);
        EXPECT_TRUE(std::isfinite(shown().position.x)) << t;
        EXPECT_TRUE(std::isfinite(shown().position.y)) << t;
    }
    runTo(0.25);
    EXPECT_EQ(container->count("end"), 1);
    EXPECT_TRUE(std::isfinite(objectLayer().position().x));
}

TEST_F(Sequence, StopBeforeTheFirstStateWasTakenLeavesTheObjectAlone) {
    object->setAlpha(0.7f);
    auto a = decodeData(twoStates());
    a->setContainer(container);
    a->play();   // no view bound: nothing marked, nothing taken
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FLOAT_EQ(advance(a).isFirstTime, 1.0f);
    bind(*a);
    // models[0] is still blank here. Putting it back as a stop normally does would write its zeros
    // over the object's frame.
    a->stop();
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));
    EXPECT_FLOAT_EQ(objectLayer().opacity(), 0.7f);
    // A later play takes the object as it really is.
    start(*a);
    EXPECT_FLOAT_EQ(advance(a).models[0].objwidth, 200);
    EXPECT_FLOAT_EQ(advance(a).models[0].objalpha, 0.7f);
}

TEST_F(Sequence, KeepSetsTheComponentViewToTheAuthoredAlpha) {
    auto component = ui::View::create({0, 0, 300, 300});
    component->setAlpha(0.1f);
    container->componentView = component;
    container->alpha = 0.6f;
    auto a = decodeData(twoStates());
    start(*a);
    runTo(2);
    // The XML has no IsKeep, which decodes as true. At the end the view takes the container's 0.6,
    // neither its own earlier 0.1 nor the last state's alpha of 1.
    EXPECT_FLOAT_EQ(component->alpha(), 0.6f);
}
