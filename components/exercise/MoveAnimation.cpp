/*
 * Slides a view by animating its layer's position.x, leaving the layer's own position alone.
 * play() takes side and distance from outward(), which the reverse class overrides with the other
 * sign.
 */
#include "components/exercise/MoveAnimation.h"

#include "platform/layer/AnimationGroup.h"
#include "platform/layer/BasicAnimation.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

namespace {
constexpr double kDuration = 0.5;
constexpr float kDistance = 20.0f;
} // namespace

MoveAnimation::MoveAnimation() = default;
MoveAnimation::~MoveAnimation() = default;

float MoveAnimation::outward() const { return -kDistance * scaleW; }

void MoveAnimation::play() {
    auto v = view();
    if (!v) return;
    const auto& layer = v->layer();
    layer->removeAllAnimations();
    const double x = layer->position().x;
    const double moved = x + double(outward());

    auto slide = layer::BasicAnimation::make("position.x");
    slide->duration = kDuration;
    // With x = 100 and scaleW = 0.5, outward() is -10 and moved is 90: the slide out runs 100 to
    // 90, the slide back 90 to 100.
    slide->fromValue = layer::PropertyValue(isRevser ? x : moved);
    slide->toValue = layer::PropertyValue(isRevser ? moved : x);

    auto group = layer::AnimationGroup::make();
    group->animations.push_back(slide);
    group->duration = kDuration;
    group->repeatCount = 1;
    // These two settings hold the end value on screen; without them the view would jump back to x
    // after sliding out.
    group->fillMode = layer::FillMode::Forwards;
    group->removedOnCompletion = false;
    layer->addAnimation(*group, kKey);
}

MoveAnimationReverse::MoveAnimationReverse() = default;
MoveAnimationReverse::~MoveAnimationReverse() = default;

float MoveAnimationReverse::outward() const { return kDistance * scaleW; }
