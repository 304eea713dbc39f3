/*
 * Turns a JSON scene description into a tree of layers with images, animations and pending
 * property changes, and holds two small helpers for shot times and file names. Scene::load() reads
 * the file and hands its text to Scene::parse(), which drives a Builder over one Scene. Images
 * come first, then layers, then a commit, then animations and changes, because the later sections
 * look up what the earlier ones stored by name. The readers below throw Failure on bad input;
 * parse() catches it, along with the JSON library's exceptions, and turns it into the error text.
 */
#include "tools/layershot/Scene.h"

#include "platform/base/Files.h"
#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Compositor.h"
#include "platform/layer/KeyPath.h"
#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/Transition.h"

#include <nlohmann/json.hpp>

#include <algorithm>
#include <charconv>
#include <cmath>
#include <cstdio>
#include <filesystem>

namespace layershot {

using nlohmann::json;

namespace {

// Scene files are small; anything larger is refused unread.
constexpr std::uintmax_t kMaxSceneBytes = 4 * 1024 * 1024;
// Bounds each side of a pattern image and of the scene itself. A pattern at the limit takes 4096 *
// 4096 pixels of 4 bytes, 64 MiB.
constexpr int kMaxPatternSide = 4096;
// Bounds the recursion of layerTree() and animation(), so that a deeply nested scene ends in an
// error and not in an exhausted stack. Counting starts at 0, so 65 levels pass.
constexpr int kMaxDepth = 64;

// Thrown by fail() and caught in Scene::parse(); it must not leave this file, since callers are
// told of errors by an empty result.
struct Failure {
    std::string message;
};

// Being noreturn, it can end a function such as value() that must otherwise return something.
[[noreturn]] void fail(const std::string& message) { throw Failure{message}; }

double number(const json& j, const char* what) {
    if (!j.is_number()) fail(std::string(what) + ": a number is expected");
    double v = j.get<double>();
    if (!std::isfinite(v)) fail(std::string(what) + ": not finite");
    return v;
}

std::vector<double> numbers(const json& j, std::size_t count, const char* what) {
    if (!j.is_array() || j.size() != count)
        fail(std::string(what) + ": a list of " + std::to_string(count) + " numbers is expected");
    std::vector<double> out;
    for (const json& v : j) out.push_back(number(v, what));
    return out;
}

gfx::Point point(const json& j, const char* what) {
    auto v = numbers(j, 2, what);
    return {float(v[0]), float(v[1])};
}

gfx::Rect rect(const json& j, const char* what) {
    auto v = numbers(j, 4, what);
    return {float(v[0]), float(v[1]), float(v[2]), float(v[3])};
}

int hexDigit(char c) {
    if (c >= '0' && c <= '9') return c - '0';
    if (c >= 'a' && c <= 'f') return c - 'a' + 10;
    if (c >= 'A' && c <= 'F') return c - 'A' + 10;
    return -1;
}

// A list gives the components as numbers, with alpha 1 when only three are present. A string is
// looked up among the names first and then read as hex digits.
gfx::Color color(const json& j) {
    if (j.is_array()) {
        if (j.size() != 3 && j.size() != 4) fail("colour: [r, g, b] or [r, g, b, a] is expected");
        float c[4] = {0, 0, 0, 1};
        for (std::size_t i = 0; i < j.size(); ++i) c[i] = float(number(j[i], "colour"));
        return {c[0], c[1], c[2], c[3]};
    }
    if (!j.is_string()) fail("colour: a name, \"#rrggbb\" or a list is expected");
    std::string s = j.get<std::string>();
    static const std::map<std::string, gfx::Color> named = {
        {"clear", gfx::Color::clear()},     {"black", gfx::Color::black()},   {"white", gfx::Color::white()},
        {"darkGray", gfx::Color::darkGray()}, {"gray", gfx::Color::gray()},   {"lightGray", gfx::Color::lightGray()},
        {"red", gfx::Color::red()},         {"green", gfx::Color::green()},   {"blue", gfx::Color::blue()},
        {"cyan", gfx::Color::cyan()},       {"yellow", gfx::Color::yellow()}, {"magenta", gfx::Color::magenta()},
        {"orange", gfx::Color::orange()},   {"purple", gfx::Color::purple()}, {"brown", gfx::Color::brown()}};
    if (auto it = named.find(s); it != named.end()) return it->second;
    if (s.size() < 2 || s[0] != '#') fail("colour: unknown \"" + s + "\"");
    std::string hex = s.substr(1);
    // Short forms are widened step by step: "#f80" becomes "ff8800", then "ff8800ff", which gives
    // 1, 0.533, 0 and alpha 1. Eight digits therefore carry their own alpha, last.
    if (hex.size() == 3) hex = {hex[0], hex[0], hex[1], hex[1], hex[2], hex[2]};
    if (hex.size() == 6) hex += "ff";
    if (hex.size() != 8) fail("colour: unknown \"" + s + "\"");
    float c[4];
    for (int i = 0; i < 4; ++i) {
        int hi = hexDigit(hex[2 * i]), lo = hexDigit(hex[2 * i + 1]);
        if (hi < 0 || lo < 0) fail("colour: unknown \"" + s + "\"");
        c[i] = float(hi * 16 + lo) / 255.0f;
    }
    return {c[0], c[1], c[2], c[3]};
}

gfx::Transform3D transform(const json& j) {
    if (j.is_object() && j.contains("matrix")) {
        auto m = numbers(j["matrix"], 16, "matrix");
        gfx::Transform3D t;
        // The 16 numbers are given row by row, while at() is called with indices from 1: the
        // number at list index 12 goes to at(4, 1).
        for (int r = 0; r < 4; ++r)
            for (int c = 0; c < 4; ++c) t.at(r + 1, c + 1) = float(m[r * 4 + c]);
        return t;
    }
    if (!j.is_array()) fail("transform: a list of steps or {\"matrix\": [...]} is expected");
    gfx::Transform3D acc;
    for (const json& step : j) {
        if (!step.is_object() || step.size() != 1) fail("transform: each step is an object with one key");
        const std::string& op = step.begin().key();
        const json& v = step.begin().value();
        gfx::Transform3D t;
        if (op == "perspective") {
            t = gfx::Transform3D::perspective(number(v, "perspective"));
        } else if (op == "rotate") {
            // A bare number turns about the z axis; the list form is the angle followed by the
            // three axis components.
            if (v.is_number()) t = gfx::Transform3D::rotation(number(v, "rotate"), 0, 0, 1);
            else {
                auto r = numbers(v, 4, "rotate");
                t = gfx::Transform3D::rotation(r[0], r[1], r[2], r[3]);
            }
        } else if (op == "scale") {
            if (v.is_number()) t = gfx::Transform3D::scale(number(v, "scale"), number(v, "scale"));
            else {
                // The list's own length is passed as the expected count, so numbers() checks only
                // the element types here. Anything but a list still fails there, and fewer than
                // two numbers fail on the next line.
                auto s = numbers(v, v.is_array() ? v.size() : 0, "scale");
                if (s.size() < 2) fail("scale: [sx, sy] or [sx, sy, sz]");
                t = gfx::Transform3D::scale(s[0], s[1], s.size() > 2 ? s[2] : 1);
            }
        } else if (op == "translate") {
            auto s = numbers(v, v.is_array() ? v.size() : 0, "translate");
            if (s.size() < 2) fail("translate: [tx, ty] or [tx, ty, tz]");
            t = gfx::Transform3D::translation(s[0], s[1], s.size() > 2 ? s[2] : 0);
        } else {
            fail("transform: unknown step \"" + op + "\"");
        }
        // Steps are joined in list order with the result so far as the first operand, so swapping
        // the operands or the steps gives a different transform.
        acc = gfx::Transform3D::concat(acc, t);
    }
    return acc;
}

// Packs a colour as 0xAARRGGBB with the colour channels already multiplied by alpha. Red 1, green
// 0.5, blue 0 at alpha 0.5 gives the bytes 128, 128, 64 and 0, that is 0x80804000.
std::uint32_t premultiplied(gfx::Color c) {
    gfx::Color k = c.clamped();
    auto byte = [](double v) { return std::uint32_t(std::lround(std::clamp(v, 0.0, 1.0) * 255.0)); };
    return byte(k.a) << 24 | byte(k.r * k.a) << 16 | byte(k.g * k.a) << 8 | byte(k.b * k.a);
}

// Fills one Scene, which it holds by reference and which must outlive it. The calls have an order:
// images() before layerTree(), and the layers and the root in place before animations() and
// changes(), since names are resolved at once and not kept for later.
class Builder {
public:
    Builder(Scene& scene, std::string folder) : scene_(scene), folder_(std::move(folder)) {}

