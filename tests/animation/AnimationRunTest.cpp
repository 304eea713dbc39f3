// Running animations on a real view with the virtual clock: delay, pause
// and resume, stop, keep and reset, repeats, and what the container hears.
#include "AnimationTestSupport.h"

#include "animation/MoveFromRight.h"
#include "animation/MoveFromUp.h"

#include "platform/base/Object.h"

using namespace animtest;

namespace {

// Times given to runTo are absolute and the tests count on the clock standing at 0 when they
// begin, so a run started later ends at its start time plus its length. Positions come in two
// kinds: shownX reads what is displayed at this moment, objectLayer() the stored model, and the
// two differ while a run is under way.
class AnimationRun : public AnimationFixture {
protected:
    // The object (100, 50, 200 × 100) has its centre at (200, 100).
    base::Strong<Animation> moveLeft(const std::string& extra = "", int distance = 100) {
        // The run takes one second, so with the default distance the centre goes from x = 200 to
        // 100 and stands at 150 halfway. Whatever is passed as extra lands beside the other
        // settings in the same Data element.
        return decodeData("<AnimationType>MOVE_LEFT</AnimationType><Duration>1000</Duration>"
                          "<CustomProperties>" + std::to_string(distance) + "</CustomProperties>" + extra);
    }
    float shownX() { return shown().position.x; }
};

} // namespace

// This type name yields an animation that puts nothing on the layer. With no layer run there is
// nothing to finish, so it stays marked as playing after ten seconds although its duration is half
// a second.
TEST_F(AnimationRun, PlainAnimationMarksItselfPlayingAndNeverReports) {
    auto a = decodeData("<AnimationType>ANIMATION_SOMETHING</AnimationType><Duration>500</Duration>");
    start(*a);
    EXPECT_TRUE(a->isPlaying);
    EXPECT_FALSE(a->isFirstPlay);
    EXPECT_FALSE(objectLayer().hasAnimations());
    runTo(10);
    EXPECT_TRUE(container->calls.empty());
    EXPECT_TRUE(a->isPlaying);

    // Stopping it leaves the object where it is: it never recorded a frame.
    container->alpha = 0.5f;
    // The container's alpha is changed just before, so an opacity of 0.5 afterwards shows that
    // stop takes the value from the container and not from the time of the start.
    a->stop();
    EXPECT_FALSE(a->isPlaying);
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));
    EXPECT_FLOAT_EQ(objectLayer().opacity(), 0.5f);
}

TEST_F(AnimationRun, DelayedStartThenStartAndEndCalls) {
    auto a = moveLeft("<Delay>2</Delay>");
    start(*a);
    EXPECT_FALSE(a->isPlaying);
    // Looking just short of the two seconds and then exactly at them pins the start to the full
    // delay.
    runTo(1.99);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_TRUE(container->calls.empty());
    runTo(2.0);
    EXPECT_TRUE(a->isPlaying);
    EXPECT_EQ(objectLayer().animationKeys(), std::vector<std::string>{"moveFromRight"});
    ASSERT_EQ(container->times("start"), std::vector<double>{2.0});
    EXPECT_EQ(container->calls[0].animation, a.get());
    runTo(2.5);
    EXPECT_NEAR(shownX(), 150, 1e-3);
    EXPECT_FLOAT_EQ(objectLayer().position().x, 200);   // the model stays
    runTo(3.5);
    // The clock already stands at 3.5 here; the log holds 3.0 because the call came at the moment
    // the run ended, one second after its delayed start.
    ASSERT_EQ(container->times("end"), std::vector<double>{3.0});
    // Kept: the end state is written into the layer, and the run is gone.
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_NEAR(objectLayer().position().x, 100, 1e-3);
}

// A stop while the start waits for its delay cancels the start: nothing
// runs, nothing is marked and the object stays as it is. A later play
// starts afresh, after its whole delay.
TEST_F(AnimationRun, StopDuringTheDelayCancelsThePendingStart) {
    auto a = moveLeft("<Delay>1</Delay>");
    start(*a);
    runTo(0.5);
    a->stop();
    // The cancelled start was due at 1.0, so going on to 2.5 would bring it to light if it had
    // survived the stop.
    runTo(2.5);
    EXPECT_FALSE(a->isPlaying);
    EXPECT_TRUE(a->isFirstPlay);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_TRUE(container->calls.empty());
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));

    // The clock reads 2.5, so a fresh one-second delay gives a start at 3.5 and an end at 4.5. Any
    // credit for the half second waited before the stop would show up as a start at 3.0.
    start(*a);
    runTo(3.4);
    EXPECT_FALSE(a->isPlaying);
    runTo(3.5);
    EXPECT_EQ(container->times("start"), std::vector<double>{3.5});
    runTo(5);
    EXPECT_EQ(container->times("end"), std::vector<double>{4.5});
}

