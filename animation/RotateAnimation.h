#pragma once
// Flips the object about its vertical axis in depth, one and a half turns,
// while it fades in ("ANIMATION_ROTATEIN") or out ("ANIMATION_ROTATEOUT").
// The layer gains a perspective and is drawn in front of its siblings.
// Layer key "rotateAnimation".
#include "animation/Animation.h"

class RotateAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RotateAnimation() = default;

public:
    static constexpr const char* kForwardName = "ANIMATION_ROTATEIN";
    static constexpr const char* kReversedName = "ANIMATION_ROTATEOUT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "rotateAnimation";
    // Depth given to the flip (the transform's m34 entry).
    static constexpr float kPerspective = 0.002f;
    // Draws the flipping object in front of its sibling layers.
    static constexpr float kFrontZPosition = 250000;

    // Writes only the end opacity.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The rotation only: opacity, frame, perspective and depth stay.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
