// The wipe animation.
#include "AnimationTestSupport.h"

#include "animation/WipeAnimation.h"

using namespace animtest;

namespace {

// Plays wipes in the four directions, as entrances and exits, and checks the layer's movement, the
// visibility afterwards and the times of the start and end calls. A wipe moves the layer by its
// own width or height and shifts its contents rectangle by the same share, so the picture seems to
// stand still while its visible part grows or shrinks. The later tests chain, pause and replay
// wipes on the fixture's clock.
class Wipe : public AnimationFixture {};

// An empty enterOrQuit still writes the element, and such a record plays as an entrance.
std::string data(const std::string& type, const std::string& enterOrQuit, const std::string& extra = "") {
    return "<AnimationType>" + type + "</AnimationType><Duration>1000</Duration><AnimationEnterOrQuit>" +
           enterOrQuit + "</AnimationEnterOrQuit>" + extra;
}

} // namespace

TEST_F(Wipe, Table) {
    // For the frame at x 240 with width 120 the centre is 300. An exit to the left runs to 300 +
    // 120 = 420 while the contents origin goes from 0 to 1, so halfway it is at 360 and 0.5. The
    // quint easing row has the same midpoint, which shows that the run stays linear. A kept exit
    // leaves the model at 300 and hides the view instead.
    const RunCase cases[] = {
        {.label = "exit to the left edge, hidden afterwards",
         .data = data("WIPEOUT_LEFT", "OUT_FLAG"),
         .frame = {240, 50, 120, 100},
         .key = "Wipe",
         .tracks = {{"position.x", 300, 420, 1}, {"contentsRect.origin.x", 0, 1, 1}},
         .samples = {{0.5, {{"position.x", 360}, {"contentsRect.origin.x", 0.5}}}},
         .after = {{"position.x", 300}, {"contentsRect.origin.x", 0}},
         .hiddenAfter = true},
        {.label = "entrance from the top edge",
         .data = data("WIPEOUT_DOWN", "IN_FLAG"),
         .frame = {100, 160, 200, 80},
         .key = "Wipe",
         .tracks = {{"position.y", 120, 200}, {"contentsRect.origin.y", -1, 0}},
         .samples = {{0.25, {{"position.y", 140}, {"contentsRect.origin.y", -0.75}}}},
         .after = {{"position.y", 200}, {"contentsRect.origin.y", 0}}},
        {.label = "entrance from the bottom edge",
         .data = data("WIPEOUT_UP", ""),
         .frame = {100, 160, 200, 80},
         .key = "Wipe",
         .tracks = {{"position.y", 280, 200}, {"contentsRect.origin.y", 1, 0}}},
        {.label = "exit upwards",
         .data = data("WIPEOUT_UP", "OUT_FLAG"),
         .frame = {100, 160, 200, 80},
         .key = "Wipe",
         .tracks = {{"position.y", 200, 280}, {"contentsRect.origin.y", 0, 1}},
         .hiddenAfter = true},
        {.label = "exit to the right",
         .data = data("WIPEOUT_RIGHT", "OUT_FLAG"),
         .frame = {240, 50, 120, 100},
         .key = "Wipe",
         .tracks = {{"position.x", 300, 180}, {"contentsRect.origin.x", 0, -1}},
         .hiddenAfter = true},
        {.label = "the exit word in lower case is an entrance",
         .data = data("WIPEOUT_RIGHT", "out_flag"),
         .frame = {240, 50, 120, 100},
         .key = "Wipe",
         .tracks = {{"position.x", 180, 300}, {"contentsRect.origin.x", -1, 0}}},
        {.label = "easing plays no part",
         .data = data("WIPEOUT_LEFT", "", "<EaseType>AnimationEaseType_EaseInQuint</EaseType>"),
         .frame = {240, 50, 120, 100},
         .key = "Wipe",
         .tracks = {{"position.x", 420, 300}, {"contentsRect.origin.x", 1, 0}},
         .samples = {{0.5, {{"position.x", 360}, {"contentsRect.origin.x", 0.5}}}}},
        {.label = "exit not kept stays visible",
         .data = data("WIPEOUT_LEFT", "OUT_FLAG", "<IsKeep>false</IsKeep>"),
         .frame = {240, 50, 120, 100},
         .key = "Wipe",
         .tracks = {{"position.x", 300, 420}, {"contentsRect.origin.x", 0, 1}},
         .after = {{"position.x", 300}}},
    };
    for (const RunCase& c : cases) runCase(c);
}

