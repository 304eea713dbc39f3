#pragma once
// Hue, saturation and lightness to red, green and blue. The hue is a
// fraction of a turn; nothing is clamped, so a saturation above 1 gives
// channels far outside 0 … 1 (the colouring screen's brush clamps them).
// An output that is null is skipped.
void HSL2RGB(float h, float s, float l, float* outR, float* outG, float* outB);
