// Decoding "Animation" elements: the common keys, the choice of class and
// the process-wide scale factors.
#include "AnimationTestSupport.h"

#include "animation/AdvanceAnimation.h"
#include "animation/AnimationCreator.h"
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

#include <typeindex>

using animtest::decodeData;
using animtest::decodeXml;

// Decodes small pieces of XML and compares the fields and the exact class of what comes out;
// nothing is played. The class is settled first by one particular ClassName and otherwise by
// AnimationType, which AnimationCreator matches to a class, while the common keys are read
// whichever class was chosen. An absent key and an empty one often give different values, so the
// tables hold both. The scale factors belong to no animation and outlast a test, so the test that
// changes them also resets them.
TEST(AnimationDecoder, DefaultsOfAnEmptyElement) {
    // A freshly made animation differs from a decoded one in duration (1 against 0), times (-1
    // against 1) and isKeep (false against true). The decoder therefore writes these fields even
    // when their keys are absent.
    auto fresh = base::make<Animation>();
    EXPECT_FLOAT_EQ(fresh->duration, 1.0f);
    EXPECT_FLOAT_EQ(fresh->times, -1.0f);
    EXPECT_FALSE(fresh->isKeep);
    EXPECT_TRUE(fresh->isFirstPlay);
    EXPECT_EQ(fresh->easeFunction, nullptr);

    // No "Data" at all reads every key as absent.
    for (const char* text : {"<Animation/>", "<Animation><ClassName>x</ClassName></Animation>",
                             "<Animation><Data/></Animation>"}) {
        auto a = decodeXml(text);
        ASSERT_TRUE(a);
        // typeid compares the exact class of the object, where a dynamic_cast to Animation would
        // also accept any class derived from it.
        EXPECT_EQ(std::type_index(typeid(*a)), std::type_index(typeid(Animation))) << text;
        EXPECT_FLOAT_EQ(a->duration, 0.0f);
        // An absent Repeat means one run. An empty Repeat reads as 0 instead and loops, as the
        // table of the next test shows.
        EXPECT_FLOAT_EQ(a->times, 1.0f);
        EXPECT_FLOAT_EQ(a->delay, 0.0f);
        EXPECT_FALSE(a->isLoop);
        EXPECT_TRUE(a->isKeep);
        EXPECT_FALSE(a->isKeepEndStatus);
        EXPECT_FALSE(a->isReversPlay);
        EXPECT_EQ(a->easeType, "none");
        EXPECT_EQ(a->easeFunction, nullptr);
        EXPECT_TRUE(a->isFirstPlay);
        EXPECT_FALSE(a->isPlaying);
    }
}

