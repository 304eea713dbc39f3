#pragma once
// Turns a start value, an end value and an easing equation into a key-frame
// animation of one key path, sampled 60 times a second.
//
// The animation lasts D seconds with linear calculation and no key times
// (the values are evenly spaced in time). It holds n = ceil(60 × D) + 2
// values; value k stands at progress p = k / (n − 1), accumulated step by
// step. Without an equation the value is s + (e − s) × p; with one it is
// s + (e − s) × f(D × 1000 × p, 0, 1, D × 1000), the equation's time being
// in milliseconds. A key whose eased value is not a number takes the linear
// value, so the builder never fails.
//
// The durations come from book data, so the values are bounded twice: past
// five minutes one animation keeps its five-minute count (18 002), spread
// over the whole run; and a run made of many animations (a key-frame
// sequence's passages, a path's points) shares `kMaxRunValues` among them,
// each sampled more coarsely when a book asks for more.
#include "animation/EaseFunctionCreator.h"

#include "platform/layer/KeyframeAnimation.h"

#include <cstddef>
#include <memory>
#include <string>

class KeyframeBuilder {
public:
    // Most sample steps of one animation (five minutes at 60 a second).
    static constexpr double kMaxFrames = 60.0 * 300.0;
    // Most key-frame values of one run, all its animations together: the
    // four tracks of a five-minute run with room to spare.
    static constexpr std::size_t kMaxRunValues = 100000;

    // The sample steps of an animation of `duration` seconds: ceil(60 × D),
    // at most kMaxFrames; 0 for a duration that is not a finite positive
    // number. The animation holds that many values plus two.
    static std::size_t frameCount(double duration);

    static std::shared_ptr<layer::KeyframeAnimation> animation(const std::string& keyPath,
                                                               double duration, double start,
                                                               double end, EaseFunction ease);
    // The same with `frames` sample steps (frames + 2 values) instead of
    // the count the duration gives.
    static std::shared_ptr<layer::KeyframeAnimation> animation(const std::string& keyPath,
                                                               double duration, double start,
                                                               double end, EaseFunction ease,
                                                               std::size_t frames);
};
