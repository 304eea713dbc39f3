/*
 * Animates the layer's width, height and opacity between zero and their full values in one group,
 * reversing all three for the exit. Building the run records the rotation and frame first, and
 * putBack writes them back, so it depends on a run having been built.
 */
#include "animation/ScaleAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void ScaleAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    isRevser = isReversedType(data, kForwardName);
}

void ScaleAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    const float w = layer.bounds().size.width;
    const float h = layer.bounds().size.height;
    const float a = entityAlpha();
    // Takes only the full value, since the other end is zero for every track: a width of 200 runs
    // 0 to 200, or 200 to 0 when reversed.
    auto track = [&](const char* keyPath, float full) {
        return KeyframeBuilder::animation(keyPath, duration, isRevser ? full : 0.0f,
                                          isRevser ? 0.0f : full, easeFunction);
    };

    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {track("bounds.size.width", w), track("bounds.size.height", h),
                         track("opacity", a)};

    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;
    containerRect = v.frame();

    addRun(layer, *group, kLayerKey);
}

void ScaleAnimation::keep() {
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

void ScaleAnimation::putBack(ui::View& v, layer::Layer& layer) {
    layer.setOpacity(entityAlpha());
    v.setFrame(containerRect);
    setRotation(layer, containerRotation);
}
