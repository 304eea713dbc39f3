/*
 * Samples the line or easing curve between two values into evenly spaced key frames. The shorter
 * overload derives the step count from the duration, while the longer one takes it from a caller
 * that shares out a budget.
 */
#include "animation/KeyframeBuilder.h"

#include <cmath>

std::size_t KeyframeBuilder::frameCount(double duration) {
    // A duration that is not a finite positive number still gives the two
    // end values; a run longer than the cap is sampled more coarsely.
    double frames = std::isfinite(duration) && duration > 0 ? std::ceil(60 * duration) : 0;
    // A 400 second run asks for 24000 steps and gets 18000. The limit also comes before the cast,
    // which is undefined for a value too large for the integer type.
    if (frames > kMaxFrames) frames = kMaxFrames;
    return static_cast<std::size_t>(frames);
}

std::shared_ptr<layer::KeyframeAnimation> KeyframeBuilder::animation(const std::string& keyPath,
                                                                     double duration, double start,
                                                                     double end, EaseFunction ease) {
    return animation(keyPath, duration, start, end, ease, frameCount(duration));
}

std::shared_ptr<layer::KeyframeAnimation> KeyframeBuilder::animation(const std::string& keyPath,
                                                                     double duration, double start,
                                                                     double end, EaseFunction ease,
                                                                     std::size_t frames) {
    auto anim = layer::KeyframeAnimation::make(keyPath);
    anim->duration = duration;
    anim->calculationMode = layer::CalculationMode::Linear;

    if (frames > static_cast<std::size_t>(kMaxFrames)) frames = static_cast<std::size_t>(kMaxFrames);
    // At least two values remain even for 0 steps, so the division below is never by zero. Half a
    // second gives 30 steps, 32 values and a step of 1/31.
    const std::size_t n = frames + 2;
    const double step = 1.0 / static_cast<double>(n - 1);
    const double change = end - start;
    const double total = duration * 1000;

    std::vector<layer::PropertyValue> values;
    values.reserve(n);
    double p = 0;
    for (std::size_t k = 0; k < n; ++k) {
        double value = start + change * p;
        if (ease) {
            // The equation runs from 0 to 1 and is scaled here, so an overshoot grows with the
            // change.
            const double eased = start + change * ease(total * p, 0, 1, total);
            if (!std::isnan(eased)) value = eased;
        }
        values.emplace_back(value);
        p += step;
    }
    anim->values = std::move(values);
    return anim;
}
