/*
 * Draws shapes, gradients and images through a Cairo context, adding shadows, a global alpha and
 * blend modes. Transform, clip and line settings live in Cairo, while colours, alpha, shadow and
 * blend mode live in a stack of State; save and restore move both together. Path calls build up
 * Cairo's current path, which a fill, stroke or clip then uses up. Fills, strokes, gradients and
 * images pass their drawing as a step to paintStep, which either runs it directly or captures it
 * in a group to derive the shadow.
 */
#include "platform/gfx/Context.h"

#include "platform/gfx/TextLayout.h"

#include <cairo.h>

#include <algorithm>
#include <cmath>
#include <cstring>

namespace gfx {

// The settings that are applied at paint time. save() copies the top entry, so changes made after
// it vanish with the matching restore().
struct Context::State {
    Color fill = Color::black();
    Color stroke = Color::black();
    float alpha = 1;
    bool shadow = false;
    Size shadowOffset;
    float shadowBlur = 0;
    Color shadowColor;
    BlendMode blend = BlendMode::Normal;
};

namespace {

cairo_operator_t cairoOperator(BlendMode mode) {
    switch (mode) {
    case BlendMode::Copy: return CAIRO_OPERATOR_SOURCE;
    case BlendMode::Clear: return CAIRO_OPERATOR_CLEAR;
    case BlendMode::Normal: break;
    }
    return CAIRO_OPERATOR_OVER;
}

bool finite(float v) { return std::isfinite(v); }
bool finiteRect(const Rect& r) {
    return finite(r.origin.x) && finite(r.origin.y) && finite(r.size.width) && finite(r.size.height);
}

float clamp01(float v) { return v > 0 ? std::min(v, 1.0f) : 0.0f; }

// One pass of a box blur of radius r over rows (dx = 1) or columns of an
// A8 surface.
void boxBlur(unsigned char* data, int width, int height, int stride, int r, bool horizontal) {
    const int n = horizontal ? width : height;
    const int lines = horizontal ? height : width;
    // Results are written back in place, but the window still needs the unblurred values, so each
    // line is copied first.
    std::vector<unsigned char> line(static_cast<std::size_t>(n));
    const int window = 2 * r + 1;
    for (int l = 0; l < lines; ++l) {
        auto at = [&](int i) -> unsigned char& {
            return horizontal ? data[std::size_t(l) * stride + i] : data[std::size_t(i) * stride + l];
        };
        for (int i = 0; i < n; ++i) line[std::size_t(i)] = at(i);
        int sum = 0;
        // Samples outside the line count as 0, which makes coverage fade at the borders.
        for (int i = -r; i <= r; ++i) sum += (i >= 0 && i < n) ? line[std::size_t(i)] : 0;
        for (int i = 0; i < n; ++i) {
            at(i) = static_cast<unsigned char>((sum + window / 2) / window);
            // Sliding the window by one sample drops the oldest and adds the next, so the cost per
            // pixel does not depend on the radius.
            int out = i - r, in = i + r + 1;
            if (out >= 0) sum -= line[std::size_t(out)];
            if (in < n) sum += line[std::size_t(in)];
        }
    }
}

// Pixel → oriented-pixel mapping for the eight orientations (w, h: the
// stored pixel size).
cairo_matrix_t orientationMatrix(ImageOrientation o, double w, double h) {
    // The arguments are xx, yx, xy, yy, x0, y0. For Right this means x' = h - y and y' = x, so the
    // stored top-left pixel lands at the top right.
    cairo_matrix_t m;
    switch (o) {
    case ImageOrientation::Down: cairo_matrix_init(&m, -1, 0, 0, -1, w, h); break;
    case ImageOrientation::Left: cairo_matrix_init(&m, 0, -1, 1, 0, 0, w); break;
    case ImageOrientation::Right: cairo_matrix_init(&m, 0, 1, -1, 0, h, 0); break;
    case ImageOrientation::UpMirrored: cairo_matrix_init(&m, -1, 0, 0, 1, w, 0); break;
    case ImageOrientation::DownMirrored: cairo_matrix_init(&m, 1, 0, 0, -1, 0, h); break;
    case ImageOrientation::LeftMirrored: cairo_matrix_init(&m, 0, 1, 1, 0, 0, 0); break;
    case ImageOrientation::RightMirrored: cairo_matrix_init(&m, 0, -1, -1, 0, h, w); break;
    case ImageOrientation::Up:
    default: cairo_matrix_init_identity(&m); break;
    }
    return m;
}

void addStops(cairo_pattern_t* pattern, const std::vector<GradientStop>& stops) {
    for (const auto& s : stops) {
        Color c = s.color.clamped();
        cairo_pattern_add_color_stop_rgba(pattern, clamp01(s.location), c.r, c.g, c.b, c.a);
    }
}

} // namespace

// Takes its own reference, which the destructor drops; the caller keeps and must release the one
// it had.
Context::Context(cairo_t* cr, float scale) : cr_(cairo_reference(cr)), scale_(scale > 0 ? scale : 1) {
    // The stack holds at least this entry for the object's whole life, which state() relies on.
    states_.emplace_back();
    // Cairo's own default width is 2, so it is set here.
    cairo_set_line_width(cr_, 1.0);
    cairo_set_line_cap(cr_, CAIRO_LINE_CAP_BUTT);
    cairo_set_line_join(cr_, CAIRO_LINE_JOIN_MITER);
    cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_WINDING);
}

