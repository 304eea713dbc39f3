/*
 * Strokes lines and sets glyph ink directly on the caller's context, restoring nothing afterwards.
 */
#include "tools/artmaker/Drawing.h"

namespace artmaker {

void strokeLine(gfx::Context& ctx, float x0, float y0, float x1, float y1) {
    ctx.beginPath();
    ctx.moveTo(x0, y0);
    ctx.lineTo(x1, y1);
    ctx.strokePath();
}

void setInk(gfx::Context& ctx, bool pressed) {
    const gfx::Color ink = pressed ? kLitInk : kInk;
    // Both are set so a glyph's filled and stroked parts match.
    ctx.setFillColor(ink);
    ctx.setStrokeColor(ink);
}

} // namespace artmaker
