#pragma once
// Glides the object upwards into its place from the authored distance
// while it fades in ("FLOATIN_UP"), or upwards away from its place while it
// fades out ("FLOATOUT_UP"). Along y; the start frame is read and written
// back upright. Layer key "moveFromBottomFadeIn".
#include "animation/TravelAnimation.h"

class MoveFromBottomFadeInAnimation : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromBottomFadeInAnimation()
        : TravelAnimation({Kind::Float, Axis::Y, Way::Minus, Start::RotationAndUprightFrame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "FLOATIN_UP";
    static constexpr const char* kReversedName = "FLOATOUT_UP";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromBottomFadeIn";

};
