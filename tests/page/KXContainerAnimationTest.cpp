// The animation sequence of a container on the virtual clock: passes and
// repeats, the animation events, single runs, pause and resume, restarts
// and the page's play count.
#include "ContainerFixture.h"

#include "animation/Animation.h"

#include <gtest/gtest.h>

using namespace containertest;

namespace {

// An object with `count` fades of one second each; its behaviours log the
// animation events through the probe turner: "music play" at every start,
// "web start i" / "web end i" at the start and end of animation i, "music
// stop" at the end of the list.
base::Strong<KXContainer> sequence(Harness& h, int count, int repeat, bool atStart = true) {
    auto k = h.object("seq");
    for (int i = 0; i < count; ++i) k->entity->animations.push_back(pagetest::makeFade(1.0f));
    k->entity->repeatCount = repeat;
    // Both start flags get the same value, so a test does not depend on which of the two the start
    // of the page reads.
    k->entity->isPlayAnimationAtBegining = k->entity->isPlayCacheAnimationAtBegining = atStart;
    k->entity->behaviors.push_back(makeBehavior("BEHAVIOR_ON_ANIMATION_PLAY", "FUNCTION_PLAY_BACKGROUND_MUSIC"));
    k->entity->behaviors.push_back(makeBehavior("BEHAVIOR_ON_ANIMATION_END", "FUNCTION_STOP_BACKGROUND_MUSIC"));
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        // The last argument ties the behaviour to one animation by its index, while "start 0" is
        // only the text that turns up in the log behind "web ".
        k->entity->behaviors.push_back(makeBehavior("BEHAVIOR_ON_ANIMATION_PLAY_AT", "FUNCTION_GOTO_URL", "",
                                                    "start " + n, n));
        k->entity->behaviors.push_back(
            makeBehavior("BEHAVIOR_ON_ANIMATION_END_AT", "FUNCTION_GOTO_URL", "", "end " + n, n));
    }
    return k;
}

// The log one pass should leave: three entries for each animation, because "music play" comes at
// every start and not once per pass, then one "music stop". So pass(3) has 3 * 3 + 1 = 10 entries.
std::vector<std::string> pass(int count, bool last = true) {
    std::vector<std::string> out;
    for (int i = 0; i < count; ++i) {
        const std::string n = std::to_string(i);
        out.insert(out.end(), {"music play", "web start " + n, "web end " + n});
        if (last && i + 1 == count) out.push_back("music stop");
    }
    return out;
}

} // namespace

TEST(ContainerAnimation, ThreeAnimationsRepeatedTwiceRunInOrderAndCountOnlyTheFirstPass) {
    Harness h;
    auto k = sequence(h, 3, 2);
    h.pc->beginView();
    // At 2.5 s two of the one-second fades are over and the third is halfway, so the index is 2
    // and the first pass still holds its count.
    h.run(2.5);
    EXPECT_EQ(h.pc->playCounter, 1) << "counted once, at the start";
    EXPECT_EQ(k->animationPlayIndex, 2);
    // t = 3.5: the first pass ended at 3.0 and the second is running, uncounted.
    h.run(1.0);
    EXPECT_EQ(h.pc->playCounter, 0) << "released at the end of the first pass";
    // Both passes are over at 6.0. The spare time up to 13.5 would show a third pass if one
    // started.
    h.run(10);
    auto expected = pass(3);
    const auto second = pass(3);
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(h.probe->calls, expected);
    EXPECT_EQ(k->totalAnimationPlayIndex, 2);
    EXPECT_FALSE(k->entity->animations[2]->isPlaying);
}

TEST(ContainerAnimation, RepeatCountZeroRepeatsUntilStopped) {
    Harness h;
    auto k = sequence(h, 2, 0);
    h.pc->beginView();
    // The first pass of two fades ends at 2.0, so the count is already given back although the
    // sequence itself has no end.
    h.run(2.5);
    EXPECT_EQ(h.pc->playCounter, 0);
    h.run(7.0);   // t = 9.5
    // Passes end at 2, 4, 6 and 8 s, which makes four stops by 9.5.
    EXPECT_EQ(h.probe->count("music stop"), 4);
    k->stopAnimation();
    h.run(10);
    EXPECT_EQ(h.probe->count("music stop"), 4);
    // One start at each full second from 0 to 9. Stopping at 9.5 cuts the tenth animation short
    // and logs no end of the list.
    EXPECT_EQ(h.probe->count("music play"), 10);
}

TEST(ContainerAnimation, ASequenceWithALoopingAnimationIsNeverCounted) {
    Harness h;
    auto k = sequence(h, 2, 1);
    // The loop sits on the second animation. At 0.5 s only the first has begun, yet nothing is
    // counted, so the decision looks at the whole list and not just at the animation that is
    // starting.
    k->entity->animations[1]->isLoop = true;
    h.pc->beginView();
    h.run(0.5);
    EXPECT_EQ(h.pc->playCounter, 0);
    EXPECT_FALSE(k->entity->isPlayAnimationAtBegining) << "the start flag is still consumed";
}

TEST(ContainerAnimation, InGroupPlayTheSequenceCountsAndAStartByABehaviourDoesNot) {
    Harness h;
    auto k = sequence(h, 1, 1, /*atStart=*/false);
    k->playAnimation(true);
    EXPECT_EQ(h.pc->playCounter, 0);
    // Between the two calls only this flag changes, so it alone makes the second start count.
    k->isGroupPlay = true;
    k->playAnimation(true);
    EXPECT_EQ(h.pc->playCounter, 1);
}

