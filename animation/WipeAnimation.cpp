/*
 * Wipes a layer in or out by animating its position and the origin of its contents rectangle
 * together. decode picks the side and tells entrance from exit, and buildRun records the start
 * state and adds both parts as one group. keep then hides the view after an exit, while putBack
 * restores the recorded frame and rotation.
 */
#include "animation/WipeAnimation.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <iterator>

void WipeAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const std::string type = childText(data, "AnimationType").value_or("");
    const std::string enterOrQuit = childText(data, "AnimationEnterOrQuit").value_or("");
    struct Named {
        Side side;
        const char* text;
    };
    static constexpr Named sides[] = {
        {Side::Up, "UP"}, {Side::Down, "DOWN"}, {Side::Left, "LEFT"}, {Side::Right, "RIGHT"}};
    // Sides and type names are paired by index; this checks only that the counts match, so the
    // order must be kept by hand.
    static_assert(std::size(sides) == kTypeNames.size());
    for (std::size_t k = 0; k < kTypeNames.size(); ++k) {
        if (type != kTypeNames[k]) continue;
        // Anything but "OUT_FLAG", a missing key included, makes an entrance.
        isWipeOut = enterOrQuit != "OUT_FLAG";
        side = sides[k].side;
        aspect = sides[k].text;
    }
}

bool WipeAnimation::beginStartStep() {
    lastPlayDate = base::RunLoop::main().wallNow();
    return true;
}

void WipeAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    // The start frame is read upright, as reset writes it, so a turned
    // object gets back its own size rather than the box around its turn.
    containerRect = unrotatedFrame(v);
    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;

    // Leaves only after the start state is recorded, so putBack has values even when no run is
    // built.
    if (side == Side::None) return;
    const bool vertical = side == Side::Up || side == Side::Down;
    // The edge the picture is uncovered from: UP and LEFT displace towards
    // larger coordinates, DOWN and RIGHT towards smaller ones.
    const float k = side == Side::Up || side == Side::Left ? 1.0f : -1.0f;
    const gfx::Rect frame = v.frame();
    const float p = vertical ? layer.position().y : layer.position().x;
    const float s = vertical ? frame.size.height : frame.size.width;

    auto move = layer::BasicAnimation::make(vertical ? "position.y" : "position.x");
    auto wipe = layer::BasicAnimation::make(vertical ? "contentsRect.origin.y" : "contentsRect.origin.x");
    // Both parts need the same duration, or the two shifts would stop cancelling midway.
    move->duration = duration;
    wipe->duration = duration;
    // For an unturned object 200 high at position.y 300, an UP entrance moves 500 to 300 while the
    // contents origin goes 1 to 0. Halfway, 100 points of displacement meet an origin of 0.5,
    // which is also 100 points.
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
    // An entrance ends at the layer's own position. An exit ends a full size away, but the layer
    // itself was never moved, so the view must be hidden or it would show again once the animation
    // is gone.
    if (isWipeOut) return;
    if (auto v = view()) v->setHidden(true);
}

void WipeAnimation::putBack(ui::View& v, layer::Layer& layer) {
    setUnrotatedFrame(v, containerRect);
    setRotation(layer, containerRotation);
}
