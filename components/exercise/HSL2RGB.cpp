/*
 * Converts by reading one periodic curve at three points a third of a turn apart.
 */
#include "components/exercise/HSL2RGB.h"

namespace {

// The curve climbs from t1 to t2 in the first sixth of a turn, holds until a half, falls until two
// thirds and then stays at t1. Only one turn is added or removed, so t has to lie between -1 and
// 2.
float hueChannel(float t1, float t2, float t) {
    if (t < 0.0f) t += 1.0f;
    if (t > 1.0f) t -= 1.0f;
    if (6.0f * t < 1.0f) return t1 + (t2 - t1) * 6.0f * t;
    if (2.0f * t < 1.0f) return t2;
    if (3.0f * t < 2.0f) return t1 + (t2 - t1) * (2.0f / 3.0f - t) * 6.0f;
    return t1;
}

} // namespace

// Hue 0, saturation 1, lightness 0.5 gives t2 = 1 and t1 = 0, and so red 1, green 0, blue 0. Zero
// saturation skips the curve and gives grey.
void HSL2RGB(float h, float s, float l, float* outR, float* outG, float* outB) {
    float r = l, g = l, b = l;
    if (s != 0.0f) {
        const float t2 = l < 0.5f ? l * (1.0f + s) : l + s - l * s;
        const float t1 = 2.0f * l - t2;
        r = hueChannel(t1, t2, h + 1.0f / 3.0f);
        g = hueChannel(t1, t2, h);
        b = hueChannel(t1, t2, h - 1.0f / 3.0f);
    }
    if (outR) *outR = r;
    if (outG) *outG = g;
    if (outB) *outB = b;
}
