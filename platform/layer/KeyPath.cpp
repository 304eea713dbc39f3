/*
 * Turns a key path string into a read or a write of one part of a LayerState. Paths that start
 * with "transform." go to the component functions of the matrix; the others are looked up in a
 * table that pairs a read and a write closure under each name. The check for a known path, the
 * read and the write take the same two routes, so a name added to the table is at once known,
 * readable and writable. Writers test the value before they assign, so a refused write leaves the
 * state as it was. Between calls only the table and a small per-thread store of matrices are kept.
 */
#include "platform/layer/KeyPath.h"

#include <array>
#include <cmath>
#include <cstring>
#include <functional>
#include <optional>
#include <string>
#include <unordered_map>

namespace layer {

namespace {

using Read = std::function<PropertyValue(const LayerState&)>;
using Write = std::function<bool(LayerState&, const PropertyValue&)>;

// The two closures hold a pointer to member, not a layer, so one entry serves any LayerState
// passed to it. The write answers false when it refuses the value.
struct Entry {
    Read read;
    Write write;
};

// The second test catches doubles too large for a float: 1e39 is finite as a double but turns into
// infinity when narrowed, and would otherwise be stored.
bool finiteF(double v) { return std::isfinite(v) && std::isfinite(float(v)); }

// A float member read and written as a number.
Entry numberEntry(float LayerState::*member) {
    return {[member](const LayerState& s) { return PropertyValue(double(s.*member)); },
            [member](LayerState& s, const PropertyValue& v) {
                auto n = v.number();
                if (!n || !finiteF(*n)) return false;
                s.*member = float(*n);
                return true;
            }};
}

// Takes a flag as it is, or a number where zero means false and anything else true: 0.5 sets the
// flag, 0 clears it.
Entry flagEntry(bool LayerState::*member) {
    return {[member](const LayerState& s) { return PropertyValue(s.*member); },
            [member](LayerState& s, const PropertyValue& v) {
                if (auto f = v.flag()) {
                    s.*member = *f;
                    return true;
                }
                if (auto n = v.number()) {
                    // NaN compares unequal to 0, so without this test it would set the flag.
                    if (std::isnan(*n)) return false;
                    s.*member = *n != 0;
                    return true;
                }
                return false;
            }};
}

Entry colorEntry(gfx::Color LayerState::*member) {
    return {[member](const LayerState& s) { return PropertyValue(s.*member); },
            [member](LayerState& s, const PropertyValue& v) {
                auto c = v.color();
                if (!c) return false;
                s.*member = *c;
                return true;
            }};
}

// A point member, with ".x" and ".y" entries.
void pointEntries(std::unordered_map<std::string, Entry>& map, const std::string& name,
                  gfx::Point LayerState::*member) {
    // The whole point is tested before the assignment, so one bad coordinate cannot leave the
    // other half written.
    map[name] = {[member](const LayerState& s) { return PropertyValue(s.*member); },
                 [member](LayerState& s, const PropertyValue& v) {
                     auto p = v.point();
                     if (!p || !v.isFinite()) return false;
                     s.*member = *p;
                     return true;
                 }};
    // The closures capture the axis by value, because the loop variable is gone by the time they
    // run. Writing one axis leaves the other alone.
    for (int axis = 0; axis < 2; ++axis) {
        map[name + (axis == 0 ? ".x" : ".y")] = {
            [member, axis](const LayerState& s) {
                return PropertyValue(double(axis == 0 ? (s.*member).x : (s.*member).y));
            },
            [member, axis](LayerState& s, const PropertyValue& v) {
                auto n = v.number();
                if (!n || !finiteF(*n)) return false;
                (axis == 0 ? (s.*member).x : (s.*member).y) = float(*n);
                return true;
            }};
    }
}

// A rectangle member with its origin and size parts.
void rectEntries(std::unordered_map<std::string, Entry>& map, const std::string& name,
                 gfx::Rect LayerState::*member) {
    map[name] = {[member](const LayerState& s) { return PropertyValue(s.*member); },
                 [member](LayerState& s, const PropertyValue& v) {
                     auto r = v.rect();
                     if (!r || !v.isFinite()) return false;
                     s.*member = *r;
                     return true;
                 }};
    // Writing the origin moves the rectangle and keeps its size; the ".size" entry below does the
    // reverse.
    map[name + ".origin"] = {
        [member](const LayerState& s) { return PropertyValue((s.*member).origin); },
        [member](LayerState& s, const PropertyValue& v) {
            auto p = v.point();
            if (!p || !v.isFinite()) return false;
            (s.*member).origin = *p;
            return true;
        }};
    map[name + ".size"] = {
        [member](const LayerState& s) { return PropertyValue((s.*member).size); },
        [member](LayerState& s, const PropertyValue& v) {
            auto z = v.size();
            if (!z || !v.isFinite()) return false;
            (s.*member).size = *z;
            return true;
        }};
    // Ties a suffix to a function that returns a reference to that number, so the same function
    // serves for reading and for writing. A plain function pointer is enough, as the lambdas below
    // capture nothing.
    struct Part {
        const char* suffix;
        float& (*ref)(gfx::Rect&);
    };
    static const Part parts[] = {
        {".origin.x", [](gfx::Rect& r) -> float& { return r.origin.x; }},
        {".origin.y", [](gfx::Rect& r) -> float& { return r.origin.y; }},
        {".size.width", [](gfx::Rect& r) -> float& { return r.size.width; }},
        {".size.height", [](gfx::Rect& r) -> float& { return r.size.height; }},
    };
    for (const Part& part : parts) {
        auto ref = part.ref;
        map[name + part.suffix] = {
            [member, ref](const LayerState& s) {
                // The accessor needs a rectangle it may change and the state is const here, so the
                // read goes through a copy.
                gfx::Rect r = s.*member;
                return PropertyValue(double(ref(r)));
            },
            [member, ref](LayerState& s, const PropertyValue& v) {
                auto n = v.number();
                if (!n || !finiteF(*n)) return false;
                // Assigns through the reference into the state itself; the other three numbers of
                // the rectangle keep their values.
                ref(s.*member) = float(*n);
                return true;
            }};
    }
}

// Built on the first call and only read afterwards. Initialization of a local static is
// thread-safe, and since nothing is added later, iterators into the map stay valid.
const std::unordered_map<std::string, Entry>& table() {
    static const std::unordered_map<std::string, Entry> map = [] {
        std::unordered_map<std::string, Entry> m;
        m["opacity"] = numberEntry(&LayerState::opacity);
        m["zPosition"] = numberEntry(&LayerState::zPosition);
        m["cornerRadius"] = numberEntry(&LayerState::cornerRadius);
        m["borderWidth"] = numberEntry(&LayerState::borderWidth);
        m["shadowOpacity"] = numberEntry(&LayerState::shadowOpacity);
        m["shadowRadius"] = numberEntry(&LayerState::shadowRadius);
        m["contentsScale"] = numberEntry(&LayerState::contentsScale);
        m["hidden"] = flagEntry(&LayerState::hidden);
        m["masksToBounds"] = flagEntry(&LayerState::masksToBounds);
        m["doubleSided"] = flagEntry(&LayerState::doubleSided);
        m["backgroundColor"] = colorEntry(&LayerState::backgroundColor);
        m["borderColor"] = colorEntry(&LayerState::borderColor);
        m["shadowColor"] = colorEntry(&LayerState::shadowColor);
        pointEntries(m, "position", &LayerState::position);
        pointEntries(m, "anchorPoint", &LayerState::anchorPoint);
        rectEntries(m, "bounds", &LayerState::bounds);
        rectEntries(m, "contentsRect", &LayerState::contentsRect);
        // A size value with no entries for its parts, so only the whole offset can be read or
        // written by key path.
        m["shadowOffset"] = {[](const LayerState& s) { return PropertyValue(s.shadowOffset); },
                             [](LayerState& s, const PropertyValue& v) {
                                 auto z = v.size();
                                 if (!z || !v.isFinite()) return false;
                                 s.shadowOffset = *z;
                                 return true;
                             }};
        m["contents"] = {[](const LayerState& s) { return PropertyValue(s.contents); },
                         [](LayerState& s, const PropertyValue& v) {
                             // Null is a valid value here and clears the picture. It is handled
                             // before the test for an image, which refuses other kinds of value.
                             if (v.isNull()) {
                                 s.contents = nullptr;
                                 return true;
                             }
                             auto i = v.image();
                             if (!i) return false;
                             s.contents = *i;
                             return true;
                         }};
        // The name has no trailing dot, so it does not match the prefix of the component paths and
        // is found through the table like the other whole members.
        m["transform"] = {[](const LayerState& s) { return PropertyValue(s.transform); },
                          [](LayerState& s, const PropertyValue& v) {
                              auto t = v.transform();
                              if (!t || !v.isFinite()) return false;
                              s.transform = *t;
                              return true;
                          }};
        return m;
    }();
    return map;
}

// The dot is part of the prefix: it keeps plain "transform" out of the component route, and
// cutting the prefix off leaves just the component name, such as "rotation.x".
constexpr std::string_view kTransformPrefix = "transform.";

} // namespace

// Must follow the same routes as readKeyPath and writeKeyPath, or a path reported as known could
// not be used.
bool isKnownKeyPath(std::string_view keyPath) {
    if (keyPath.starts_with(kTransformPrefix))
        return gfx::Transform3D::componentNamed(keyPath.substr(kTransformPrefix.size())).has_value();
    // The map is keyed by std::string, so the view is copied into a temporary for the lookup.
    return table().count(std::string(keyPath)) != 0;
}

std::optional<PropertyValue> readKeyPath(const LayerState& state, std::string_view keyPath) {
    if (keyPath.starts_with(kTransformPrefix)) {
        auto c = gfx::Transform3D::componentNamed(keyPath.substr(kTransformPrefix.size()));
        // A name with the prefix that is no component ends here; the table is not tried for it.
        if (!c) return std::nullopt;
        return PropertyValue(state.transform.component(*c));
    }
    auto it = table().find(std::string(keyPath));
    if (it == table().end()) return std::nullopt;
    return it->second.read(state);
}

namespace {

// One component set on the identity: what a freshly made layer turned or
// scaled by key path starts from, often with the same few values (a page's
// objects share their angles). Setting a component decomposes the matrix and
// builds it again; the results for the last few (component, value) pairs on
// the identity are kept, so those give the very same matrix without the work.
gfx::Transform3D componentOnIdentity(gfx::TransformComponent c, double value) {
    struct Remembered {
        gfx::TransformComponent component;
        double value;
        gfx::Transform3D result;
    };
    constexpr std::size_t kEntries = 8;
    // Each thread has its own store, so no lock is needed. The slots start empty and are skipped
    // by the search until they are filled.
    thread_local std::array<std::optional<Remembered>, kEntries> entries;
    thread_local std::size_t next = 0;
    // Values are compared by their bits, not with ==, so 0.0 and -0.0 count as different and
    // neither gets the matrix computed for the other.
    for (const auto& e : entries)
        if (e && e->component == c && std::memcmp(&e->value, &value, sizeof value) == 0) return e->result;
    const gfx::Transform3D result = gfx::Transform3D{}.withComponent(c, value);
    entries[next] = Remembered{c, value, result};
    // The slots are refilled in turn, whatever was used last: the ninth new pair replaces the
    // first. A hit returns earlier and does not move the position.
    next = (next + 1) % kEntries;
    return result;
}

} // namespace

bool writeKeyPath(LayerState& state, std::string_view keyPath, const PropertyValue& value) {
    if (keyPath.starts_with(kTransformPrefix)) {
        auto c = gfx::Transform3D::componentNamed(keyPath.substr(kTransformPrefix.size()));
        auto n = value.number();
        // All checks come before the matrix is touched. The finite test also keeps NaN and
        // infinity out of the remembered results.
        if (!c || !n || !std::isfinite(*n)) return false;
        // The store holds results for the identity only, so a matrix that already has some other
        // value must take the full route, which keeps its other parts.
        state.transform = state.transform.isIdentity() ? componentOnIdentity(*c, *n)
                                                       : state.transform.withComponent(*c, *n);
        return true;
    }
    auto it = table().find(std::string(keyPath));
    if (it == table().end()) return false;
    // The entry decides whether the kind and range of the value fit, and its answer is passed on
    // unchanged.
    return it->second.write(state, value);
}

} // namespace layer
