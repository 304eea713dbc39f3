// Every animation class played by a real container on a shown page: decoded
// from its "Animation" element, run in a counted sequence that starts with
// the page, raising the four animation events at their times, releasing the
// page's play count at the end of the first pass so that auto-play turns
// the page 2 s later. Also the short wipe run and the spline path's single
// end inside such sequences.
#include "PageControllerFixture.h"

#include "animation/AdvanceAnimation.h"
#include "animation/AnimationDecoder.h"
#include "animation/ClockRotateAnimation.h"
#include "animation/CustomScaleAnimation.h"
#include "animation/FadeInAnimation.h"
#include "animation/MoveFromBottomFadeInAnimation.h"
#include "animation/MoveFromLeftFadeInAnimation.h"
#include "animation/MoveFromRight.h"
#include "animation/MoveFromRightFadeInAnimation.h"
#include "animation/MoveFromTopFadeInAnimation.h"
#include "animation/MoveFromUp.h"
#include "animation/MovementAnimation.h"
#include "animation/RotateAnimation.h"
#include "animation/RotateMoveInAnimation.h"
#include "animation/ScaleAnimation.h"
#include "animation/ShakeAnimation.h"
#include "animation/WipeAnimation.h"
#include "book/KXBehaviorEntity.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"
#include "platform/xml/Document.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <ostream>
#include <string>
#include <vector>

namespace animation_sequence_on_page_test {

using namespace pagetest;

constexpr const char* kPathClass = "com.tavro.flex.core.movement.model::CatmullRomMovePath";

// Logs the behaviours' "FUNCTION_GOTO_URL" values with the time they ran.
class EventTurner : public RecordingTurner {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    EventTurner() = default;

public:
    std::vector<std::string> events;
    void popWebview(const std::string& text) override { events.push_back(stamp(text, base::RunLoop::main().now())); }
    static std::string stamp(const std::string& text, double t) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%.3f ", t);
        return buf + text;
    }
};

std::shared_ptr<KXBehaviorEntity> behavior(const std::string& event, const std::string& value,
                                           const std::string& eventValue = "") {
    auto b = std::make_shared<KXBehaviorEntity>();
    b->eventName = event;
    b->functionName = "FUNCTION_GOTO_URL";
    b->value = value;
    b->behaviorValue = eventValue;
    return b;
}

// A shown page with auto-play on, whose behaviours report to the turner.
struct Page {
    PageHarness h;
    base::Strong<EventTurner> events = base::make<EventTurner>();

    Page() {
        h.turner = events;
        h.behavior->setFlipController(events);
        h.pc->setIsAutoPlay(true);
        h.pc->loadEntity(makePage("page"));
        h.show();
    }

    // An object at (100, 50, 200, 100) that plays `animations` with the
    // page, `repeat` passes; its behaviours log "play" at every start,
    // "start i" / "end i" at the start and end of animation i, and "end" at
    // the end of the list.
    base::Strong<KXContainer> object(const std::vector<base::Strong<Animation>>& animations, int repeat) {
        auto record = makeRecord("object", 100, 50, 200, 100);
        record->animations = animations;
        record->repeatCount = repeat;
        record->isPlayAnimationAtBegining = record->isPlayCacheAnimationAtBegining = true;
        record->behaviors.push_back(behavior("BEHAVIOR_ON_ANIMATION_PLAY", "play"));
        record->behaviors.push_back(behavior("BEHAVIOR_ON_ANIMATION_END", "end"));
        for (std::size_t i = 0; i < animations.size(); ++i) {
            const std::string n = std::to_string(i);
            record->behaviors.push_back(behavior("BEHAVIOR_ON_ANIMATION_PLAY_AT", "start " + n, n));
            record->behaviors.push_back(behavior("BEHAVIOR_ON_ANIMATION_END_AT", "end " + n, n));
        }
        return h.add<ViewComponent>(record);
    }

    void runUntil(double t) { base::RunLoop::main().runUntil(t); }
};

