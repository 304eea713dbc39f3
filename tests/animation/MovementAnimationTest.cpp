// The path movement animation.
#include "AnimationTestSupport.h"

#include "animation/AnimationDecoder.h"
#include "animation/MovementAnimation.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/KeyframeAnimation.h"

#include <cmath>

using namespace animtest;

namespace {

// Decodes path movements and checks the route they hand to the layer, the number of ends reported
// and the state left behind. path() wraps the settings in the animation's XML and points() writes
// the route, so most tests go from text through decodeXml to a started run. Without Aspect the
// route is a cubic key-frame animation whose key times follow the distances; with Aspect it is a
// Bezier path that turns the object along it. Both run beside an opacity track, and one pass must
// still report a single end.
std::string path(const std::string& data) {
    return "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName><Data>" + data +
           "</Data></Animation>";
}

// std::to_string writes six decimals, enough for the whole coordinates used here. An empty list
// gives an empty Points element, not a missing one.
std::string points(std::initializer_list<gfx::Point> list) {
    std::string s = "<Points>";
    for (const gfx::Point& p : list)
        s += "<Point><X>" + std::to_string(p.x) + "</X><Y>" + std::to_string(p.y) + "</Y></Point>";
    return s + "</Points>";
}

class PathMove : public AnimationFixture {
protected:
    // The cast throws if decoding produced another class. The returned reference does not own the
    // animation, so the Strong handle must stay alive while it is used.
    MovementAnimation& move(const base::Strong<Animation>& a) { return dynamic_cast<MovementAnimation&>(*a); }
};

} // namespace

TEST_F(PathMove, DecodingPlayTimesAspectAndPoints) {
    struct Case {
        const char* playTimes;
        float times;
        bool loop;
    };
    // The number of runs is PlayTimes + 1: 0 gives 1, 2 gives 3 and -0.95 gives 0.05. A negative
    // value also turns looping on, and an empty one counts as 0.
    const Case cases[] = {{"0", 1, false}, {"2", 3, false}, {"-1", 0, true}, {"-0.95", 0.05f, true}, {"", 1, false}};
    for (const Case& c : cases) {
        auto a = decodeXml(path(std::string("<PlayTimes>") + c.playTimes + "</PlayTimes>"));
        EXPECT_NEAR(a->times, c.times, 1e-6) << c.playTimes;
        EXPECT_EQ(a->isLoop, c.loop) << c.playTimes;
    }
    // Without "PlayTimes" neither "Aspect" nor "Points" is read.
    auto none = decodeXml(path("<Repeat>4</Repeat><Aspect>true</Aspect>" + points({{1, 2}})));
    EXPECT_FLOAT_EQ(none->times, 1);
    EXPECT_FALSE(move(none).aspect);
    EXPECT_TRUE(move(none).points.empty());

    // Set before decoding, since the points are scaled as they are read.
    AnimationDecoder::setSX(0.75f);
    AnimationDecoder::setSY(2.0f);
    auto a = decodeXml(path("<PlayTimes>0</PlayTimes><Aspect>Yes</Aspect><Points><Point><X>200</X><Y>10</Y></Point>"
                            "<Point><Y>3</Y></Point><Other/></Points>"));
    EXPECT_TRUE(move(a).aspect);
    // (200, 10) becomes (200 * 0.75, 10 * 2) = (150, 20). A point without X gets 0 for it, and the
    // element that is not a Point is skipped.
    EXPECT_EQ(move(a).points, (std::vector<gfx::Point>{{150, 20}, {0, 6}}));
    for (const char* aspect : {"0", "false", "", "no"})
        EXPECT_FALSE(move(decodeXml(path(std::string("<PlayTimes>0</PlayTimes><Aspect>") + aspect + "</Aspect>"))).aspect);
}

