/*
 * Leaves the work of the float to MoveSupport and supplies the leftward travel that decoding,
 * playing and resetting must share.
 */
#include "animation/MoveFromLeftFadeInAnimation.h"

#include "animation/MoveSupport.h"

namespace {
// Leftwards along x; the start frame is read as the view reports it.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::X, MoveSupport::Way::Minus,
                                      MoveSupport::Start::RotationAndFrame};
}  // namespace

void MoveFromLeftFadeInAnimation::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

void MoveFromLeftFadeInAnimation::playHandler() { MoveSupport::playFloat(*this, kTravel); }

void MoveFromLeftFadeInAnimation::keep() { MoveSupport::keepFloat(*this); }

void MoveFromLeftFadeInAnimation::reset() { MoveSupport::resetFloat(*this, kTravel); }

// Removes only the animation under this class's own key, then lets the base class finish, which
// happens even when no layer is bound.
void MoveFromLeftFadeInAnimation::teardown() {
    if (auto layer = boundLayer()) layer->removeAnimation(kLayerKey);
    Animation::teardown();
}