    void images(const json& j) {
        if (j.is_null()) return;
        if (!j.is_object()) fail("images: an object is expected");
        for (auto it = j.begin(); it != j.end(); ++it) scene_.images[it.key()] = image(it.key(), it.value());
    }

    // Creates the layer for one JSON object and, by recursion, its sublayers, which are added in
    // list order.
    base::Strong<layer::Layer> layerTree(const json& j, int depth) {
        if (depth > kMaxDepth) fail("layers: nested too deeply");
        if (!j.is_object()) fail("layer: an object is expected");
        layer::LayerKind kind = layer::LayerKind::Plain;
        if (j.contains("kind")) {
            std::string k = j["kind"].get<std::string>();
            if (k == "transform") kind = layer::LayerKind::Transform;
            else if (k != "plain") fail("layer: unknown kind \"" + k + "\"");
        }
        auto l = layer::Layer::create(kind);
        if (j.contains("id")) {
            std::string id = j["id"].get<std::string>();
            // Ids are unique across the whole scene, not just among siblings. "root" is reserved
            // because layerNamed() resolves it to the scene's root, which is not in the map.
            if (id.empty() || id == "root" || scene_.layers.count(id)) fail("layer: id \"" + id + "\" is taken");
            scene_.layers[id] = l;
        }
        // Geometry first, in an order that does not depend on the file's.
        if (j.contains("anchorPoint")) l->setAnchorPoint(point(j["anchorPoint"], "anchorPoint"));
        // The frame goes before bounds and position, so when a scene gives them together the more
        // specific values are set last. The anchor point is already in place by then.
        if (j.contains("frame")) l->setFrame(rect(j["frame"], "frame"));
        if (j.contains("bounds")) l->setBounds(rect(j["bounds"], "bounds"));
        if (j.contains("position")) l->setPosition(point(j["position"], "position"));
        set(*l, j, {"id", "kind", "anchorPoint", "frame", "bounds", "position", "transform", "sublayers"});
        // A whole transform is set after the other properties, so it comes after the frame and
        // after any key path that set() has just written.
        if (j.contains("transform")) l->setTransform(transform(j["transform"]));
        if (j.contains("sublayers")) {
            if (!j["sublayers"].is_array()) fail("sublayers: a list is expected");
            for (const json& child : j["sublayers"]) l->addSublayer(layerTree(child, depth + 1));
        }
        return l;
    }