TEST_F(PathMove, KeyTimesByLength) {
    auto m = base::make<MovementAnimation>();
    // With no points the result is still one key time, not an empty list.
    EXPECT_EQ(m->keyTimes(), std::vector<double>{0});
    // The legs are 50 long (30 across, 40 down) and 60 long, 110 together, so the middle point is
    // due at 50 / 110, about 0.45.
    m->points = {{0, 0}, {30, 40}, {30, 100}};
    auto t = m->keyTimes();
    ASSERT_EQ(t.size(), 3u);
    EXPECT_DOUBLE_EQ(t[0], 0);
    EXPECT_NEAR(t[1], 50.0 / 110, 1e-6);
    EXPECT_NEAR(t[2], 1, 1e-6);
    // Points that all coincide are spread evenly instead of dividing by 0.
    m->points = {{5, 5}, {5, 5}, {5, 5}};
    EXPECT_EQ(m->keyTimes(), (std::vector<double>{0, 0.5, 1}));
}

TEST_F(PathMove, SplineRunReportsOneEndPerPass) {
    // A one-animation sequence repeated twice, as the container plays it.
    auto a = decodeXml(path("<Duration>1000</Duration><PlayTimes>0</PlayTimes>" +
                            points({{100, 100}, {300, 100}, {300, 300}})));
    // Counts from 1: the first end compares 1 < 2 and starts again, the second compares 2 < 2 and
    // stops, which makes two passes.
    int passes = 1;
    // The restart happens inside the end callback, so the second pass begins at the very time the
    // first one ends.
    container->afterEnd = [&](Animation& ended) {
        if (passes++ < 2) start(ended);
    };
    start(*a);
    // The spline run puts two entries on the layer, the cubic movement alone and a group of
    // position and opacity, yet it must report one end for both.
    EXPECT_EQ(objectLayer().animationKeys(), (std::vector<std::string>{"movementAnimation", "scaleAnimation"}));
    auto moveAlone = std::dynamic_pointer_cast<const layer::KeyframeAnimation>(
        objectLayer().animationForKey("movementAnimation"));
    ASSERT_TRUE(moveAlone);
    EXPECT_EQ(moveAlone->calculationMode, layer::CalculationMode::Cubic);
    EXPECT_EQ(moveAlone->values.size(), 3u);
    // Both legs are 200 long, which puts the corner at half time.
    EXPECT_EQ(moveAlone->keyTimes, (std::vector<double>{0, 0.5, 1}));
    const auto tracks = tracksOf(objectLayer(), "scaleAnimation");
    ASSERT_EQ(tracks.size(), 2u);
    EXPECT_EQ(tracks[0].keyPath, "position");
    EXPECT_EQ(tracks[1].keyPath, "opacity");

    runTo(0.5);
    EXPECT_NEAR(shown().position.x, 300, 1e-2);
    EXPECT_NEAR(shown().position.y, 100, 1e-2);
    runTo(0.999);
    EXPECT_NEAR(shown().position.y, 300, 1);
    // The second pass puts the start back and runs again.
    runTo(1.5);
    EXPECT_NEAR(shown().position.x, 300, 1e-2);
    EXPECT_NEAR(shown().position.y, 100, 1e-2);
    // Running well past the second end shows that no third pass begins.
    runTo(5);
    EXPECT_EQ(container->times("start"), (std::vector<double>{0, 1}));
    EXPECT_EQ(container->times("end"), (std::vector<double>{1, 2}));
    EXPECT_FALSE(objectLayer().hasAnimations());
    EXPECT_EQ(objectLayer().position(), gfx::Point(300, 300));
}

