#pragma once
// The view that draws one straight line while the reader drags a finger
// over it, and reports the drag to its delegate. Both line-matching
// exercises lay one on top of their exercise area for every line.
//
// The line runs from `beginPoint` to `endPoint` (the view's own
// coordinates), stroked with round ends in `lineColor` at full colour
// opacity, everything drawn multiplied by `lineAlpha`. A new view has both
// points at (−100, −100), outside the view, so it shows nothing. Setting a
// point does not redraw; the view redraws after each move it reports.
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/ui/View.h"

#include <memory>
#include <string>

namespace gfx { class Context; }
namespace ui { class GestureRecognizer; }

class DrawLineView;

// Told of the drag on a line view: each move (the start of the drag
// included) with the finger's point in the line view, and the lift.
class DrawLineViewDelegate {
public:
    virtual ~DrawLineViewDelegate() = default;
    virtual void curTouchMoving(gfx::Point point, DrawLineView& drawView) = 0;
    virtual void curTouchUp(gfx::Point point) = 0;
};

class DrawLineView : public ui::View {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit DrawLineView(const gfx::Rect& frame);

public:
    ~DrawLineView() override;

    // A line view with a pan recogniser reporting to the delegate.
    static base::Strong<DrawLineView> initWithFrame(const gfx::Rect& frame);

    std::string lineColor;
    float lineAlpha = 0;
    int lineWidth = 0;
    std::weak_ptr<DrawLineViewDelegate> delegate;   // not owned
    gfx::Point beginPoint{-100, -100};
    gfx::Point endPoint{-100, -100};

    void setLineColor(const std::string& value) { lineColor = value; }
    void setLineAlpha(float value) { lineAlpha = value; }
    void setLineWidth(int value) { lineWidth = value; }
    void setDelegate(const std::weak_ptr<DrawLineViewDelegate>& value) { delegate = value; }
    void setBeginPoint(gfx::Point value) { beginPoint = value; }
    void setEndPoint(gfx::Point value) { endPoint = value; }

    // Began or changed: the move goes to the delegate, then the view
    // redraws. Ended or cancelled: the lift goes to the delegate, no
    // redraw. Other states do nothing.
    void panGestrueRecognizer(ui::GestureRecognizer& recognizer);

    bool hasCustomDrawing() const override { return true; }
    // Draws the line into the context.
    void draw(gfx::Context& context, const gfx::Rect& rect) override;
    void drawLine(gfx::Context& context);

    // The colour of a colour text: when it is longer than 7 characters,
    // characters 2–3, 4–5 and 6–7 (from 0) are read as hexadecimal red,
    // green and blue (a pair stops at its first character that is not a
    // hexadecimal digit; no digit gives 0), each divided by 255; a shorter
    // text is black. Always opaque.
    static gfx::Color colorOfText(const std::string& text);
};
