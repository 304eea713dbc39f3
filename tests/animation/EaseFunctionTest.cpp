// The easing table and the key-frame builder.
#include "animation/EaseFunctionCreator.h"
#include "animation/KeyframeBuilder.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <numbers>
#include <string>

namespace {

// One point on a curve, scaled to run from 0 to 1. For InOutQuad at a quarter of the time the
// first half is 2p², so 2 × 0.0625 = 0.125.
struct EaseCase {
    const char* family;   // the part after "AnimationEaseType_Ease"
    double progress;      // t / d
    double expected;      // with b = 0, c = 1
};

// Values worked out by hand from the closed forms of each curve.
const EaseCase kEaseCases[] = {
    {"InQuad", 0.5, 0.25},         {"OutQuad", 0.5, 0.75},
    {"InOutQuad", 0.25, 0.125},    {"InOutQuad", 0.75, 0.875},
    {"InCubic", 0.5, 0.125},       {"OutCubic", 0.5, 0.875},
    {"InOutCubic", 0.25, 0.0625},  {"InOutCubic", 0.75, 0.9375},
    {"InQuart", 0.5, 0.0625},      {"OutQuart", 0.5, 0.9375},
    {"InOutQuart", 0.25, 0.03125}, {"InOutQuart", 0.75, 0.96875},
    {"InQuint", 0.5, 0.03125},     {"OutQuint", 0.5, 0.96875},
    {"InOutQuint", 0.25, 0.015625}, {"InOutQuint", 0.75, 0.984375},
    {"InSine", 0.5, 1 - std::sqrt(0.5)},
    {"OutSine", 0.5, std::sqrt(0.5)},
    {"InOutSine", 0.25, (1 - std::sqrt(0.5)) / 2},
    {"InExpo", 0.5, 1.0 / 32},     {"OutExpo", 0.5, 1 - 1.0 / 32},
    {"InOutExpo", 0.25, 1.0 / 64}, {"InOutExpo", 0.75, 1 - 1.0 / 64},
    {"InCirc", 0.5, 1 - std::sqrt(0.75)},
    {"OutCirc", 0.5, std::sqrt(0.75)},
    {"InOutCirc", 0.25, (1 - std::sqrt(0.75)) / 2},
    // Period 0.3 d, phase a quarter period: at half time the sine is ±1/2.
    {"InElastic", 0.5, -1.0 / 64}, {"OutElastic", 0.5, 1 + 1.0 / 64},
    // In and out: period 0.45 d; sin(230°) at a quarter of the time.
    {"InOutElastic", 0.25, -0.5 * (1.0 / 32) * std::sin(230 * std::numbers::pi / 180)},
    {"InBack", 0.5, 0.25 * (2.70158 * 0.5 - 1.70158)},
    {"OutBack", 0.5, 1 + 0.25 * (-2.70158 * 0.5 + 1.70158)},
    {"InOutBack", 0.25, 0.125 * ((1.70158 * 1.525 + 1) * 0.5 - 1.70158 * 1.525)},
    {"InBounce", 0.5, 0.234375},   {"OutBounce", 0.5, 0.765625},
    {"OutBounce", 0.2, 7.5625 * 0.04}, {"OutBounce", 0.95, 7.5625 * std::pow(0.95 - 2.625 / 2.75, 2) + 0.984375},
    {"InOutBounce", 0.25, 0.1171875}, {"InOutBounce", 0.75, 0.8828125},
};

// Crossed with In, Out and InOut these ten families give the thirty names that must be found.
const char* kFamilies[] = {"Quad", "Cubic", "Quart", "Quint", "Sine",
                           "Expo", "Circ",  "Elastic", "Back", "Bounce"};

} // namespace

TEST(EaseFunctionCreator, EachEquationAtTableValues) {
    for (const EaseCase& c : kEaseCases) {
        const std::string name = std::string("AnimationEaseType_Ease") + c.family;
        EaseFunction f = EaseFunctionCreator::animationFunctionForType(name);
        ASSERT_NE(f, nullptr) << name;
        // Milliseconds, as the key-frame builder hands them over.
        EXPECT_NEAR(f(c.progress * 1000, 0, 1, 1000), c.expected, 1e-9) << name << " at " << c.progress;
        // Start and change scale the curve.
        EXPECT_NEAR(f(c.progress * 2, 10, -4, 2), 10 - 4 * c.expected, 1e-9) << name;
    }
}

TEST(EaseFunctionCreator, ThirtyNamesEndAtTheirEnds) {
    int found = 0;
    for (const char* family : kFamilies) {
        for (const char* kind : {"In", "Out", "InOut"}) {
            const std::string name = std::string("AnimationEaseType_Ease") + kind + family;
            EaseFunction f = EaseFunctionCreator::animationFunctionForType(name);
            ASSERT_NE(f, nullptr) << name;
            ++found;
            // The ends must be met exactly, which not every closed form does by itself: 2^(10(p -
            // 1)) is still 1/1024 at p = 0, and with a change of 5 that would miss the start by
            // about 0.005.
            EXPECT_NEAR(f(0, 3, 5, 800), 3, 1e-9) << name;
            EXPECT_NEAR(f(800, 3, 5, 800), 8, 1e-9) << name;
        }
    }
    EXPECT_EQ(found, 30);
}

