/*
 * Computes eased values from elapsed time, start, change and total time, and finds the equation
 * that belongs to a type name. The equations keep no state, so they can be called in any order and
 * from plain function pointers. Most first turn t into a fraction of d, so d must not be 0 for
 * them. The in-and-out forms join two halves at the middle of the run, and the bounce forms are
 * all built from EaseOutBounce. A caller that gets no equation has to supply its own straight
 * line, as KeyframeBuilder does.
 */
#include "animation/EaseFunctionCreator.h"

#include <cmath>
#include <numbers>
#include <string>
#include <string_view>
#include <utility>

namespace {

constexpr double kPi = std::numbers::pi;
// Overshoot of the back equations, and its stretch for in-and-out.
constexpr double kBack = 1.70158;
// Each half of the in-and-out form covers only half the change, so the overshoot constant is
// enlarged to about 2.595. That keeps the overshoot near a tenth of the whole change, as in the
// one-way forms.
constexpr double kBackInOut = 1.525;

} // namespace

// ---- quadratic ----
double EaseFunctionCreator::EaseInQuad(double t, double b, double c, double d) {
    t /= d;
    return c * t * t + b;
}
double EaseFunctionCreator::EaseOutQuad(double t, double b, double c, double d) {
    t /= d;
    // Both factors matter for the sign: t - 2 is negative throughout the run, and -c turns the
    // product positive. Halfway, -c * 0.5 * -1.5 gives 0.75 of the change.
    return -c * t * (t - 2) + b;
}
double EaseFunctionCreator::EaseInOutQuad(double t, double b, double c, double d) {
    // Dividing by half of d makes t run from 0 to 2, so values below 1 are the first half. The
    // other in-and-out forms that divide this way split the run alike.
    t /= d / 2;
    if (t < 1) return c / 2 * t * t + b;
    // At three quarters of the run t is 1.5, becomes 0.5 here, and the result is 0.875 of the
    // change. At the middle t becomes 0 and gives exactly half, which meets the first branch.
    t -= 1;
    return -c / 2 * (t * (t - 2) - 1) + b;
}

// ---- cubic ----
double EaseFunctionCreator::EaseInCubic(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t + b;
}
double EaseFunctionCreator::EaseOutCubic(double t, double b, double c, double d) {
    // Shifting t to the range -1 to 0 lets the curve arrive with its speed falling to zero.
    // Halfway, t is -0.5 and the result is 0.875 of the change.
    t = t / d - 1;
    return c * (t * t * t + 1) + b;
}
double EaseFunctionCreator::EaseInOutCubic(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t + 2) + b;
}

// ---- quartic ----
double EaseFunctionCreator::EaseInQuart(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t + b;
}
double EaseFunctionCreator::EaseOutQuart(double t, double b, double c, double d) {
    t = t / d - 1;
    // An even power loses the sign of t, so the term is subtracted from 1 through -c; the cubic
    // and quintic forms keep the sign and add 1 instead. Halfway this gives 0.9375.
    return -c * (t * t * t * t - 1) + b;
}
double EaseFunctionCreator::EaseInOutQuart(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t + b;
    t -= 2;
    return -c / 2 * (t * t * t * t - 2) + b;
}

// ---- quintic ----
double EaseFunctionCreator::EaseInQuint(double t, double b, double c, double d) {
    t /= d;
    return c * t * t * t * t * t + b;
}
double EaseFunctionCreator::EaseOutQuint(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * (t * t * t * t * t + 1) + b;
}
double EaseFunctionCreator::EaseInOutQuint(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return c / 2 * t * t * t * t * t + b;
    t -= 2;
    return c / 2 * (t * t * t * t * t + 2) + b;
}

// ---- sine ----
double EaseFunctionCreator::EaseInSine(double t, double b, double c, double d) {
    // The cosine falls from 1 to 0 over a quarter turn, so adding c makes the curve start at b.
    // Halfway it has covered about 0.293 of the change.
    return -c * std::cos(t / d * (kPi / 2)) + c + b;
}
double EaseFunctionCreator::EaseOutSine(double t, double b, double c, double d) {
    return c * std::sin(t / d * (kPi / 2)) + b;
}
double EaseFunctionCreator::EaseInOutSine(double t, double b, double c, double d) {
    return -c / 2 * (std::cos(kPi * t / d) - 1) + b;
}

