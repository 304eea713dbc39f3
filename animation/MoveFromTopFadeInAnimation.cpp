/*
 * Binds a vertical fading glide to the MoveSupport templates, passing the same constant travel to
 * decoding, playing and resetting.
 */
#include "animation/MoveFromTopFadeInAnimation.h"

#include "animation/MoveSupport.h"

namespace {
// Downwards along y; only the start frame is read, as the view reports it.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::Y, MoveSupport::Way::Plus,
                                      MoveSupport::Start::Frame};
}  // namespace

void MoveFromTopFadeInAnimation::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

void MoveFromTopFadeInAnimation::playHandler() { MoveSupport::playFloat(*this, kTravel); }

void MoveFromTopFadeInAnimation::keep() { MoveSupport::keepFloat(*this); }

// The rotation is neither recorded by the play step nor written here, because this travel reads
// the frame only.
void MoveFromTopFadeInAnimation::reset() { MoveSupport::resetFloat(*this, kTravel); }

// Removes just the run under this class's key, whereas reset clears every animation on the layer.
void MoveFromTopFadeInAnimation::teardown() {
    if (auto layer = boundLayer()) layer->removeAnimation(kLayerKey);
    Animation::teardown();
}