    // Sets every property of `j` but the skipped ones.
    void set(layer::Layer& l, const json& j, std::initializer_list<const char*> skip = {}) {
        // The JSON library keeps object keys sorted, so properties are set in alphabetical order
        // and not in the order of the file. This is why layerTree() handles the geometry itself
        // and skips it here.
        for (auto it = j.begin(); it != j.end(); ++it) {
            const std::string& key = it.key();
            bool skipped = false;
            for (const char* s : skip) skipped = skipped || key == s;
            if (skipped) continue;
            // "image" and "gravity" are the scene format's own words and are mapped to setters
            // here; other keys, apart from "transform", are used as key paths.
            if (key == "image") {
                l.setContents(imageNamed(it.value()));
            } else if (key == "gravity") {
                l.setContentsGravity(gravity(it.value()));
            } else if (key == "transform") {
                l.setTransform(transform(it.value()));
            } else {
                // The value is converted to the kind the layer holds at that path before it is
                // set; a refusal by the layer ends the parse, so a misspelt property does not go
                // unnoticed.
                layer::PropertyValue v = value(l, key, it.value());
                if (!l.setValueForKeyPath(key, v)) fail("\"" + key + "\" cannot be set to " + it.value().dump());
            }
        }
    }

    // Finds the target of an animation or change. A missing, empty or non-string name means the
    // root, while an id that no layer registered is an error.
    layer::Layer& layerNamed(const json& j) {
        std::string id = j.is_string() ? j.get<std::string>() : std::string();
        if (id.empty() || id == "root") return *scene_.root;
        auto it = scene_.layers.find(id);
        if (it == scene_.layers.end()) fail("no layer \"" + id + "\"");
        return *it->second;
    }

