// Turn, spin and swing animations.
#include "AnimationTestSupport.h"

#include "animation/ClockRotateAnimation.h"
#include "animation/RotateAnimation.h"

#include <cmath>
#include <numbers>

namespace turn_spin_swing_test {

using namespace animtest;

// Plays the flip, turn, spin and swing animations on a fake clock and checks what they put on the
// layer. Most cases are rows of one table, each giving a record, the expected tracks, values in
// mid-run and the model's values afterwards; the other tests start, stop or replay runs by hand.
// Times passed to runTo are points on one clock that goes on through a whole test, even when
// makeObject supplies a new object, so a one-second run started at 1 is over at 2. Angles are in
// radians here, but the records give spin angles in degrees.
class TurnSpinSwing : public AnimationFixture {};

constexpr double kPi = std::numbers::pi;
constexpr double kFive = 5 * kPi / 180;

// Gives the record a duration of 1000 ms, which is one second on the test clock, so for a single
// run the sample times between 0 and 1 are also fractions of the run. The extra text goes in
// unescaped and must already be well-formed elements.
std::string data(const std::string& type, const std::string& extra = "") {
    return "<AnimationType>" + type + "</AnimationType><Duration>1000</Duration>" + extra;
}

TEST_F(TurnSpinSwing, Table) {
    // A track lists its key path, first and last value and, where given, its length in seconds.
    // Halfway through the turn in, the width is (1 + 200) / 2 = 100.5 while the position stays on
    // the centre. Two full turns run to 4π, so at 0.125 the angle is π/2, yet the model reads 0
    // afterwards because a transform cannot tell whole turns apart. The swing's last leg starts at
    // 0.75: at 0.999 it has done 0.249 / 0.25 = 0.996 of the way from −5° to +5°, which gives 5° ×
    // 0.992.
    const RunCase cases[] = {
        {.label = "flip in on a turned object",
         .data = data("ANIMATION_ROTATEIN"),
         .rotation = 0.3,
         .alpha = 0.7f,
         .key = "rotateAnimation",
         .tracks = {{"transform.rotation.y", kPi, -2 * kPi, 1}, {"opacity", 0, 0.7, 1}},
         .samples = {{0.5, {{"opacity", 0.35}}}},
         .after = {{"opacity", 0.7}, {"zPosition", 250000}, {"transform.rotation", 0.3}}},
        {.label = "flip out",
         .data = data("ANIMATION_ROTATEOUT"),
         .alpha = 0.7f,
         .key = "rotateAnimation",
         .tracks = {{"transform.rotation.y", 2 * kPi, -kPi}, {"opacity", 0.7, 0}},
         .after = {{"opacity", 0}, {"zPosition", 250000}}},
        {.label = "turn in grows about the centre",
         .data = data("ANIMATION_TURNIN"),
         .alpha = 0.9f,
         .key = "rotateMoveAnimation",
         .tracks = {{"transform.rotation", kPi / 2, 0}, {"bounds.size.width", 1, 200},
                    {"bounds.size.height", 1, 100}, {"opacity", 0, 0.9}},
         .samples = {{0.5, {{"transform.rotation", kPi / 4}, {"bounds.size.width", 100.5},
                            {"position.x", 200}, {"position.y", 100}}}},
         .after = {{"transform.rotation", 0}, {"bounds.size.width", 200}, {"opacity", 0.9}}},
        {.label = "turn out: full size and invisible afterwards",
         .data = data("ANIMATION_TURNOUT"),
         .rotation = 0.2,
         .alpha = 0.9f,
         .key = "rotateMoveAnimation",
         .tracks = {{"transform.rotation", 0.2, 0.2 + kPi / 2}, {"bounds.size.width", 200, 1},
                    {"bounds.size.height", 100, 1}, {"opacity", 0.9, 0}},
         .after = {{"transform.rotation", 0.2}, {"bounds.size.width", 200}, {"opacity", 0}}},
        {.label = "turn in not kept",
         .data = data("ANIMATION_TURNIN", "<IsKeep>false</IsKeep>"),
         .rotation = 0.2,
         .alpha = 0.9f,
         .key = "rotateMoveAnimation",
         .tracks = {{"transform.rotation", 0.2 + kPi / 2, 0.2}, {"bounds.size.width", 1, 200},
                    {"bounds.size.height", 1, 100}, {"opacity", 0, 0.9}},
         .after = {{"transform.rotation", 0.2}, {"opacity", 0.9}}},
        {.label = "spin a quarter turn and stay turned",
         .data = data("ANIMATION_SPIN", "<CustomProperties>90</CustomProperties>"),
         .alpha = 0.5f,
         .key = "scaleAnimation",
         .tracks = {{"transform.rotation", 0, kPi / 2}, {"opacity", 0.5, 0.5}},
         .samples = {{0.5, {{"transform.rotation", kPi / 4}, {"opacity", 0.5}}}},
         .after = {{"transform.rotation", kPi / 2}, {"bounds.size.width", 200}, {"position.x", 200}}},
        {.label = "spin back",
         .data = data("ANIMATION_SPIN", "<CustomProperties>-45</CustomProperties>"),
         .rotation = 0.1,
         .key = "scaleAnimation",
         .tracks = {{"transform.rotation", 0.1, 0.1 - kPi / 4}, {"opacity", 1, 1}},
         .after = {{"transform.rotation", 0.1 - kPi / 4}}},
        {.label = "two full turns",
         .data = data("ANIMATION_SPIN", "<CustomProperties>720</CustomProperties>"),
         .key = "scaleAnimation",
         .tracks = {{"transform.rotation", 0, 4 * kPi}, {"opacity", 1, 1}},
         .samples = {{0.125, {{"transform.rotation", kPi / 2}}}},
         .after = {{"transform.rotation", 0}}},
        {.label = "spin without an angle still runs",
         .data = data("ANIMATION_SPIN"),
         .rotation = 0.4,
         .key = "scaleAnimation",
         .tracks = {{"transform.rotation", 0.4, 0.4}, {"opacity", 1, 1}},
         .after = {{"transform.rotation", 0.4}}},
        {.label = "spin not kept",
         .data = data("ANIMATION_SPIN", "<CustomProperties>90</CustomProperties><IsKeep>no</IsKeep>"),
         .alpha = 0.5f,
         .key = "scaleAnimation",
         .tracks = {{"transform.rotation", 0, kPi / 2}, {"opacity", 0.5, 0.5}},
         .after = {{"transform.rotation", 0}, {"opacity", 0.5}}},
        // Quarter-run legs: +5°, −5°, +5°, −5°, +5°, then the own rotation.
        {.label = "swing",
         .data = data("ANIMATION_SEESAW"),
         .alpha = 0.5f,
         .key = "shakeAnimation",
         .tracks = {{"transform.rotation.z", kFive, -kFive, 0.25}},
         .samples = {{0, {{"transform.rotation", kFive}, {"opacity", 1}}},
                     {0.125, {{"transform.rotation", 0}}},
                     {0.25, {{"transform.rotation", -kFive}}},
                     {0.5, {{"transform.rotation", kFive}}},
                     {0.75, {{"transform.rotation", -kFive}}},
                     {0.999, {{"transform.rotation", kFive * 0.992}}}},
         .after = {{"transform.rotation", 0}, {"opacity", 1}}},
        {.label = "swing about a turned object, three runs",
         .data = data("ANIMATION_SEESAW", "<Repeat>3</Repeat>"),
         .rotation = 1.0,
         .key = "shakeAnimation",
         .tracks = {{"transform.rotation.z", 1 + kFive, 1 - kFive, 0.25}},
         .samples = {{2.25, {{"transform.rotation", 1 - kFive}}}},
         .endTime = 3,
         .after = {{"transform.rotation", 1}}},
    };
    for (const RunCase& c : cases) runCase(c);
}

// Checks what the flip sets on the layer besides its tracks. The perspective has opposite signs
// for the two directions, and the raised z position is there from the start of the run, not just
// after its end.
TEST_F(TurnSpinSwing, FlipGivesTheLayerItsPerspectiveAndBringsItToTheFront) {
    makeObject({100, 50, 200, 100}, 0.3);
    auto in = decodeData(data("ANIMATION_ROTATEIN"));
    start(*in);
    EXPECT_FLOAT_EQ(objectLayer().transform().m34, 0.002f);
    // The flip turns about the y axis, so the object's own turn in the plane must still read 0.3
    // once the perspective is in the transform.
    EXPECT_NEAR(modelRotation(), 0.3, 1e-5);
    EXPECT_FLOAT_EQ(objectLayer().zPosition(), 250000);
    EXPECT_NEAR(in->containerRotation, 0.3, 1e-5);
    runTo(1);

    // A new object takes the place of the flipped one, so the values read below come from the
    // second flip alone.
    makeObject({100, 50, 200, 100});
    auto out = decodeData(data("ANIMATION_ROTATEOUT", "<IsKeep>false</IsKeep>"));
    // An opacity of 0.25 differs both from the 0 a flip out fades to and from a full 1, so the
    // check after the run shows that the object's own value survived.
    object->setAlpha(0.25f);
    start(*out);
    EXPECT_FLOAT_EQ(objectLayer().transform().m34, -0.002f);
    runTo(2);
    // Not kept: the rotation is put back, the opacity is left as it was.
    EXPECT_NEAR(modelRotation(), 0, 1e-5);
    EXPECT_FLOAT_EQ(objectLayer().opacity(), 0.25f);
    // Putting the rotation back does not clear the perspective: it stays in the transform after a
    // run that is not kept.
    EXPECT_FLOAT_EQ(objectLayer().transform().m34, -0.002f);
}

TEST_F(TurnSpinSwing, SpinsAddUpOnlyWithKeepEndStatus) {
    auto plain = decodeData(data("ANIMATION_SPIN", "<CustomProperties>90</CustomProperties>"));
    start(*plain);
    runTo(1);
    EXPECT_NEAR(modelRotation(), kPi / 2, 1e-5);
    // The first run was kept and left the object at π/2. Playing it again first returns the model
    // to 0, so the second run ends at π/2 again and not at π.
    start(*plain);
    EXPECT_NEAR(modelRotation(), 0, 1e-5);   // put back first
    runTo(2);
    EXPECT_NEAR(modelRotation(), kPi / 2, 1e-5);

    makeObject({100, 50, 200, 100});
    // With IsKeepEndStatus set, the second run begins where the first ended: 0 to π/2, then π/2 to
    // π.
    auto adding = decodeData(data("ANIMATION_SPIN",
                                  "<CustomProperties>90</CustomProperties><IsKeepEndStatus>1</IsKeepEndStatus>"));
    start(*adding);
    runTo(3);
    EXPECT_NEAR(modelRotation(), kPi / 2, 1e-5);
    start(*adding);
    runTo(4);
    // Half a turn reads as π or −π.
    EXPECT_NEAR(std::fabs(modelRotation()), kPi, 1e-4);
    // The animation's own total is a plain number and not an angle read back from a transform, so
    // its sign is certain and it can be compared with π directly.
    EXPECT_NEAR(static_cast<ClockRotateAnimation&>(*adding).animationRotation, kPi, 1e-5);
    // The container's calls are counted across both objects: two ends from the plain spin and two
    // from the adding one.
    EXPECT_EQ(container->count("end"), 4);
}

TEST_F(TurnSpinSwing, SpinAndZoomShareALayerKey) {
    auto zoom = decodeData("<AnimationType>ANIMATION_ZOOMOUT</AnimationType><Duration>1000</Duration>");
    auto spin = decodeData(data("ANIMATION_SPIN", "<CustomProperties>90</CustomProperties>"));
    start(*zoom);
    runTo(0.5);
    // Played on the same layer without clearing it, the spin replaces the
    // zoom's group, and the zoom reports no end.
    bind(*spin);
    spin->play();
    // A layer holds one animation per key, so adding the spin under the same key drops the zoom's
    // group at 0.5.
    EXPECT_EQ(objectLayer().animationKeys(), std::vector<std::string>{"scaleAnimation"});
    runTo(3);
    EXPECT_EQ(container->count("start"), 2);
    // Both animations reported a start, but by 3 the spin alone has ended, at 1.5. The count must
    // hold before the last call is read below, since calling back() on an empty list is undefined.
    ASSERT_EQ(container->count("end"), 1);
    EXPECT_EQ(container->calls.back().animation, spin.get());
}

TEST_F(TurnSpinSwing, SwingStoppedPutsTheRotationBack) {
    makeObject({100, 50, 200, 100}, 0.6);
    auto swing = decodeData(data("ANIMATION_SEESAW", "<Repeat>0</Repeat>"));
    start(*swing);
    // A repeat of 0 keeps the swing going. At 7.25 it is a quarter into its eighth run, where the
    // first leg ends at −5° from the object's own 0.6.
    runTo(7.25);
    EXPECT_NEAR(shownRotation(), 0.6 - kFive, 1e-4);
    swing->stop();
    // Stopping gives the model its own rotation back and takes the animation off the layer. It is
    // not a completed run, so no end is reported below.
    EXPECT_NEAR(modelRotation(), 0.6, 1e-5);
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_EQ(container->count("end"), 0);
}

} // namespace turn_spin_swing_test