TEST_F(PathMove, BezierChainShapes) {
    struct Case {
        std::vector<gfx::Point> points;
        std::vector<layer::BezierPath::Segment> segments;
    };
    const gfx::Point p0{0, 0}, p1{100, 0}, p2{100, 100}, p3{200, 100};
    // A segment lists its start, two control points and its end. The start doubles as the first
    // control point, and the next two points become the second control point and the end, so the
    // chain advances two points at a time. A single point left over serves as both: with four
    // points the second segment is p2, p2, p3, p3. One point alone gives no segment.
    const Case cases[] = {
        {{p0, p1, p2, p3}, {{p0, p0, p1, p2}, {p2, p2, p3, p3}}},
        {{p0, p1, p2}, {{p0, p0, p1, p2}}},
        {{p0, p1}, {{p0, p0, p1, p1}}},
        {{p0}, {}},
    };
    for (const Case& c : cases) {
        makeObject({0, 0, 20, 20});
        auto a = decodeXml(path("<Duration>1000</Duration><PlayTimes>0</PlayTimes><Aspect>1</Aspect>"));
        // Set directly after decoding, so the page factors play no part in the expected
        // coordinates.
        move(a).points = c.points;
        start(*a);
        EXPECT_EQ(objectLayer().animationKeys(), std::vector<std::string>{"scaleAnimation"});
        auto g = std::dynamic_pointer_cast<const layer::AnimationGroup>(objectLayer().animationForKey("scaleAnimation"));
        ASSERT_TRUE(g);
        auto& mv = dynamic_cast<const layer::KeyframeAnimation&>(*g->animations[0]);
        // The path must be present even for a single point, where it holds no segments.
        ASSERT_TRUE(mv.path.has_value());
        EXPECT_EQ(mv.rotationMode, layer::RotationMode::Auto);
        const auto& segments = mv.path->segments();
        // The count has to be asserted first, because the loop below indexes the expected segments
        // by the same number.
        ASSERT_EQ(segments.size(), c.segments.size()) << c.points.size();
        for (std::size_t i = 0; i < segments.size(); ++i) {
            EXPECT_EQ(segments[i].p0, c.segments[i].p0);
            EXPECT_EQ(segments[i].c1, c.segments[i].c1);
            EXPECT_EQ(segments[i].c2, c.segments[i].c2);
            EXPECT_EQ(segments[i].p1, c.segments[i].p1);
        }
        a->stop();
    }
}

TEST_F(PathMove, BezierRunTurnsAlongThePathAndEndsOnce) {
    // Three points in a row at y = 100 make one flat curve, so its direction, and with it the
    // shown rotation, stays at 0.
    auto a = decodeXml(path("<Duration>1000</Duration><PlayTimes>0</PlayTimes><Aspect>1</Aspect>" +
                            points({{100, 100}, {200, 100}, {300, 100}})));
    start(*a);
    runTo(0.5);
    EXPECT_NEAR(shown().position.y, 100, 1e-2);
    EXPECT_NEAR(shownRotation(), 0, 1e-3);   // heading right
    runTo(3);
    EXPECT_EQ(container->count("end"), 1);
    EXPECT_NEAR(objectLayer().position().x, 300, 1e-2);
}

TEST_F(PathMove, NotKeptPutsATurnedObjectBack) {
    makeObject({100, 50, 200, 100}, 0.4);
    // Set before the start so that the run takes it as the opacity to hold and put back.
    container->alpha = 0.5f;
    // The route lies away from the object's centre at (200, 100), so staying at its end could not
    // pass for being put back.
    auto a = decodeXml(path("<Duration>1000</Duration><IsKeep>false</IsKeep><PlayTimes>0</PlayTimes>" +
                            points({{0, 0}, {50, 50}})));
    start(*a);
    EXPECT_EQ(a->containerRect, gfx::Rect(100, 50, 200, 100));   // read upright
    runTo(2);
    EXPECT_EQ(container->count("end"), 1);
    // Back at its size, its centre and its turn.
    EXPECT_NEAR(objectLayer().bounds().size.width, 200, 1e-3);
    EXPECT_NEAR(objectLayer().bounds().size.height, 100, 1e-3);
    EXPECT_NEAR(modelRotation(), 0.4, 1e-5);
    EXPECT_NEAR(objectLayer().position().x, 200, 1e-3);
    EXPECT_NEAR(objectLayer().position().y, 100, 1e-3);
    EXPECT_FLOAT_EQ(objectLayer().opacity(), 0.5f);
}

TEST_F(PathMove, WithoutPointsTheRunMovesNothingAndEnds) {
    auto a = decodeXml(path("<Duration>500</Duration>"));
    start(*a);
    runTo(0.25);
    EXPECT_EQ(shown().position, gfx::Point(200, 100));
    // One run of 500 milliseconds still has to report its end, so whatever waits for it can go on.
    runTo(0.5);
    EXPECT_EQ(container->times("end"), std::vector<double>{0.5});
    EXPECT_EQ(objectLayer().position(), gfx::Point(200, 100));
}
