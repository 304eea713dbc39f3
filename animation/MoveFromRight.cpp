#include "animation/MoveFromRight.h"

#include "animation/MoveSupport.h"

namespace {
// Leftwards along x; the start frame is read as the view reports it and
// reset puts the rotation back too.
constexpr MoveSupport::Travel kTravel{MoveSupport::Axis::X, MoveSupport::Way::Minus,
                                      MoveSupport::Start::RotationAndFrame};
}  // namespace

void MoveFromRight::decode(const std::optional<xml::Node>& data) {
    MoveSupport::decode(*this, data, kTravel);
}

void MoveFromRight::playHandler() { MoveSupport::playMove(*this, kTravel); }

void MoveFromRight::reset() { MoveSupport::resetMove(*this, kTravel); }
