/*
 * A plain value type for colours, with factories for common ones. Nothing is checked on
 * construction; clamped() gives the drawable form, and isClear() judges by that form.
 */
#pragma once
// RGBA colour with float components. Values are stored as given, even out
// of [0, 1]; drawing clamps them.
#include <algorithm>

namespace gfx {

struct Color {
    float r = 0, g = 0, b = 0, a = 0;

    constexpr Color() = default;
    // Alpha defaults to opaque here, whereas a default-constructed Color is fully transparent.
    constexpr Color(float r_, float g_, float b_, float a_ = 1) : r(r_), g(g_), b(b_), a(a_) {}
    // Compares the raw components, so a red of 2 differs from a red of 1 although both clamp to
    // the same colour.
    friend constexpr bool operator==(const Color&, const Color&) = default;

    static constexpr Color fromRGBA(float r, float g, float b, float a = 1) { return {r, g, b, a}; }
    static constexpr Color fromWhite(float w, float a = 1) { return {w, w, w, a}; }
    // Replaces the alpha and does not multiply it: 0.5 on a colour with alpha 0.5 stays 0.5.
    constexpr Color withAlpha(float alpha) const { return {r, g, b, alpha}; }

    // Each component clamped to [0, 1] (NaN becomes 0).
    Color clamped() const {
        // A comparison with NaN is false, which sends NaN to the 0 branch; testing v < 0 instead
        // would let it through.
        auto c = [](float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; };
        return {c(r), c(g), c(b), c(a)};
    }
    // A negative or NaN alpha counts as clear too.
    bool isClear() const { return clamped().a <= 0; }

    static constexpr Color clear() { return {0, 0, 0, 0}; }
    static constexpr Color black() { return {0, 0, 0, 1}; }
    static constexpr Color white() { return {1, 1, 1, 1}; }
    static constexpr Color darkGray() { return fromWhite(1.0f / 3.0f); }
    static constexpr Color gray() { return fromWhite(0.5f); }
    static constexpr Color lightGray() { return fromWhite(2.0f / 3.0f); }
    static constexpr Color red() { return {1, 0, 0, 1}; }
    static constexpr Color green() { return {0, 1, 0, 1}; }
    static constexpr Color blue() { return {0, 0, 1, 1}; }
    static constexpr Color cyan() { return {0, 1, 1, 1}; }
    static constexpr Color yellow() { return {1, 1, 0, 1}; }
    static constexpr Color magenta() { return {1, 0, 1, 1}; }
    static constexpr Color orange() { return {1, 0.5f, 0, 1}; }
    static constexpr Color purple() { return {0.5f, 0, 0.5f, 1}; }
    static constexpr Color brown() { return {0.6f, 0.4f, 0.2f, 1}; }
};

} // namespace gfx
