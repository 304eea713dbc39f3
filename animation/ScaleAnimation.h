#pragma once
// Grows the object from nothing to its size while it fades in
// ("ANIMATION_ZOOMOUT"), or shrinks it to nothing while it fades out
// ("ANIMATION_ZOOMIN"). The size changes through the layer's bounds, so the
// object grows and shrinks about its anchor point. Layer key
// "scaleAnimation".
#include "animation/Animation.h"

class ScaleAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    ScaleAnimation() = default;

public:
    static constexpr const char* kForwardName = "ANIMATION_ZOOMOUT";
    static constexpr const char* kReversedName = "ANIMATION_ZOOMIN";
    static constexpr std::array<std::string_view, 2> kTypeNames{kForwardName, kReversedName};
    static constexpr const char* kLayerKey = "scaleAnimation";

    // Writes only the end opacity; the object keeps its full size.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The authored opacity, the frame as read (with the turn applied) and
    // the rotation.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
