#pragma once
// Spins the object in its plane by an authored angle ("ANIMATION_SPIN"),
// at constant opacity. Layer key "scaleAnimation", shared with the zoom:
// one replaces the other on a layer.
#include "animation/Animation.h"

class ClockRotateAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ClockRotateAnimation() = default;

public:
    static constexpr std::array<std::string_view, 1> kTypeNames{"ANIMATION_SPIN"};
    static constexpr const char* kLayerKey = "scaleAnimation";

    // Degrees from "CustomProperties"; positive turns clockwise on screen.
    float angle = 0;

    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The rotation and the authored opacity.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