// One pass of a sequence whose animations start at `starts` and end at
// `ends`, as the behaviours log it.
std::vector<std::string> pass(const std::vector<double>& starts, const std::vector<double>& ends) {
    std::vector<std::string> out;
    for (std::size_t i = 0; i < starts.size(); ++i) {
        const std::string n = std::to_string(i);
        out.push_back(EventTurner::stamp("play", starts[i]));
        out.push_back(EventTurner::stamp("start " + n, starts[i]));
        out.push_back(EventTurner::stamp("end " + n, ends[i]));
        if (i + 1 == starts.size()) out.push_back(EventTurner::stamp("end", ends[i]));
    }
    return out;
}

// ---- the classes by their type names ----

struct TypeCase {
    const char* name;          // a test name
    std::string xml;           // the "Animation" element
    bool (*isClass)(const Animation&);
    double delay = 0;          // seconds from play to the start of the run
    double length = 1;         // seconds from the start of the run to its end
};

void PrintTo(const TypeCase& c, std::ostream* os) { *os << c.name; }

template <class T>
bool is(const Animation& a) {
    return typeid(a) == typeid(T);
}

std::string element(const std::string& type, const std::string& extra = "", const std::string& duration = "1000") {
    return "<Animation><Data><AnimationType>" + type + "</AnimationType><Duration>" + duration + "</Duration>" +
           extra + "</Data></Animation>";
}

std::string custom(const std::string& text) { return "<CustomProperties>" + text + "</CustomProperties>"; }

std::string wipe(const std::string& type, const std::string& enterOrQuit) {
    return element(type, "<AnimationEnterOrQuit>" + enterOrQuit + "</AnimationEnterOrQuit>");
}

std::string state(int x, int y, int ms, int w, int h, int degrees, float alpha) {
    auto f = [](double v) { return std::to_string(v); };
    return "<AnimationModel><PointX>" + f(x) + "</PointX><PointY>" + f(y) + "</PointY><Duration>" + f(ms) +
           "</Duration><ObjWidth>" + f(w) + "</ObjWidth><ObjHeight>" + f(h) + "</ObjHeight><ObjRotation>" +
           f(degrees) + "</ObjRotation><ObjAlpha>" + f(alpha) + "</ObjAlpha></AnimationModel>";
}

// A path through three points; the type name is not what chooses the class.
std::string path(bool aspect, const std::string& extra = "") {
    return std::string("<Animation><ClassName>") + kPathClass +
           "</ClassName><Data><AnimationType>ANIMATION_FADEIN</AnimationType><Duration>1000</Duration>"
           "<PlayTimes>0</PlayTimes><Aspect>" +
           (aspect ? "true" : "false") +
           "</Aspect><Points><Point><X>200</X><Y>100</Y></Point><Point><X>400</X><Y>300</Y></Point>"
           "<Point><X>600</X><Y>200</Y></Point></Points>" +
           extra + "</Data></Animation>";
}

