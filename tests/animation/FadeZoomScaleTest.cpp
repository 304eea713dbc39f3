// Fade, zoom and custom-scale animations.
#include "AnimationTestSupport.h"

#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"

namespace fade_zoom_scale_test {

using namespace animtest;

// Builds animation settings as XML text, runs them on an object's layer and compares what the
// layer shows and keeps with worked-out values. Table rows cover the plain runs: the layer key,
// the start and end of the tracks, values part-way and the state left behind. The later tests
// decode, start and advance the clock themselves, for what a row does not express: a turned
// object, a second start of the same animation, easing, or the fields as decoded. A test that
// needs another object calls makeObject before start, and runTo takes clock times that go on
// rising across restarts.
class FadeZoomScale : public AnimationFixture {};

// The duration is 1000 milliseconds, so a run started at clock time 0 is half done at runTo(0.5)
// and over at runTo(1). The extra text lands after the duration as sibling elements and must be
// complete XML of its own.
std::string data(const std::string& type, const std::string& extra = "") {
    return "<AnimationType>" + type + "</AnimationType><Duration>1000</Duration>" + extra;
}

// The result is still a flat list of elements, so callers can append further settings such as
// IsKeep behind it.
std::string custom(const std::string& type, const std::string& properties) {
    return data(type, "<CustomProperties>" + properties + "</CustomProperties>");
}

// Both sides divide evenly by 3 and 6, which keeps the expected sizes whole: 300 / 3 = 100, 300 /
// 6 = 50, 120 / 6 = 20. The centre is at x = 150, the position the scale rows expect to stay put.
const gfx::Rect kWide{0, 0, 300, 120};

TEST_F(FadeZoomScale, Table) {
    // A track gives the key path, then the start and end values; samples without easing lie on the
    // straight line between them. Fading out from 0.6 shows 0.6 * 0.75 = 0.45 at 0.25, and zooming
    // in from a width of 200 shows 50 at 0.75. The presets multiply the side: Min by 1/3, MinMax
    // by 1/6, Max by 3, MaxMax by 6. Rows without a frame expect a 200 by 100 object centred at
    // (200, 100). Layer keys are compared as spelt, and both fades share "fadein".
    const RunCase cases[] = {
        {.label = "fade in to the authored alpha",
         .data = data("ANIMATION_FADEIN"),
         .alpha = 0.6f,
         .key = "fadein",
         .tracks = {{"opacity", 0, 0.6, 1}},
         .samples = {{0.5, {{"opacity", 0.3}, {"position.x", 200}}}},
         .after = {{"opacity", 0.6}}},
        {.label = "fade out",
         .data = data("ANIMATION_FADEOUT"),
         .alpha = 0.6f,
         .key = "fadein",
         .tracks = {{"opacity", 0.6, 0, 1}},
         .samples = {{0.25, {{"opacity", 0.45}}}},
         .after = {{"opacity", 0}}},
        {.label = "fade out not kept",
         .data = data("ANIMATION_FADEOUT", "<IsKeep>false</IsKeep>"),
         .alpha = 0.6f,
         .key = "fadein",
         .tracks = {{"opacity", 0.6, 0}},
         .after = {{"opacity", 0.6}}},
        // Sizes change about the anchor, which the page leaves at the centre:
        // the object grows about its centre.
        {.label = "zoom out grows from nothing about the centre",
         .data = data("ANIMATION_ZOOMOUT"),
         .alpha = 0.8f,
         .key = "scaleAnimation",
         .tracks = {{"bounds.size.width", 0, 200}, {"bounds.size.height", 0, 100}, {"opacity", 0, 0.8}},
         .samples = {{0.5, {{"bounds.size.width", 100}, {"bounds.size.height", 50}, {"opacity", 0.4},
                            {"position.x", 200}, {"position.y", 100}}}},
         .after = {{"bounds.size.width", 200}, {"bounds.size.height", 100}, {"opacity", 0.8}}},
        {.label = "zoom in: invisible but full size afterwards",
         .data = data("ANIMATION_ZOOMIN"),
         .alpha = 0.8f,
         .key = "scaleAnimation",
         .tracks = {{"bounds.size.width", 200, 0}, {"bounds.size.height", 100, 0}, {"opacity", 0.8, 0}},
         .samples = {{0.75, {{"bounds.size.width", 50}, {"position.x", 200}}}},
         .after = {{"bounds.size.width", 200}, {"bounds.size.height", 100}, {"opacity", 0}}},
        {.label = "zoom in not kept",
         .data = data("ANIMATION_ZOOMIN", "<IsKeep>0</IsKeep>"),
         .alpha = 0.8f,
         .key = "scaleAnimation",
         .tracks = {{"bounds.size.width", 200, 0}, {"bounds.size.height", 100, 0}, {"opacity", 0.8, 0}},
         .after = {{"bounds.size.width", 200}, {"position.x", 200}, {"opacity", 0.8}}},
        {.label = "horizontal scale to a third",
         .data = custom("SCALE_HORZ", "Min"),
         .frame = kWide,
         .alpha = 0.5f,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 100}, {"bounds.size.height", 120, 120}, {"opacity", 0.5, 0.5}},
         .samples = {{0.5, {{"bounds.size.width", 200}, {"opacity", 0.5}, {"position.x", 150}}}},
         .after = {{"bounds.size.width", 100}, {"bounds.size.height", 120}, {"position.x", 150},
                   {"opacity", 0.5}}},
        {.label = "vertical scale six times",
         .data = custom("SCALE_VERT", "MaxMax"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 300}, {"bounds.size.height", 120, 720}, {"opacity", 1, 1}},
         .after = {{"bounds.size.width", 300}, {"bounds.size.height", 720}}},
        {.label = "both sides to a sixth",
         .data = custom("SCALE_ALL", "MinMax"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 50}, {"bounds.size.height", 120, 20}, {"opacity", 1, 1}},
         .after = {{"bounds.size.width", 50}, {"bounds.size.height", 20}}},
        {.label = "both sides by a factor",
         .data = custom("SCALE_ALL", "1.5"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 450}, {"bounds.size.height", 120, 180}, {"opacity", 1, 1}}},
        {.label = "a preset in the wrong case is a factor of 0",
         .data = custom("SCALE_ALL", "minmax"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 0}, {"bounds.size.height", 120, 0}, {"opacity", 1, 1}}},
        {.label = "no factor at all shrinks the side",
         .data = data("SCALE_HORZ"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 0}, {"bounds.size.height", 120, 120}, {"opacity", 1, 1}}},
        {.label = "a negative factor changes nothing but still runs",
         .data = custom("SCALE_HORZ", "-2"),
         .frame = kWide,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 300}, {"bounds.size.height", 120, 120}, {"opacity", 1, 1}},
         .after = {{"bounds.size.width", 300}}},
        {.label = "custom scale not kept",
         .data = custom("SCALE_ALL", "Max") + "<IsKeep>false</IsKeep>",
         .frame = kWide,
         .alpha = 0.4f,
         .key = "custiomScaleAnimation",
         .tracks = {{"bounds.size.width", 300, 900}, {"bounds.size.height", 120, 360}, {"opacity", 0.4, 0.4}},
         .after = {{"bounds.size.width", 300}, {"bounds.size.height", 120}, {"position.x", 150},
                   {"opacity", 0.4}}},
    };
    for (const RunCase& c : cases) runCase(c);
}

