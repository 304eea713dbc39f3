/*
 * Draws one line between two points and passes a finger's drag on to a delegate. The pan
 * recogniser calls panGestrueRecognizer, which hands over the point and, for a move, asks for a
 * redraw. The view does not move its own end points; the delegate is given the view and can set
 * them.
 */
#include "components/exercise/DrawLineView.h"

#include "platform/gfx/Context.h"
#include "platform/gfx/TextIndex.h"
#include "platform/ui/PanGestureRecognizer.h"

namespace {

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

} // namespace

DrawLineView::DrawLineView(const gfx::Rect& frame) : ui::View(frame) {}
DrawLineView::~DrawLineView() = default;

base::Strong<DrawLineView> DrawLineView::initWithFrame(const gfx::Rect& frame) {
    auto view = base::make<DrawLineView>(frame);
    // The view holds the recogniser, so a strong handle in its callback would keep both alive for
    // good.
    base::Weak<DrawLineView> weak = view;
    view->addGestureRecognizer(ui::PanGestureRecognizer::create(weak, [weak](ui::GestureRecognizer& r) {
        if (auto me = weak.lock()) me->panGestrueRecognizer(r);
    }));
    return view;
}

void DrawLineView::panGestrueRecognizer(ui::GestureRecognizer& recognizer) {
    // Held for the call: the delegate may take this view off its area.
    auto self = strongSelf<DrawLineView>();
    const gfx::Point p = recognizer.locationInView(this);
    switch (recognizer.state()) {
    case ui::GestureState::Began:
    case ui::GestureState::Changed:
        // The delegate runs before the redraw request, so points it sets during the call are in
        // the next drawing.
        if (auto d = delegate.lock()) d->curTouchMoving(p, *this);
        setNeedsDisplay();
        break;
    case ui::GestureState::Ended:
    case ui::GestureState::Cancelled:
        if (auto d = delegate.lock()) d->curTouchUp(p);
        break;
    default:
        break;
    }
}

void DrawLineView::draw(gfx::Context& context, const gfx::Rect& rect) {
    (void)rect;
    drawLine(context);
}

void DrawLineView::drawLine(gfx::Context& context) {
    // Saving and restoring keeps the width, cap, colour and opacity set here from reaching later
    // drawing in the same context.
    context.save();
    context.beginPath();
    context.moveTo(beginPoint.x, beginPoint.y);
    context.lineTo(endPoint.x, endPoint.y);
    context.setLineWidth(float(lineWidth));
    context.setLineCap(gfx::LineCap::Round);
    context.setStrokeColor(colorOfText(lineColor));
    context.setAlpha(lineAlpha);
    context.strokePath();
    context.restore();
}

gfx::Color DrawLineView::colorOfText(const std::string& text) {
    // Positions count characters as the text's UTF-16 code units.
    const gfx::TextIndex index(text);
    // "#FF8000" has 7 characters and is black; "0xFF8000" has 8 and gives red 1, green 128 / 255
    // and blue 0.
    if (index.utf16Length() <= 7) return gfx::Color::black();
    auto pair = [&](std::size_t at) {
        int value = 0;
        for (std::size_t k = at; k < at + 2; ++k) {
            const std::size_t byte = index.utf8Offset(k);
            // A unit inside a surrogate pair maps to the pair's start, which
            // is no ASCII digit either.
            const int digit = byte < text.size() ? hexDigit(text[byte]) : -1;
            // The digits read so far stand: "7G" gives 7 and "G7" gives 0.
            if (digit < 0) break;
            value = value * 16 + digit;
        }
        return float(value) / 255.0f;
    };
    return gfx::Color{pair(2), pair(4), pair(6), 1.0f};
}