Context::~Context() { cairo_destroy(cr_); }

Context::State& Context::state() { return states_.back(); }
const Context::State& Context::state() const { return states_.back(); }

// ---- state ----

void Context::save() {
    cairo_save(cr_);
    // Both stacks must grow and shrink together, as restore() uses the depth of this one to decide
    // whether cairo_restore has a matching save.
    states_.push_back(states_.back());
}

void Context::restore() {
    if (states_.size() <= 1) return;  // unbalanced restore: ignored
    cairo_restore(cr_);
    states_.pop_back();
}

void Context::translate(float tx, float ty) {
    if (finite(tx) && finite(ty)) cairo_translate(cr_, tx, ty);
}

void Context::scale(float sx, float sy) {
    // A zero factor would make the matrix impossible to invert. Cairo would then enter an error
    // state that sticks and ignore later drawing, so the call is dropped.
    if (finite(sx) && finite(sy) && sx != 0 && sy != 0) cairo_scale(cr_, sx, sy);
}

void Context::rotate(float angle) {
    if (finite(angle)) cairo_rotate(cr_, angle);
}

void Context::concat(const AffineTransform& t) {
    // Refuses matrices that cannot be inverted, for the same reason as in scale().
    if (t.determinant() == 0 || !std::isfinite(t.determinant()) || !finite(t.tx) || !finite(t.ty)) return;
    cairo_matrix_t m;
    cairo_matrix_init(&m, t.a, t.b, t.c, t.d, t.tx, t.ty);
    // The new transform applies before the current one, as with AffineTransform::concat(t,
    // current).
    cairo_transform(cr_, &m);
}

AffineTransform Context::currentTransform() const {
    cairo_matrix_t m;
    cairo_get_matrix(cr_, &m);
    return {float(m.xx), float(m.yx), float(m.xy), float(m.yy), float(m.x0), float(m.y0)};
}

// ---- clipping ----

void Context::clipToRect(const Rect& r) {
    if (!finiteRect(r)) return;
    Rect s = r.standardized();
    // A path under construction is lost. The new clip is intersected with the old one, so only
    // restore() can widen it again.
    cairo_new_path(cr_);
    cairo_rectangle(cr_, s.origin.x, s.origin.y, s.size.width, s.size.height);
    cairo_clip(cr_);
}

void Context::clip(FillRule rule) {
    // The fill rule decides which parts of the current path count as inside; cairo_clip then
    // consumes that path.
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    cairo_clip(cr_);
}