const std::vector<TypeCase>& typeCases() {
    static const std::vector<TypeCase> cases = {
        {"FadeIn", element("ANIMATION_FADEIN"), is<FadeInAnimation>},
        {"FadeInAfterADelay", element("ANIMATION_FADEIN", "<Delay>0.5</Delay>"), is<FadeInAnimation>, 0.5},
        {"FadeOut", element("ANIMATION_FADEOUT"), is<FadeInAnimation>},
        {"ZoomOut", element("ANIMATION_ZOOMOUT"), is<ScaleAnimation>},
        {"ZoomIn", element("ANIMATION_ZOOMIN"), is<ScaleAnimation>},
        {"ScaleHorz", element("SCALE_HORZ", custom("Min")), is<CustomScaleAnimation>},
        {"ScaleVert", element("SCALE_VERT", custom("MaxMax")), is<CustomScaleAnimation>},
        {"ScaleAll", element("SCALE_ALL", custom("MinMax")), is<CustomScaleAnimation>},
        {"RotateIn", element("ANIMATION_ROTATEIN"), is<RotateAnimation>},
        {"RotateOut", element("ANIMATION_ROTATEOUT"), is<RotateAnimation>},
        {"TurnIn", element("ANIMATION_TURNIN"), is<RotateMoveInAnimation>},
        {"TurnOut", element("ANIMATION_TURNOUT"), is<RotateMoveInAnimation>},
        {"Spin", element("ANIMATION_SPIN", custom("90")), is<ClockRotateAnimation>},
        {"SpinWithoutADuration", element("ANIMATION_SPIN", custom("90"), ""), is<ClockRotateAnimation>, 0, 0.25},
        {"Seesaw", element("ANIMATION_SEESAW"), is<ShakeAnimation>},
        {"SeesawRepeated", element("ANIMATION_SEESAW", "<Repeat>2</Repeat>"), is<ShakeAnimation>, 0, 2},
        {"MoveLeft", element("MOVE_LEFT", custom("50")), is<MoveFromRight>},
        {"MoveRight", element("MOVE_RIGHT", custom("50")), is<MoveFromRight>},
        {"MoveDown", element("MOVE_DOWN", custom("50")), is<MoveFromUp>},
        {"MoveUp", element("MOVE_UP", custom("50")), is<MoveFromUp>},
        {"FloatInRight", element("FLOATIN_RIGHT", custom("40")), is<MoveFromRightFadeInAnimation>},
        {"FloatOutRight", element("FLOATOUT_RIGHT", custom("40")), is<MoveFromRightFadeInAnimation>},
        {"FloatInLeft", element("FLOATIN_LEFT", custom("40")), is<MoveFromLeftFadeInAnimation>},
        {"FloatOutLeft", element("FLOATOUT_LEFT", custom("40")), is<MoveFromLeftFadeInAnimation>},
        {"FloatInDown", element("FLOATIN_DOWN", custom("40")), is<MoveFromTopFadeInAnimation>},
        {"FloatOutDown", element("FLOATOUT_DOWN", custom("40")), is<MoveFromTopFadeInAnimation>},
        {"FloatInUp", element("FLOATIN_UP", custom("40")), is<MoveFromBottomFadeInAnimation>},
        {"FloatOutUp", element("FLOATOUT_UP", custom("40")), is<MoveFromBottomFadeInAnimation>},
        {"KeyFrameSequence",
         element("ANIMATION_SENIOR", "<AnimationData><AnimationModels>" + state(400, 200, 500, 100, 50, 90, 0.5f) +
                                         state(600, 300, 500, 200, 100, 0, 1) +
                                         "</AnimationModels></AnimationData>"),
         is<AdvanceAnimation>},
        {"PathSpline", path(false), is<MovementAnimation>},
        {"PathBezierChain", path(true), is<MovementAnimation>},
        {"PathPlayedTwice", [] {
             std::string xml = path(false);
             xml.replace(xml.find("<PlayTimes>0"), 12, "<PlayTimes>1");
             return xml;
         }(),
         is<MovementAnimation>, 0, 2},
        {"WipeInUp", wipe("WIPEOUT_UP", ""), is<WipeAnimation>},
        {"WipeInDown", wipe("WIPEOUT_DOWN", ""), is<WipeAnimation>},
        {"WipeInLeft", wipe("WIPEOUT_LEFT", ""), is<WipeAnimation>},
        {"WipeInRight", wipe("WIPEOUT_RIGHT", ""), is<WipeAnimation>},
        {"WipeOutLeft", wipe("WIPEOUT_LEFT", "OUT_FLAG"), is<WipeAnimation>},
    };
    return cases;
}

class AnimationSequenceOnPage : public ::testing::TestWithParam<TypeCase> {};

