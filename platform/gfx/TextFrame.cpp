/*
 * Lays out attributed text paragraph by paragraph and answers sizing, drawing, line listing and
 * hit testing from the result. For non-empty text, each of these gets its lines from layoutFor()
 * and cuts them to the frame's height with visibleLines(). Just the layout for the last width is
 * kept, so calls alternating between two widths lay the text out again each time. Lines hold byte
 * offsets into the whole text, while Pango counts from the paragraph's start; TextIndex turns
 * whole-text byte offsets into the UTF-16 offsets callers see.
 */
#include "platform/gfx/TextFrame.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/FontSystem.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>

namespace gfx {

namespace {

bool textFrameBounded(float v) { return std::isfinite(v) && v > 0 && v < 1e7f; }
// The small slack keeps noise from adding a point: 20.0005 gives 20, while 20.01 gives 21.
float textFrameRoundUp(double v) { return float(std::ceil(v - 1e-3)); }
guint16 channel(float v) { return guint16(std::lround(std::clamp(v, 0.0f, 1.0f) * 65535.0f)); }

// The first character of s[start, end) that is not white space, or start
// when there is none. A paragraph takes its alignment from there: the blanks
// it opens with may be the tail of a run begun in the paragraph before (a
// paragraph break followed by an indent), whose alignment is that
// paragraph's.
std::size_t firstInk(const std::string& s, std::size_t start, std::size_t end) {
    for (std::size_t at = start; at < end;) {
        const gunichar c = g_utf8_get_char_validated(s.data() + at, gssize(end - at));
        // An invalid or cut-off sequence counts as ink; g_utf8_next_char() below may only step
        // over valid UTF-8.
        if (c == gunichar(-1) || c == gunichar(-2)) return at;
        if (!g_unichar_isspace(c)) return at;
        at = std::size_t(g_utf8_next_char(s.data() + at) - s.data());
    }
    return start;
}

} // namespace

struct LineInfo {
    PangoLayoutLine* line = nullptr;  // owned by the paragraph's layout
    double top = 0, baseline = 0, bottom = 0;  // frame coordinates, y down
    double x = 0, width = 0;
    std::size_t byteStart = 0, byteLength = 0;  // in the whole text
};

// The layout for one width. Its destructor releases the paragraphs, and with them the
// PangoLayoutLine pointers in lines, so no LineInfo may be used after it is gone.
struct TextFrame::Layout {
    float width = -1;
    std::vector<PangoLayout*> paragraphs;
    std::vector<std::size_t> paragraphStarts;  // byte offset of each paragraph
    std::vector<LineInfo> lines;
    double height = 0;