TEST(EaseFunctionCreator, OtherNamesAreLinear) {
    // A null function stands for linear. The match is exact: a different case, a trailing space, a
    // missing prefix or an unknown curve all fall through to it.
    for (const char* name : {"none", "", "AnimationEaseType_easeInQuad", "animationeasetype_easeinquad",
                             "AnimationEaseType_EaseInQuad ", "EaseInQuad", "AnimationEaseType_Linear"})
        EXPECT_EQ(EaseFunctionCreator::animationFunctionForType(name), nullptr) << name;
}

namespace {

std::vector<double> numbers(const layer::KeyframeAnimation& a) {
    std::vector<double> v;
    // Each value is dereferenced unchecked, so this only suits animations whose values are all
    // numbers.
    for (const auto& value : a.values) v.push_back(*value.number());
    return v;
}

} // namespace

TEST(KeyframeBuilder, SixtyValuesASecondPlusTwo) {
    auto linear = KeyframeBuilder::animation("opacity", 1.0, 0, 100, nullptr);
    EXPECT_EQ(linear->keyPath, "opacity");
    EXPECT_DOUBLE_EQ(linear->duration, 1.0);
    EXPECT_EQ(linear->calculationMode, layer::CalculationMode::Linear);
    EXPECT_TRUE(linear->keyTimes.empty());
    auto v = numbers(*linear);
    // One second gives 60 + 2 values and so 61 equal steps: value k is 100k / 61, with the first
    // exactly at the start and the last exactly at the end.
    ASSERT_EQ(v.size(), 62u);
    for (std::size_t k = 0; k < v.size(); ++k) EXPECT_NEAR(v[k], 100.0 * k / 61, 1e-9) << k;

    auto quad = KeyframeBuilder::animation("position.x", 1.0, 0, 100,
                                           &EaseFunctionCreator::EaseInQuad);
    auto q = numbers(*quad);
    ASSERT_EQ(q.size(), 62u);
    // The second key lies at 1/61 of the time, and squaring that gives 1/3721 of the change.
    EXPECT_NEAR(q[1], 100.0 / 3721, 1e-9);
    for (std::size_t k = 0; k < q.size(); ++k) EXPECT_NEAR(q[k], 100.0 * (k / 61.0) * (k / 61.0), 1e-9);

    // The same rule at other lengths: 10 s gives 600 + 2 values, 0.25 s gives 15 + 2.
    EXPECT_EQ(KeyframeBuilder::animation("opacity", 10.0, 0, 1, nullptr)->values.size(), 602u);
    EXPECT_EQ(KeyframeBuilder::animation("opacity", 0.25, 0, 1, nullptr)->values.size(), 17u);
}

TEST(KeyframeBuilder, ZeroDurationGivesTheEndsAndANanKeyFallsBackToLinear) {
    // With no duration the equation divides 0 by 0; each key takes the
    // linear value instead.
    for (EaseFunction f : {EaseFunction{nullptr}, &EaseFunctionCreator::EaseInQuad,
                           &EaseFunctionCreator::EaseOutBounce}) {
        auto a = KeyframeBuilder::animation("opacity", 0, 0.2, 0.9, f);
        auto v = numbers(*a);
        // No frames are left at zero duration, only the two extra values, which have to be the
        // start and the end.
        ASSERT_EQ(v.size(), 2u);
        EXPECT_NEAR(v[0], 0.2, 1e-12);
        EXPECT_NEAR(v[1], 0.9, 1e-12);
    }
    // A negative duration is treated like zero as far as the number of values goes.
    auto neg = KeyframeBuilder::animation("opacity", -3, 1, 2, nullptr);
    EXPECT_EQ(neg->values.size(), 2u);
}

TEST(KeyframeBuilder, BookDataDurationsAreCapped) {
    auto huge = KeyframeBuilder::animation("opacity", 1e9, 0, 1, &EaseFunctionCreator::EaseInQuad);
    auto v = numbers(*huge);
    // At sixty a second this duration would ask for sixty billion values. The cap limits only
    // their number: the duration stays as given, and the last value still reaches the end because
    // the curve is spread over the keys there are.
    EXPECT_EQ(v.size(), static_cast<std::size_t>(KeyframeBuilder::kMaxFrames) + 2);
    EXPECT_DOUBLE_EQ(huge->duration, 1e9);
    EXPECT_NEAR(v.back(), 1, 1e-9);
    // Infinity does not run into the cap but falls back to the two end values, as a zero duration
    // does.
    auto endless = KeyframeBuilder::animation("opacity", std::numeric_limits<double>::infinity(), 0, 1, nullptr);
    EXPECT_EQ(endless->values.size(), 2u);
}