    void animations(const json& j) {
        if (j.is_null()) return;
        if (!j.is_array()) fail("animations: a list is expected");
        for (const json& a : j) {
            // An entry that is not an object makes value() throw the JSON library's type error,
            // which parse() reports like the other failures.
            layer::Layer& l = layerNamed(a.value("layer", json("root")));
            auto anim = animation(l, a, 0);
            l.addAnimation(*anim, a.value("key", std::string()));
        }
    }

    void changes(const json& j) {
        if (j.is_null()) return;
        if (!j.is_array()) fail("changes: a list is expected");
        // Changes are applied in list order, so a later entry for the same layer and property
        // replaces an earlier one.
        for (const json& c : j) {
            layer::Layer& l = layerNamed(c.value("layer", json("root")));
            if (!c.contains("set") || !c["set"].is_object()) fail("change: \"set\" is expected");
            set(l, c["set"]);
        }
    }

private:
    // Null stands for no image, which lets a change clear a layer's contents. Other names must
    // already have been stored by images().
    gfx::ImagePtr imageNamed(const json& j) {
        if (j.is_null()) return nullptr;
        std::string name = j.get<std::string>();
        auto it = scene_.images.find(name);
        if (it == scene_.images.end()) fail("no image \"" + name + "\"");
        return it->second;
    }

    layer::ContentsGravity gravity(const json& j) {
        using G = layer::ContentsGravity;
        static const std::map<std::string, G> names = {
            {"resize", G::Resize},       {"resizeAspect", G::ResizeAspect}, {"resizeAspectFill", G::ResizeAspectFill},
            {"center", G::Center},       {"top", G::Top},                   {"bottom", G::Bottom},
            {"left", G::Left},           {"right", G::Right},               {"topLeft", G::TopLeft},
            {"topRight", G::TopRight},   {"bottomLeft", G::BottomLeft},     {"bottomRight", G::BottomRight}};
        auto it = names.find(j.get<std::string>());
        if (it == names.end()) fail("unknown gravity " + j.dump());
        return it->second;
    }

    // Builds an image from a file or draws a pattern; when both are given the file is used and the
    // pattern keys are not looked at.
    gfx::ImagePtr image(const std::string& name, const json& j) {
        if (!j.is_object()) fail("image \"" + name + "\": an object is expected");
        if (j.contains("file")) {
            std::string file = j["file"].get<std::string>();
            // Neither a name nor a symbolic link may lead out of the folder.
            auto path = base::Files::mediaPath(folder_, file);
            if (!path) fail("image \"" + name + "\": the file must lie inside the scene's folder");
            auto img = gfx::Image::fromFile(*path);
            if (!img) fail("image \"" + name + "\": cannot read " + file);
            return img;
        }
        std::string pattern = j.value("pattern", std::string());
        gfx::Point size = point(j.value("size", json()), "size");
        // Sides are rounded to whole pixels and checked before the buffer is allocated. A size of
        // [0.4, 10] rounds to a width of 0 and is refused.
        int w = base::toIntSaturating(std::round(size.x)), h = base::toIntSaturating(std::round(size.y));
        if (w <= 0 || h <= 0 || w > kMaxPatternSide || h > kMaxPatternSide)
            fail("image \"" + name + "\": size out of range");
        std::vector<gfx::Color> colors;
        if (j.contains("colors"))
            for (const json& c : j["colors"]) colors.push_back(color(c));
        std::vector<std::uint32_t> pixels(std::size_t(w) * std::size_t(h));
        if (pattern == "checker") {
            if (colors.size() != 2) fail("checker: two colours are expected");
            int cell = base::toIntSaturating(number(j.value("cell", json(16)), "cell"));
            if (cell <= 0) fail("checker: the cell must be positive");
            std::uint32_t a = premultiplied(colors[0]), b = premultiplied(colors[1]);
            // Cells alternate along both axes, starting with the first colour at the top left.
            // With cell 16, pixel (20, 5) gives 1 + 0, odd, so the second colour; pixel (20, 20)
            // gives 1 + 1, even, so the first.
            for (int y = 0; y < h; ++y)
                for (int x = 0; x < w; ++x) pixels[std::size_t(y) * w + x] = ((x / cell + y / cell) % 2) ? b : a;
        } else if (pattern == "gradient") {
            if (colors.size() != 2) fail("gradient: two colours are expected");
            for (int x = 0; x < w; ++x) {
                // Dividing by w - 1 makes the last column exactly the second colour: a width of 5
                // gives 0, 0.25, 0.5, 0.75 and 1. A single column would divide by zero, so it
                // takes the first colour.
                float p = w > 1 ? float(x) / float(w - 1) : 0;
                gfx::Color c(colors[0].r + (colors[1].r - colors[0].r) * p, colors[0].g + (colors[1].g - colors[0].g) * p,
                             colors[0].b + (colors[1].b - colors[0].b) * p, colors[0].a + (colors[1].a - colors[0].a) * p);
                // The blend is done on plain colours and premultiplied afterwards, once per
                // column, as the gradient runs only from left to right.
                std::uint32_t v = premultiplied(c);
                for (int y = 0; y < h; ++y) pixels[std::size_t(y) * w + x] = v;
            }
        } else if (pattern == "solid") {
            if (colors.size() != 1) fail("solid: one colour is expected");
            std::fill(pixels.begin(), pixels.end(), premultiplied(colors[0]));
        } else {
            fail("image \"" + name + "\": a \"file\" or a pattern (checker, gradient, solid) is expected");
        }
        return gfx::Image::fromPixels({w, h}, std::move(pixels));
    }