// ---- exponential ----
double EaseFunctionCreator::EaseInExpo(double t, double b, double c, double d) {
    // The power never reaches 0: at t = 0 it would still leave c / 1024, so the start is returned
    // exactly.
    return t == 0 ? b : c * std::pow(2, 10 * (t / d - 1)) + b;
}
double EaseFunctionCreator::EaseOutExpo(double t, double b, double c, double d) {
    // The same remainder of c / 1024 would be missing at the end, hence the exact return.
    return t == d ? b + c : c * (-std::pow(2, -10 * t / d) + 1) + b;
}
double EaseFunctionCreator::EaseInOutExpo(double t, double b, double c, double d) {
    // Both ends need the exact return here, because each half has its own remainder.
    if (t == 0) return b;
    if (t == d) return b + c;
    t /= d / 2;
    if (t < 1) return c / 2 * std::pow(2, 10 * (t - 1)) + b;
    t -= 1;
    return c / 2 * (-std::pow(2, -10 * t) + 2) + b;
}

// ---- circular ----
double EaseFunctionCreator::EaseInCirc(double t, double b, double c, double d) {
    t /= d;
    // If t lies even slightly past d, the root is taken of a negative number and the result is not
    // a number. KeyframeBuilder replaces such a value with the linear one.
    return -c * (std::sqrt(1 - t * t) - 1) + b;
}
double EaseFunctionCreator::EaseOutCirc(double t, double b, double c, double d) {
    t = t / d - 1;
    return c * std::sqrt(1 - t * t) + b;
}
double EaseFunctionCreator::EaseInOutCirc(double t, double b, double c, double d) {
    t /= d / 2;
    if (t < 1) return -c / 2 * (std::sqrt(1 - t * t) - 1) + b;
    t -= 2;
    return c / 2 * (std::sqrt(1 - t * t) + 1) + b;
}

// ---- elastic ----
// Period 0.3 of d (stretched by 1.5 for in-and-out, as the standard form
// does).
namespace {

struct ElasticShape {
    double a, p, s;
};

// No amplitude is ever given, so the standard form takes the change as the
// amplitude and a quarter period as the phase shift.
ElasticShape elasticShape(double c, double p) { return {c, p, p / 4}; }

} // namespace

double EaseFunctionCreator::EaseInElastic(double t, double b, double c, double d) {
    // Without this return the wave would start about 0.0005 of the change away from b.
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const ElasticShape e = elasticShape(c, d * 0.3);
    // With t running from -1 to 0, the power grows the wave from 1/1024 of its height to full
    // height at the end.
    t -= 1;
    return -(e.a * std::pow(2, 10 * t) * std::sin((t * d - e.s) * (2 * kPi) / e.p)) + b;
}
double EaseFunctionCreator::EaseOutElastic(double t, double b, double c, double d) {
    if (t == 0) return b;
    t /= d;
    if (t == 1) return b + c;
    const ElasticShape e = elasticShape(c, d * 0.3);
    // At the start the quarter-period shift makes the sine -1, which cancels the added c and
    // leaves b. The wave then dies down around b + c.
    return e.a * std::pow(2, -10 * t) * std::sin((t * d - e.s) * (2 * kPi) / e.p) + c + b;
}
double EaseFunctionCreator::EaseInOutElastic(double t, double b, double c, double d) {
    if (t == 0) return b;
    t /= d / 2;
    if (t == 2) return b + c;
    const ElasticShape e = elasticShape(c, d * (0.3 * 1.5));
    // Now t runs from -1 to 1 and its sign picks the half. At 0 the second branch gives -0.5 c +
    // c, the same half of the change that the first branch approaches.
    t -= 1;
    if (t < 0)
        return -0.5 * (e.a * std::pow(2, 10 * t) * std::sin((t * d - e.s) * (2 * kPi) / e.p)) + b;
    return e.a * std::pow(2, -10 * t) * std::sin((t * d - e.s) * (2 * kPi) / e.p) * 0.5 + c + b;
}

// ---- back ----
double EaseFunctionCreator::EaseInBack(double t, double b, double c, double d) {
    const double s = kBack;
    t /= d;
    // The bracket is negative while t is below s / (s + 1), about 0.63, so the value first moves
    // backwards, by up to a tenth of c near t = 0.42.
    return c * t * t * ((s + 1) * t - s) + b;
}
double EaseFunctionCreator::EaseOutBack(double t, double b, double c, double d) {
    const double s = kBack;
    t = t / d - 1;
    return c * (t * t * ((s + 1) * t + s) + 1) + b;
}
double EaseFunctionCreator::EaseInOutBack(double t, double b, double c, double d) {
    const double s = kBack * kBackInOut;
    t /= d / 2;
    if (t < 1) return c / 2 * (t * t * ((s + 1) * t - s)) + b;
    t -= 2;
    return c / 2 * (t * t * ((s + 1) * t + s) + 2) + b;
}