TEST(AnimationDecoder, UnitsAndRepeat) {
    // The numbers stand in the order duration, times, delay, all as decoded: Duration is written
    // in milliseconds and comes out in seconds, while Delay is in seconds on both sides.
    struct Case {
        std::string data;
        float duration, times, delay;
        bool loop;
    };
    // Leading spaces are skipped and a number is read as far as it goes, so " 250.5ms" gives
    // 0.2505 s and "abc" gives 0. A Repeat nearer to zero than 0.1, of either sign, loops: 0.05
    // does, 0.1 does not, and -1 is kept as it is without looping. The limit of a day is itself
    // allowed: 86400000 ms stays 86400 s, while 86500000 ms becomes 0 and is not cut down to the
    // limit.
    const Case cases[] = {
        {"<Duration>1500</Duration>", 1.5f, 1.0f, 0, false},
        {"<Duration> 250.5ms</Duration><Delay>2</Delay>", 0.2505f, 1.0f, 2, false},
        {"<Duration>abc</Duration><Delay>0.75</Delay>", 0, 1.0f, 0.75f, false},
        {"<Repeat>2.5</Repeat>", 0, 2.5f, 0, false},
        {"<Repeat>-1</Repeat>", 0, -1.0f, 0, false},
        {"<Repeat>0</Repeat>", 0, 0, 0, true},
        {"<Repeat>0.05</Repeat>", 0, 0.05f, 0, true},
        {"<Repeat>-0.05</Repeat>", 0, -0.05f, 0, true},
        {"<Repeat></Repeat>", 0, 0, 0, true},
        {"<Repeat>0.1</Repeat>", 0, 0.1f, 0, false},
        {"<Repeat>-0.1</Repeat>", 0, -0.1f, 0, false},
        {"<Delay></Delay>", 0, 1.0f, 0, false},
        // Not finite, or beyond a day: 0, so nothing waits for ever.
        {"<Duration>1e400</Duration><Delay>1e400</Delay>", 0, 1.0f, 0, false},
        {"<Duration>86500000</Duration><Delay>86401</Delay>", 0, 1.0f, 0, false},
        {"<Duration>86400000</Duration><Delay>86400</Delay>", 86400.0f, 1.0f, 86400.0f, false},
    };
    for (const Case& c : cases) {
        auto a = decodeData(c.data);
        // The comparison allows for float rounding, which the division by 1000 needs. The XML is
        // added to the message because a failure inside the loop does not otherwise tell which row
        // it came from.
        EXPECT_FLOAT_EQ(a->duration, c.duration) << c.data;
        EXPECT_FLOAT_EQ(a->times, c.times) << c.data;
        EXPECT_FLOAT_EQ(a->delay, c.delay) << c.data;
        EXPECT_EQ(a->isLoop, c.loop) << c.data;
    }
}

TEST(AnimationDecoder, FlagsAndEasing) {
    struct Case {
        std::string data;
        bool keep, keepEnd, reverse;
    };
    // IsKeep is the one flag that is true when absent, yet an empty element makes it false. A text
    // counts as true by how it begins: "t", "true", "YES" and "1" do, and so do " 007" and "-1",
    // since spaces, a sign and leading zeros are passed over before a digit other than 0. "0",
    // "NO" and "false" do not.
    const Case cases[] = {
        {"", true, false, false},
        {"<IsKeep></IsKeep>", false, false, false},
        {"<IsKeep/>", false, false, false},
        {"<IsKeep>false</IsKeep>", false, false, false},
        {"<IsKeep>true</IsKeep><IsKeepEndStatus>true</IsKeepEndStatus>", true, true, false},
        {"<IsKeep>NO</IsKeep><IsReverse>YES</IsReverse>", false, false, true},
        {"<IsKeep> 007</IsKeep><IsKeepEndStatus>0</IsKeepEndStatus><IsReverse>1</IsReverse>", true, false, true},
        {"<IsKeep>-1</IsKeep><IsKeepEndStatus>t</IsKeepEndStatus>", true, true, false},
    };
    for (const Case& c : cases) {
        auto a = decodeData(c.data);
        EXPECT_EQ(a->isKeep, c.keep) << c.data;
        EXPECT_EQ(a->isKeepEndStatus, c.keepEnd) << c.data;
        EXPECT_EQ(a->isReversPlay, c.reverse) << c.data;
    }

    auto eased = decodeData("<EaseType>AnimationEaseType_EaseOutBounce</EaseType>");
    EXPECT_EQ(eased->easeType, "AnimationEaseType_EaseOutBounce");
    // The name is resolved to a function while decoding, so the very address is compared.
    EXPECT_EQ(eased->easeFunction, &EaseFunctionCreator::EaseOutBounce);
    auto wrongCase = decodeData("<EaseType>AnimationEaseType_easeOutBounce</EaseType>");
    EXPECT_EQ(wrongCase->easeType, "AnimationEaseType_easeOutBounce");
    // Letter case matters in the lookup. An unknown name is kept in easeType as written, and only
    // the function stays null, so easeType alone does not tell whether there is an easing.
    EXPECT_EQ(wrongCase->easeFunction, nullptr);
    auto empty = decodeData("<EaseType/>");
    // An empty element gives an empty name, whereas an absent one gives "none"; neither has a
    // function.
    EXPECT_EQ(empty->easeType, "");
    EXPECT_EQ(empty->easeFunction, nullptr);
}

