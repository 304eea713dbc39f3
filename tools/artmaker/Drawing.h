#pragma once
// What the framework's button pictures share: the box their glyphs are
// drawn in, the colours of the plate under a glyph and of the glyph's ink,
// and small drawing steps.
#include "platform/gfx/Color.h"
#include "platform/gfx/Context.h"

namespace artmaker {

// Glyphs are drawn in a 100 × 100 box scaled to the picture.
inline constexpr float kGlyphBox = 100;

// The panels' buttons: a dark see-through plate with a lit rim and white ink,
// lit blue when pressed (or selected).
inline constexpr gfx::Color kPlate{0.08f, 0.09f, 0.11f, 0.55f};
inline constexpr gfx::Color kPlateEdge{1, 1, 1, 0.35f};
inline constexpr gfx::Color kLitPlate{0.16f, 0.50f, 0.93f, 0.95f};
inline constexpr gfx::Color kLitPlateEdge{1, 1, 1, 0.75f};
inline constexpr gfx::Color kInk{1, 1, 1, 0.92f};
inline constexpr gfx::Color kLitInk{1, 1, 1, 1};

// Strokes the straight line from (x0, y0) to (x1, y1) with the context's
// stroke settings.
void strokeLine(gfx::Context& ctx, float x0, float y0, float x1, float y1);

// Sets the fill and stroke colour to the ink of a normal or a pressed glyph.
void setInk(gfx::Context& ctx, bool pressed);

} // namespace artmaker