Rect Context::clipBoundingBox() const {
    double x1, y1, x2, y2;
    // The extents are in the current user space, so they change with the transform even when the
    // clip does not.
    cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
    return {float(x1), float(y1), float(x2 - x1), float(y2 - y1)};
}

// ---- paths ----

void Context::beginPath() { cairo_new_path(cr_); }
void Context::moveTo(float x, float y) {
    // A non-finite point is skipped, and the path carries on from the point before it.
    if (finite(x) && finite(y)) cairo_move_to(cr_, x, y);
}
void Context::lineTo(float x, float y) {
    if (finite(x) && finite(y)) cairo_line_to(cr_, x, y);
}
void Context::curveTo(float c1x, float c1y, float c2x, float c2y, float x, float y) {
    if (finite(c1x) && finite(c1y) && finite(c2x) && finite(c2y) && finite(x) && finite(y))
        cairo_curve_to(cr_, c1x, c1y, c2x, c2y, x, y);
}
void Context::quadCurveTo(float cx, float cy, float x, float y) {
    // With no current point the curve starts at its own control point.
    if (!cairo_has_current_point(cr_)) {
        moveTo(cx, cy);
    }
    double x0, y0;
    cairo_get_current_point(cr_, &x0, &y0);
    // Cairo has only cubic curves, so the control point is split in two, each two thirds of the
    // way from an end to it. Ends at 0 and 6 with control 3 give controls 2 and 4.
    curveTo(float(x0 + 2.0 / 3.0 * (cx - x0)), float(y0 + 2.0 / 3.0 * (cy - y0)),
            float(x + 2.0 / 3.0 * (cx - x)), float(y + 2.0 / 3.0 * (cy - y)), x, y);
}
void Context::arc(float cx, float cy, float radius, float startAngle, float endAngle, bool clockwise) {
    if (!finite(cx) || !finite(cy) || !finite(radius) || radius < 0 || !finite(startAngle) || !finite(endAngle))
        return;
    // Cairo's increasing angles turn clockwise on a y-down screen.
    if (clockwise)
        cairo_arc(cr_, cx, cy, radius, startAngle, endAngle);
    else
        cairo_arc_negative(cr_, cx, cy, radius, startAngle, endAngle);
}
void Context::addRect(const Rect& r) {
    if (!finiteRect(r)) return;
    // Negative sizes are kept, so such a rectangle is traced in the opposite direction, which
    // counts under the winding rule.
    cairo_rectangle(cr_, r.origin.x, r.origin.y, r.size.width, r.size.height);
}
void Context::addRoundedRect(const Rect& r0, float radius) {
    if (!finiteRect(r0) || !finite(radius)) return;
    Rect r = r0.standardized();
    // The radius is limited to half the shorter side: 8 on a 40 × 10 rectangle becomes 5.
    float rad = std::clamp(radius, 0.0f, std::min(r.size.width, r.size.height) / 2);
    if (rad <= 0) {
        addRect(r);
        return;
    }
    const double x0 = r.minX(), y0 = r.minY(), x1 = r.maxX(), y1 = r.maxY();
    // Starting a new subpath prevents a line from the previous point to the first corner. The
    // straight sides are the lines Cairo draws from one arc to the next.
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, x1 - rad, y0 + rad, rad, -M_PI / 2, 0);
    cairo_arc(cr_, x1 - rad, y1 - rad, rad, 0, M_PI / 2);
    cairo_arc(cr_, x0 + rad, y1 - rad, rad, M_PI / 2, M_PI);
    cairo_arc(cr_, x0 + rad, y0 + rad, rad, M_PI, 3 * M_PI / 2);
    cairo_close_path(cr_);
}
void Context::addEllipse(const Rect& r0) {
    if (!finiteRect(r0)) return;
    Rect r = r0.standardized();
    // An empty side would give a zero scale below.
    if (r.isEmpty()) return;
    cairo_save(cr_);
    cairo_translate(cr_, r.midX(), r.midY());
    cairo_scale(cr_, r.size.width / 2, r.size.height / 2);
    cairo_new_sub_path(cr_);
    cairo_arc(cr_, 0, 0, 1, 0, 2 * M_PI);
    cairo_close_path(cr_);
    // Restoring brings back the transform but keeps the path. A later stroke therefore has an even
    // width and is not squashed along with the circle.
    cairo_restore(cr_);
}
void Context::closePath() { cairo_close_path(cr_); }
bool Context::hasCurrentPoint() const { return cairo_has_current_point(cr_); }