// The type's animation, then a half-second fade, two passes: every start
// and end raises its events at its time, the next animation follows each
// end, the page's count is held through the first pass only, and the page
// turns 2 s after it is released.
TEST_P(AnimationSequenceOnPage, PlaysInACountedSequenceAndReleasesThePage) {
    const TypeCase& c = GetParam();
    Page p;
    auto animation = decodeAnimation(c.xml);
    ASSERT_TRUE(animation);
    ASSERT_TRUE(c.isClass(*animation)) << typeid(*animation).name();
    auto k = p.object({animation, makeFade(0.5f)}, 2);

    p.h.pc->beginView();
    EXPECT_EQ(p.h.pc->playCounter, 1);
    const double s = c.delay;
    const double firstEnd = s + c.length;   // the type's run ends
    const double passEnd = firstEnd + 0.5;  // the fade ends the first pass
    p.runUntil(passEnd - 0.01);
    EXPECT_EQ(p.h.pc->playCounter, 1) << "held until the first pass ends";
    EXPECT_EQ(k->animationPlayIndex, 1);
    p.runUntil(passEnd);
    EXPECT_EQ(p.h.pc->playCounter, 0) << "released at the end of the first pass";
    EXPECT_EQ(k->animationPlayIndex, 0) << "the second pass has begun";

    p.runUntil(passEnd + 20);
    auto expected = pass({s, firstEnd}, {firstEnd, passEnd});
    const double second = passEnd + s;
    const auto more = pass({second, second + c.length}, {second + c.length, second + c.length + 0.5});
    expected.insert(expected.end(), more.begin(), more.end());
    EXPECT_EQ(p.events->events, expected);

    ASSERT_EQ(p.h.turner->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.h.turner->nextPageTimes[0], passEnd + 2.0);
    EXPECT_EQ(p.h.pc->playCounter, 0);
    EXPECT_EQ(k->totalAnimationPlayIndex, 2);
    EXPECT_FALSE(animation->isPlaying);
    EXPECT_FALSE(animation->isPaused);
    EXPECT_FALSE(k->view()->layer()->hasAnimations()) << "nothing is left running on the object";
}

// Paused part-way for 3 s and played again: the run goes on from where it
// stood, its end and the next animation come 3 s later, and the page's
// count is held meanwhile.
TEST_P(AnimationSequenceOnPage, PausedAndPlayedAgainEndsLaterByThePause) {
    const TypeCase& c = GetParam();
    Page p;
    auto animation = decodeAnimation(c.xml);
    ASSERT_TRUE(animation);
    auto k = p.object({animation, makeFade(0.5f)}, 1);

    p.h.pc->beginView();
    const double s = c.delay;
    const double pausedAt = s + 0.375 * c.length;
    p.runUntil(pausedAt);
    k->pauseAnimation();
    EXPECT_TRUE(animation->isPaused);
    p.runUntil(pausedAt + 3);
    EXPECT_EQ(p.h.pc->playCounter, 1);
    k->playAnimation(true);
    EXPECT_FALSE(animation->isPaused);
    p.runUntil(30);

    const double firstEnd = s + c.length + 3;
    EXPECT_EQ(p.events->events, pass({s, firstEnd}, {firstEnd, firstEnd + 0.5})) << "a resume is no new start";
    EXPECT_EQ(p.h.pc->playCounter, 0);
    ASSERT_EQ(p.h.turner->nextPageTimes.size(), 1u);
    EXPECT_NEAR(p.h.turner->nextPageTimes[0], firstEnd + 2.5, 1e-6);
}

// The page cleaned while the run plays (a page turn): the run stops on the
// object's layer, no end and no further animation follow, and nothing asks
// for a page.
TEST_P(AnimationSequenceOnPage, CleaningThePageMidRunStopsItWithoutAnEnd) {
    const TypeCase& c = GetParam();
    Page p;
    auto animation = decodeAnimation(c.xml);
    ASSERT_TRUE(animation);
    auto fade = makeFade(0.5f);
    base::Strong<ui::View> view;
    {
        auto k = p.object({animation, fade}, 1);
        view = k->view();
    }
    p.h.pc->beginView();
    p.runUntil(c.delay + 0.375 * c.length);
    ASSERT_TRUE(animation->isPlaying);
    p.h.pc->clean();
    EXPECT_FALSE(animation->isPlaying);
    EXPECT_FALSE(view->layer()->hasAnimations());
    // The object's start state is back.
    const gfx::Rect frame = view->frame();
    EXPECT_NEAR(frame.origin.x, 100, 1e-3);
    EXPECT_NEAR(frame.origin.y, 50, 1e-3);
    EXPECT_NEAR(frame.size.width, 200, 1e-3);
    EXPECT_NEAR(frame.size.height, 100, 1e-3);
    EXPECT_FLOAT_EQ(view->layer()->opacity(), 1.0f);
    p.runUntil(30);
    EXPECT_EQ(p.events->events, (std::vector<std::string>{EventTurner::stamp("play", c.delay),
                                                          EventTurner::stamp("start 0", c.delay)}));
    EXPECT_FALSE(fade->isPlaying);
    EXPECT_FALSE(view->layer()->hasAnimations());
    EXPECT_TRUE(p.h.turner->nextPageTimes.empty());
}

