#pragma once
// The area a list of boxes covers on a screen of width × height: each pixel
// counted once however many boxes hold it, pixels off the screen not at all.
// A box is anything with int members x, y, width and height; an empty one
// (no width or no height) covers nothing.
#include <algorithm>
#include <utility>
#include <vector>

namespace benchsupport {

template <class Box>
double coveredArea(const std::vector<Box>& boxes, int width, int height) {
    struct Span {
        long x0, y0, x1, y1;
    };
    std::vector<Span> spans;
    std::vector<long> edges;
    for (const Box& b : boxes) {
        const long x0 = std::max(0L, long(b.x)), y0 = std::max(0L, long(b.y));
        const long x1 = std::min(long(width), long(b.x) + long(b.width));
        const long y1 = std::min(long(height), long(b.y) + long(b.height));
        if (x1 <= x0 || y1 <= y0) continue;
        spans.push_back({x0, y0, x1, y1});
        edges.push_back(x0);
        edges.push_back(x1);
    }
    std::sort(edges.begin(), edges.end());
    edges.erase(std::unique(edges.begin(), edges.end()), edges.end());
    double area = 0;
    std::vector<std::pair<long, long>> rows;
    // Column by column between neighbouring edges: the rows the boxes that
    // span the column hold, overlaps merged.
    for (std::size_t i = 0; i + 1 < edges.size(); ++i) {
        rows.clear();
        for (const Span& s : spans)
            if (s.x0 <= edges[i] && s.x1 >= edges[i + 1]) rows.emplace_back(s.y0, s.y1);
        std::sort(rows.begin(), rows.end());
        long covered = 0, top = 0, bottom = 0;
        bool open = false;
        for (const auto& [y0, y1] : rows) {
            if (open && y0 <= bottom) {
                bottom = std::max(bottom, y1);
                continue;
            }
            if (open) covered += bottom - top;
            top = y0;
            bottom = y1;
            open = true;
        }
        if (open) covered += bottom - top;
        area += double(covered) * double(edges[i + 1] - edges[i]);
    }
    return area;
}

} // namespace benchsupport