// ---- painting ----

void Context::setSourceColor(const Color& c0) {
    Color c = c0.clamped();
    // The global alpha multiplies the colour's own: 0.5 and 0.5 give 0.25.
    cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * clamp01(state().alpha));
}

void Context::paintStep(const std::function<void()>& step) {
    const State& s = state();
    // Shadows are drawn in Normal mode only. The operator stays set on the context, so each
    // painting call sets it afresh.
    if (!s.shadow || s.blend != BlendMode::Normal) {
        cairo_set_operator(cr_, cairoOperator(s.blend));
        step();
        return;
    }
    // The step draws into a temporary group, whose result serves twice: as the shape of the shadow
    // and as the picture painted over it.
    cairo_push_group(cr_);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    step();
    cairo_pattern_t* group = cairo_pop_group(cr_);

    // The shadow: the group's coverage in device pixels, blurred, painted in
    // the shadow colour at the offset.
    double ux1, uy1, ux2, uy2;
    cairo_clip_extents(cr_, &ux1, &uy1, &ux2, &uy2);
    // All four corners are converted, because under a rotation two opposite ones would not bound
    // the area.
    double xs[4] = {ux1, ux2, ux1, ux2}, ys[4] = {uy1, uy1, uy2, uy2};
    for (int i = 0; i < 4; ++i) cairo_user_to_device(cr_, &xs[i], &ys[i]);
    // Blur is given in points and its half is the standard deviation. Three box passes of radius r
    // have a variance of r(r + 1), and solving that for r gives the formula. Blur 8 at scale 2
    // means sigma 8 and a radius of 7.52, rounded to 8.
    const double sigma = std::max(0.0f, s.shadowBlur) * scale_ / 2.0;
    const int radius = sigma > 0 ? int(std::lround((std::sqrt(4 * sigma * sigma + 1) - 1) / 2)) : 0;
    // Each of the three passes spreads coverage by radius pixels, and 2 more leave a margin.
    const double pad = 3.0 * radius + 2;
    const double dx = double(s.shadowOffset.width) * scale_, dy = double(s.shadowOffset.height) * scale_;
    double bx0 = std::floor(*std::min_element(xs, xs + 4) - pad - std::fabs(dx));
    double by0 = std::floor(*std::min_element(ys, ys + 4) - pad - std::fabs(dy));
    double bx1 = std::ceil(*std::max_element(xs, xs + 4) + pad + std::fabs(dx));
    double by1 = std::ceil(*std::max_element(ys, ys + 4) + pad + std::fabs(dy));
    // Bounds the memory and time of the blur. A larger area is cut off at its right and bottom.
    const double kMaxSide = 8192;
    int w = int(std::clamp(bx1 - bx0, 0.0, kMaxSide)), h = int(std::clamp(by1 - by0, 0.0, kMaxSide));
    if (w > 0 && h > 0 && std::isfinite(bx0) && std::isfinite(by0)) {
        cairo_surface_t* mask = cairo_image_surface_create(CAIRO_FORMAT_A8, w, h);
        cairo_t* m = cairo_create(mask);
        cairo_matrix_t ctm, shift, full;
        cairo_get_matrix(cr_, &ctm);
        cairo_matrix_init_translate(&shift, -bx0, -by0);
        // Uses the same transform as the target, followed by a shift that puts device pixel (bx0,
        // by0) at the mask's origin, so the mask lines up with the group.
        cairo_matrix_multiply(&full, &ctm, &shift);
        cairo_set_matrix(m, &full);
        cairo_set_source(m, group);
        cairo_paint(m);
        cairo_destroy(m);
        // Cairo must finish its drawing before the bytes are changed directly, and must be told
        // afterwards that they changed.
        cairo_surface_flush(mask);
        if (radius > 0) {
            unsigned char* data = cairo_image_surface_get_data(mask);
            int stride = cairo_image_surface_get_stride(mask);
            // Repeated box blurs approach a Gaussian; rows and columns can be done separately.
            for (int pass = 0; pass < 3; ++pass) {
                boxBlur(data, w, h, stride, radius, true);
                boxBlur(data, w, h, stride, radius, false);
            }
            cairo_surface_mark_dirty(mask);
        }
        cairo_save(cr_);
        // The mask position is in device pixels. The shadow offset therefore does not turn or
        // scale with the current transform.
        cairo_identity_matrix(cr_);
        Color c = s.shadowColor.clamped();
        cairo_set_source_rgba(cr_, c.r, c.g, c.b, c.a * clamp01(s.alpha));
        cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
        cairo_mask_surface(cr_, mask, bx0 + dx, by0 + dy);
        cairo_restore(cr_);
        cairo_surface_destroy(mask);
    }
    // Painted last so that the shape covers its own shadow.
    cairo_set_source(cr_, group);
    cairo_set_operator(cr_, CAIRO_OPERATOR_OVER);
    cairo_paint(cr_);
    cairo_pattern_destroy(group);
}

