#pragma once
// Glides the object rightwards into its place from the authored distance
// while it fades in ("FLOATIN_RIGHT"), or rightwards away from its place
// while it fades out ("FLOATOUT_RIGHT"). Along x; the start frame is read
// and written back upright. Layer key "moveFromRightFadeIn".
#include "animation/TravelAnimation.h"

class MoveFromRightFadeInAnimation : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromRightFadeInAnimation()
        : TravelAnimation({Kind::Float, Axis::X, Way::Plus, Start::RotationAndUprightFrame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "FLOATIN_RIGHT";
    static constexpr const char* kReversedName = "FLOATOUT_RIGHT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromRightFadeIn";

};
