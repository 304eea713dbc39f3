#include "animation/MoveFromBottomFadeInAnimation.h"

#include "animation/AnimationDecoder.h"
#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void MoveFromBottomFadeInAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const float distance = base::readFloat(childText(data, "CustomProperties").value_or(""));
    value = base::formatC("%f", static_cast<double>(distance * AnimationDecoder::getSY()));
    isRevser = isReversedType(data, kForwardName);
}

void MoveFromBottomFadeInAnimation::playHandler() {
    if (isPaused) {
        Animation::playHandler();
        return;
    }
    Animation::playHandler();
    auto v = view();
    if (!v) return;
    auto& layer = *v->layer();

    const float p = layer.position().y;
    const float d = base::readFloat(value);
    const float start = isRevser ? p : p + d;
    const float end = isRevser ? p - d : p;

    const float a = entityAlpha();
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {KeyframeBuilder::animation("position.y", duration, start, end, easeFunction),
                         KeyframeBuilder::animation("opacity", duration, isRevser ? a : 0.0f,
                                                    isRevser ? 0.0f : a, easeFunction)};

    containerRotation = rotationOf(layer);
    setRotation(layer, 0);
    containerRect = v->frame();
    setRotation(layer, containerRotation);

    addRun(layer, *group, kLayerKey);
}

void MoveFromBottomFadeInAnimation::keep() {
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

void MoveFromBottomFadeInAnimation::reset() {
    if (auto v = view()) {
        auto& layer = *v->layer();
        // The start frame was read upright, so it is written upright; the
        // rotation stays as it is.
        setUnrotatedFrame(*v, containerRect);
        layer.removeAllAnimations();
        layer.setOpacity(entityAlpha());
        resetTiming(layer);
    }
    isPaused = false;
    isPlaying = false;
}

void MoveFromBottomFadeInAnimation::teardown() {
    if (auto layer = boundLayer()) layer->removeAnimation(kLayerKey);
    Animation::teardown();
}
