/*
 * Animates the opacity alone, between 0 and the authored alpha, in the direction that decode took
 * from the type name.
 */
#include "animation/FadeInAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void FadeInAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    isRevser = isReversedType(data, kForwardName);
}

void FadeInAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    const float a = entityAlpha();
    const float from = isRevser ? a : 0.0f;
    const float to = isRevser ? 0.0f : a;

    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;
    // The frame is read with the rotation at 0, so animationRect is upright; the saved rotation is
    // set again straight after.
    setRotation(layer, 0);
    animationRect = v.frame();
    setRotation(layer, containerRotation);

    auto fade = KeyframeBuilder::animation("opacity", duration, from, to, easeFunction);
    configureRun(*fade);
    addRun(layer, *fade, kLayerKey);
}

void FadeInAnimation::keep() {
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

// The authored opacity returns after a fade out as well. The rotation comes from the last
// buildRun.
void FadeInAnimation::putBack(ui::View&, layer::Layer& layer) {
    setRotation(layer, containerRotation);
    layer.setOpacity(entityAlpha());
}
