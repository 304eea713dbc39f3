#pragma once
// A drawing context over a cairo_t. Origin top-left, y down, units are
// points; the current transform already holds the device scale.
// Fill and stroke colours, global alpha, shadow and blend mode are part of
// the saved state (save/restore), as are Cairo's own transform, clip, line
// width, caps and joins. Filling, stroking and clipping consume the path.
#include "platform/gfx/AffineTransform.h"
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"

#include <functional>
#include <string>
#include <vector>

typedef struct _cairo cairo_t;

namespace gfx {

class Font;
class AttributedString;
enum class LineBreakMode : int;
enum class TextAlignment : int;

enum class FillRule { NonZero, EvenOdd };
enum class BlendMode { Normal, Copy, Clear };
enum class LineCap { Butt, Round, Square };
enum class LineJoin { Miter, Round, Bevel };

struct GradientStop {
    float location = 0;  // 0…1
    Color color;
};

// Gradient options: paint beyond the start or the end with the end colours.
enum GradientDrawing : int {
    GradientDrawsBeforeStart = 1,
    GradientDrawsAfterEnd = 2,
};

class Context {
public:
    // Takes its own reference to cr. scale is the number of device pixels per
    // point the transform of cr already includes (for shadows and hairlines).
    explicit Context(cairo_t* cr, float scale = 1);
    virtual ~Context();
    Context(const Context&) = delete;
    Context& operator=(const Context&) = delete;

    cairo_t* cairo() const { return cr_; }
    float deviceScale() const { return scale_; }

    // ---- state ----
    void save();
    void restore();
    void translate(float tx, float ty);
    void scale(float sx, float sy);
    void rotate(float angle);  // positive turns clockwise on screen
    void concat(const AffineTransform& t);
    // User space to device pixels.
    AffineTransform currentTransform() const;

    // ---- clipping ----
    void clipToRect(const Rect& r);
    // Intersects the clip with the current path (consumed).
    void clip(FillRule rule = FillRule::NonZero);
    Rect clipBoundingBox() const;

    // ---- paths ----
    void beginPath();
    void moveTo(float x, float y);
    void lineTo(float x, float y);
    void curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y);
    void quadCurveTo(float cx, float cy, float x, float y);
    // Angles in radians from the x axis; clockwise on screen when
    // clockwise is true (angles increasing).
    void arc(float cx, float cy, float radius, float startAngle, float endAngle, bool clockwise);
    void addRect(const Rect& r);
    void addRoundedRect(const Rect& r, float radius);
    void addEllipse(const Rect& r);
    void closePath();
    bool hasCurrentPoint() const;

    // ---- painting ----
    void fillPath(FillRule rule = FillRule::NonZero);
    void strokePath();
    void fillRect(const Rect& r);
    void strokeRect(const Rect& r);
    void fillEllipse(const Rect& r);
    // Makes the rectangle transparent, whatever the blend mode.
    void clearRect(const Rect& r);
    // Fills the whole clip with the fill colour.
    void fillAll();

    // ---- paint state ----
    void setFillColor(const Color& c);
    void setStrokeColor(const Color& c);
    Color fillColor() const;
    Color strokeColor() const;
    void setLineWidth(float width);
    void setLineCap(LineCap cap);
    void setLineJoin(LineJoin join);
    // Multiplies everything drawn afterwards.
    void setAlpha(float alpha);
    float alpha() const;
    // A shadow under what follows: offset in points (y down), blur in
    // points, colour. A clear colour turns it off.
    void setShadow(Size offset, float blur, const Color& color);
    void clearShadow();
    void setBlendMode(BlendMode mode);
    BlendMode blendMode() const;

    // ---- gradients (fill the current clip) ----
    void drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end, int options = 0);
    void drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, float startRadius,
                            Point endCenter, float endRadius, int options = 0);

    // ---- images ----
    // Draws the image into rect with bilinear filtering, honouring its
    // orientation; a stretchable image keeps its caps and stretches the
    // middle (caps are in the stored pixels' own directions).
    void drawImage(const Image& image, const Rect& rect);
    void drawImage(const ImagePtr& image, const Rect& rect) {
        if (image) drawImage(*image, rect);
    }

    // ---- text (see TextLayout and TextFrame) ----
    // Lays the text out in rect (top-aligned; whole lines only) and draws it
    // in the fill colour.
    void drawText(const std::string& text, const Font& font, const Rect& rect, LineBreakMode mode,
                  TextAlignment alignment);
    // One line with its top-left corner at p, no wrapping.
    void drawText(const std::string& text, const Font& font, Point p);

    // Runs a drawing step with the current shadow (if any) and global alpha
    // applied. Used by the text code; draw with the Cairo source already set
    // by the step.
    void paintStep(const std::function<void()>& step);

protected:
    struct State;
    State& state();
    const State& state() const;

private:
    cairo_t* cr_;
    float scale_;
    std::vector<State> states_;

    void setSourceColor(const Color& c);
    void drawImagePart(const Image& image, const Rect& sourcePixels, const Rect& dest);
};

} // namespace gfx