TEST_F(Wipe, DecodedSideAndDirection) {
    auto a = decodeData(data("WIPEOUT_DOWN", "OUT_FLAG"));
    auto& w = dynamic_cast<WipeAnimation&>(*a);
    EXPECT_EQ(w.aspect, "DOWN");
    // Here isWipeOut is false for a record with OUT_FLAG and true below for one without the
    // element, so true goes with an entrance.
    EXPECT_FALSE(w.isWipeOut);
    auto b = decodeData("<AnimationType>WIPEOUT_LEFT</AnimationType>");
    EXPECT_EQ(dynamic_cast<WipeAnimation&>(*b).aspect, "LEFT");
    EXPECT_TRUE(dynamic_cast<WipeAnimation&>(*b).isWipeOut);
}

TEST_F(Wipe, AShortRunStillEndsAndTheSequenceGoesOn) {
    // Half a run: the end comes before the duration has passed on the clock.
    auto wipe = decodeData(data("WIPEOUT_UP", "", "<Repeat>0.5</Repeat>"));
    auto next = decodeData("<AnimationType>ANIMATION_FADEIN</AnimationType><Duration>1000</Duration>");
    // The callback holds references to both local pointers, so they must live as long as the clock
    // runs. Comparing addresses keeps the end of the fade from starting it again.
    container->afterEnd = [&](Animation& ended) {
        if (&ended == wipe.get()) start(*next);
    };
    start(*wipe);
    // The start has set a play date even though the test clock still reads 0.
    EXPECT_NE(dynamic_cast<WipeAnimation&>(*wipe).lastPlayDate, 0);
    runTo(0.5);
    EXPECT_EQ(container->times("end"), std::vector<double>{0.5});
    runTo(2);
    // Half of 1000 ms ends the wipe at 0.5; the fade starts in that same moment and ends a full
    // second later, at 1.5.
    EXPECT_EQ(container->times("start"), (std::vector<double>{0, 0.5}));
    EXPECT_EQ(container->times("end"), (std::vector<double>{0.5, 1.5}));
}

TEST_F(Wipe, AResumeNearTheEndStillEnds) {
    auto wipe = decodeData(data("WIPEOUT_LEFT", "OUT_FLAG"));
    start(*wipe);
    runTo(0.9);
    bind(*wipe);
    wipe->pause();
    runTo(4);
    // Starting a paused wipe resumes it. It had played 0.9 of its second, so 0.1 remains and the
    // end comes at 4.1; the time spent paused does not count.
    start(*wipe);
    runTo(4.1);
    EXPECT_EQ(container->times("end"), std::vector<double>{4.1});
    // The record has no IsKeep element, and the resumed exit still hides the view at its end.
    EXPECT_TRUE(object->isHidden());
}

TEST_F(Wipe, AHiddenViewShowsAgainWhenTheNextRunStarts) {
    auto exit = decodeData(data("WIPEOUT_LEFT", "OUT_FLAG"));
    start(*exit);
    runTo(1);
    EXPECT_TRUE(object->isHidden());
    auto entrance = decodeData(data("WIPEOUT_LEFT", ""));
    start(*entrance);
    // Starting the entrance does not show the view at once. It stays hidden until the clock moves
    // on, and is visible 0.01 s later.
    EXPECT_TRUE(object->isHidden());
    runTo(1.01);
    EXPECT_FALSE(object->isHidden());
    runTo(2);
    EXPECT_FALSE(object->isHidden());
}