TEST_F(AnimationRun, StoppedRunPutsTheStartBackAndReportsNoEnd) {
    auto a = moveLeft();
    a->stop();   // never played: nothing
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));
    start(*a);
    runTo(0.5);
    EXPECT_NEAR(shownX(), 150, 1e-3);
    a->stop();
    EXPECT_FALSE(a->isPlaying);
    EXPECT_FALSE(a->isPaused);
    EXPECT_FALSE(objectLayer().hasAnimations());
    // The run would have ended by itself at 1.0; going well past that shows that a stopped run
    // does not report an end later.
    runTo(3);
    EXPECT_EQ(container->count("start"), 1);
    EXPECT_EQ(container->count("end"), 0);
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));

    // After a completed, kept run a stop changes nothing.
    start(*a);
    // This second run starts at 3 and ends at 4, so the stop below meets a finished animation and
    // must not take the kept end state back.
    runTo(5);
    EXPECT_NEAR(objectLayer().position().x, 100, 1e-3);
    a->stop();
    EXPECT_NEAR(objectLayer().position().x, 100, 1e-3);
}

TEST_F(AnimationRun, PauseFreezesAndPlayResumesAtOnceWhateverTheDelay) {
    auto first = moveLeft("<Delay>3</Delay>");
    auto second = decodeData("<AnimationType>MOVE_DOWN</AnimationType><Duration>1000</Duration>"
                             "<CustomProperties>100</CustomProperties>");
    // The second animation is started from inside the first one's end call, as a sequence does, so
    // the layer has to accept a new run at that very moment.
    container->afterEnd = [&](Animation& ended) {
        if (&ended == first.get()) start(*second);
    };
    start(*first);
    runTo(3.5);
    EXPECT_NEAR(shownX(), 150, 1e-3);
    bind(*first);
    first->pause();
    EXPECT_TRUE(first->isPaused);
    EXPECT_FALSE(first->isPlaying);
    runTo(6.5);
    EXPECT_NEAR(shownX(), 150, 1e-3);
    EXPECT_EQ(container->count("end"), 0);

    // The fixture's start skips clearing the layer for a paused animation; otherwise the frozen
    // run would be gone before play could resume it.
    start(*first);   // resumes at once, not after its delay
    EXPECT_FALSE(first->isPaused);
    EXPECT_TRUE(first->isPlaying);
    // Half a second was played before the pause and a quarter after it, so the object has covered
    // 75 of its 100 units: 200 - 75 = 125.
    runTo(6.75);
    EXPECT_NEAR(shownX(), 125, 1e-3);
    runTo(7.0);
    ASSERT_EQ(container->times("end"), std::vector<double>{7.0});

    // The next run on that layer starts as soon as the first one ends, not
    // late by the length of the pause.
    EXPECT_EQ(container->times("start"), (std::vector<double>{3.0, 7.0}));
    runTo(7.5);
    EXPECT_NEAR(shown().position.y, 150, 1e-3);
    runTo(8.5);
    EXPECT_EQ(container->times("end"), (std::vector<double>{7.0, 8.0}));
    EXPECT_NEAR(objectLayer().position().y, 200, 1e-3);
    // The layer's own timing has to be neutral again after a resume, or later runs on this layer
    // would be shifted or scaled.
    EXPECT_FLOAT_EQ(objectLayer().speed(), 1.0f);
    EXPECT_DOUBLE_EQ(objectLayer().beginTime(), 0);
}

TEST_F(AnimationRun, KeepOffPutsTheStartBack) {
    container->alpha = 0.6f;
    auto a = moveLeft("<IsKeep>false</IsKeep>");
    start(*a);
    runTo(2);
    // Putting the start back does not silence the run: its end is still reported, once.
    EXPECT_EQ(container->count("end"), 1);
    EXPECT_EQ(object->frame(), gfx::Rect(100, 50, 200, 100));
    EXPECT_FLOAT_EQ(objectLayer().opacity(), 0.6f);
    EXPECT_FALSE(objectLayer().hasAnimations());
}