    ~Layout() {
        for (PangoLayout* p : paragraphs) g_object_unref(p);
    }
    // Lines wholly inside a frame of the given height (unbounded when ≤ 0).
    std::size_t visibleLines(float maxHeight) const {
        // A height of 0 therefore shows all lines. With bottoms at 14, 28 and 42, a height of 30
        // shows two.
        if (!textFrameBounded(maxHeight)) return lines.size();
        std::size_t n = 0;
        while (n < lines.size() && lines[n].bottom <= double(maxHeight) + 1e-3) ++n;
        return n;
    }
};

TextFrame::TextFrame(AttributedString text) : text_(std::move(text)) {}
TextFrame::~TextFrame() = default;

TextFrame::Layout& TextFrame::layoutFor(float width) {
    // Unbounded widths all become -1, so they share one cached layout; a NaN left in place would
    // never match the cached width.
    if (!textFrameBounded(width)) width = -1;
    // The width can serve as the whole key since text_ is not changed after construction.
    if (layout_ && layout_->width == width) return *layout_;
    layout_ = std::make_unique<Layout>();
    Layout& L = *layout_;
    L.width = width;
    const std::string& s = text_.text();
    const TextIndex& index = text_.index();

    // Paragraphs end at "\n", "\r\n", "\r" or U+2029.
    std::size_t start = 0;
    double y = 0;
    while (start <= s.size()) {
        // A next of size + 1 marks a paragraph without a separator, the last one. "a\n" gives
        // paragraphs [0, 1) and [2, 2): next is 2, which still passes the loop test, so the text
        // after the final break gets an empty line of its own.
        std::size_t end = start, next = s.size() + 1;
        while (end < s.size()) {
            if (s[end] == '\n') { next = end + 1; break; }
            if (s[end] == '\r') { next = (end + 1 < s.size() && s[end + 1] == '\n') ? end + 2 : end + 1; break; }
            if (s.compare(end, 3, "\xE2\x80\xA9") == 0) { next = end + 3; break; }
            ++end;
        }
        if (s.empty()) break;
        const std::size_t u16Start = index.utf16Offset(start);
        const TextAttributes* first = text_.attributesAt(u16Start);
        TextAttributes base = first ? *first : TextAttributes{};
        PangoLayout* p = FontSystem::newLayout(s.substr(start, end - start), base.font);
        if (width > 0) {
            pango_layout_set_width(p, int(std::lround(double(width) * PANGO_SCALE)));
            pango_layout_set_wrap(p, PANGO_WRAP_WORD_CHAR);
        }
        const TextAttributes* aligning = text_.attributesAt(index.utf16Offset(firstInk(s, start, end)));
        switch (aligning ? aligning->alignment : base.alignment) {
        case RunAlignment::Right: pango_layout_set_alignment(p, PANGO_ALIGN_RIGHT); break;
        case RunAlignment::Center: pango_layout_set_alignment(p, PANGO_ALIGN_CENTER); break;
        case RunAlignment::Justified: pango_layout_set_justify(p, TRUE); break;
        default: pango_layout_set_alignment(p, PANGO_ALIGN_LEFT); break;
        }
        PangoAttrList* attrs = pango_attr_list_new();
        for (const TextRun& run : text_.runs()) {
            // The run is clipped to this paragraph and made relative to it: a run over bytes 3 to
            // 12, in a paragraph from 5 to 20, becomes 0 to 7.
            std::size_t b0 = index.utf8Offset(run.range.location), b1 = index.utf8Offset(run.range.end());
            b0 = std::max(b0, start);
            b1 = std::min(b1, end);
            if (b0 >= b1) continue;
            const guint ps = guint(b0 - start), pe = guint(b1 - start);
            auto add = [&](PangoAttribute* a) {
                a->start_index = ps;
                a->end_index = pe;
                pango_attr_list_insert(attrs, a);
            };
            PangoFontDescription* desc = run.attributes.font.newPangoDescription();
            add(pango_attr_font_desc_new(desc));
            pango_font_description_free(desc);
            Color c = run.attributes.color;
            add(pango_attr_foreground_new(channel(c.r), channel(c.g), channel(c.b)));
            // Pango reads a foreground alpha of 0 as unset, which would draw a fully transparent
            // run opaque; 1 is the lowest value that counts.
            add(pango_attr_foreground_alpha_new(std::max<guint16>(1, channel(c.a))));
            if (run.attributes.underline) add(pango_attr_underline_new(PANGO_UNDERLINE_SINGLE));
        }
        pango_layout_set_attributes(p, attrs);
        pango_attr_list_unref(attrs);

        L.paragraphs.push_back(p);
        L.paragraphStarts.push_back(start);
        PangoLayoutIter* it = pango_layout_get_iter(p);
        // Even an empty paragraph has one Pango line, so the body runs at least once and
        // L.lines.back() below belongs to this paragraph.
        do {
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            LineInfo li;
            li.line = pango_layout_iter_get_line_readonly(it);
            // Pango's extents start again at 0 in each paragraph; y is the height of the
            // paragraphs above.
            li.top = y + double(logical.y) / PANGO_SCALE;
            li.bottom = y + double(logical.y + logical.height) / PANGO_SCALE;
            li.baseline = y + double(pango_layout_iter_get_baseline(it)) / PANGO_SCALE;
            li.x = double(logical.x) / PANGO_SCALE;
            li.width = double(logical.width) / PANGO_SCALE;
            li.byteStart = start + std::size_t(li.line->start_index);
            // The separator is not in this length and is added after the loop: in "a\nb" the first
            // line grows from 1 byte to 2.
            li.byteLength = std::size_t(li.line->length);
            L.lines.push_back(li);
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        // A paragraph's last line owns its separator, as a line's range
        // covers the text up to the next line.
        if (next <= s.size()) L.lines.back().byteLength += next - end;
        int ph = 0;
        pango_layout_get_size(p, nullptr, &ph);
        y += double(ph) / PANGO_SCALE;
        if (next > s.size()) break;
        start = next;
    }
    L.height = y;
    return L;
}

Size TextFrame::suggestedSize(Size constraint) {
    if (text_.text().empty()) return {};
    Layout& L = layoutFor(constraint.width);
    std::size_t n = L.visibleLines(constraint.height);
    if (n == 0) return {};
    double w = 0;
    // Only widths count, so the offset li.x of a centred or right-aligned line does not enlarge
    // the result.
    for (std::size_t i = 0; i < n; ++i) w = std::max(w, L.lines[i].width);
    return {textFrameRoundUp(w), textFrameRoundUp(L.lines[n - 1].bottom)};
}

void TextFrame::draw(Context& ctx, const Rect& rect0) {
    if (text_.text().empty()) return;
    Rect rect = rect0.standardized();
    Layout& L = layoutFor(rect.size.width);
    std::size_t n = L.visibleLines(rect.size.height);
    cairo_t* cr = ctx.cairo();
    const float alpha = ctx.alpha();
    ctx.paintStep([&] {
        cairo_save(cr);
        for (std::size_t i = 0; i < n; ++i) {
            const LineInfo& li = L.lines[i];
            cairo_set_source_rgba(cr, 0, 0, 0, alpha);
            // A run's own foreground alpha replaces the alpha of the source, so the context's
            // alpha is applied to the finished line as a group: a run at 0.5 under a context at
            // 0.5 comes out at 0.25.
            if (alpha < 1) cairo_push_group(cr);
            cairo_move_to(cr, rect.origin.x + li.x, rect.origin.y + li.baseline);
            pango_cairo_show_layout_line(cr, li.line);
            if (alpha < 1) {
                cairo_pop_group_to_source(cr);
                cairo_paint_with_alpha(cr, alpha);
            }
        }
        cairo_restore(cr);
    });
}

std::vector<TextLine> TextFrame::lines(const Rect& rect0) {
    std::vector<TextLine> out;
    if (text_.text().empty()) return out;
    Rect rect = rect0.standardized();
    Layout& L = layoutFor(rect.size.width);
    const TextIndex& index = text_.index();
    std::size_t n = L.visibleLines(rect.size.height);
    for (std::size_t i = 0; i < n; ++i) {
        const LineInfo& li = L.lines[i];
        TextLine line;
        // Flips y: in a frame 100 high, a baseline 12 below the top gives 88. A frame height of 0
        // lists all lines, with negative values for baselines below the top.
        line.origin = {float(li.x), float(double(rect.size.height) - li.baseline)};
        line.ascent = float(li.baseline - li.top);
        line.descent = float(li.bottom - li.baseline);
        line.width = float(li.width);
        std::size_t u0 = index.utf16Offset(li.byteStart), u1 = index.utf16Offset(li.byteStart + li.byteLength);
        line.range = {u0, u1 - u0};
        // Paragraph start of this line, to turn run offsets into text offsets.
        std::size_t paragraphStart = 0;
        // Starts ascend, so the last one not past the line is its paragraph: with starts 0 and 6,
        // a line at byte 9 gets 6.
        for (std::size_t k = 0; k < L.paragraphStarts.size() && L.paragraphStarts[k] <= li.byteStart; ++k)
            paragraphStart = L.paragraphStarts[k];
        double x = 0;
        // Pango lists a line's runs in visual order, left to right, so summing the widths gives
        // each offset; with right-to-left text the ranges need not ascend.
        for (GSList* r = li.line->runs; r; r = r->next) {
            auto* run = static_cast<PangoGlyphItem*>(r->data);
            PangoRectangle logical;
            pango_glyph_string_extents(run->glyphs, run->item->analysis.font, nullptr, &logical);
            TextLineRun lr;
            lr.offset = float(x);
            lr.width = float(double(logical.width) / PANGO_SCALE);
            lr.ascent = float(-double(logical.y) / PANGO_SCALE);
            lr.descent = float(double(logical.y + logical.height) / PANGO_SCALE);
            std::size_t b0 = paragraphStart + std::size_t(run->item->offset);
            std::size_t r0 = index.utf16Offset(b0), r1 = index.utf16Offset(b0 + std::size_t(run->item->length));
            lr.range = {r0, r1 - r0};
            if (const TextAttributes* a = text_.attributesAt(r0)) lr.name = a->name;
            x += double(logical.width) / PANGO_SCALE;
            line.runs.push_back(std::move(lr));
        }
        out.push_back(std::move(line));
    }
    return out;
}

std::optional<std::size_t> TextFrame::indexAtPoint(Point p, const Rect& rect0) {
    if (text_.text().empty()) return std::nullopt;
    Rect rect = rect0.standardized();
    Layout& L = layoutFor(rect.size.width);
    std::size_t n = L.visibleLines(rect.size.height);
    const double py = double(p.y) - rect.origin.y;
    for (std::size_t i = 0; i < n; ++i) {
        const LineInfo& li = L.lines[i];
        // The band is half-open, so a point on the border of two touching lines belongs to the
        // lower one. x is not tested: a point beside the line yields the character at its nearer
        // end.
        if (py < li.top || py >= li.bottom) continue;
        int byteIndex = 0, trailing = 0;
        double x = double(p.x) - rect.origin.x - li.x;
        pango_layout_line_x_to_index(li.line, int(std::lround(x * PANGO_SCALE)), &byteIndex, &trailing);
        std::size_t paragraphStart = 0;
        for (std::size_t k = 0; k < L.paragraphStarts.size() && L.paragraphStarts[k] <= li.byteStart; ++k)
            paragraphStart = L.paragraphStarts[k];
        std::size_t b = paragraphStart + std::size_t(std::max(0, byteIndex));
        // Keeps the offset inside the line. The last byte may lie inside a multi-byte character,
        // which utf16Offset() maps to its start.
        b = std::min(b, li.byteStart + (li.byteLength ? li.byteLength - 1 : 0));
        return text_.index().utf16Offset(b);
    }
    return std::nullopt;
}

} // namespace gfx
