#include "animation/MoveFromUp.h"

#include "animation/MoveSupport.h"

namespace {
// Downwards along y; the start frame is read as the view reports it and
// reset puts the rotation back too.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::Y, MoveSupport::Way::Plus,
                                      MoveSupport::Start::RotationAndFrame};
}  // namespace

void MoveFromUp::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

void MoveFromUp::playHandler() { MoveSupport::playMove(*this, kTravel); }

void MoveFromUp::reset() { MoveSupport::resetMove(*this, kTravel); }
