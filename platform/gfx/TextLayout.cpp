#include "platform/gfx/TextLayout.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/FontSystem.h"

#include <cairo.h>
#include <pango/pangocairo.h>

#include <algorithm>
#include <cmath>
#include <vector>

namespace gfx {

namespace {

bool textLayoutBounded(float v) { return std::isfinite(v) && v > 0 && v < 1e7f; }

// Rounds up, ignoring float noise just above a whole number.
float textLayoutRoundUp(double v) { return float(std::ceil(v - 1e-3)); }

struct Laid {
    PangoLayout* layout = nullptr;
    int wrapped = 0;      // lines of the text as wrapped, before any truncation
    int fitting = 0;      // of them, the whole lines that fit the height
    int lines = 0;        // whole lines that fit
    double width = 0;     // widest of them, points
    double height = 0;    // bottom of the last of them, points
};

// Whole lines of the layout that fit maxHeight (unbounded when ≤ 0), and
// their extent.
void countLines(Laid& laid, float maxHeight) {
    laid.lines = 0;
    laid.width = laid.height = 0;
    PangoLayoutIter* it = pango_layout_get_iter(laid.layout);
    do {
        PangoRectangle logical;
        pango_layout_iter_get_line_extents(it, nullptr, &logical);
        double bottom = double(logical.y + logical.height) / PANGO_SCALE;
        if (textLayoutBounded(maxHeight) && bottom > double(maxHeight) + 1e-3) break;
        ++laid.lines;
        laid.height = bottom;
        laid.width = std::max(laid.width, double(logical.width) / PANGO_SCALE);
    } while (pango_layout_iter_next_line(it));
    pango_layout_iter_free(it);
}

// Character wrap: Pango still prefers word boundaries, so the breaks are
// placed here, greedily after the last grapheme that fits, and written into
// the text as line breaks.
std::string charWrapped(const std::string& text, const Font& font, float width) {
    const double limit = double(width) * PANGO_SCALE + 0.5;
    std::string out;
    std::size_t start = 0;
    while (start <= text.size()) {
        std::size_t end = text.find_first_of("\r\n", start);
        bool last = end == std::string::npos;
        if (last) end = text.size();
        const std::string para = text.substr(start, end - start);
        PangoLayout* layout = FontSystem::newLayout(para, font);
        int n = 0;
        const PangoLogAttr* attrs = pango_layout_get_log_attrs_readonly(layout, &n);
        // Byte offset and x of every character position (n = characters + 1).
        std::vector<std::size_t> bytes(std::size_t(n), para.size());
        std::vector<double> xs(std::size_t(n), 0);
        std::vector<bool> cursor(std::size_t(n), false);
        for (int i = 0; i < n; ++i) cursor[std::size_t(i)] = attrs[i].is_cursor_position;
        const char* p = para.c_str();
        for (int i = 0; i + 1 < n; ++i) {
            bytes[std::size_t(i)] = std::size_t(p - para.c_str());
            PangoRectangle pos;
            pango_layout_index_to_pos(layout, int(bytes[std::size_t(i)]), &pos);
            xs[std::size_t(i)] = pos.x;
            p = g_utf8_next_char(p);
        }
        int lw = 0;
        pango_layout_get_size(layout, &lw, nullptr);
        if (n > 0) xs[std::size_t(n - 1)] = lw;
        g_object_unref(layout);

        int lineStart = 0, fit = 0;
        for (int i = 1; i < n; ++i) {
            if (!cursor[std::size_t(i)] && i != n - 1) continue;
            if (xs[std::size_t(i)] - xs[std::size_t(lineStart)] <= limit) {
                fit = i;
                continue;
            }
            // Break after the last grapheme that fits (at least one a line).
            int brk = fit > lineStart ? fit : i;
            out.append(para, bytes[std::size_t(lineStart)], bytes[std::size_t(brk)] - bytes[std::size_t(lineStart)]);
            out += '\n';
            lineStart = fit = brk;
            if (brk != i) {
                if (xs[std::size_t(i)] - xs[std::size_t(lineStart)] <= limit) {
                    fit = i;
                } else {
                    out.append(para, bytes[std::size_t(lineStart)], bytes[std::size_t(i)] - bytes[std::size_t(lineStart)]);
                    out += '\n';
                    lineStart = fit = i;
                }
            }
        }
        if (n > 0) out.append(para, bytes[std::size_t(lineStart)], std::string::npos);
        if (last) break;
        // Keep the original separator ("\r\n" counts as one).
        std::size_t sepEnd = end + 1;
        if (text[end] == '\r' && sepEnd < text.size() && text[sepEnd] == '\n') ++sepEnd;
        out.append(text, end, sepEnd - end);
        start = sepEnd;
    }
    return out;
}

Laid layOutWhole(const std::string& text, const Font& font, Size constraint, LineBreakMode mode,
                 TextAlignment alignment) {
    Laid laid;
    laid.layout = FontSystem::newLayout(mode == LineBreakMode::CharWrap && textLayoutBounded(constraint.width)
                                            ? charWrapped(text, font, constraint.width)
                                            : text,
                                        font);
    if (textLayoutBounded(constraint.width)) {
        pango_layout_set_width(laid.layout, int(std::lround(double(constraint.width) * PANGO_SCALE)));
        pango_layout_set_wrap(laid.layout, mode == LineBreakMode::CharWrap ? PANGO_WRAP_CHAR : PANGO_WRAP_WORD_CHAR);
    }
    switch (alignment) {
    case TextAlignment::Center: pango_layout_set_alignment(laid.layout, PANGO_ALIGN_CENTER); break;
    case TextAlignment::Right: pango_layout_set_alignment(laid.layout, PANGO_ALIGN_RIGHT); break;
    case TextAlignment::Justified:
        pango_layout_set_alignment(laid.layout, PANGO_ALIGN_LEFT);
        pango_layout_set_justify(laid.layout, TRUE);
        break;
    default: pango_layout_set_alignment(laid.layout, PANGO_ALIGN_LEFT); break;
    }
    countLines(laid, constraint.height);
    const int total = pango_layout_get_line_count(laid.layout);
    laid.wrapped = total;
    laid.fitting = laid.lines;
    const bool truncating = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle ||
                            mode == LineBreakMode::TruncateTail;
    if (truncating && laid.lines > 0 && laid.lines < total && textLayoutBounded(constraint.width)) {
        // Text is left over: the last line that fits is truncated.
        pango_layout_set_ellipsize(laid.layout, mode == LineBreakMode::TruncateHead     ? PANGO_ELLIPSIZE_START
                                                : mode == LineBreakMode::TruncateMiddle ? PANGO_ELLIPSIZE_MIDDLE
                                                                                        : PANGO_ELLIPSIZE_END);
        pango_layout_set_height(laid.layout, int(std::lround(laid.height * PANGO_SCALE)));
        countLines(laid, constraint.height);
    }
    return laid;
}

// A text of at most this many bytes is always laid out whole.
constexpr std::size_t kWholeText = 4096;

// The most code points in a row that join the character before them. A
// longer run is cut there and the rest of it is not laid out: shaping one
// cluster costs time that grows with the square of its length (a letter
// under a hundred thousand accents would never finish), and a few tens of
// accents already stack far above any line.
constexpr std::size_t kMostJoining = 32;

// Marks, joiners and variation selectors.
bool joinsPrevious(gunichar c) {
    return g_unichar_ismark(c) || c == 0x200C || c == 0x200D || (c >= 0xFE00 && c <= 0xFE0F) ||
           (c >= 0xE0100 && c <= 0xE01EF);
}

// The byte length of the code point at `at` and whether it joins the one
// before it; a byte that starts no valid sequence counts alone, joining
// nothing.
std::size_t codePointAt(const std::string& text, std::size_t at, bool& joins) {
    const char* p = text.data() + at;
    const gunichar c = g_utf8_get_char_validated(p, gssize(text.size() - at));
    if (c == gunichar(-1) || c == gunichar(-2)) {
        joins = false;
        return 1;
    }
    joins = joinsPrevious(c);
    return std::size_t(g_utf8_next_char(p) - p);
}

// The text as it is laid out: each run of joining code points cut after
// kMostJoining. The text itself when nothing is cut; else `cut`, filled.
const std::string& withShortClusters(const std::string& text, std::string& cut) {
    bool copying = false;
    std::size_t run = 0, keptFrom = 0;
    for (std::size_t at = 0; at < text.size();) {
        bool joins = false;
        const std::size_t length = codePointAt(text, at, joins);
        run = joins ? run + 1 : 0;
        if (run > kMostJoining) {
            if (!copying) cut.assign(text, 0, at);
            else cut.append(text, keptFrom, at - keptFrom);
            copying = true;
            keptFrom = at + length;
        }
        at += length;
    }
    if (!copying) return text;
    cut.append(text, keptFrom, std::string::npos);
    return cut;
}

// The first character boundary at or after `at`, moved past the code
// points that join the character before it (at most kMostJoining of them):
// where a text can be cut without splitting a cluster.
std::size_t clusterStart(const std::string& text, std::size_t at) {
    at = std::min(at, text.size());
    while (at < text.size() && (static_cast<unsigned char>(text[at]) & 0xC0) == 0x80) ++at;
    for (std::size_t stepped = 0; at < text.size() && stepped < kMostJoining; ++stepped) {
        bool joins = false;
        const std::size_t length = codePointAt(text, at, joins);
        if (!joins) break;
        at += length;
    }
    return at;
}

// The end of the paragraph that goes on at byte `at`: the next "\n", "\r"
// or U+2029 (where Pango ends its paragraphs), or the end of the text.
std::size_t paragraphEnd(const std::string& text, std::size_t at) {
    return std::min(text.find_first_of("\r\n", at), std::min(text.find("\xE2\x80\xA9", at), text.size()));
}

// For a cut at the head or in the middle, once text[0, cut) wraps to two
// lines more than fit: that beginning followed by the end of the paragraph
// that goes on at `cut`, only as much of that end as is wider than a line.
// Laid out, it shows what the whole text shows: the lines before the last
// that fits are the beginning's, and the last one shows the start of what
// is left of its paragraph and the paragraph's end, each narrower than the
// line.
std::string headAndEnd(const std::string& text, std::size_t cut, const Font& font, float width) {
    const std::size_t end = paragraphEnd(text, cut);
    if (end == cut) return text.substr(0, cut);
    for (std::size_t budget = kWholeText; budget < end - cut; budget *= 4) {
        const std::size_t from = clusterStart(text, end - budget);
        if (from >= end) break;
        const std::string tail = text.substr(from, end - from);
        if (TextLayout::measure(tail, font).width > width) return text.substr(0, cut) + tail;
    }
    return text.substr(0, end);
}

// Lays out only what can show. With a bounded width and height, the lines
// that show depend only on the text up to a little past them. Growing
// beginnings of the text are tried, each four times the one before, until
// one wraps to at least two lines more than fit: its lines that fit are the
// whole text's, and so is a cut tail of the last of them. A cut head or
// middle of that last line needs the end of its paragraph as well, which
// is added to the beginning. A text that never gets there is laid out
// whole. So a title of a hundred thousand characters in a one-line label
// costs a few lines' worth.
Laid layOut(const std::string& text, const Font& font, Size constraint, LineBreakMode mode,
            TextAlignment alignment) {
    const bool needsEnd = mode == LineBreakMode::TruncateHead || mode == LineBreakMode::TruncateMiddle;
    if (textLayoutBounded(constraint.width) && textLayoutBounded(constraint.height) && text.size() > kWholeText) {
        for (std::size_t budget = kWholeText; budget < text.size(); budget *= 4) {
            const std::size_t cut = clusterStart(text, budget);
            if (cut >= text.size()) break;
            // A head or middle cut wraps its lines as word wrap does: the
            // beginning is only wrapped, to count its lines.
            const LineBreakMode wrapping = needsEnd ? LineBreakMode::WordWrap : mode;
            Laid laid = layOutWhole(text.substr(0, cut), font, constraint, wrapping, alignment);
            const bool enough = laid.wrapped >= laid.fitting + 2;
            if (enough && !needsEnd) return laid;
            g_object_unref(laid.layout);
            if (enough) {
                const std::string shown = headAndEnd(text, cut, font, constraint.width);
                return layOutWhole(shown, font, constraint, mode, alignment);
            }
        }
    }
    return layOutWhole(text, font, constraint, mode, alignment);
}

} // namespace

Size TextLayout::measureLine(const std::string& whole, const Font& font, float maxWidth) {
    if (whole.empty()) return {};
    std::string shortened;
    const std::string& text = withShortClusters(whole, shortened);
    if (!textLayoutBounded(maxWidth) || text.size() <= kWholeText) {
        Size one = measure(text, font);
        if (textLayoutBounded(maxWidth)) one.width = std::min(one.width, maxWidth);
        return one;
    }
    // One paragraph: a beginning already wider than maxWidth settles it.
    // With several, a wider one may come later: the text is measured whole.
    const bool oneParagraph = text.find_first_of("\r\n") == std::string::npos &&
                              text.find("\xE2\x80\xA8") == std::string::npos &&
                              text.find("\xE2\x80\xA9") == std::string::npos;
    if (oneParagraph) {
        for (std::size_t budget = kWholeText; budget < text.size(); budget *= 4) {
            const std::size_t cut = clusterStart(text, budget);
            if (cut >= text.size()) break;
            Size part = measure(text.substr(0, cut), font);
            if (part.width > maxWidth) return {maxWidth, part.height};
        }
    }
    Size one = measure(text, font);
    one.width = std::min(one.width, maxWidth);
    return one;
}

Size TextLayout::measure(const std::string& text, const Font& font, Size constraint, LineBreakMode mode) {
    if (text.empty()) return {};
    std::string shortened;
    Laid laid = layOut(withShortClusters(text, shortened), font, constraint, mode, TextAlignment::Left);
    g_object_unref(laid.layout);
    if (laid.lines == 0) return {};
    return {textLayoutRoundUp(laid.width), textLayoutRoundUp(laid.height)};
}

Size TextLayout::measure(const std::string& text, const Font& font) {
    return measure(text, font, Size{0, 0}, LineBreakMode::WordWrap);
}

void TextLayout::draw(Context& ctx, const std::string& text, const Font& font, const Rect& rect0,
                      LineBreakMode mode, TextAlignment alignment) {
    if (text.empty()) return;
    Rect rect = rect0.standardized();
    if (!std::isfinite(rect.origin.x) || !std::isfinite(rect.origin.y)) return;
    std::string shortened;
    Laid laid = layOut(withShortClusters(text, shortened), font, rect.size, mode, alignment);
    cairo_t* cr = ctx.cairo();
    const Color color = ctx.fillColor().clamped();
    const float alpha = ctx.alpha();
    ctx.paintStep([&] {
        cairo_save(cr);
        if (mode == LineBreakMode::Clip && textLayoutBounded(rect.size.width)) {
            cairo_new_path(cr);
            cairo_rectangle(cr, rect.origin.x, rect.origin.y, rect.size.width,
                            textLayoutBounded(rect.size.height) ? rect.size.height : 1e7);
            cairo_clip(cr);
        }
        cairo_set_source_rgba(cr, color.r, color.g, color.b, color.a * alpha);
        PangoLayoutIter* it = pango_layout_get_iter(laid.layout);
        int n = 0;
        do {
            if (n++ >= laid.lines) break;
            PangoRectangle logical;
            pango_layout_iter_get_line_extents(it, nullptr, &logical);
            int baseline = pango_layout_iter_get_baseline(it);
            cairo_move_to(cr, rect.origin.x + double(logical.x) / PANGO_SCALE,
                          rect.origin.y + double(baseline) / PANGO_SCALE);
            pango_cairo_show_layout_line(cr, pango_layout_iter_get_line_readonly(it));
        } while (pango_layout_iter_next_line(it));
        pango_layout_iter_free(it);
        cairo_restore(cr);
    });
    g_object_unref(laid.layout);
}

} // namespace gfx
