#pragma once
// The easing table: an "EaseType" name to one of the thirty Penner easing
// equations, or to none (linear).
//
// Every equation has the form f(t, b, c, d): t the time elapsed, b the
// start value, c the change and d the total time, in any one unit of time.
#include <string_view>

using EaseFunction = double (*)(double t, double b, double c, double d);

class EaseFunctionCreator {
public:
    // The equation named exactly (letter case included) by one of the thirty
    // "AnimationEaseType_..." names; none for "none", the empty text and
    // every other text.
    static EaseFunction animationFunctionForType(std::string_view type);

    // The equations themselves.
    static double EaseInQuad(double t, double b, double c, double d);
    static double EaseOutQuad(double t, double b, double c, double d);
    static double EaseInOutQuad(double t, double b, double c, double d);
    static double EaseInCubic(double t, double b, double c, double d);
    static double EaseOutCubic(double t, double b, double c, double d);
    static double EaseInOutCubic(double t, double b, double c, double d);
    static double EaseInQuart(double t, double b, double c, double d);
    static double EaseOutQuart(double t, double b, double c, double d);
    static double EaseInOutQuart(double t, double b, double c, double d);
    static double EaseInQuint(double t, double b, double c, double d);
    static double EaseOutQuint(double t, double b, double c, double d);
    static double EaseInOutQuint(double t, double b, double c, double d);
    static double EaseInSine(double t, double b, double c, double d);
    static double EaseOutSine(double t, double b, double c, double d);
    static double EaseInOutSine(double t, double b, double c, double d);
    static double EaseInExpo(double t, double b, double c, double d);
    static double EaseOutExpo(double t, double b, double c, double d);
    static double EaseInOutExpo(double t, double b, double c, double d);
    static double EaseInCirc(double t, double b, double c, double d);
    static double EaseOutCirc(double t, double b, double c, double d);
    static double EaseInOutCirc(double t, double b, double c, double d);
    static double EaseInElastic(double t, double b, double c, double d);
    static double EaseOutElastic(double t, double b, double c, double d);
    static double EaseInOutElastic(double t, double b, double c, double d);
    static double EaseInBack(double t, double b, double c, double d);
    static double EaseOutBack(double t, double b, double c, double d);
    static double EaseInOutBack(double t, double b, double c, double d);
    static double EaseInBounce(double t, double b, double c, double d);
    static double EaseOutBounce(double t, double b, double c, double d);
    static double EaseInOutBounce(double t, double b, double c, double d);
};