void Context::fillPath(FillRule rule) {
    cairo_set_fill_rule(cr_, rule == FillRule::EvenOdd ? CAIRO_FILL_RULE_EVEN_ODD : CAIRO_FILL_RULE_WINDING);
    // The path is taken off the context and added again inside the step, so the step brings its
    // own path wherever paintStep directs the drawing. The context's path is empty afterwards.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    paintStep([&] {
        cairo_new_path(cr_);
        cairo_append_path(cr_, path);
        setSourceColor(state().fill);
        cairo_fill(cr_);
    });
    cairo_path_destroy(path);
}

void Context::strokePath() {
    // As in fillPath, the step works from a copy. The line width is read when the stroke is made,
    // so it must be set before this call.
    cairo_path_t* path = cairo_copy_path(cr_);
    cairo_new_path(cr_);
    paintStep([&] {
        cairo_new_path(cr_);
        cairo_append_path(cr_, path);
        setSourceColor(state().stroke);
        cairo_stroke(cr_);
    });
    cairo_path_destroy(path);
}

void Context::fillRect(const Rect& r) {
    // Discards a path under construction. A non-finite rectangle adds nothing, so nothing is
    // painted.
    cairo_new_path(cr_);
    addRect(r);
    fillPath();
}

void Context::strokeRect(const Rect& r) {
    cairo_new_path(cr_);
    addRect(r);
    strokePath();
}

void Context::fillEllipse(const Rect& r) {
    cairo_new_path(cr_);
    addEllipse(r);
    fillPath();
}

void Context::clearRect(const Rect& r) {
    if (!finiteRect(r)) return;
    // Works without paintStep, so blend mode, alpha and shadow have no influence. The save is
    // Cairo's alone and puts the operator back; a path under construction is still lost.
    cairo_save(cr_);
    cairo_new_path(cr_);
    addRect(r);
    cairo_set_operator(cr_, CAIRO_OPERATOR_CLEAR);
    cairo_fill(cr_);
    cairo_restore(cr_);
}

void Context::fillAll() {
    paintStep([&] {
        setSourceColor(state().fill);
        // Covers the whole clip area and leaves the current path alone.
        cairo_paint(cr_);
    });
}

// ---- paint state ----

void Context::setFillColor(const Color& c) { state().fill = c; }
void Context::setStrokeColor(const Color& c) { state().stroke = c; }
Color Context::fillColor() const { return state().fill; }
Color Context::strokeColor() const { return state().stroke; }

void Context::setLineWidth(float width) {
    if (finite(width) && width >= 0) cairo_set_line_width(cr_, width);
}