INSTANTIATE_TEST_SUITE_P(Types, AnimationSequenceOnPage, ::testing::ValuesIn(typeCases()),
                         [](const ::testing::TestParamInfo<TypeCase>& c) { return std::string(c.param.name); });

// A wipe that plays half its run ("Repeat" 0.5) reports its end at once:
// the second animation follows and the page's count is released.
TEST(AnimationSequenceOnPageWipe, AShortWipeRunEndsAndTheSequenceGoesOn) {
    Page p;
    auto half = decodeAnimation(element("WIPEOUT_LEFT", "<Repeat>0.5</Repeat>"));
    ASSERT_TRUE(half && is<WipeAnimation>(*half));
    p.object({half, makeFade(0.5f)}, 1);
    p.h.pc->beginView();
    p.runUntil(10);
    EXPECT_EQ(p.events->events, pass({0, 0.5}, {0.5, 1.0}));
    EXPECT_EQ(p.h.pc->playCounter, 0);
    ASSERT_EQ(p.h.turner->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.h.turner->nextPageTimes[0], 3.0);
}

// A wipe paused near its end and resumed much later still ends, a fraction
// of its duration after the resume.
TEST(AnimationSequenceOnPageWipe, AWipeResumedShortlyBeforeItsEndStillEnds) {
    Page p;
    auto w = decodeAnimation(wipe("WIPEOUT_RIGHT", ""));
    ASSERT_TRUE(w);
    auto k = p.object({w, makeFade(0.5f)}, 1);
    p.h.pc->beginView();
    p.runUntil(0.75);
    k->pauseAnimation();
    p.runUntil(4.0);
    EXPECT_EQ(p.h.pc->playCounter, 1) << "a pause keeps the count";
    k->playAnimation(true);
    p.runUntil(20);
    EXPECT_EQ(p.events->events, pass({0, 4.25}, {4.25, 4.75}));
    EXPECT_EQ(p.h.pc->playCounter, 0);
    ASSERT_EQ(p.h.turner->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.h.turner->nextPageTimes[0], 6.75);
}

// A spline path alone in its sequence, two passes: each pass ends once, so
// the list's end event comes twice and the next pass is not cut short.
TEST(AnimationSequenceOnPagePath, ASplinePathAloneRunsTwoPassesAndEndsEachOnce) {
    Page p;
    auto move = decodeAnimation(path(false));
    ASSERT_TRUE(move && is<MovementAnimation>(*move));
    auto k = p.object({move}, 2);
    p.h.pc->beginView();
    p.runUntil(20);
    auto expected = pass({0}, {1});
    const auto second = pass({1}, {2});
    expected.insert(expected.end(), second.begin(), second.end());
    EXPECT_EQ(p.events->events, expected);
    EXPECT_EQ(k->totalAnimationPlayIndex, 2);
    ASSERT_EQ(p.h.turner->nextPageTimes.size(), 1u);
    EXPECT_DOUBLE_EQ(p.h.turner->nextPageTimes[0], 3.0) << "released at the end of the first pass";
    const gfx::Point centre = k->view()->center();
    EXPECT_NEAR(centre.x, 600, 1e-3) << "the object stays at the last point";
    EXPECT_NEAR(centre.y, 200, 1e-3);
}

} // namespace animation_sequence_on_page_test
