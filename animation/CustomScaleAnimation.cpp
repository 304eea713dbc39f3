#include "animation/CustomScaleAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void CustomScaleAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const std::string kind = childText(data, "AnimationType").value_or("");
    if (kind == "SCALE_HORZ" || kind == "SCALE_VERT" || kind == "SCALE_ALL") {
        const std::string rule = childText(data, "CustomProperties").value_or("");
        if (rule == "Min")
            type = "MIN";
        else if (rule == "Max")
            type = "MAX";
        else if (rule == "MinMax")
            type = "MINMAX";
        else if (rule == "MaxMax")
            type = "MAXMAX";
        else
            type = rule;
    }
    if (kind == "SCALE_HORZ")
        aspect = "WIDTH";
    else if (kind == "SCALE_ALL")
        aspect = "BOTH";
    else
        aspect = "Height";
}

void CustomScaleAnimation::playHandler() {
    if (isPaused) {
        Animation::playHandler();
        return;
    }
    Animation::playHandler();
    auto v = view();
    if (!v) return;
    auto& layer = *v->layer();

    // A side marked -1 keeps its size.
    if (aspect == "BOTH") {
        widthScale = 1;
        heightScale = 1;
    } else if (aspect == "WIDTH") {
        widthScale = 1;
        heightScale = -1;
    } else {
        widthScale = -1;
        heightScale = 1;
    }
    auto applyRule = [&](float& factor) {
        if (!(factor > 0)) return;
        if (type == "MIN")
            factor /= 3;
        else if (type == "MINMAX")
            factor /= 6;
        else if (type == "MAX")
            factor *= 3;
        else if (type == "MAXMAX")
            factor *= 6;
        else
            factor *= base::readFloat(type);
    };
    applyRule(widthScale);
    applyRule(heightScale);
    if (widthScale < 0) widthScale = 1;
    if (heightScale < 0) heightScale = 1;

    const float w = layer.bounds().size.width;
    const float h = layer.bounds().size.height;
    const float a = entityAlpha();
    auto width = KeyframeBuilder::animation("bounds.size.width", duration, w, w * widthScale,
                                            easeFunction);
    auto height = KeyframeBuilder::animation("bounds.size.height", duration, h, h * heightScale,
                                             easeFunction);

    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;
    setRotation(layer, 0);
    containerRect = v->frame();
    animationRect = gfx::Rect(animationRect.origin.x, animationRect.origin.y, w * widthScale,
                              h * heightScale);
    centernPoint = v->center();
    setRotation(layer, containerRotation);

    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {width, height, holdAnimation("opacity", a, a)};
    addRun(layer, *group, kLayerKey);
}

void CustomScaleAnimation::reset() {
    if (auto v = view()) {
        auto& layer = *v->layer();
        layer.removeAllAnimations();
        // The start frame was read upright, so it is written upright.
        setUnrotatedFrame(*v, containerRect);
        setRotation(layer, containerRotation);
        resetTiming(layer);
    }
    isPaused = false;
    isPlaying = false;
}
