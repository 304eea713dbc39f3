#include "platform/layer/Transition.h"

#include <algorithm>
#include <cmath>

namespace layer {

namespace {

struct TypeName {
    TransitionType type;
    std::string_view name;
};
constexpr TypeName kTypes[] = {
    {TransitionType::Fade, "fade"},
    {TransitionType::Push, "push"},
    {TransitionType::Reveal, "reveal"},
    {TransitionType::MoveIn, "moveIn"},
    {TransitionType::Cube, "cube"},
    {TransitionType::SuckEffect, "suckEffect"},
    {TransitionType::OglFlip, "oglFlip"},
    {TransitionType::RippleEffect, "rippleEffect"},
    {TransitionType::PageCurl, "pageCurl"},
    {TransitionType::PageUnCurl, "pageUnCurl"},
};

struct SubtypeName {
    TransitionSubtype subtype;
    std::string_view name;
};
constexpr SubtypeName kSubtypes[] = {
    {TransitionSubtype::None, ""},
    {TransitionSubtype::FromRight, "fromRight"},
    {TransitionSubtype::FromLeft, "fromLeft"},
    {TransitionSubtype::FromTop, "fromTop"},
    {TransitionSubtype::FromBottom, "fromBottom"},
};

using gfx::Point;
using gfx::Transform3D;

// Unit vector of the direction in which the new picture travels: from the
// subtype's side towards the opposite one.
Point travel(TransitionSubtype s) {
    switch (s) {
    case TransitionSubtype::FromRight: return {-1, 0};
    case TransitionSubtype::FromTop: return {0, 1};
    case TransitionSubtype::FromBottom: return {0, -1};
    case TransitionSubtype::FromLeft:
    case TransitionSubtype::None: break;
    }
    return {1, 0};
}

Transform3D shift(double dx, double dy) { return Transform3D::translation(dx, dy); }

// Perspective strength for the 3D types: a viewer about two picture widths
// away.
double perspectiveFor(gfx::Size size) {
    const double extent = std::max({double(size.width), double(size.height), 1.0});
    return -1.0 / (2.0 * extent);
}

// A face of a box turned by `angle` about an axis through the picture's
// centre line, `depth` behind the picture plane (0 turns the picture in
// place). horizontal: the axis is vertical (turning left or right).
Transform3D turned(gfx::Size size, double angle, double depth, bool horizontal) {
    const double cx = size.width / 2.0, cy = size.height / 2.0;
    Transform3D t = Transform3D::translation(-cx, -cy, depth);
    t = Transform3D::concat(t, horizontal ? Transform3D::rotation(angle, 0, 1, 0)
                                          : Transform3D::rotation(angle, 1, 0, 0));
    t = Transform3D::concat(t, Transform3D::translation(0, 0, -depth));
    t = Transform3D::concat(t, Transform3D::perspective(perspectiveFor(size)));
    return Transform3D::concat(t, Transform3D::translation(cx, cy));
}

// The sign of a turn that moves the picture's leading edge (the side it
// leaves towards) away from the viewer.
double turnSign(TransitionSubtype s) {
    switch (s) {
    case TransitionSubtype::FromRight: return -1;
    case TransitionSubtype::FromTop: return -1;
    case TransitionSubtype::FromBottom: return 1;
    case TransitionSubtype::FromLeft:
    case TransitionSubtype::None: break;
    }
    return 1;
}

bool isHorizontal(TransitionSubtype s) {
    return s != TransitionSubtype::FromTop && s != TransitionSubtype::FromBottom;
}

// The corner a page curl starts from.
Point curlCorner(TransitionSubtype s, gfx::Size size) {
    switch (s) {
    case TransitionSubtype::FromLeft: return {0, 0};
    case TransitionSubtype::FromTop: return {size.width, 0};
    case TransitionSubtype::FromBottom: return {0, size.height};
    case TransitionSubtype::FromRight:
    case TransitionSubtype::None: break;
    }
    return {size.width, size.height};
}

// Clips a convex polygon to the half plane n·p <= c.
std::vector<Point> clipHalfPlane(const std::vector<Point>& poly, double nx, double ny, double c) {
    std::vector<Point> out;
    const std::size_t n = poly.size();
    for (std::size_t i = 0; i < n; ++i) {
        const Point a = poly[i], b = poly[(i + 1) % n];
        const double da = nx * a.x + ny * a.y - c, db = nx * b.x + ny * b.y - c;
        if (da <= 0) out.push_back(a);
        if ((da < 0 && db > 0) || (da > 0 && db < 0)) {
            const double t = da / (da - db);
            out.push_back({float(a.x + (b.x - a.x) * t), float(a.y + (b.y - a.y) * t)});
        }
    }
    return out;
}

// Parts of a page folded along a line that has swept `fold` (0…1) of the
// way from the corner across the page. `page` is the picture being folded,
// `under` the one beneath.
void foldParts(std::vector<TransitionPart>& parts, TransitionPart::Picture page,
               TransitionPart::Picture under, gfx::Size size, Point corner, double fold) {
    const std::vector<Point> rect = {{0, 0}, {size.width, 0}, {size.width, size.height}, {0, size.height}};
    TransitionPart below;
    below.picture = under;
    parts.push_back(below);
    // Direction from the opposite corner towards the curl's corner.
    const Point opposite{size.width - corner.x, size.height - corner.y};
    double nx = corner.x - opposite.x, ny = corner.y - opposite.y;
    const double len = std::hypot(nx, ny);
    if (len <= 0) return;
    nx /= len;
    ny /= len;
    // The fold line n·p = c moves from the corner (c = n·corner) to the
    // opposite corner as fold goes from 0 to 1.
    const double cCorner = nx * corner.x + ny * corner.y;
    const double c = cCorner - std::clamp(fold, 0.0, 1.0) * len;
    TransitionPart flat;
    flat.picture = page;
    flat.clip = clipHalfPlane(rect, nx, ny, c);
    if (flat.clip.size() < 3) {
        flat.clip.clear();
        flat.opacity = 0;
    }
    parts.push_back(flat);
    // The folded part, mirrored across the fold line (its back shows).
    TransitionPart flap;
    flap.picture = page;
    flap.backFace = true;
    flap.clip = clipHalfPlane(rect, -nx, -ny, -c);
    if (flap.clip.size() < 3) return;
    // Reflection p' = p − 2 (n·p − c) n.
    Transform3D m;
    m.m11 = float(1 - 2 * nx * nx);
    m.m12 = float(-2 * nx * ny);
    m.m21 = float(-2 * nx * ny);
    m.m22 = float(1 - 2 * ny * ny);
    m.m41 = float(2 * c * nx);
    m.m42 = float(2 * c * ny);
    flap.transform = m;
    parts.push_back(flap);
}

// The ripple at progress p: rings spread from the centre and have passed
// every corner at the end; the water is still at both ends and rises most
// halfway.
Ripple rippleAt(gfx::Size size, double p) {
    const double w = size.width, h = size.height;
    const double extent = std::max(w, h);
    const double reach = std::hypot(w, h) / 2;
    Ripple r;
    r.centre = {float(w / 2), float(h / 2)};
    r.wavelength = float(std::max(extent / 10, 4.0));
    r.trail = float(std::max(reach * 0.4, double(r.wavelength)));
    r.front = float(p * (reach + r.trail + r.wavelength));
    r.amplitude = float(extent / 40 * std::sin(M_PI * std::min(p, 1 - p)));
    return r;
}

} // namespace

double Ripple::shift(double distance) const {
    const double behind = double(front) - distance;
    if (!(behind > 0) || !(behind < trail) || !(wavelength > 0)) return 0;
    const double fade = 1 - behind / trail;
    return amplitude * std::sin(2 * M_PI * behind / wavelength) * fade * fade;
}

std::optional<TransitionType> Transition::typeNamed(std::string_view name) {
    for (const auto& t : kTypes)
        if (t.name == name) return t.type;
    return std::nullopt;
}

std::string_view Transition::nameOf(TransitionType type) {
    for (const auto& t : kTypes)
        if (t.type == type) return t.name;
    return "fade";
}

std::optional<TransitionSubtype> Transition::subtypeNamed(std::string_view name) {
    for (const auto& s : kSubtypes)
        if (s.name == name) return s.subtype;
    return std::nullopt;
}

std::string_view Transition::nameOf(TransitionSubtype subtype) {
    for (const auto& s : kSubtypes)
        if (s.subtype == subtype) return s.name;
    return "";
}

std::vector<TransitionPart> TransitionFrame::parts(gfx::Size size) const {
    using P = TransitionPart::Picture;
    const double p = std::clamp(progress, 0.0, 1.0);
    const double w = size.width, h = size.height;
    const Point dir = travel(subtype);
    std::vector<TransitionPart> out;
    auto part = [&](P picture, Transform3D t = {}, float opacity = 1) {
        TransitionPart x;
        x.picture = picture;
        x.transform = t;
        x.opacity = opacity;
        out.push_back(std::move(x));
    };

    switch (type) {
    case TransitionType::Fade:
        part(P::From, {}, float(1 - p));
        part(P::To, {}, float(p));
        break;
    case TransitionType::RippleEffect: {
        const Ripple ripple = rippleAt(size, p);
        part(P::From, {}, float(1 - p));
        out.back().ripple = ripple;
        part(P::To, {}, float(p));
        out.back().ripple = ripple;
        break;
    }
    case TransitionType::Push:
        part(P::From, shift(dir.x * w * p, dir.y * h * p));
        part(P::To, shift(-dir.x * w * (1 - p), -dir.y * h * (1 - p)));
        break;
    case TransitionType::Reveal:
        part(P::To);
        part(P::From, shift(dir.x * w * p, dir.y * h * p));
        break;
    case TransitionType::MoveIn:
        part(P::From);
        part(P::To, shift(-dir.x * w * (1 - p), -dir.y * h * (1 - p)));
        break;
    case TransitionType::Cube: {
        // Faces of a cube whose edge is the picture's width (or height): the
        // old face turns away while the new one turns in from the subtype's
        // side, each a quarter turn.
        const bool horiz = isHorizontal(subtype);
        const double depth = (horiz ? w : h) / 2.0;
        const double sign = turnSign(subtype);
        const double quarter = M_PI / 2;
        part(P::From, turned(size, sign * p * quarter, depth, horiz));
        part(P::To, turned(size, sign * (p - 1) * quarter, depth, horiz));
        break;
    }
    case TransitionType::OglFlip: {
        // The layer turns over about its centre line: the old picture for
        // the first half turn, then the new one from edge-on to flat.
        const bool horiz = isHorizontal(subtype);
        const double sign = turnSign(subtype);
        if (p < 0.5)
            part(P::From, turned(size, sign * p * M_PI, 0, horiz));
        else
            part(P::To, turned(size, sign * (p - 1) * M_PI, 0, horiz));
        break;
    }
    case TransitionType::PageCurl:
        foldParts(out, P::From, P::To, size, curlCorner(subtype, size), p);
        break;
    case TransitionType::PageUnCurl:
        foldParts(out, P::To, P::From, size, curlCorner(subtype, size), 1 - p);
        break;
    case TransitionType::SuckEffect: {
        part(P::To);
        // Shrink towards the bottom centre.
        const double s = std::max(1e-4, 1 - p);
        Transform3D t = Transform3D::translation(-w / 2, -h);
        t = Transform3D::concat(t, Transform3D::scale(s, s));
        t = Transform3D::concat(t, Transform3D::translation(w / 2, h));
        part(P::From, t, float(1 - p));
        break;
    }
    }
    return out;
}

} // namespace layer