// ---- bounce ----
double EaseFunctionCreator::EaseOutBounce(double t, double b, double c, double d) {
    t /= d;
    // 7.5625 is 2.75 squared, so this first arc reaches exactly c at t = 1 / 2.75.
    if (t < 1 / 2.75) return c * (7.5625 * t * t) + b;
    if (t < 2 / 2.75) {
        // Each later arc is centred on its own low point. This one falls to 0.75 of c and is back
        // at c when t is 2 / 2.75, since 7.5625 * (0.5 / 2.75)² is 0.25.
        t -= 1.5 / 2.75;
        return c * (7.5625 * t * t + 0.75) + b;
    }
    if (t < 2.5 / 2.75) {
        t -= 2.25 / 2.75;
        return c * (7.5625 * t * t + 0.9375) + b;
    }
    t -= 2.625 / 2.75;
    return c * (7.5625 * t * t + 0.984375) + b;
}
double EaseFunctionCreator::EaseInBounce(double t, double b, double c, double d) {
    // The out form is run backwards in time and subtracted from the change. A start of 0 is passed
    // so that b is added only once.
    return c - EaseOutBounce(d - t, 0, c, d) + b;
}
double EaseFunctionCreator::EaseInOutBounce(double t, double b, double c, double d) {
    // Each half runs a whole bounce at double speed and half height; the second is raised by c *
    // 0.5 so that they meet in the middle.
    if (t < d / 2) return EaseInBounce(t * 2, 0, c, d) * 0.5 + b;
    return EaseOutBounce(t * 2 - d, 0, c, d) * 0.5 + c * 0.5 + b;
}

EaseFunction EaseFunctionCreator::animationFunctionForType(std::string_view type) {
    // Names as views: the lengths are known, so most rows are passed over
    // without looking at their text.
    static constexpr std::pair<std::string_view, EaseFunction> table[] = {
        {"AnimationEaseType_EaseInQuad", &EaseInQuad},
        {"AnimationEaseType_EaseOutQuad", &EaseOutQuad},
        {"AnimationEaseType_EaseInOutQuad", &EaseInOutQuad},
        {"AnimationEaseType_EaseInCubic", &EaseInCubic},
        {"AnimationEaseType_EaseOutCubic", &EaseOutCubic},
        {"AnimationEaseType_EaseInOutCubic", &EaseInOutCubic},
        {"AnimationEaseType_EaseInQuart", &EaseInQuart},
        {"AnimationEaseType_EaseOutQuart", &EaseOutQuart},
        {"AnimationEaseType_EaseInOutQuart", &EaseInOutQuart},
        {"AnimationEaseType_EaseInQuint", &EaseInQuint},
        {"AnimationEaseType_EaseOutQuint", &EaseOutQuint},
        {"AnimationEaseType_EaseInOutQuint", &EaseInOutQuint},
        {"AnimationEaseType_EaseInSine", &EaseInSine},
        {"AnimationEaseType_EaseOutSine", &EaseOutSine},
        {"AnimationEaseType_EaseInOutSine", &EaseInOutSine},
        {"AnimationEaseType_EaseInExpo", &EaseInExpo},
        {"AnimationEaseType_EaseOutExpo", &EaseOutExpo},
        {"AnimationEaseType_EaseInOutExpo", &EaseInOutExpo},
        {"AnimationEaseType_EaseInCirc", &EaseInCirc},
        {"AnimationEaseType_EaseOutCirc", &EaseOutCirc},
        {"AnimationEaseType_EaseInOutCirc", &EaseInOutCirc},
        {"AnimationEaseType_EaseInElastic", &EaseInElastic},
        {"AnimationEaseType_EaseOutElastic", &EaseOutElastic},
        {"AnimationEaseType_EaseInOutElastic", &EaseInOutElastic},
        {"AnimationEaseType_EaseInBack", &EaseInBack},
        {"AnimationEaseType_EaseOutBack", &EaseOutBack},
        {"AnimationEaseType_EaseInOutBack", &EaseInOutBack},
        {"AnimationEaseType_EaseInBounce", &EaseInBounce},
        {"AnimationEaseType_EaseOutBounce", &EaseOutBounce},
        {"AnimationEaseType_EaseInOutBounce", &EaseInOutBounce},
    };
    // A linear search that ends at the first equal name; a null result stands for linear motion in
    // KeyframeBuilder.
    for (const auto& [name, fn] : table)
        if (type == name) return fn;
    return nullptr;
}
