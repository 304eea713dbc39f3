/*
 * Runs rotation, width, height and opacity together in one group, using the layer's current state
 * as the home end of each track. The rotation is recorded as the run is built, and putBack relies
 * on that value.
 */
#include "animation/RotateMoveInAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <numbers>

void RotateMoveInAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    isRevser = isReversedType(data, kForwardName);
}

void RotateMoveInAnimation::buildRun(ui::View&, layer::Layer& layer) {
    const float r = rotationOf(layer);
    // A layer at rotation 0 enters from π/2 back to 0, and leaves from 0 to π/2.
    const float turned = static_cast<float>(static_cast<double>(r) + std::numbers::pi / 2);
    const float w = layer.bounds().size.width;
    const float h = layer.bounds().size.height;
    const float a = entityAlpha();
    // Into the place (in) or out of it (out).
    auto track = [&](const char* keyPath, float away, float home) {
        return KeyframeBuilder::animation(keyPath, duration, isRevser ? home : away,
                                          isRevser ? away : home, easeFunction);
    };

    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    // The sizes shrink to 1, not 0, so a width of 200 runs 1 to 200 on entry and 200 to 1 on exit.
    group->animations = {track("transform.rotation", turned, r), track("bounds.size.width", 1, w),
                         track("bounds.size.height", 1, h), track("opacity", 0, a)};

    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;
    addRun(layer, *group, kLayerKey);
}

void RotateMoveInAnimation::keep() {
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

// No size is written because the run animates the bounds without this class setting them.
void RotateMoveInAnimation::putBack(ui::View&, layer::Layer& layer) {
    setRotation(layer, containerRotation);
    layer.setOpacity(entityAlpha());
}
