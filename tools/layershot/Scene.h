#pragma once
// A scene description for layershot: a layer tree, the pictures it shows,
// the animations and transitions added to it and the model changes made
// after them. Loading builds the tree, commits it (the state transitions
// start from), adds the animations in order, then applies the changes, all
// at media time 0.
//
//   {
//     "size": [w, h], "scale": 1,
//     "images": {
//       "photo": {"file": "photo.png"},                  next to the scene
//       "tiles": {"pattern": "checker", "size": [w, h], "cell": 16,
//                 "colors": ["#204080", "#e0e8f0"]},
//       "sky":   {"pattern": "gradient", "size": [w, h],
//                 "colors": ["#ff8000", "#2040ff"]},      left to right
//       "red":   {"pattern": "solid", "size": [w, h], "colors": ["#ff0000"]}
//     },
//     "layers": [ {"id": "card", "kind": "plain" | "transform",
//                  "frame": [x, y, w, h], "image": "tiles",
//                  "gravity": "resize" | "center" | ...,
//                  "transform": [{"perspective": -0.002},
//                                {"rotate": [angle, x, y, z]},
//                                {"scale": [sx, sy]}, {"translate": [tx, ty]}],
//                  <any key path>: <value>,   e.g. "opacity": 0.5,
//                                             "backgroundColor": "#ffffff80",
//                                             "contentsRect": [0, 0, 1, 1]
//                  "sublayers": [ ... ]} ],
//     "animations": [
//       {"layer": "card", "key": "fade", "kind": "basic",
//        "keyPath": "opacity", "from": 1, "to": 0, "duration": 1,
//        "beginTime": 0, "timing": "linear" | "easeIn" | "easeOut" |
//        "easeInOut", "repeatCount": 1, "autoreverses": false,
//        "fill": "removed" | "forwards" | "backwards" | "both",
//        "removedOnCompletion": true},
//       {"kind": "keyframe", "keyPath": ..., "values": [...],
//        "keyTimes": [...], "mode": "linear" | "discrete" | "paced" | "cubic"},
//       {"kind": "group", "animations": [...], ...timing},
//       {"kind": "transition", "type": "push", "subtype": "fromRight", ...timing}
//     ],
//     "changes": [ {"layer": "card", "set": {<key path>: <value>, "image": "photo"}} ]
//   }
//
// Values follow the kind of the property: numbers, flags, [x, y] points,
// [w, h] sizes, [x, y, w, h] rectangles, colours ("#rgb", "#rrggbb",
// "#rrggbbaa", [r, g, b, a] or a name such as "white"), transforms (a list
// of steps as above, the first applied first, or {"matrix": [16 numbers]})
// and pictures (an image name). The layer ids "root" and "" are the canvas.
#include "platform/base/Object.h"
#include "platform/gfx/Image.h"
#include "platform/layer/Layer.h"

#include <map>
#include <optional>
#include <string>
#include <vector>

namespace layershot {

struct Scene {
    gfx::Size size;
    float scale = 1;
    // The canvas: a plain layer of `size` at the origin.
    base::Strong<layer::Layer> root;
    std::map<std::string, base::Strong<layer::Layer>> layers;
    std::map<std::string, gfx::ImagePtr> images;

    // Reads and builds a scene; none with a message when the file is
    // missing or malformed. Picture files are looked up inside the scene's
    // folder only.
    static std::optional<Scene> load(const std::string& path, std::string* error = nullptr);
    static std::optional<Scene> parse(const std::string& text, const std::string& folder,
                                      std::string* error = nullptr);
};

// Times such as "0,0.25,1.5"; none when one is not a finite number ≥ 0.
std::optional<std::vector<double>> parseTimes(const std::string& list);
// The PNG name for a scene at a time: "<scene>-t<time with 3 decimals>.png".
std::string shotName(const std::string& sceneName, double t);

} // namespace layershot
