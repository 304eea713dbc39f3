/*
 * Builds a group that spins the layer about its y axis while its opacity changes, with the
 * direction chosen by the type read in decode. Building a run also changes the layer itself,
 * giving it a perspective transform and a raised z position, and records the rotation that putBack
 * later writes, so a run must be built before it is put back.
 */
#include "animation/RotateAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <numbers>

void RotateAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    isRevser = isReversedType(data, kForwardName);
}

void RotateAnimation::buildRun(ui::View&, layer::Layer& layer) {
    gfx::Transform3D perspective = gfx::Transform3D::identity();
    perspective.m34 = isRevser ? -kPerspective : kPerspective;
    const float pi = static_cast<float>(std::numbers::pi);
    const float twoPi = static_cast<float>(2 * std::numbers::pi);
    // Both directions cover 3π: the entrance goes from π to -2π and ends face on, while the exit
    // starts face on at 2π and ends at -π.
    const float from = isRevser ? twoPi : pi;
    const float to = isRevser ? -pi : -twoPi;
    const float a = entityAlpha();

    auto flip = KeyframeBuilder::animation("transform.rotation.y", duration, from, to, easeFunction);
    auto fade = KeyframeBuilder::animation("opacity", duration, isRevser ? a : 0.0f,
                                           isRevser ? 0.0f : a, easeFunction);
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {flip, fade};

    // The layer keeps its turn in the plane and gains the perspective.
    const float r = rotationOf(layer);
    layer.setTransform(perspective.rotated(r, 0, 0, 1));
    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;

    addRun(layer, *group, kLayerKey);
    layer.setZPosition(kFrontZPosition);
}

void RotateAnimation::keep() {
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

void RotateAnimation::putBack(ui::View&, layer::Layer& layer) {
    setRotation(layer, containerRotation);
}
