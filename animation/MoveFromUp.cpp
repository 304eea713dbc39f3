#include "animation/MoveFromUp.h"

#include "animation/AnimationDecoder.h"
#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void MoveFromUp::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const float distance = base::readFloat(childText(data, "CustomProperties").value_or(""));
    value = base::formatC("%f", static_cast<double>(distance * AnimationDecoder::getSY()));
    isRevser = isReversedType(data, kForwardName);
}

void MoveFromUp::playHandler() {
    if (isPaused) {
        Animation::playHandler();
        return;
    }
    Animation::playHandler();
    auto v = view();
    if (!v) return;
    auto& layer = *v->layer();

    containerRotation = rotationOf(layer);
    containerRect = v->frame();

    const float p = layer.position().y;
    const float d = base::readFloat(value);
    const float start = isRevser ? p : p;
    const float end = isRevser ? p - d : p + d;

    const float a = entityAlpha();
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    // Held at the authored opacity while it travels.
    group->animations = {KeyframeBuilder::animation("position.y", duration, start, end, easeFunction),
                         holdAnimation("opacity", a, a)};

    addRun(layer, *group, kLayerKey);
}

void MoveFromUp::reset() {
    if (auto v = view()) {
        auto& layer = *v->layer();
        v->setFrame(containerRect);
        layer.removeAllAnimations();
        layer.setOpacity(entityAlpha());
        setRotation(layer, containerRotation);
        resetTiming(layer);
    }
    isPaused = false;
    isPlaying = false;
}