    // A JSON value as the kind of value the key path holds.
    layer::PropertyValue value(const layer::Layer& l, const std::string& keyPath, const json& j) {
        using K = layer::PropertyValue::Kind;
        // Contents are read as an image name whatever the layer holds at present, so the lookup of
        // the current kind is not needed.
        if (keyPath == "contents") return imageNamed(j);
        // The current value in the layer's model serves only to tell the kind. If the path holds a
        // rectangle now, the JSON must be a list of four numbers; if it holds a flag, true or
        // false.
        auto current = layer::readKeyPath(l.model(), keyPath);
        if (!current) fail("unknown key path \"" + keyPath + "\"");
        switch (current->kind()) {
        case K::Number: return number(j, keyPath.c_str());
        case K::Flag:
            if (!j.is_boolean()) fail(keyPath + ": true or false is expected");
            return j.get<bool>();
        case K::Point: return point(j, keyPath.c_str());
        case K::Size: {
            // A size is written as two numbers, like a point, so the same reader serves both.
            gfx::Point p = point(j, keyPath.c_str());
            return gfx::Size{p.x, p.y};
        }
        case K::Rect: return rect(j, keyPath.c_str());
        case K::Color: return color(j);
        case K::Transform: return transform(j);
        case K::Image: return imageNamed(j);
        case K::Null: break;
        }
        fail("\"" + keyPath + "\" cannot be given in a scene");
    }

