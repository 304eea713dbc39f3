#pragma once
// Glides the object downwards into its place from the authored distance
// while it fades in ("FLOATIN_DOWN"), or downwards away from its place while
// it fades out ("FLOATOUT_DOWN"). Along y; only the start frame is read, as
// the view reports it. Layer key "moveFromTopFadeIn".
#include "animation/TravelAnimation.h"

class MoveFromTopFadeInAnimation : public TravelAnimation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    MoveFromTopFadeInAnimation()
        : TravelAnimation({Kind::Float, Axis::Y, Way::Plus, Start::Frame},
                          kForwardName, kLayerKey) {}

public:
    static constexpr const char* kForwardName = "FLOATIN_DOWN";
    static constexpr const char* kReversedName = "FLOATOUT_DOWN";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "moveFromTopFadeIn";

};
