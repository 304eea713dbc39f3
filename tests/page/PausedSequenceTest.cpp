// A sequence paused part-way and then started at another of its
// animations: the layer the pause froze runs again, the new run ends in its
// own time, and the animation that was paused starts afresh when the
// sequence reaches it, so the sequence still ends and lets go of the page.
#include "PageControllerFixture.h"

#include "animation/Animation.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace paused_sequence_test {

using namespace pagetest;

struct Case {
    const char* label;
    // Starts animation 2 of the object after the pause.
    void (*playIndex2)(KXContainer& k);
};

const Case kCases[] = {
    {"alone, as a behaviour plays one animation", [](KXContainer& k) { k.playSingleAnimation(2); }},
    {"as the sequence's next step", [](KXContainer& k) { k.playAnimationAtIndex(2, true, false); }},
};

// Three 1 s fades played with the page; paused at 1.5 s (in the second);
// animation 2 started at once: it runs from 1.5 s to 2.5 s. Played again
// as a counted sequence at 3 s, the three run one after the other to 6 s,
// the page's count is released and nothing is left on the layer.
TEST(PausedSequence, AnotherAnimationPlaysAndTheSequenceStillEnds) {
    for (const Case& c : kCases) {
        SCOPED_TRACE(c.label);
        PageHarness h;
        h.pc->loadEntity(makePage("page"));
        h.show();
        auto record = makeRecord("object", 100, 50, 200, 100);
        const std::vector<base::Strong<Animation>> fades = {makeFade(1), makeFade(1), makeFade(1)};
        record->animations = fades;
        record->repeatCount = 1;
        record->isPlayAnimationAtBegining = record->isPlayCacheAnimationAtBegining = true;
        auto k = h.add<ViewComponent>(record);
        auto& layer = *k->view()->layer();
        const double t0 = h.now();

        h.pc->beginView();
        EXPECT_EQ(h.pc->playCounter, 1);
        base::RunLoop::main().runUntil(t0 + 1.5);
        ASSERT_EQ(k->animationPlayIndex, 1);
        k->pauseAnimation();
        ASSERT_TRUE(fades[1]->isPaused);

        c.playIndex2(*k);
        EXPECT_FLOAT_EQ(layer.speed(), 1.0f) << "the frozen layer runs again";
        EXPECT_FALSE(fades[1]->isPaused) << "its run has gone: it is paused no more";
        base::RunLoop::main().runUntil(t0 + 2.0);
        EXPECT_TRUE(fades[2]->isPlaying);
        EXPECT_NEAR(layer.evaluate(h.now()).opacity, 0.5, 1e-3) << "half-way through the fade";
        base::RunLoop::main().runUntil(t0 + 2.5);
        EXPECT_FALSE(fades[2]->isPlaying) << "it ends 1 s after it started";
        EXPECT_FALSE(layer.hasAnimations());

        // The sequence again, counted as a group's object is.
        base::RunLoop::main().runUntil(t0 + 3);
        k->setIsGroupPlay(true);
        k->playAnimation(true);
        EXPECT_EQ(h.pc->playCounter, 1);
        base::RunLoop::main().runUntil(t0 + 4.5);
        EXPECT_EQ(k->animationPlayIndex, 1);
        EXPECT_TRUE(fades[1]->isPlaying) << "the animation paused before starts afresh";
        EXPECT_NEAR(layer.evaluate(h.now()).opacity, 0.5, 1e-3);
        base::RunLoop::main().runUntil(t0 + 5.99);
        EXPECT_EQ(h.pc->playCounter, 1);
        base::RunLoop::main().runUntil(t0 + 6);
        EXPECT_EQ(h.pc->playCounter, 0) << "the sequence ran to its end";
        for (const auto& f : fades) {
            EXPECT_FALSE(f->isPlaying);
            EXPECT_FALSE(f->isPaused);
        }
        EXPECT_FALSE(layer.hasAnimations());
        EXPECT_FLOAT_EQ(layer.speed(), 1.0f);
    }
}

} // namespace paused_sequence_test
