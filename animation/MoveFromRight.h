#pragma once
// Moves the object left by the authored distance ("MOVE_LEFT") or right
// ("MOVE_RIGHT") from wherever it stands, held at its authored opacity.
// Along x; the start frame is read as the view reports it and reset puts
// the rotation back too. Layer key "moveFromRight".
#include "animation/TravelAnimation.h"

class MoveFromRight : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromRight()
        : TravelAnimation({Kind::Move, Axis::X, Way::Minus, Start::RotationAndFrame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "MOVE_LEFT";
    static constexpr const char* kReversedName = "MOVE_RIGHT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromRight";

};
