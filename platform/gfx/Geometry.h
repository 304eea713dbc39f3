#pragma once
// Points, sizes, rectangles and edge insets in points (32-bit floats).
// Origin top-left, y pointing down.
#include <algorithm>
#include <cmath>

namespace gfx {

struct Point {
    float x = 0, y = 0;
    constexpr Point() = default;
    constexpr Point(float x_, float y_) : x(x_), y(y_) {}
    friend constexpr bool operator==(const Point&, const Point&) = default;
    constexpr Point operator+(const Point& o) const { return {x + o.x, y + o.y}; }
    constexpr Point operator-(const Point& o) const { return {x - o.x, y - o.y}; }
};

struct Size {
    float width = 0, height = 0;
    constexpr Size() = default;
    constexpr Size(float w, float h) : width(w), height(h) {}
    friend constexpr bool operator==(const Size&, const Size&) = default;
};

struct EdgeInsets {
    float top = 0, left = 0, bottom = 0, right = 0;
    friend constexpr bool operator==(const EdgeInsets&, const EdgeInsets&) = default;
    constexpr bool isZero() const { return top == 0 && left == 0 && bottom == 0 && right == 0; }
};

struct Rect {
    Point origin;
    Size size;

    constexpr Rect() = default;
    constexpr Rect(Point o, Size s) : origin(o), size(s) {}
    constexpr Rect(float x, float y, float w, float h) : origin(x, y), size(w, h) {}
    friend constexpr bool operator==(const Rect&, const Rect&) = default;

    // Edges of the standardized rectangle (a negative size counts from the
    // other edge).
    float minX() const { return std::min(origin.x, origin.x + size.width); }
    float maxX() const { return std::max(origin.x, origin.x + size.width); }
    float minY() const { return std::min(origin.y, origin.y + size.height); }
    float maxY() const { return std::max(origin.y, origin.y + size.height); }
    float midX() const { return origin.x + size.width * 0.5f; }
    float midY() const { return origin.y + size.height * 0.5f; }
    float width() const { return std::fabs(size.width); }
    float height() const { return std::fabs(size.height); }
    Point center() const { return {midX(), midY()}; }

    // Width or height ≤ 0.
    bool isEmpty() const { return !(size.width > 0) || !(size.height > 0); }

    // Half-open: minX ≤ x < maxX and minY ≤ y < maxY.
    bool contains(Point p) const {
        return p.x >= minX() && p.x < maxX() && p.y >= minY() && p.y < maxY();
    }
    // True when r lies inside this rectangle (edges included); an empty r is
    // inside only when this rectangle is not empty and holds its origin.
    bool containsRect(const Rect& r) const {
        if (isEmpty()) return false;
        return r.minX() >= minX() && r.maxX() <= maxX() && r.minY() >= minY() && r.maxY() <= maxY();
    }
    // NO when the intersection is empty (touching edges do not intersect).
    bool intersects(const Rect& r) const { return !intersection(r).isEmpty(); }
    // The common part, or the zero rectangle when there is none.
    Rect intersection(const Rect& r) const {
        float x0 = std::max(minX(), r.minX()), x1 = std::min(maxX(), r.maxX());
        float y0 = std::max(minY(), r.minY()), y1 = std::min(maxY(), r.maxY());
        if (!(x1 > x0) || !(y1 > y0)) return Rect{};
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // The smallest rectangle holding both (plain bounding box of the edges).
    Rect unionWith(const Rect& r) const {
        float x0 = std::min(minX(), r.minX()), x1 = std::max(maxX(), r.maxX());
        float y0 = std::min(minY(), r.minY()), y1 = std::max(maxY(), r.maxY());
        return {x0, y0, x1 - x0, y1 - y0};
    }
    // Shrinks by dx on the left and the right and dy on top and bottom
    // (negative values grow).
    Rect inset(float dx, float dy) const {
        Rect s = standardized();
        return {s.origin.x + dx, s.origin.y + dy, s.size.width - 2 * dx, s.size.height - 2 * dy};
    }
    Rect inset(const EdgeInsets& e) const {
        Rect s = standardized();
        return {s.origin.x + e.left, s.origin.y + e.top, s.size.width - e.left - e.right,
                s.size.height - e.top - e.bottom};
    }
    Rect offset(float dx, float dy) const {
        return {origin.x + dx, origin.y + dy, size.width, size.height};
    }
    Rect standardized() const { return {minX(), minY(), width(), height()}; }
    // The smallest rectangle with integer edges that holds this one.
    Rect integral() const {
        if (isEmpty()) return {std::floor(minX()), std::floor(minY()), 0, 0};
        float x0 = std::floor(minX()), y0 = std::floor(minY());
        return {x0, y0, std::ceil(maxX()) - x0, std::ceil(maxY()) - y0};
    }
};

} // namespace gfx
