/*
 * Hands every step of a fading glide to the MoveSupport templates with one constant travel, so
 * playing and resetting agree on how the frame is read.
 */
#include "animation/MoveFromRightFadeInAnimation.h"

#include "animation/MoveSupport.h"

namespace {
// Rightwards along x; the start frame is read and written back upright.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::X, MoveSupport::Way::Plus,
                                      MoveSupport::Start::RotationAndUprightFrame};
}  // namespace

void MoveFromRightFadeInAnimation::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

// With the layer at x 300 and a distance of 100, the entrance runs 200 to 300 and the exit 300 to
// 400.
void MoveFromRightFadeInAnimation::playHandler() { MoveSupport::playFloat(*this, kTravel); }

void MoveFromRightFadeInAnimation::keep() { MoveSupport::keepFloat(*this); }

void MoveFromRightFadeInAnimation::reset() { MoveSupport::resetFloat(*this, kTravel); }

void MoveFromRightFadeInAnimation::teardown() {
    if (auto layer = boundLayer()) layer->removeAnimation(kLayerKey);
    Animation::teardown();
}