void Context::setLineCap(LineCap cap) {
    cairo_set_line_cap(cr_, cap == LineCap::Round    ? CAIRO_LINE_CAP_ROUND
                            : cap == LineCap::Square ? CAIRO_LINE_CAP_SQUARE
                                                     : CAIRO_LINE_CAP_BUTT);
}

void Context::setLineJoin(LineJoin join) {
    cairo_set_line_join(cr_, join == LineJoin::Round   ? CAIRO_LINE_JOIN_ROUND
                             : join == LineJoin::Bevel ? CAIRO_LINE_JOIN_BEVEL
                                                       : CAIRO_LINE_JOIN_MITER);
}

void Context::setAlpha(float alpha) {
    // NaN would clamp to 0 and hide later drawing, so non-finite values keep the old alpha.
    if (finite(alpha)) state().alpha = clamp01(alpha);
}
float Context::alpha() const { return state().alpha; }

void Context::setShadow(Size offset, float blur, const Color& color) {
    State& s = state();
    // A bad value leaves the earlier shadow in force.
    if (!finite(offset.width) || !finite(offset.height) || !finite(blur)) return;
    // A clear colour switches the shadow off, which spares the group and the blur.
    s.shadow = !color.isClear();
    s.shadowOffset = offset;
    s.shadowBlur = std::max(0.0f, blur);
    s.shadowColor = color;
}

void Context::clearShadow() { state().shadow = false; }
void Context::setBlendMode(BlendMode mode) { state().blend = mode; }
BlendMode Context::blendMode() const { return state().blend; }

// ---- gradients ----

void Context::drawLinearGradient(const std::vector<GradientStop>& stops, Point start, Point end, int options) {
    if (stops.empty() || !finite(start.x) || !finite(start.y) || !finite(end.x) || !finite(end.y)) return;
    cairo_pattern_t* pattern = cairo_pattern_create_linear(start.x, start.y, end.x, end.y);
    addStops(pattern, stops);
    const bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    // The end colours continue without limit on both sides; where an option forbids that, the step
    // clips them away.
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    paintStep([&] {
        cairo_save(cr_);
        if (!before || !after) {
            // Limit the paint to the band between the ends on the open sides.
            double vx = double(end.x) - start.x, vy = double(end.y) - start.y;
            double len = std::hypot(vx, vy);
            // Coinciding ends have no direction, so no band can be cut.
            if (len > 0) {
                // The distance far stands in for infinity in user units. From (0, 0) to (10, 0)
                // with no options, the band runs from x = 0 to 10 and a million units up and down.
                double ux = vx / len, uy = vy / len, far = 1e6;
                double s0 = before ? -far : 0, s1 = after ? len + far : len;
                double px = -uy * far, py = ux * far;
                cairo_new_path(cr_);
                cairo_move_to(cr_, start.x + ux * s0 + px, start.y + uy * s0 + py);
                cairo_line_to(cr_, start.x + ux * s1 + px, start.y + uy * s1 + py);
                cairo_line_to(cr_, start.x + ux * s1 - px, start.y + uy * s1 - py);
                cairo_line_to(cr_, start.x + ux * s0 - px, start.y + uy * s0 - py);
                cairo_close_path(cr_);
                cairo_clip(cr_);
            }
        }
        cairo_set_source(cr_, pattern);
        // The stops carry their own alpha, so the global one is applied while painting.
        cairo_paint_with_alpha(cr_, clamp01(state().alpha));
        cairo_restore(cr_);
    });
    cairo_pattern_destroy(pattern);
}

