#pragma once
// Fades the object in ("ANIMATION_FADEIN": opacity 0 to the authored alpha)
// or out ("ANIMATION_FADEOUT": alpha to 0). Layer key "fadein".
#include "animation/Animation.h"

class FadeInAnimation : public Animation {
public:
    static constexpr const char* kForwardName = "ANIMATION_FADEIN";
    static constexpr const char* kReversedName = "ANIMATION_FADEOUT";
    static constexpr const char* kLayerKey = "fadein";

    void playHandler() override;
    void reset() override;
    // Writes only the end opacity: 0 after a fade out, the alpha otherwise.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;
};