    // Assigns only the fields that are present, so the others keep the values the animation was
    // created with.
    void timing(layer::Animation& a, const json& j) {
        if (j.contains("beginTime")) a.beginTime = number(j["beginTime"], "beginTime");
        if (j.contains("duration")) a.duration = number(j["duration"], "duration");
        if (j.contains("repeatCount")) {
            const json& r = j["repeatCount"];
            // JSON has no literal for infinity and number() refuses values that are not finite, so
            // endless repetition is spelled as a string.
            a.repeatCount = (r.is_string() && r.get<std::string>() == "infinity") ? INFINITY
                                                                                  : float(number(r, "repeatCount"));
        }
        if (j.contains("repeatDuration")) a.repeatDuration = number(j["repeatDuration"], "repeatDuration");
        if (j.contains("autoreverses")) a.autoreverses = j["autoreverses"].get<bool>();
        if (j.contains("speed")) a.speed = float(number(j["speed"], "speed"));
        if (j.contains("timeOffset")) a.timeOffset = number(j["timeOffset"], "timeOffset");
        if (j.contains("removedOnCompletion")) a.removedOnCompletion = j["removedOnCompletion"].get<bool>();
        if (j.contains("fill")) {
            std::string f = j["fill"].get<std::string>();
            if (f == "removed") a.fillMode = layer::FillMode::Removed;
            else if (f == "forwards") a.fillMode = layer::FillMode::Forwards;
            else if (f == "backwards") a.fillMode = layer::FillMode::Backwards;
            else if (f == "both") a.fillMode = layer::FillMode::Both;
            else fail("unknown fill \"" + f + "\"");
        }
        if (j.contains("timing")) {
            std::string t = j["timing"].get<std::string>();
            if (t == "linear") a.timingFunction = layer::TimingFunction::linear();
            else if (t == "easeIn") a.timingFunction = layer::TimingFunction::easeIn();
            else if (t == "easeOut") a.timingFunction = layer::TimingFunction::easeOut();
            else if (t == "easeInOut") a.timingFunction = layer::TimingFunction::easeInOut();
            else fail("unknown timing \"" + t + "\"");
        }
    }

    // Builds one animation of the kind named, "basic" when none is. The layer is needed only to
    // learn what kind of value a key path holds, so from, to and keyframe values are checked
    // against it.
    layer::AnimationPtr animation(const layer::Layer& l, const json& j, int depth) {
        if (depth > kMaxDepth) fail("animations: nested too deeply");
        if (!j.is_object()) fail("animation: an object is expected");
        std::string kind = j.value("kind", std::string("basic"));
        layer::AnimationPtr out;
        if (kind == "basic") {
            std::string path = j.at("keyPath").get<std::string>();
            auto a = layer::BasicAnimation::make(path);
            // Either end may be left out, in which case its field is not touched.
            if (j.contains("from")) a->fromValue = value(l, path, j["from"]);
            if (j.contains("to")) a->toValue = value(l, path, j["to"]);
            out = a;
        } else if (kind == "keyframe") {
            std::string path = j.at("keyPath").get<std::string>();
            auto a = layer::KeyframeAnimation::make(path);
            for (const json& v : j.at("values")) a->values.push_back(value(l, path, v));
            if (j.contains("keyTimes"))
                for (const json& v : j["keyTimes"]) a->keyTimes.push_back(number(v, "keyTimes"));
            std::string mode = j.value("mode", std::string("linear"));
            if (mode == "linear") a->calculationMode = layer::CalculationMode::Linear;
            else if (mode == "discrete") a->calculationMode = layer::CalculationMode::Discrete;
            else if (mode == "paced") a->calculationMode = layer::CalculationMode::Paced;
            else if (mode == "cubic") a->calculationMode = layer::CalculationMode::Cubic;
            else fail("unknown mode \"" + mode + "\"");
            out = a;
        } else if (kind == "group") {
            auto g = layer::AnimationGroup::make();
            // Children are read against the same layer as the group, and each gets its own timing
            // through the recursion.
            for (const json& child : j.at("animations")) g->animations.push_back(animation(l, child, depth + 1));
            out = g;
        } else if (kind == "transition") {
            std::string type = j.value("type", std::string("fade"));
            std::string subtype = j.value("subtype", std::string());
            auto t = layer::Transition::typeNamed(type);
            auto s = layer::Transition::subtypeNamed(subtype);
            // Both lookups give an empty result for an unknown name, so they are checked before
            // being dereferenced.
            if (!t) fail("unknown transition type \"" + type + "\"");
            if (!s) fail("unknown transition subtype \"" + subtype + "\"");
            out = layer::Transition::make(*t, *s);
        } else {
            fail("unknown animation kind \"" + kind + "\"");
        }
        // Timing is shared by the four kinds and is applied once, after the kind's own fields.
        timing(*out, j);
        return out;
    }

