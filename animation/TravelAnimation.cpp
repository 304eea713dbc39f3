/*
 * Slides a layer along one axis and holds or fades its opacity in the same group. decode fixes the
 * distance and the direction, buildRun records the start state and adds the group, and keep or
 * putBack later writes to the layer or view itself. putBack restores what buildRun recorded, so
 * the two must agree on how the frame is read.
 */
#include "animation/TravelAnimation.h"

#include "animation/AnimationDecoder.h"
#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

namespace {

using Way = TravelAnimation::Way;

// One step of `distance` from `from` along `way`.
float step(float from, float distance, Way way) {
    return way == Way::Plus ? from + distance : from - distance;
}

Way opposite(Way way) { return way == Way::Plus ? Way::Minus : Way::Plus; }

} // namespace

// Both names are kept as bare pointers, so the strings must outlive the object; teardown still
// uses the layer key.
TravelAnimation::TravelAnimation(const Travel& travel, const char* forwardName, const char* layerKey)
    : _travel(travel), _forwardName(forwardName), _layerKey(layerKey) {}

void TravelAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const float authored = base::readFloat(childText(data, "CustomProperties").value_or(""));
    const float scale = _travel.axis == Axis::X ? AnimationDecoder::getSX() : AnimationDecoder::getSY();
    value = base::formatC("%f", static_cast<double>(authored * scale));
    // Parsed from the rounded text rather than from the product, so the run moves by exactly what
    // value says.
    distance = base::readFloat(value);
    isRevser = isReversedType(data, _forwardName);
}

void TravelAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    // putBack writes containerRotation for a move, so a move needs a start that reads it here.
    if (_travel.start != Start::Frame) containerRotation = rotationOf(layer);
    containerRect = _travel.start == Start::RotationAndUprightFrame ? unrotatedFrame(v) : v.frame();

    // The position along the axis: a move goes one step along its way (the
    // opposite way when reversed); a float comes in from one step behind its
    // place, or (reversed) goes one step on from it.
    const bool x = _travel.axis == Axis::X;
    const float p = x ? layer.position().x : layer.position().y;
    // With p = 100, distance = 30 and way Plus, a move runs 100 to 130, or 100 to 70 reversed; a
    // float runs 70 to 100, or 100 to 130 reversed.
    float from = p;
    float to = p;
    if (_travel.kind == Kind::Move)
        to = step(p, distance, isRevser ? opposite(_travel.way) : _travel.way);
    else if (isRevser)
        to = step(p, distance, _travel.way);
    else
        from = step(p, distance, opposite(_travel.way));

    const float alpha = entityAlpha();
    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    auto position = KeyframeBuilder::animation(x ? "position.x" : "position.y", duration, from, to,
                                               easeFunction);
    if (_travel.kind == Kind::Move)
        group->animations = {position, holdAnimation("opacity", alpha, alpha)};
    else
        group->animations = {position, KeyframeBuilder::animation("opacity", duration,
                                                                  isRevser ? alpha : 0.0f,
                                                                  isRevser ? 0.0f : alpha, easeFunction)};
    addRun(layer, *group, _layerKey);
}

void TravelAnimation::keep() {
    if (_travel.kind == Kind::Move) {
        Animation::keep();
        return;
    }
    // The position needs no write: an entrance ends where the layer already stands, and after an
    // exit the opacity of 0 hides it there.
    if (auto layer = boundLayer()) layer->setOpacity(isRevser ? 0.0f : entityAlpha());
}

void TravelAnimation::putBack(ui::View& v, layer::Layer& layer) {
    if (_travel.start == Start::RotationAndUprightFrame)
        setUnrotatedFrame(v, containerRect);
    else
        v.setFrame(containerRect);
    // Also undoes the 0 that keep leaves after a float's exit.
    layer.setOpacity(entityAlpha());
    if (_travel.kind == Kind::Move) setRotation(layer, containerRotation);
}

void TravelAnimation::teardown() {
    if (_travel.kind == Kind::Float)
        if (auto layer = boundLayer()) layer->removeAnimation(_layerKey);
    Animation::teardown();
}
