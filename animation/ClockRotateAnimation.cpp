/*
 * Turns the layer from its present rotation by the decoded angle while a second track holds the
 * opacity. buildRun records the start and end rotations, and putBack relies on that recorded
 * start, so it belongs after a run has been built.
 */
#include "animation/ClockRotateAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <numbers>

void ClockRotateAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    angle = base::readFloat(childText(data, "CustomProperties").value_or(""));
}

void ClockRotateAnimation::buildRun(ui::View&, layer::Layer& layer) {
    const float r = rotationOf(layer);
    // Degrees become radians on top of the present rotation: from r = 0, an angle of 90 ends at
    // about 1.571.
    const float end = static_cast<float>(static_cast<double>(r) +
                                         static_cast<double>(angle) * std::numbers::pi / 180);
    auto spin = KeyframeBuilder::animation("transform.rotation", duration, r, end, easeFunction);
    containerRotation = r;
    animationRotation = end;
    // The spin holds its end value once its own duration has passed, instead of dropping out.
    spin->fillMode = layer::FillMode::Forwards;
    spin->removedOnCompletion = false;

    const float a = entityAlpha();
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {spin, holdAnimation("opacity", a, a)};
    addRun(layer, *group, kLayerKey);
}

void ClockRotateAnimation::putBack(ui::View&, layer::Layer& layer) {
    setRotation(layer, containerRotation);
    layer.setOpacity(entityAlpha());
}
