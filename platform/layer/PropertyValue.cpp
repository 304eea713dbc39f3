/*
 * Reads, checks and blends a layer property held in a variant. To blend, interpolate() splits both
 * values into plain numbers with components(), mixes them one by one and rebuilds the kind with
 * withComponents(), so those two switches must agree on the order and count of numbers for each
 * kind. Transforms are interpolated whole, and kinds without numbers switch over halfway.
 */
#include "platform/layer/PropertyValue.h"

#include <cmath>

namespace layer {

namespace {

// Goes by the type held, without converting: a flag read as a number gives nothing, not 0 or 1.
template <class T, class V>
std::optional<T> valueAs(const V& v) {
    if (auto p = std::get_if<T>(&v)) return *p;
    return std::nullopt;
}

bool finiteValue(float v) { return std::isfinite(v); }

} // namespace

std::optional<double> PropertyValue::number() const { return valueAs<double>(v_); }
std::optional<gfx::Point> PropertyValue::point() const { return valueAs<gfx::Point>(v_); }
std::optional<gfx::Size> PropertyValue::size() const { return valueAs<gfx::Size>(v_); }
std::optional<gfx::Rect> PropertyValue::rect() const { return valueAs<gfx::Rect>(v_); }
std::optional<gfx::Color> PropertyValue::color() const { return valueAs<gfx::Color>(v_); }
std::optional<gfx::Transform3D> PropertyValue::transform() const { return valueAs<gfx::Transform3D>(v_); }
// An empty optional means another kind; an optional holding a null pointer is a picture value with
// no contents.
std::optional<gfx::ImagePtr> PropertyValue::image() const { return valueAs<gfx::ImagePtr>(v_); }
std::optional<bool> PropertyValue::flag() const { return valueAs<bool>(v_); }

bool PropertyValue::isFinite() const {
    // components() is empty for a transform, so without this branch a NaN in its 16 floats would
    // pass as finite.
    if (auto t = std::get_if<gfx::Transform3D>(&v_)) {
        const float* m = &t->m11;
        for (int i = 0; i < 16; ++i)
            if (!finiteValue(m[i])) return false;
        return true;
    }
    for (double c : components())
        if (!std::isfinite(c)) return false;
    return true;
}

std::vector<double> PropertyValue::components() const {
    switch (kind()) {
    case Kind::Number: return {std::get<double>(v_)};
    case Kind::Point: {
        auto p = std::get<gfx::Point>(v_);
        return {p.x, p.y};
    }
    case Kind::Size: {
        auto s = std::get<gfx::Size>(v_);
        return {s.width, s.height};
    }
    case Kind::Rect: {
        auto r = std::get<gfx::Rect>(v_);
        return {r.origin.x, r.origin.y, r.size.width, r.size.height};
    }
    case Kind::Color: {
        auto c = std::get<gfx::Color>(v_);
        return {c.r, c.g, c.b, c.a};
    }
    default: return {};
    }
}

PropertyValue PropertyValue::withComponents(const std::vector<double>& c) const {
    // Reads c unchecked, so each case tests the size first. Only Kind::Number keeps double
    // precision.
    const auto f = [&](std::size_t i) { return static_cast<float>(c[i]); };
    switch (kind()) {
    case Kind::Number:
        if (c.size() >= 1) return PropertyValue(c[0]);
        break;
    case Kind::Point:
        if (c.size() >= 2) return PropertyValue(gfx::Point(f(0), f(1)));
        break;
    case Kind::Size:
        if (c.size() >= 2) return PropertyValue(gfx::Size(f(0), f(1)));
        break;
    case Kind::Rect:
        if (c.size() >= 4) return PropertyValue(gfx::Rect(f(0), f(1), f(2), f(3)));
        break;
    case Kind::Color:
        if (c.size() >= 4) return PropertyValue(gfx::Color(f(0), f(1), f(2), f(3)));
        break;
    default: break;
    }
    return *this;
}

PropertyValue PropertyValue::interpolate(const PropertyValue& a, const PropertyValue& b, double p) {
    if (a.kind() != b.kind()) return p < 0.5 ? a : b;
    if (a.kind() == Kind::Transform)
        return PropertyValue(gfx::Transform3D::interpolate(*a.transform(), *b.transform(), p));
    std::vector<double> ca = a.components();
    if (ca.empty()) return p < 0.5 ? a : b;
    const std::vector<double> cb = b.components();
    // Equal kinds give lists of equal length, so cb[i] exists. p is not clamped: 10 to 20 gives
    // 12.5 at 0.25 and 22 at 1.2.
    for (std::size_t i = 0; i < ca.size(); ++i) ca[i] = ca[i] + (cb[i] - ca[i]) * p;
    return a.withComponents(ca);
}

} // namespace layer
