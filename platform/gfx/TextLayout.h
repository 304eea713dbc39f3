#pragma once
// Plain text in one font: measuring and drawing for labels and the Parts'
// "size the text needs". Layout is Pango's, with hinting off, so measuring
// and drawing agree at every scale.
#include "platform/gfx/Color.h"
#include "platform/gfx/Font.h"
#include "platform/gfx/Geometry.h"

#include <string>

namespace gfx {

class Context;

class TextLayout {
public:
    // The size the text needs within the constraint, each dimension rounded
    // up to a whole point.
    // - A width or height ≤ 0 (or not finite) is unbounded.
    // - Word wrap breaks between words and inside a word only when it is
    //   longer than the line; character wrap breaks anywhere. Clip and the
    //   truncations wrap like word wrap, and the last line that fits is
    //   truncated (head, tail or middle) when text is left over.
    // - The height covers only the whole lines that fit the constraint
    //   (none fitting gives 0 × 0); the width is the widest of those lines.
    // - An empty text measures 0 × 0.
    // - A run of more than 32 code points that join the character before
    //   them (marks, joiners, variation selectors) is cut there: the rest of
    //   the run is neither measured nor drawn.
    static Size measure(const std::string& text, const Font& font, Size constraint,
                        LineBreakMode mode = LineBreakMode::WordWrap);
    // One line, no wrapping.
    static Size measure(const std::string& text, const Font& font);
    // One line, no wrapping, the width capped at maxWidth (unbounded when
    // ≤ 0): only as much of a long text is laid out as settles the answer.
    static Size measureLine(const std::string& text, const Font& font, float maxWidth);

    // Draws the text laid out as measure() does with rect.size as the
    // constraint, top-aligned in rect, in the context's fill colour.
    static void draw(Context& ctx, const std::string& text, const Font& font, const Rect& rect,
                     LineBreakMode mode = LineBreakMode::WordWrap,
                     TextAlignment alignment = TextAlignment::Left);
};

} // namespace gfx
