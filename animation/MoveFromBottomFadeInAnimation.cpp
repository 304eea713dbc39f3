/*
 * Hands decoding, playing, keeping and resetting to MoveSupport, with one constant that sets the
 * axis, direction and reading of the start frame.
 */
#include "animation/MoveFromBottomFadeInAnimation.h"

#include "animation/MoveSupport.h"

namespace {
// Upwards along y; the start frame is read and written back upright.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::Y, MoveSupport::Way::Minus,
                                      MoveSupport::Start::RotationAndUprightFrame};
}  // namespace

void MoveFromBottomFadeInAnimation::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

void MoveFromBottomFadeInAnimation::playHandler() { MoveSupport::playFloat(*this, kTravel); }

void MoveFromBottomFadeInAnimation::keep() { MoveSupport::keepFloat(*this); }

void MoveFromBottomFadeInAnimation::reset() { MoveSupport::resetFloat(*this, kTravel); }

// The run is taken off the layer before the base class tears down; with no layer bound, only the
// base step happens.
void MoveFromBottomFadeInAnimation::teardown() {
    if (auto layer = boundLayer()) layer->removeAnimation(kLayerKey);
    Animation::teardown();
}