TEST(ContainerAnimation, ASingleRunPlaysOneAnimationAndNothingFollows) {
    Harness h;
    auto k = sequence(h, 3, 1, false);
    k->playSingleAnimation(1);
    // Five seconds would be enough for the whole list, so an animation following number 1 would
    // show in the log. "music stop" is missing because number 1 is not the last.
    h.run(5);
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music play", "web start 1", "web end 1"}));
    EXPECT_TRUE(k->isSinglePlay);

    h.probe->calls.clear();
    k->playSingleAnimation(2);   // the last one also ends the list
    h.run(5);
    EXPECT_EQ(h.probe->calls,
              (std::vector<std::string>{"music play", "web start 2", "web end 2", "music stop"}));

    h.probe->calls.clear();
    k->playSingleAnimation(3);   // past the end: nothing starts
    k->playSingleAnimation(-1);
    h.run(5);
    EXPECT_TRUE(h.probe->calls.empty());
}

TEST(ContainerAnimation, PausedAnimationResumesWhereItStoodAndTheSequenceGoesOn) {
    Harness h;
    auto k = sequence(h, 3, 1, false);
    k->playAnimation(true);
    h.run(1.5);   // halfway through animation 1
    // Half a second of animation 1 is left. Unpaused, the whole list would have ended at 3.0, well
    // before the resume at 4.5.
    k->pauseAnimation();
    EXPECT_TRUE(k->entity->animations[1]->isPaused);
    h.run(3.0);   // t = 4.5
    EXPECT_EQ(h.probe->count("web end 1"), 0);
    k->playAnimation(true);
    // t = 4.95, just short of the end: the resumed animation plays its remaining half second,
    // neither the full second again nor nothing at all.
    h.run(0.45);
    EXPECT_EQ(k->animationPlayIndex, 1);
    h.run(0.1);   // t = 5.05: animation 1 ended at 5.0
    EXPECT_EQ(k->animationPlayIndex, 2);
    EXPECT_EQ(h.probe->count("music play"), 3) << "a resume is no new start";
    h.run(5);
    EXPECT_EQ(h.probe->count("music stop"), 1);
}

TEST(ContainerAnimation, AnEndBehaviourThatTurnsThePageEndsTheSequence) {
    Harness h;
    auto k = sequence(h, 3, 1, false);
    // Put in front of the "web end 0" behaviour for the same event. The accepted go-to ends the
    // run of behaviours there, so neither "web end 0" nor a second "music play" is logged.
    k->entity->behaviors.insert(k->entity->behaviors.begin(),
                                makeBehavior("BEHAVIOR_ON_ANIMATION_END_AT", "FUNCTION_GOTO_PAGE", "", "p2", "0"));
    k->playAnimation(true);
    h.run(5);
    EXPECT_EQ(h.probe->calls, (std::vector<std::string>{"music play", "web start 0", "goto p2 animated"}));
}

TEST(ContainerAnimation, RestartingWhileTheLastAnimationPlaysStopsItAndStartsAgainUncounted) {
    Harness h;
    auto k = sequence(h, 3, 1);
    h.pc->beginView();
    h.run(2.5);
    ASSERT_EQ(k->animationPlayIndex, 2);
    ASSERT_EQ(h.pc->playCounter, 1);
    k->playAnimation(true);   // as "FUNCTION_PLAY_ANIMATION" does
    EXPECT_FALSE(k->entity->animations[2]->isPlaying);
    EXPECT_EQ(k->animationPlayIndex, 0);
    EXPECT_EQ(h.pc->playCounter, 0) << "the start flag was consumed";
    h.run(10);
    // Stopping the third fade by the restart logs no end. The single "web end 2" comes from the
    // new pass, which runs from 2.5 to 5.5.
    EXPECT_EQ(h.probe->count("web end 2"), 1);
    EXPECT_EQ(h.probe->count("music stop"), 1);
}

TEST(ContainerAnimation, ASingleRunDuringACountedSequenceReleasesThePageForAutoPlay) {
    Harness h;
    h.pc->setIsAutoPlay(true);
    auto k = sequence(h, 2, 1);
    h.pc->beginView();
    h.run(0.5);
    ASSERT_EQ(h.pc->playCounter, 1);
    k->playSingleAnimation(1);   // as "FUNCTION_PLAY_ANIMATION_AT" does
    // The page had one count from the sequence. The single run gives it back and takes none of its
    // own, so the page is free to turn.
    EXPECT_EQ(h.pc->playCounter, 0);
    h.run(10);
    // A fatal check, because the next line reads the first entry. The page turns once, 2 s after
    // the count was given back at 0.5 s.
    ASSERT_EQ(h.probe->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(h.probe->nextPageTimes[0], 2.5);
}

TEST(ContainerAnimation, WithoutAnimationsPlayOnlyShowsAndStopOnlyTakesTheCountOff) {
    Harness h;
    auto k = h.object("k");
    k->playAnimation(true);
    // In an empty list index 0 is already past the end, so this call and the single run below
    // exercise the bounds as well.
    k->playAnimationAtIndex(0, true, true);
    k->playSingleAnimation(0);
    k->pauseAnimation();
    k->addAnimationPlayCounter();
    k->stopAnimation();
    EXPECT_EQ(h.pc->playCounter, 0);
    EXPECT_EQ(*Harness::log(k).log, (std::vector<std::string>{"show", "show"}));
}
