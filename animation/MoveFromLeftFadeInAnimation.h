#pragma once
// Glides the object leftwards into its place from the authored distance
// while it fades in ("FLOATIN_LEFT"), or leftwards away from its place while
// it fades out ("FLOATOUT_LEFT"). Along x; the start frame is read as the
// view reports it. Layer key "moveFromLeftFadeIn".
#include "animation/TravelAnimation.h"

class MoveFromLeftFadeInAnimation : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromLeftFadeInAnimation()
        : TravelAnimation({Kind::Float, Axis::X, Way::Minus, Start::RotationAndFrame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "FLOATIN_LEFT";
    static constexpr const char* kReversedName = "FLOATOUT_LEFT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromLeftFadeIn";

};
