/*
 * Draws a list of styled text nodes and tells a delegate what lies under a finished touch. The
 * node and path setters store their input and clear flag bits; updateLayout then rebuilds the
 * attributed text and framesetter when the view is next drawn or measured. Hit testing does not
 * lay out by itself: it uses the framesetter the last layout left, and finds nothing before the
 * first one. Line origins are measured from the bottom, so lineBox and indexOnLine flip them
 * before comparing with a touch point.
 */
#include "components/image/LumoCoreTextView.h"

#include "platform/base/TextReaders.h"
#include "platform/base/Trace.h"
#include "platform/gfx/Context.h"
#include "platform/ui/Touch.h"

#include <cctype>
#include <cmath>
#include <limits>

namespace {

gfx::RunAlignment runAlignment(std::uint8_t alignment) {
    switch (alignment) {
    case KXCoreTextNode::kAlignRight: return gfx::RunAlignment::Right;
    case KXCoreTextNode::kAlignCenter: return gfx::RunAlignment::Center;
    case KXCoreTextNode::kAlignJustified: return gfx::RunAlignment::Justified;
    default: return gfx::RunAlignment::Left;
    }
}

// A range text: its first two decimal numbers are the location and the
// length (missing ones read as 0).
gfx::TextRange readRange(const std::string& text) {
    // The text "{12, 5}" gives 12 and 5; anything that is not a digit only separates, so a minus
    // sign is ignored.
    std::size_t values[2] = {0, 0};
    int found = 0;
    std::size_t i = 0;
    while (i < text.size() && found < 2) {
        if (!std::isdigit(static_cast<unsigned char>(text[i]))) {
            ++i;
            continue;
        }
        std::size_t v = 0;
        constexpr std::size_t kMax = std::numeric_limits<std::size_t>::max() / 10 - 10;
        while (i < text.size() && std::isdigit(static_cast<unsigned char>(text[i]))) {
            // Below kMax, ten times v plus a digit still fits in size_t. Once v has reached it,
            // further digits are consumed but dropped, so a very long number neither overflows nor
            // spills into the second value.
            if (v < kMax) v = v * 10 + std::size_t(text[i] - '0');
            ++i;
        }
        values[found++] = v;
    }
    return {values[0], values[1]};
}

std::string rectText(const gfx::Rect& r) {
    return base::formatC("{{%g, %g}, {%g, %g}}", double(r.origin.x), double(r.origin.y), double(r.size.width),
                         double(r.size.height));
}

base::Value attributesValue(const gfx::TextAttributes& a) {
    base::Value out = base::Value::dict({});
    out.set(LumoCoreTextDataName, base::Value(a.name));
    out.set("fontName", base::Value(a.font.family()));
    out.set("fontSize", base::Value(a.font.pointSize()));
    out.set("color", base::Value(base::Value::Array{base::Value(a.color.r), base::Value(a.color.g),
                                                    base::Value(a.color.b), base::Value(a.color.a)}));
    out.set("underline", base::Value(a.underline));
    out.set("alignment", base::Value(int(a.alignment)));
    return out;
}

bool usableSide(float v) { return std::isfinite(v) && v > 0; }

} // namespace

LumoCoreTextView::LumoCoreTextView(const gfx::Rect& frame) : LumoCoreTextView(frame, std::nullopt) {}

LumoCoreTextView::LumoCoreTextView(const gfx::Rect& frame, std::optional<gfx::AttributedString> string)
    : ui::View(frame) {
    setBackgroundColor(gfx::Color::clear());
    setContentMode(ui::ContentMode::Redraw);
    setUserInteractionEnabled(true);
    if (string) attributedString = std::move(*string);
}

LumoCoreTextView::~LumoCoreTextView() = default;

base::Strong<LumoCoreTextView> LumoCoreTextView::create(const gfx::Rect& frame) {
    return base::make<LumoCoreTextView>(frame);
}

base::Strong<LumoCoreTextView> LumoCoreTextView::create(const gfx::Rect& frame, gfx::AttributedString string) {
    return base::make<LumoCoreTextView>(frame, std::optional<gfx::AttributedString>(std::move(string)));
}

void LumoCoreTextView::teardown() {
    framesetter.reset();
    path.reset();
    nodeArray.clear();
    ui::View::teardown();
}

void LumoCoreTextView::redrawWhenShown() {
    if (superview()) setNeedsDisplay();
}