TEST(AnimationCreator, EveryTypeNameMakesItsClass) {
    struct Case {
        const char* name;
        // type_info cannot be copied, so the row holds a type_index, which wraps it and can be
        // compared.
        std::type_index type;
        bool reversed;
    };
    // Opposite effects share a class and differ only in the reversed flag. The flag does not
    // follow from the word OUT: ZOOMIN is the reversed one of its pair, and none of the WIPEOUT
    // types is reversed. Names must match exactly, so a trailing space or another letter case ends
    // in a plain Animation, and the path movement's class name means nothing when given as a type.
    const Case cases[] = {
        {"ANIMATION_FADEIN", typeid(FadeInAnimation), false},
        {"ANIMATION_FADEOUT", typeid(FadeInAnimation), true},
        {"ANIMATION_ZOOMOUT", typeid(ScaleAnimation), false},
        {"ANIMATION_ZOOMIN", typeid(ScaleAnimation), true},
        {"SCALE_HORZ", typeid(CustomScaleAnimation), false},
        {"SCALE_VERT", typeid(CustomScaleAnimation), false},
        {"SCALE_ALL", typeid(CustomScaleAnimation), false},
        {"ANIMATION_ROTATEIN", typeid(RotateAnimation), false},
        {"ANIMATION_ROTATEOUT", typeid(RotateAnimation), true},
        {"ANIMATION_TURNIN", typeid(RotateMoveInAnimation), false},
        {"ANIMATION_TURNOUT", typeid(RotateMoveInAnimation), true},
        {"ANIMATION_SPIN", typeid(ClockRotateAnimation), false},
        {"ANIMATION_SEESAW", typeid(ShakeAnimation), false},
        {"MOVE_LEFT", typeid(MoveFromRight), false},
        {"MOVE_RIGHT", typeid(MoveFromRight), true},
        {"MOVE_DOWN", typeid(MoveFromUp), false},
        {"MOVE_UP", typeid(MoveFromUp), true},
        {"FLOATIN_RIGHT", typeid(MoveFromRightFadeInAnimation), false},
        {"FLOATOUT_RIGHT", typeid(MoveFromRightFadeInAnimation), true},
        {"FLOATIN_LEFT", typeid(MoveFromLeftFadeInAnimation), false},
        {"FLOATOUT_LEFT", typeid(MoveFromLeftFadeInAnimation), true},
        {"FLOATIN_DOWN", typeid(MoveFromTopFadeInAnimation), false},
        {"FLOATOUT_DOWN", typeid(MoveFromTopFadeInAnimation), true},
        {"FLOATIN_UP", typeid(MoveFromBottomFadeInAnimation), false},
        {"FLOATOUT_UP", typeid(MoveFromBottomFadeInAnimation), true},
        {"ANIMATION_SENIOR", typeid(AdvanceAnimation), false},
        {"WIPEOUT_UP", typeid(WipeAnimation), false},
        {"WIPEOUT_DOWN", typeid(WipeAnimation), false},
        {"WIPEOUT_LEFT", typeid(WipeAnimation), false},
        {"WIPEOUT_RIGHT", typeid(WipeAnimation), false},
        // Anything else, letter case included, is a plain animation.
        {"", typeid(Animation), false},
        {"animation_fadein", typeid(Animation), false},
        {"ANIMATION_FADEIN ", typeid(Animation), false},
        {"Scale_All", typeid(Animation), false},
        {"ANIMATION_MOVE", typeid(Animation), false},
        {"com.tavro.flex.core.movement.model::CatmullRomMovePath", typeid(Animation), false},
    };
    for (const Case& c : cases) {
        // Each name is tried twice, straight through the creator and inside decoded XML, so that
        // the decoder cannot choose differently from the creator.
        auto made = AnimationCreator::createAnimation(c.name);
        ASSERT_TRUE(made);
        EXPECT_EQ(std::type_index(typeid(*made)), c.type) << c.name;
        auto decoded = decodeData(std::string("<AnimationType>") + c.name + "</AnimationType>");
        EXPECT_EQ(std::type_index(typeid(*decoded)), c.type) << c.name;
        // The direction is checked on the decoded animation only; for the one made directly, just
        // the class is.
        EXPECT_EQ(decoded->isRevser, c.reversed) << c.name;
    }
}

