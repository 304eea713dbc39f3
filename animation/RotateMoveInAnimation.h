#pragma once
// Turns the object a quarter turn in its plane into its place while it
// grows from a point and fades in ("ANIMATION_TURNIN"), or out of its place
// while it shrinks to a point and fades out ("ANIMATION_TURNOUT"). Layer key
// "rotateMoveAnimation".
#include "animation/Animation.h"

class RotateMoveInAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    RotateMoveInAnimation() = default;

public:
    static constexpr const char* kForwardName = "ANIMATION_TURNIN";
    static constexpr const char* kReversedName = "ANIMATION_TURNOUT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "rotateMoveAnimation";

    // Writes only the end opacity.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The rotation and the authored opacity.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
