#include "animation/WipeAnimation.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

void WipeAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const std::string type = childText(data, "AnimationType").value_or("");
    const std::string enterOrQuit = childText(data, "AnimationEnterOrQuit").value_or("");
    static const std::pair<const char*, const char*> names[] = {
        {"WIPEOUT_UP", "UP"}, {"WIPEOUT_DOWN", "DOWN"}, {"WIPEOUT_LEFT", "LEFT"}, {"WIPEOUT_RIGHT", "RIGHT"}};
    for (const auto& [name, side] : names) {
        if (type != name) continue;
        isWipeOut = enterOrQuit != "OUT_FLAG";
        aspect = side;
    }
}

void WipeAnimation::playHandler() {
    lastPlayDate = base::RunLoop::main().wallNow();
    if (isPaused) {
        Animation::playHandler();
        return;
    }
    Animation::playHandler();
    auto v = view();
    if (!v) return;
    auto& layer = *v->layer();

    // The start frame is read upright, as reset writes it, so a turned
    // object gets back its own size rather than the box around its turn.
    containerRect = unrotatedFrame(*v);
    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;

    const bool vertical = aspect == "UP" || aspect == "DOWN";
    const bool horizontal = aspect == "LEFT" || aspect == "RIGHT";
    if (!vertical && !horizontal) return;
    // The edge the picture is uncovered from: UP and LEFT displace towards
    // larger coordinates, DOWN and RIGHT towards smaller ones.
    const float k = aspect == "UP" || aspect == "LEFT" ? 1.0f : -1.0f;
    const gfx::Rect frame = v->frame();
    const float p = vertical ? layer.position().y : layer.position().x;
    const float s = vertical ? frame.size.height : frame.size.width;

    auto move = layer::BasicAnimation::make(vertical ? "position.y" : "position.x");
    auto wipe = layer::BasicAnimation::make(vertical ? "contentsRect.origin.y" : "contentsRect.origin.x");
    move->duration = duration;
    wipe->duration = duration;
    if (isWipeOut) {
        move->fromValue = layer::PropertyValue(p + k * s);
        move->toValue = layer::PropertyValue(p);
        wipe->fromValue = layer::PropertyValue(k);
        wipe->toValue = layer::PropertyValue(0.0f);
    } else {
        move->fromValue = layer::PropertyValue(p);
        move->toValue = layer::PropertyValue(p + k * s);
        wipe->fromValue = layer::PropertyValue(0.0f);
        wipe->toValue = layer::PropertyValue(k);
    }

    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {move, wipe};
    addRun(layer, *group, kLayerKey);
}

void WipeAnimation::keep() {
    if (isWipeOut) return;
    if (auto v = view()) v->setHidden(true);
}

void WipeAnimation::reset() {
    if (auto v = view()) {
        auto& layer = *v->layer();
        setRotation(layer, 0);
        v->setFrame(containerRect);
        setRotation(layer, containerRotation);
        clearLayer(layer);
    }
    isPaused = false;
    isPlaying = false;
}