TEST_F(AnimationRun, ReplayAfterAKeptRun) {
    // Taken back first by default...
    auto a = moveLeft("", 50);
    start(*a);
    runTo(1.5);
    EXPECT_NEAR(objectLayer().position().x, 150, 1e-3);
    start(*a);
    // The clock has not moved since the second start, so the model went back to 200 within play
    // itself. From there the move ends at 150 again instead of 100.
    EXPECT_NEAR(objectLayer().position().x, 200, 1e-3);
    runTo(3);
    EXPECT_NEAR(objectLayer().position().x, 150, 1e-3);

    // ...or the moves add up from the kept state.
    makeObject({100, 50, 200, 100});
    auto b = moveLeft("<IsKeepEndStatus>true</IsKeepEndStatus>", 50);
    start(*b);
    runTo(4.5);
    // The first run of b left the centre at 150, and the second takes it another 50 to 100.
    start(*b);
    runTo(6);
    EXPECT_NEAR(objectLayer().position().x, 100, 1e-3);
}

TEST_F(AnimationRun, FractionalRepeatEndsMidPassAndKeepsThatState) {
    auto a = moveLeft("<Repeat>2.5</Repeat>");
    start(*a);
    runTo(2.4);
    EXPECT_EQ(container->count("end"), 0);
    // Two and a half passes of one second end at 2.5, halfway through the third pass, hence x =
    // 150 and not a pass end.
    runTo(3);
    EXPECT_EQ(container->times("end"), std::vector<double>{2.5});
    EXPECT_NEAR(objectLayer().position().x, 150, 1e-3);
}

TEST_F(AnimationRun, EndlessRunNeverReportsItsEnd) {
    auto a = moveLeft("<Repeat>0</Repeat>");
    start(*a);
    runTo(30.25);
    EXPECT_EQ(container->count("end"), 0);
    // A repeat of 0 runs without end. At 30.25 a quarter of the 31st pass is done, which gives 200
    // - 25 = 175.
    EXPECT_NEAR(shownX(), 175, 1e-3);
    a->stop();
    runTo(31);
    EXPECT_EQ(container->count("end"), 0);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_NEAR(objectLayer().position().x, 200, 1e-3);
}

TEST_F(AnimationRun, ARunWithoutAViewBuildsNothing) {
    auto a = moveLeft();
    a->setContainer(container);
    a->play();
    EXPECT_FALSE(a->isPlaying) << "a start without a view marks nothing";
    EXPECT_TRUE(a->isFirstPlay);
    runTo(3);
    EXPECT_TRUE(container->calls.empty());
    // Pause, play and stop must all be harmless on an animation that has never had a view.
    a->pause();
    a->play();
    a->stop();
    EXPECT_FALSE(a->isPlaying);
}

TEST_F(AnimationRun, AReleasedAnimationDropsItsPendingStartAndItsRun) {
    auto delayed = moveLeft("<Delay>1</Delay>");
    start(*delayed);
    // This drops the test's only strong reference, half of the scenario: the start due at 1.0 must
    // not fire for an animation that is gone.
    delayed.reset();
    runTo(3);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_TRUE(container->calls.empty());

    auto running = moveLeft();
    start(*running);
    runTo(3.5);
    EXPECT_TRUE(objectLayer().hasAnimations());
    // The run began at 3 and would have ended at 4. Releasing the animation takes it off the layer
    // at once, and no end call follows.
    running.reset();
    EXPECT_FALSE(objectLayer().hasAnimations());
    runTo(6);
    EXPECT_EQ(container->count("end"), 0);
}

TEST_F(AnimationRun, TheStartShowsTheViewAndTheComponentView) {
    container->componentView = ui::View::create({0, 0, 10, 10});
    container->componentView->setHidden(true);
    object->setHidden(true);
    auto a = moveLeft();
    start(*a);
    // Even without a delay the view is still hidden when play returns; it appears once the loop
    // has run.
    EXPECT_TRUE(object->isHidden());
    runTo(0.1);
    EXPECT_FALSE(object->isHidden());
    EXPECT_FALSE(container->componentView->isHidden());

    // Without a container nothing is shown and nothing is told.
    makeObject({0, 0, 50, 50});
    object->setHidden(true);
    auto lone = moveLeft();
    // The view is set by hand because the fixture's start would also bind the container.
    lone->setView(object);
    lone->play();
    runTo(0.2);
    EXPECT_TRUE(object->isHidden());
}

TEST_F(AnimationRun, NoDurationRunsForTheLayersDefaultLength) {
    auto a = decodeData("<AnimationType>MOVE_LEFT</AnimationType><CustomProperties>100</CustomProperties>");
    EXPECT_FLOAT_EQ(a->duration, 0);
    start(*a);
    // The default length is a quarter of a second, so 0.125 is the halfway point and the end comes
    // at 0.25.
    runTo(0.125);
    EXPECT_NEAR(shownX(), 150, 1e-3);
    runTo(1);
    EXPECT_EQ(container->times("end"), std::vector<double>{0.25});
    EXPECT_NEAR(objectLayer().position().x, 100, 1e-3);
}