void Context::drawRadialGradient(const std::vector<GradientStop>& stops, Point startCenter, float startRadius,
                                 Point endCenter, float endRadius, int options) {
    if (stops.empty() || !finite(startRadius) || !finite(endRadius) || startRadius < 0 || endRadius < 0) return;
    cairo_pattern_t* pattern = cairo_pattern_create_radial(startCenter.x, startCenter.y, startRadius,
                                                           endCenter.x, endCenter.y, endRadius);
    addStops(pattern, stops);
    const bool before = options & GradientDrawsBeforeStart, after = options & GradientDrawsAfterEnd;
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    paintStep([&] {
        cairo_save(cr_);
        // Without the option, nothing beyond the end circle is painted, even where the start
        // circle reaches outside it.
        if (!after) {
            cairo_new_path(cr_);
            cairo_arc(cr_, endCenter.x, endCenter.y, endRadius, 0, 2 * M_PI);
            cairo_clip(cr_);
        }
        if (!before && startRadius > 0) {
            cairo_new_path(cr_);
            // Under the even-odd rule the rectangle, slightly larger than the clip, loses the
            // start circle as a hole. The closing cairo_restore also puts the fill rule back.
            cairo_set_fill_rule(cr_, CAIRO_FILL_RULE_EVEN_ODD);
            double x1, y1, x2, y2;
            cairo_clip_extents(cr_, &x1, &y1, &x2, &y2);
            cairo_rectangle(cr_, x1 - 1, y1 - 1, x2 - x1 + 2, y2 - y1 + 2);
            cairo_arc(cr_, startCenter.x, startCenter.y, startRadius, 0, 2 * M_PI);
            cairo_clip(cr_);
        }
        cairo_set_source(cr_, pattern);
        cairo_paint_with_alpha(cr_, clamp01(state().alpha));
        cairo_restore(cr_);
    });
    cairo_pattern_destroy(pattern);
}

// ---- images ----

void Context::drawImagePart(const Image& image, const Rect& src, const Rect& dest) {
    if (src.isEmpty() || dest.isEmpty()) return;
    cairo_surface_t* whole = image.newCairoSurface();
    // Limiting the surface to the part stops the bilinear filter from mixing in pixels of
    // neighbouring parts; at the borders the part's own edge repeats.
    cairo_surface_t* part = cairo_surface_create_for_rectangle(whole, src.origin.x, src.origin.y,
                                                               src.size.width, src.size.height);
    cairo_pattern_t* pattern = cairo_pattern_create_for_surface(part);
    cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
    cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
    cairo_matrix_t m;
    cairo_matrix_init_translate(&m, dest.origin.x, dest.origin.y);
    cairo_matrix_scale(&m, dest.size.width / src.size.width, dest.size.height / src.size.height);
    // Cairo wants the mapping from user space to the pattern. Ten pixels shown on 20 points from x
    // = 5 map forward as 2x + 5, so the pattern needs (x - 5) / 2.
    cairo_matrix_invert(&m);
    cairo_pattern_set_matrix(pattern, &m);
    cairo_save(cr_);
    cairo_new_path(cr_);
    cairo_rectangle(cr_, dest.origin.x, dest.origin.y, dest.size.width, dest.size.height);
    cairo_clip(cr_);
    cairo_set_source(cr_, pattern);
    cairo_paint_with_alpha(cr_, clamp01(state().alpha));
    cairo_restore(cr_);
    cairo_pattern_destroy(pattern);
    cairo_surface_destroy(part);
    cairo_surface_destroy(whole);
}

