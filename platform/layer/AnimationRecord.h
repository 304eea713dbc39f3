#pragma once
// One animation attached to a layer, with its event state. Shared between
// the layer (while attached) and the compositor (until its stop is
// delivered).
#include "platform/layer/Animation.h"
#include "platform/layer/LayerState.h"

#include <cstdint>
#include <memory>
#include <string>

namespace layer {

class Layer;

struct AnimationRecord {
    std::string key;
    std::shared_ptr<Animation> animation;   // the layer's own copy
    double begin = 0;                       // in the layer's local time
    std::uint64_t order = 0;                // global add order
    std::weak_ptr<Layer> layer;
    bool isTransition = false;
    std::shared_ptr<const LayerSnapshot> from;   // transitions only

    bool attached = true;
    bool startDetected = false;
    bool stopDetected = false;
};

} // namespace layer
