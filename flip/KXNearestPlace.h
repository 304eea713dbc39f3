#pragma once
// Picks, among a few laid-out items (cover columns, cover slots), the one
// whose place lies nearest a scroll offset. A scroll that ends a hair
// before an item's edge has still come to that item, which a test of the
// span it lies in would miss.
#include <cmath>
#include <initializer_list>
#include <optional>

// `placeOf(item)` gives the item's place along the scroll, or nothing for
// an item not laid out; the first of equally near items wins. Returns an
// empty item when none is laid out.
template <class Item, class PlaceOf>
Item nearestPlace(std::initializer_list<Item> items, float offset, PlaceOf placeOf) {
    Item nearest{};
    float best = 0;
    bool found = false;
    for (const auto& item : items) {
        const std::optional<float> place = placeOf(item);
        if (!place) continue;
        const float distance = std::fabs(*place - offset);
        if (!found || distance < best) {
            nearest = item;
            best = distance;
            found = true;
        }
    }
    return nearest;
}
