// Move and float animations.
#include "AnimationTestSupport.h"

#include "animation/AnimationDecoder.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromUp.h"

namespace move_float_test {

using namespace animtest;

// Runs moves and floats decoded from XML text and checks their tracks, the state they leave and
// the geometry they record at the start. A float pairs a shift with a fade and has the object's
// own place at one end, while a move shifts at constant opacity. Table rows go through runCase;
// the other tests decode and start by hand to look at decoded values, turned objects and a run
// stopped half-way. The page factors are set through static calls and take effect at decoding, so
// they have to be set before the text is decoded.
class MoveFloat : public AnimationFixture {};

// The distance is passed as text, so a test can also hand over something that is no number. The
// CustomProperties element is written even for an empty distance, which is why the rows without
// one spell out their XML.
std::string data(const std::string& type, const std::string& distance, const std::string& extra = "") {
    return "<AnimationType>" + type + "</AnimationType><Duration>1000</Duration><CustomProperties>" +
           distance + "</CustomProperties>" + extra;
}

// Centre at (100, 100).
const gfx::Rect kAtHundred{0, 50, 200, 100};

TEST_F(MoveFloat, Table) {
    // A float in ends at the place and a float out starts there: FLOATIN_RIGHT over 40 runs from
    // 100 - 40 = 60 to 100, FLOATOUT_RIGHT from 100 to 140. A distance of -40 flips the sign, so
    // the start becomes 100 + 40 = 140. After a kept float out the position is back at 100 with
    // opacity 0, whereas a kept move stays at its end. Left and right moves share one layer key,
    // as do up and down, but floats have a key per direction.
    const RunCase cases[] = {
        {.label = "float in from the left of the place",
         .data = data("FLOATIN_RIGHT", "40"),
         .frame = kAtHundred,
         .alpha = 0.8f,
         .key = "moveFromRightFadeIn",
         .tracks = {{"position.x", 60, 100, 1}, {"opacity", 0, 0.8, 1}},
         .samples = {{0.5, {{"position.x", 80}, {"opacity", 0.4}}}},
         .after = {{"position.x", 100}, {"opacity", 0.8}}},
        {.label = "float out to the right",
         .data = data("FLOATOUT_RIGHT", "40"),
         .frame = kAtHundred,
         .alpha = 0.8f,
         .key = "moveFromRightFadeIn",
         .tracks = {{"position.x", 100, 140}, {"opacity", 0.8, 0}},
         .after = {{"position.x", 100}, {"opacity", 0}}},
        {.label = "float in leftwards",
         .data = data("FLOATIN_LEFT", "40"),
         .frame = kAtHundred,
         .key = "moveFromLeftFadeIn",
         .tracks = {{"position.x", 140, 100}, {"opacity", 0, 1}},
         .after = {{"position.x", 100}, {"opacity", 1}}},
        {.label = "float out leftwards",
         .data = data("FLOATOUT_LEFT", "40"),
         .frame = kAtHundred,
         .key = "moveFromLeftFadeIn",
         .tracks = {{"position.x", 100, 60}, {"opacity", 1, 0}}},
        {.label = "float in downwards starts above",
         .data = data("FLOATIN_DOWN", "40"),
         .frame = kAtHundred,
         .key = "moveFromTopFadeIn",
         .tracks = {{"position.y", 60, 100}, {"opacity", 0, 1}},
         .after = {{"position.y", 100}}},
        {.label = "float out downwards ends below",
         .data = data("FLOATOUT_DOWN", "40"),
         .frame = kAtHundred,
         .key = "moveFromTopFadeIn",
         .tracks = {{"position.y", 100, 140}, {"opacity", 1, 0}}},
        {.label = "float in upwards starts below",
         .data = data("FLOATIN_UP", "40"),
         .frame = kAtHundred,
         .key = "moveFromBottomFadeIn",
         .tracks = {{"position.y", 140, 100}, {"opacity", 0, 1}}},
        {.label = "float out upwards ends above",
         .data = data("FLOATOUT_UP", "40"),
         .frame = kAtHundred,
         .key = "moveFromBottomFadeIn",
         .tracks = {{"position.y", 100, 60}, {"opacity", 1, 0}}},
        {.label = "a negative distance turns the direction round",
         .data = data("FLOATIN_RIGHT", "-40"),
         .frame = kAtHundred,
         .key = "moveFromRightFadeIn",
         .tracks = {{"position.x", 140, 100}, {"opacity", 0, 1}}},
        {.label = "a float without a distance only fades",
         .data = "<AnimationType>FLOATIN_LEFT</AnimationType><Duration>1000</Duration>",
         .frame = kAtHundred,
         .key = "moveFromLeftFadeIn",
         .tracks = {{"position.x", 100, 100}, {"opacity", 0, 1}}},
        {.label = "float not kept",
         .data = data("FLOATOUT_UP", "40", "<IsKeep>false</IsKeep>"),
         .frame = kAtHundred,
         .alpha = 0.7f,
         .key = "moveFromBottomFadeIn",
         .tracks = {{"position.y", 100, 60}, {"opacity", 0.7, 0}},
         .after = {{"position.y", 100}, {"opacity", 0.7}}},
        {.label = "move left stays at the end, held at its alpha",
         .data = data("MOVE_LEFT", "50"),
         .alpha = 0.6f,
         .key = "moveFromRight",
         .tracks = {{"position.x", 200, 150, 1}, {"opacity", 0.6, 0.6, 1}},
         .samples = {{0.5, {{"position.x", 175}, {"opacity", 0.6}}}},
         .after = {{"position.x", 150}, {"position.y", 100}, {"opacity", 0.6}}},
        {.label = "move right",
         .data = data("MOVE_RIGHT", "50"),
         .key = "moveFromRight",
         .tracks = {{"position.x", 200, 250}, {"opacity", 1, 1}},
         .after = {{"position.x", 250}}},
        {.label = "move down",
         .data = data("MOVE_DOWN", "50"),
         .key = "moveFromUp",
         .tracks = {{"position.y", 100, 150}, {"opacity", 1, 1}},
         .after = {{"position.y", 150}}},
        {.label = "move up",
         .data = data("MOVE_UP", "50"),
         .key = "moveFromUp",
         .tracks = {{"position.y", 100, 50}, {"opacity", 1, 1}},
         .after = {{"position.y", 50}}},
        {.label = "move without a distance still runs",
         .data = "<AnimationType>MOVE_UP</AnimationType><Duration>1000</Duration>",
         .key = "moveFromUp",
         .tracks = {{"position.y", 100, 100}, {"opacity", 1, 1}}},
        {.label = "move not kept goes back to its start",
         .data = data("MOVE_DOWN", "50", "<IsKeep>false</IsKeep>"),
         .alpha = 0.5f,
         .key = "moveFromUp",
         .tracks = {{"position.y", 100, 150}, {"opacity", 0.5, 0.5}},
         .after = {{"position.y", 100}, {"opacity", 0.5}}},
    };
    for (const RunCase& c : cases) runCase(c);
}

TEST_F(MoveFloat, DistanceIsScaledWhenThePageIsRead) {
    // The two factors differ so that mixing up the axes would show in the expected numbers.
    AnimationDecoder::setSX(1.5f);
    AnimationDecoder::setSY(2.0f);
    // 40 * 1.5 = 60, so the float starts at 100 - 60 = 40 and is at 70 half-way.
    RunCase c{.label = "float in over 40 book units at 1.5",
              .data = data("FLOATIN_RIGHT", "40"),
              .frame = kAtHundred,
              .key = "moveFromRightFadeIn",
              .tracks = {{"position.x", 40, 100}, {"opacity", 0, 1}},
              .samples = {{0.5, {{"position.x", 70}}}},
              .after = {{"position.x", 100}, {"opacity", 1}}};
    auto a = runCase(c);
    // The distance is held as text after scaling, with six decimals, so the comparison is with a
    // string and not a number.
    EXPECT_EQ(static_cast<MoveFromRightFadeInAnimation&>(*a).value, "60.000000");

    // The vertical distance becomes 12.5 * 2 = 25. Text that does not start with a number counts
    // as 0.
    auto down = decodeData(data("MOVE_DOWN", "12.5"));
    auto left = decodeData(data("MOVE_LEFT", "abc"));
    // The factors of the container being read are taken once: changing them
    // later changes nothing.
    AnimationDecoder::setSY(1.0f);
    EXPECT_EQ(dynamic_cast<MoveFromUp&>(*down).value, "25.000000");
    EXPECT_EQ(dynamic_cast<MoveFromRight&>(*left).value, "0.000000");
    // This row is decoded after the vertical factor went back to 1, so the same 12.5 now moves
    // from 100 to 112.5.
    RunCase d{.label = "vertical factor", .data = data("MOVE_DOWN", "12.5"),
              .key = "moveFromUp", .tracks = {{"position.y", 100, 112.5}, {"opacity", 1, 1}}};
    runCase(d);
}

TEST_F(MoveFloat, StartGeometryRecordedPerClass) {
    // A turned object: the upright frame differs from the box around it.
    struct Case {
        const char* type;
        bool upright;        // containerRect is the unrotated frame
        // Where this is false, containerRotation is expected to be 0 although the object is turned
        // by 0.5.
        bool recordsRotation;
    };
    // The classes differ in what they record, so the expectation is set by type: FLOATIN_DOWN
    // takes the box around the object and no rotation, while its opposite FLOATIN_UP takes the
    // upright frame and the rotation.
    const Case cases[] = {
        {"FLOATIN_RIGHT", true, true}, {"FLOATIN_LEFT", false, true}, {"FLOATIN_DOWN", false, false},
        {"FLOATIN_UP", true, true},    {"MOVE_LEFT", false, true},    {"MOVE_DOWN", false, true},
    };
    for (const Case& c : cases) {
        // A new turned object per case keeps the geometry read by one animation independent of the
        // run before it.
        makeObject({100, 50, 200, 100}, 0.5);
        // Read before the start, because this box is what the non-upright classes are expected to
        // record.
        const gfx::Rect turned = object->frame();
        auto a = decodeData(data(c.type, "10"));
        start(*a);
        EXPECT_EQ(a->containerRect, c.upright ? gfx::Rect(100, 50, 200, 100) : turned) << c.type;
        EXPECT_NEAR(a->containerRotation, c.recordsRotation ? 0.5 : 0, 1e-6) << c.type;
        // Whatever the class records, starting must leave the object's own turn in place.
        EXPECT_NEAR(modelRotation(), 0.5, 1e-5) << c.type;
        // The clock is not advanced in this loop, so the run is still going and has to be ended
        // before the next object is made.
        a->stop();
    }
}

TEST_F(MoveFloat, StoppedMovePutsTheTurnBack) {
    makeObject({100, 50, 200, 100}, 0.5);
    const gfx::Rect turned = object->frame();
    auto a = decodeData(data("MOVE_LEFT", "80"));
    start(*a);
    runTo(0.5);
    // Half of 80 leftwards from the centre at 200 gives 200 - 40 = 160.
    EXPECT_NEAR(shown().position.x, 160, 1e-3);
    // Stopping part-way restores the start even though IsKeep is not set to false; the kept end
    // position belongs to a run that finishes.
    a->stop();
    EXPECT_NEAR(object->frame().origin.x, turned.origin.x, 1e-3);
    EXPECT_NEAR(object->frame().origin.y, turned.origin.y, 1e-3);
    EXPECT_NEAR(modelRotation(), 0.5, 1e-5);
    // The frame alone could match with a wrong size and turn combined, so the unrotated width is
    // checked as well.
    EXPECT_NEAR(objectLayer().bounds().size.width, 200, 1e-3);
}

} // namespace move_float_test