TEST(AnimationDecoder, ClassNameSelectsThePathMovementWhateverTheType) {
    auto path = decodeXml(
        "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName>"
        "<Data><AnimationType>ANIMATION_FADEIN</AnimationType><Duration>800</Duration></Data></Animation>");
    // The ClassName wins over the fade-in type beside it, and the common keys are still read: 800
    // ms gives 0.8 s.
    EXPECT_NE(dynamic_cast<MovementAnimation*>(path.get()), nullptr);
    EXPECT_FLOAT_EQ(path->duration, 0.8f);
    // Without "Data" it still is the path movement, with one empty run.
    auto bare = decodeXml(
        "<Animation><ClassName>com.tavro.flex.core.movement.model::CatmullRomMovePath</ClassName></Animation>");
    // This has to be an assertion that ends the test, because the unchecked static_cast below
    // relies on the class being right.
    ASSERT_NE(dynamic_cast<MovementAnimation*>(bare.get()), nullptr);
    EXPECT_FLOAT_EQ(bare->times, 1.0f);
    EXPECT_TRUE(static_cast<MovementAnimation&>(*bare).points.empty());
    // Any other class path leaves the choice to the type.
    auto other = decodeXml(
        "<Animation><ClassName>com.tavro.flex.core.movement.model::LinearMovePath</ClassName>"
        "<Data><AnimationType>ANIMATION_FADEIN</AnimationType></Data></Animation>");
    // LinearMovePath shares all but the last part of the name, so the whole ClassName has to
    // match, not just its beginning.
    EXPECT_NE(dynamic_cast<FadeInAnimation*>(other.get()), nullptr);
}

TEST(AnimationDecoder, ScaleFactorsArePerProcessAndResetForTests) {
    // Fails if an earlier test in the same process left its own factors behind.
    EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 1.0f);
    EXPECT_FLOAT_EQ(AnimationDecoder::getSY(), 1.0f);
    AnimationDecoder::setSX(1.5f);
    AnimationDecoder::setSY(0.75f);
    EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 1.5f);
    EXPECT_FLOAT_EQ(AnimationDecoder::getSY(), 0.75f);
    // They hold until the next container sets them.
    auto right = decodeData("<AnimationType>FLOATIN_RIGHT</AnimationType><CustomProperties>40</CustomProperties>");
    auto down = decodeData("<AnimationType>MOVE_DOWN</AnimationType><CustomProperties>40</CustomProperties>");
    // Distances are scaled while decoding, by the factor of the axis the movement runs along: 40 *
    // 1.5 = 60 sideways and 40 * 0.75 = 30 downwards. The result is stored as text with six
    // decimals, so later changes of the factors do not reach it.
    EXPECT_EQ(static_cast<MoveFromRightFadeInAnimation&>(*right).value, "60.000000");
    EXPECT_EQ(static_cast<MoveFromUp&>(*down).value, "30.000000");
    // Decoding reads the factors without using them up, so the next animation is scaled the same
    // way.
    EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 1.5f);
    // Puts both factors back to 1; without it the values set above would scale whatever is decoded
    // later in this process.
    base::resetForTests();
    EXPECT_FLOAT_EQ(AnimationDecoder::getSX(), 1.0f);
    EXPECT_FLOAT_EQ(AnimationDecoder::getSY(), 1.0f);
}