void Context::drawImage(const Image& image, const Rect& rect0) {
    if (!finiteRect(rect0)) return;
    Rect rect = rect0.standardized();
    if (rect.isEmpty()) return;
    const PixelSize px = image.pixelSize();
    const double W = px.width, H = px.height;

    if (image.isStretchable()) {
        // Nine parts: caps kept, middle stretched.
        const float s = image.scale();
        EdgeInsets caps = image.capInsets();
        // Caps are in points and the source is in pixels. Limiting the second cap to what the
        // first leaves keeps them from overlapping: 8-point caps at scale 2 on an image 20 pixels
        // wide give 16 and 4.
        double L = std::min<double>(std::round(caps.left * s), W), R = std::min<double>(std::round(caps.right * s), W - L);
        double T = std::min<double>(std::round(caps.top * s), H), B = std::min<double>(std::round(caps.bottom * s), H - T);
        double l = L / s, r = R / s, t = T / s, b = B / s;
        // When the target is too narrow for both caps, they shrink in proportion: 8 and 2 points
        // in a width of 5 become 4 and 1, and the middle vanishes.
        if (l + r > rect.size.width) {
            double k = rect.size.width / (l + r);
            l *= k;
            r *= k;
        }
        if (t + b > rect.size.height) {
            double k = rect.size.height / (t + b);
            t *= k;
            b *= k;
        }
        // Matching edges of source and target, in pixels and in points. Parts left without width
        // or height are skipped by drawImagePart.
        const double sx[4] = {0, L, W - R, W}, sy[4] = {0, T, H - B, H};
        const double dx[4] = {rect.minX(), rect.minX() + l, rect.maxX() - r, rect.maxX()};
        const double dy[4] = {rect.minY(), rect.minY() + t, rect.maxY() - b, rect.maxY()};
        // One step for all nine parts gives the image a single shadow instead of one per part.
        paintStep([&] {
            for (int j = 0; j < 3; ++j)
                for (int i = 0; i < 3; ++i)
                    drawImagePart(image, Rect(float(sx[i]), float(sy[j]), float(sx[i + 1] - sx[i]), float(sy[j + 1] - sy[j])),
                                  Rect(float(dx[i]), float(dy[j]), float(dx[i + 1] - dx[i]), float(dy[j + 1] - dy[j])));
        });
        return;
    }

    paintStep([&] {
        cairo_surface_t* surface = image.newCairoSurface();
        cairo_pattern_t* pattern = cairo_pattern_create_for_surface(surface);
        cairo_pattern_set_filter(pattern, CAIRO_FILTER_BILINEAR);
        cairo_pattern_set_extend(pattern, CAIRO_EXTEND_PAD);
        const int o = int(image.orientation());
        // The test goes by the enum's numeric values, so renumbering ImageOrientation would break
        // it. Where it holds, width and height trade places: 40 × 30 stored pixels are fitted as
        // 30 × 40.
        const bool swap = o == 2 || o == 3 || o == 6 || o == 7;
        const double ow = swap ? H : W, oh = swap ? W : H;
        cairo_matrix_t forward = orientationMatrix(image.orientation(), W, H), place;
        cairo_matrix_init_translate(&place, rect.origin.x, rect.origin.y);
        cairo_matrix_scale(&place, rect.size.width / ow, rect.size.height / oh);
        cairo_matrix_t full;
        // Stored pixels are first oriented and then placed in the rectangle. The inverse becomes
        // the pattern matrix, and if there is none, nothing is drawn.
        cairo_matrix_multiply(&full, &forward, &place);
        if (cairo_matrix_invert(&full) == CAIRO_STATUS_SUCCESS) {
            cairo_pattern_set_matrix(pattern, &full);
            cairo_save(cr_);
            cairo_new_path(cr_);
            cairo_rectangle(cr_, rect.origin.x, rect.origin.y, rect.size.width, rect.size.height);
            // Without this clip the padded edge pixels would spread over the rest of the drawing
            // area.
            cairo_clip(cr_);
            cairo_set_source(cr_, pattern);
            cairo_paint_with_alpha(cr_, clamp01(state().alpha));
            cairo_restore(cr_);
        }
        // Outside the condition, so that both objects are released even when the matrix had no
        // inverse.
        cairo_pattern_destroy(pattern);
        cairo_surface_destroy(surface);
    });
}

// ---- text ----

void Context::drawText(const std::string& text, const Font& font, const Rect& rect, LineBreakMode mode,
                       TextAlignment alignment) {
    TextLayout::draw(*this, text, font, rect, mode, alignment);
}

void Context::drawText(const std::string& text, const Font& font, Point p) {
    // A zero size is unbounded: one line per paragraph, nothing clipped.
    TextLayout::draw(*this, text, font, Rect(p, Size{0, 0}), LineBreakMode::WordWrap, TextAlignment::Left);
}

} // namespace gfx