TEST_F(FadeZoomScale, DecodedFields) {
    // The reference cast throws if the decoder built another class, so a wrong type fails the
    // test. The strings are joined into a new one, which outlives the animation released on
    // return.
    auto fields = [](const std::string& body) {
        auto a = decodeData(body);
        auto& s = dynamic_cast<CustomScaleAnimation&>(*a);
        return s.type + "/" + s.aspect;
    };
    // The comparison is case-sensitive: presets come out in capitals, while the vertical aspect is
    // "Height" beside "WIDTH" and "BOTH".
    EXPECT_EQ(fields(custom("SCALE_HORZ", "Min")), "MIN/WIDTH");
    EXPECT_EQ(fields(custom("SCALE_VERT", "Max")), "MAX/Height");
    EXPECT_EQ(fields(custom("SCALE_ALL", "MinMax")), "MINMAX/BOTH");
    EXPECT_EQ(fields(custom("SCALE_ALL", "MaxMax")), "MAXMAX/BOTH");
    // Text that is no preset is kept as written at decoding, trailing letter included.
    EXPECT_EQ(fields(custom("SCALE_ALL", "2.5x")), "2.5x/BOTH");
    // Without custom properties the type stays empty, leaving just the separator and the aspect.
    EXPECT_EQ(fields(data("SCALE_ALL")), "/BOTH");
}

