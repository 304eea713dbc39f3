#pragma once
// Moves the object down by the authored distance ("MOVE_DOWN") or up
// ("MOVE_UP") from wherever it stands, held at its authored opacity. Along
// y; the start frame is read as the view reports it and reset puts the
// rotation back too. Layer key "moveFromUp".
#include "animation/TravelAnimation.h"

class MoveFromUp : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromUp()
        : TravelAnimation({Kind::Move, Axis::Y, Way::Plus, Start::RotationAndFrame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "MOVE_DOWN";
    static constexpr const char* kReversedName = "MOVE_UP";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromUp";

};
