#pragma once
// The value of one layer property as key paths read, write and animate it:
// nothing, a number, a point, a size, a rectangle, a colour, a 4×4
// transform, a contents picture or a flag.
#include "platform/gfx/Color.h"
#include "platform/gfx/Geometry.h"
#include "platform/gfx/Image.h"
#include "platform/gfx/Transform3D.h"

#include <optional>
#include <variant>
#include <vector>

namespace layer {

class PropertyValue {
public:
    enum class Kind { Null, Number, Point, Size, Rect, Color, Transform, Image, Flag };

    PropertyValue() = default;
    PropertyValue(double v) : v_(v) {}
    PropertyValue(float v) : v_(double(v)) {}
    PropertyValue(int v) : v_(double(v)) {}
    PropertyValue(bool v) : v_(v) {}
    PropertyValue(gfx::Point v) : v_(v) {}
    PropertyValue(gfx::Size v) : v_(v) {}
    PropertyValue(gfx::Rect v) : v_(v) {}
    PropertyValue(gfx::Color v) : v_(v) {}
    PropertyValue(const gfx::Transform3D& v) : v_(v) {}
    // A contents picture; a null pointer is a valid value ("no contents").
    PropertyValue(gfx::ImagePtr v) : v_(std::move(v)) {}

    Kind kind() const { return static_cast<Kind>(v_.index()); }
    bool isNull() const { return kind() == Kind::Null; }

    // Typed reads: none for another kind.
    std::optional<double> number() const;
    std::optional<gfx::Point> point() const;
    std::optional<gfx::Size> size() const;
    std::optional<gfx::Rect> rect() const;
    std::optional<gfx::Color> color() const;
    std::optional<gfx::Transform3D> transform() const;
    std::optional<gfx::ImagePtr> image() const;
    std::optional<bool> flag() const;

    // Every number in it is finite (always YES for pictures, flags, nothing).
    bool isFinite() const;

    friend bool operator==(const PropertyValue&, const PropertyValue&) = default;

    // Interpolation between a and b at p (0 gives a, 1 gives b). Numbers,
    // points, sizes, rectangles and colours interpolate per component;
    // transforms by decomposition; pictures, flags and values of different
    // kinds switch from a to b at p = 0.5.
    static PropertyValue interpolate(const PropertyValue& a, const PropertyValue& b, double p);

    // The numbers of a number, point, size, rectangle or colour, in order
    // (x, y; width, height; x, y, width, height; r, g, b, a); empty for the
    // other kinds. Key-frame splines and pacing work on them.
    std::vector<double> components() const;
    // A value of this one's kind made from numbers in the order above; this
    // value itself when the kind has no numbers or too few are given.
    PropertyValue withComponents(const std::vector<double>& c) const;

private:
    std::variant<std::monostate, double, gfx::Point, gfx::Size, gfx::Rect, gfx::Color,
                 gfx::Transform3D, gfx::ImagePtr, bool>
        v_;
};

} // namespace layer