TEST_F(FadeZoomScale, ATurnedObjectKeepsItsTurnWhileItFades) {
    makeObject({100, 50, 200, 100}, 0.3);
    // For a turned object this is the box around it, larger than the 200 by 100 upright frame. It
    // is taken before the start so that the run cannot influence it.
    const gfx::Rect turnedFrame = object->frame();
    auto a = decodeData(data("ANIMATION_FADEIN"));
    start(*a);
    EXPECT_EQ(a->animationRect, gfx::Rect(100, 50, 200, 100));   // the upright frame
    EXPECT_NEAR(a->containerRotation, 0.3, 1e-6);
    runTo(0.5);
    // The turn is checked on what is shown during the run and on the model after it, since a run
    // could disturb either one alone.
    EXPECT_NEAR(shownRotation(), 0.3, 1e-5);
    runTo(1);
    EXPECT_NEAR(modelRotation(), 0.3, 1e-5);
    EXPECT_EQ(object->frame(), turnedFrame);
}

TEST_F(FadeZoomScale, ZoomKeepsTheCentreOfATurnedObject) {
    makeObject({100, 50, 200, 100}, 0.5);
    auto a = decodeData(data("ANIMATION_ZOOMOUT", "<IsKeep>false</IsKeep>"));
    const gfx::Rect turnedFrame = object->frame();
    start(*a);
    // Zoom records the box around the turned object here, whereas the fade above records the
    // upright frame in animationRect.
    EXPECT_EQ(a->containerRect, turnedFrame);
    runTo(0.5);
    // The centre of the upright frame is (100 + 200 / 2, 50 + 100 / 2) = (200, 100), and turning
    // about the centre does not move it.
    EXPECT_NEAR(shown().position.x, 200, 1e-3);
    EXPECT_NEAR(shown().position.y, 100, 1e-3);
    runTo(1);
    // Put back: the turned object's frame and rotation are as before.
    EXPECT_NEAR(modelRotation(), 0.5, 1e-5);
    EXPECT_NEAR(object->frame().origin.x, turnedFrame.origin.x, 1e-3);
    EXPECT_NEAR(object->frame().size.width, turnedFrame.size.width, 1e-3);
    // The bounds are the size before turning, so 200 is expected here although the frame is wider.
    EXPECT_NEAR(objectLayer().bounds().size.width, 200, 1e-3);
}

TEST_F(FadeZoomScale, CustomScaleReplaysFromTheFirstSizeOrCompounds) {
    makeObject(kWide);
    auto plain = decodeData(custom("SCALE_HORZ", "Max"));
    start(*plain);
    // The rectangle already holds the target size once started, 300 * 3 = 900, with the origin
    // left at 0 even though the layer grows about its centre.
    EXPECT_EQ(plain->animationRect, gfx::Rect(0, 0, 900, 120));
    runTo(1);
    EXPECT_NEAR(objectLayer().bounds().size.width, 900, 1e-3);
    // Starting again first puts the width back to 300, so the second pass also ends at 300 * 3 =
    // 900 and not at 2700.
    start(*plain);
    EXPECT_NEAR(objectLayer().bounds().size.width, 300, 1e-3);
    runTo(2);
    EXPECT_NEAR(objectLayer().bounds().size.width, 900, 1e-3);

    makeObject(kWide);
    // With IsKeepEndStatus a new start takes the size reached so far: 300 becomes 900, then 900 *
    // 3 = 2700. The clock already stands at 2, hence the passes end at 3 and 4.
    auto compounding = decodeData(custom("SCALE_HORZ", "Max") + "<IsKeepEndStatus>true</IsKeepEndStatus>");
    start(*compounding);
    runTo(3);
    EXPECT_NEAR(objectLayer().bounds().size.width, 900, 1e-3);
    start(*compounding);
    runTo(4);
    EXPECT_NEAR(objectLayer().bounds().size.width, 2700, 1e-2);
    EXPECT_NEAR(objectLayer().position().x, 150, 1e-3);
}

TEST_F(FadeZoomScale, EasingShapesTheRun) {
    auto a = decodeData(data("ANIMATION_FADEIN", "<EaseType>AnimationEaseType_EaseInQuad</EaseType>"));
    start(*a);
    runTo(0.5);
    // Quadratic ease-in gives 0.5 * 0.5 = 0.25 of the way at half time; a linear fade would show
    // 0.5.
    EXPECT_NEAR(shown().opacity, 0.25, 1e-3);
}

} // namespace fade_zoom_scale_test
