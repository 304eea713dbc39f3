#pragma once
// Fades the object in ("ANIMATION_FADEIN": opacity 0 to the authored alpha)
// or out ("ANIMATION_FADEOUT": alpha to 0). Layer key "fadein".
#include "animation/Animation.h"

class FadeInAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    FadeInAnimation() = default;

public:
    static constexpr const char* kForwardName = "ANIMATION_FADEIN";
    static constexpr const char* kReversedName = "ANIMATION_FADEOUT";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "fadein";

    // Writes only the end opacity: 0 after a fade out, the alpha otherwise.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The rotation and the authored opacity; the frame is not touched.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