    Scene& scene_;
    std::string folder_;
};

} // namespace

std::optional<Scene> Scene::parse(const std::string& text, const std::string& folder, std::string* error) {
    // Parsing is asked not to throw; bad syntax yields a discarded value instead, tested on the
    // next line.
    json doc = json::parse(text, nullptr, false);
    if (doc.is_discarded() || !doc.is_object()) {
        if (error) *error = "not a JSON object";
        return std::nullopt;
    }
    Scene scene;
    try {
        Builder b(scene, folder);
        gfx::Point size = point(doc.value("size", json::array({320, 240})), "size");
        // The limits hold for the size in scene units, before the scale is applied. Zero and
        // negative sides fail the first two tests.
        if (!(size.x > 0) || !(size.y > 0) || size.x > kMaxPatternSide || size.y > kMaxPatternSide)
            fail("size out of range");
        scene.size = {size.x, size.y};
        scene.scale = float(number(doc.value("scale", json(1)), "scale"));
        if (!(scene.scale > 0) || scene.scale > 4) fail("scale out of range");
        b.images(doc.value("images", json()));
        // The root is made before any layer so that there is something to attach them to. It is
        // kept apart from the map of ids and covers the whole scene from (0, 0).
        scene.root = layer::Layer::create();
        scene.root->setFrame({0, 0, size.x, size.y});
        if (doc.contains("background")) scene.root->setBackgroundColor(color(doc["background"]));
        if (doc.contains("layers")) {
            if (!doc["layers"].is_array()) fail("layers: a list is expected");
            for (const json& l : doc["layers"]) scene.root->addSublayer(b.layerTree(l, 0));
        }
        // The tree as built is what transitions start from.
        scene.root->setWindowRoot(true);
        // The commit must stay after the whole tree is attached and before the animations and
        // changes. Otherwise the state from before the changes would not have been committed as
        // their starting point.
        layer::Compositor::shared().commit();
        b.animations(doc.value("animations", json()));
        b.changes(doc.value("changes", json()));
    } catch (const Failure& f) {
        if (error) *error = f.message;
        return std::nullopt;
    } catch (const json::exception& e) {
        if (error) *error = e.what();
        return std::nullopt;
    }
    return scene;
}

std::optional<Scene> Scene::load(const std::string& path, std::string* error) {
    // Only a regular file is read (a FIFO is never waited on), up to the size
    // limit.
    std::error_code ec;
    // This test only gives an oversized file its own message. A missing file or one of another
    // type passes on to readText() and is reported below.
    if (std::filesystem::is_regular_file(path, ec) && std::filesystem::file_size(path, ec) > kMaxSceneBytes) {
        if (error) *error = path + " is too large";
        return std::nullopt;
    }
    auto text = base::Files::readText(path, kMaxSceneBytes);
    if (!text) {
        if (error) *error = "cannot read " + path + " (missing, not a regular file, or too large)";
        return std::nullopt;
    }
    std::string folder = std::filesystem::path(path).parent_path().string();
    // Image files are looked up relative to the scene file's folder. A bare name such as
    // "scene.json" has an empty parent path, so the current folder is used.
    return parse(*text, folder.empty() ? "." : folder, error);
}

// Reads a comma-separated list of times, such as "0,0.5,2". One bad item rejects the whole list.
std::optional<std::vector<double>> parseTimes(const std::string& list) {
    std::vector<double> out;
    std::size_t start = 0;
    // The comparison includes the end of the text so that a trailing comma is seen as an empty
    // item: for "1," the second round starts at 2, the length, and the list is refused.
    while (start <= list.size()) {
        std::size_t end = list.find(',', start);
        if (end == std::string::npos) end = list.size();
        std::string item = list.substr(start, end - start);
        double v = 0;
        // from_chars does not depend on the locale and skips no leading blanks, so " 1" is
        // refused. Comparing ptr with the end also refuses trailing text, as in "1s".
        auto [ptr, ec] = std::from_chars(item.data(), item.data() + item.size(), v);
        if (item.empty() || ec != std::errc() || ptr != item.data() + item.size() || !std::isfinite(v) || v < 0)
            return std::nullopt;
        out.push_back(v);
        start = end + 1;
    }
    if (out.empty()) return std::nullopt;
    return out;
}

// Appends the time with three decimals: "intro" at 0.5 gives "intro-t0.500.png".
std::string shotName(const std::string& sceneName, double t) {
    char buf[64];
    std::snprintf(buf, sizeof buf, "-t%.3f.png", t);
    return sceneName + buf;
}

} // namespace layershot
