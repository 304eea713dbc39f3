#pragma once
// The wiggle of editable items: under the key "wiggle", "transform.rotation.z"
// runs through 0, 0.05, 0, −0.05, 0 radians in 0.25 s, repeating for ever.
// Removing the key stops it.
#include <string>

namespace layer {

class Layer;

inline const std::string kWiggleKey = "wiggle";

void wiggle(Layer& layer);

} // namespace layer