void LumoCoreTextView::setNodeArray(std::vector<Node> nodes) {
    nodeArray = std::move(nodes);
    coreTextViewFlags |= textChangesMade;
    // textChangesMade has the nodes joined again, while clearing updatedAttrString gets past the
    // early return in updateLayout. setPath clears the same bits without raising textChangesMade,
    // since a new shape leaves the text as it was.
    coreTextViewFlags &= ~(updatedAttrString | updatedFramesetter);
    redrawWhenShown();
}

void LumoCoreTextView::setPath(const std::optional<gfx::Rect>& shape) {
    path = shape;
    coreTextViewFlags &= ~(updatedAttrString | updatedFramesetter);
    redrawWhenShown();
}

void LumoCoreTextView::setShadowColor(const std::optional<gfx::Color>& color) {
    shadowColor = color;
    redrawWhenShown();
}

void LumoCoreTextView::setShadowOffset(gfx::Size offset) {
    shadowOffset = offset;
    redrawWhenShown();
}

// Works in two stages: the text is joined again only after a change of nodes, the attributes and
// framesetter whenever updatedAttrString is cleared. Otherwise it returns at once, so drawing and
// measuring can both call it each time.
void LumoCoreTextView::updateLayout() {
    if (coreTextViewFlags & updatedAttrString) return;
    if ((coreTextViewFlags & textChangesMade) || !processedString) {
        std::string joined;
        for (const auto& node : nodeArray)
            if (node && node->text) joined += *node->text;
        processedString = std::move(joined);
        coreTextViewFlags &= ~textChangesMade;
    }
    gfx::AttributedString styled(*processedString, gfx::TextAttributes{});
    std::size_t offset = 0;
    for (const auto& node : nodeArray) {
        if (!node) continue;
        // Offsets count UTF-16 units, not bytes, to match the attribute ranges: nodes "ab" and
        // "cde" get {0, 2} and {2, 3}. A node without text added nothing to the joined string and
        // so must not move the offset.
        const std::size_t length = node->text ? gfx::TextIndex::utf16LengthOf(*node->text) : 0;
        gfx::TextAttributes attributes;
        attributes.font = node->font;
        attributes.color = node->color;
        attributes.underline = node->isUnderLine;
        attributes.alignment = runAlignment(node->alignment);
        if (length > 0) styled.setAttributes(gfx::TextRange{offset, length}, attributes);
        offset += length;
    }
    attributedString = std::move(styled);
    framesetter = std::make_unique<gfx::TextFrame>(attributedString);
    coreTextViewFlags |= updatedAttrString | updatedFramesetter;
}

gfx::Rect LumoCoreTextView::layoutShape() const {
    if (path) return *path;
    const gfx::Rect b = bounds();
    return gfx::Rect{0, 0, b.size.width, b.size.height};
}

// A limit of 0 stands for an open side: fitToSuggestedHeight on a view 300 wide passes the largest
// float as height, which becomes {300, 0}. Zero, negative or non-finite sides are opened the same
// way.
gfx::Size LumoCoreTextView::suggestedSizeConstrainedToSize(gfx::Size size) {
    updateLayout();
    if (!framesetter) return {};
    // An unbounded side is given to the layout as "no limit".
    const gfx::Size limit{usableSide(size.width) && size.width < 1e7f ? size.width : 0,
                          usableSide(size.height) && size.height < 1e7f ? size.height : 0};
    return framesetter->suggestedSize(limit);
}

void LumoCoreTextView::fitToSuggestedHeight() {
    const gfx::Rect f = frame();
    const gfx::Size s = suggestedSizeConstrainedToSize(gfx::Size{f.size.width, std::numeric_limits<float>::max()});
    setFrame(gfx::Rect{f.origin.x, f.origin.y, f.size.width, s.height});
}

void LumoCoreTextView::draw(gfx::Context& context, const gfx::Rect& rect) {
    // The background is filled before the checks, so rect is covered even when there is no usable
    // shape for the text.
    context.setFillColor(backgroundColor());
    context.fillRect(rect);
    updateLayout();
    const gfx::Rect shape = layoutShape();
    if (!framesetter || !usableSide(shape.size.width) || !usableSide(shape.size.height)) {
        TRACE("LumoCoreText unable to render: %s", processedString ? processedString->c_str() : "");
        return;
    }
    // Save and restore keep the shadow from reaching anything drawn later in this context.
    context.save();
    if (shadowColor) context.setShadow(shadowOffset, 0, *shadowColor);
    framesetter->draw(context, shape);
    context.restore();
}

