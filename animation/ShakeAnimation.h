#pragma once
// Swings the object five degrees to each side of its rotation
// ("ANIMATION_SEESAW"): two full swings per run, in quarter-run legs, then
// the object shows its own rotation again. The run also sets the layer's
// opacity to 1. Layer key "shakeAnimation".
#include "animation/Animation.h"

class ShakeAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ShakeAnimation() = default;

public:
    static constexpr std::array<std::string_view, 1> kTypeNames{"ANIMATION_SEESAW"};
    static constexpr const char* kLayerKey = "shakeAnimation";

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The rotation only (the opacity of 1 stays).
    void putBack(ui::View& view, layer::Layer& layer) override;
};
