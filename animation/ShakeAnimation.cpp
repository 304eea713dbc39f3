/*
 * Rocks the layer about its current rotation with an endlessly repeating swing, nested in a group
 * whose duration and repeat count decide when the shaking ends. The rotation read at the start is
 * both the centre of the swing and the value putBack restores.
 */
#include "animation/ShakeAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <limits>
#include <numbers>

void ShakeAnimation::buildRun(ui::View&, layer::Layer& layer) {
    const float r = rotationOf(layer);
    const double five = 5 * std::numbers::pi / 180;
    const float left = static_cast<float>(static_cast<double>(r) + five);
    const float right = static_cast<float>(static_cast<double>(r) - five);
    // Each leg takes a quarter of the duration, so with autoreverse a duration of 2 seconds holds
    // two full swings of 1 second.
    auto swing = KeyframeBuilder::animation("transform.rotation.z", duration / 4.0f, left, right,
                                            easeFunction);
    swing->autoreverses = true;
    // Swings to and fro for as long as the group runs.
    swing->repeatCount = std::numeric_limits<float>::max();

    // The group keeps the platform's fill and removal: it leaves the layer
    // when it completes.
    auto group = layer::AnimationGroup::make();
    group->delegate = weakSelf<Animation>();
    group->duration = duration;
    group->animations = {swing};
    if (times > 0) group->repeatCount = times;
    // Tested after the count so that looping wins: times 3 repeats three times, but endlessly if
    // isLoop is set.
    if (isLoop || times == 0) group->repeatCount = std::numeric_limits<float>::infinity();
    group->beginTime = 0;

    containerRotation = r;
    animationRotation = r;
    addRun(layer, *group, kLayerKey);
    layer.setOpacity(1.0f);
}

void ShakeAnimation::putBack(ui::View&, layer::Layer& layer) {
    setRotation(layer, containerRotation);
}