namespace {

// The line's rectangle in the view: its origin's y turned into view
// coordinates by the view's frame height.
gfx::Rect lineBox(const gfx::TextLine& line, float frameHeight) {
    // With a frame height of 100, an origin y of 80, ascent 10 and descent 3, the baseline lies at
    // 20 and the box spans 10 to 23.
    const float y = frameHeight - line.origin.y;
    return gfx::Rect{line.origin.x, y - line.ascent, line.width, line.ascent + line.descent};
}

} // namespace

std::optional<std::size_t> LumoCoreTextView::indexOnLine(const gfx::TextLine& line, gfx::Point point,
                                                        const gfx::Rect& shape) {
    // Asked on the line's own middle (in the layout shape), so that the
    // character comes from this line whatever the frame's height.
    const float baseline = shape.origin.y + shape.size.height - line.origin.y;
    // Callers must have checked framesetter. In a shape of height 100 at y 0, a line with origin y
    // 80 and ascent 10 is probed at 15. Where no character is found the line's first index is
    // used, so the result is never empty.
    const auto index = framesetter->indexAtPoint(gfx::Point{point.x, baseline - line.ascent / 2}, shape);
    return index ? index : std::optional<std::size_t>(line.range.location);
}

std::optional<std::size_t> LumoCoreTextView::characterIndexAtPoint(gfx::Point point) {
    if (!framesetter) return std::nullopt;
    const gfx::Rect shape = layoutShape();
    if (!usableSide(shape.size.width) || !usableSide(shape.size.height)) return std::nullopt;
    const float frameHeight = frame().size.height;
    for (const gfx::TextLine& line : framesetter->lines(shape))
        if (lineBox(line, frameHeight).contains(point)) return indexOnLine(line, point, shape);
    return std::nullopt;
}

// Collects what is known about the point in a dictionary that stays empty when nothing matches:
// the address of the first URL range covering the character, then the attributes and frame of a
// run named "_link" on that line.
base::Value LumoCoreTextView::dataForPoint(gfx::Point point) {
    base::Value result = base::Value::dict({});
    if (!framesetter) return result;
    const gfx::Rect shape = layoutShape();
    if (!usableSide(shape.size.width) || !usableSide(shape.size.height)) return result;
    const gfx::Rect ownFrame = frame();
    for (const gfx::TextLine& line : framesetter->lines(shape)) {
        const gfx::Rect box = lineBox(line, ownFrame.size.height);
        if (!box.contains(point)) continue;
        const std::size_t index = indexOnLine(line, point, shape).value_or(line.range.location);
        for (const auto& [rangeText, address] : URLs) {
            const gfx::TextRange range = readRange(rangeText);
            // Testing location first keeps the unsigned subtraction from wrapping. Index 7 is
            // inside a range {5, 4}, as 7 - 5 is 2; index 9 is not.
            if (range.location <= index && index - range.location < range.length) {
                result.set(LumoCoreTextDataURL, base::Value(address));
                break;
            }
        }
        for (const gfx::TextLineRun& run : line.runs) {
            if (run.name != "_link") continue;
            if (const gfx::TextAttributes* attributes = framesetter->text().attributesAt(run.range.location))
                result.set(LumoCoreTextDataAttributes, attributesValue(*attributes));
            const gfx::Rect runFrame{line.origin.x + ownFrame.origin.x + run.offset,
                                     box.origin.y + line.ascent + box.size.height - run.ascent, run.width,
                                     run.ascent + run.descent};
            result.set(LumoCoreTextDataFrame, base::Value(rectText(runFrame)));
        }
        // A line that gave nothing does not end the search, because the boxes of neighbouring
        // lines may overlap.
        if (result.size() > 0) break;
    }
    return result;
}

void LumoCoreTextView::touchesEnded(const ui::TouchSet& touches, const ui::Event* event) {
    ui::View::touchesEnded(touches, event);
    auto listener = delegate.lock();
    if (!listener || touches.empty() || !touches.front()) return;
    // Skips the hit test when the delegate wants neither call. If it takes both, only
    // coreTextViewReceivedTouchOnData is called. An empty dictionary is passed on as well, so the
    // delegate also learns of touches that hit nothing.
    if (!listener->respondsToReceivedTouchOnData() && !listener->respondsToTouchedData()) return;
    const base::Value data = dataForPoint(touches.front()->location(this));
    if (listener->respondsToReceivedTouchOnData())
        listener->coreTextViewReceivedTouchOnData(*this, data);
    else
        listener->touchedDataInCoreTextView(data, *this);
}
