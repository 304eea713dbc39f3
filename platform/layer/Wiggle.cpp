/*
 * Builds a rotation whose first and last values are both 0, so one repeat joins the next without a
 * jump.
 */
#include "platform/layer/Wiggle.h"

#include "platform/layer/KeyframeAnimation.h"
#include "platform/layer/Layer.h"

#include <limits>

namespace layer {

void wiggle(Layer& layer) {
    KeyframeAnimation a("transform.rotation.z");
    a.values = {0.0, 0.05, 0.0, -0.05, 0.0};
    a.duration = 0.25;
    a.repeatCount = std::numeric_limits<float>::infinity();
    layer.addAnimation(a, kWiggleKey);
}

} // namespace layer
