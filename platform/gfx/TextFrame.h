#pragma once
// Laid-out attributed text: one Pango layout per paragraph, stacked, so
// that each paragraph keeps its own alignment (taken from the run at its
// first character that is not white space, so that blanks carried over from
// the run before do not count). Only whole lines that fit the frame's height
// are shown.
#include "platform/gfx/AttributedString.h"
#include "platform/gfx/Geometry.h"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace gfx {

class Context;

struct TextLineRun {
    float offset = 0;   // x from the start of the line
    float width = 0;
    float ascent = 0;
    float descent = 0;  // positive, below the baseline
    TextRange range;    // UTF-16
    std::string name;   // the attributed run's name
};

struct TextLine {
    // x from the frame's left edge; y upward from the frame's bottom edge.
    Point origin;
    float ascent = 0;
    float descent = 0;  // positive, below the baseline
    float width = 0;    // typographic width
    TextRange range;    // UTF-16
    std::vector<TextLineRun> runs;
};

class TextFrame {
public:
    explicit TextFrame(AttributedString text);
    ~TextFrame();
    TextFrame(const TextFrame&) = delete;
    TextFrame& operator=(const TextFrame&) = delete;

    const AttributedString& text() const { return text_; }

    // The size the whole text needs within the constraint (width ≤ 0 or not
    // finite is unbounded; the height keeps whole lines only), rounded up.
    Size suggestedSize(Size constraint);
    // Draws in the view's own y-down space.
    void draw(Context& ctx, const Rect& rect);
    // The lines shown in rect (whole lines only).
    std::vector<TextLine> lines(const Rect& rect);
    // The UTF-16 index of the character at p (view coordinates) in the line
    // that contains p, or none.
    std::optional<std::size_t> indexAtPoint(Point p, const Rect& rect);

private:
    struct Layout;
    AttributedString text_;
    std::unique_ptr<Layout> layout_;
    Layout& layoutFor(float width);
};

} // namespace gfx
