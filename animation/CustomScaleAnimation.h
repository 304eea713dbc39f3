#pragma once
// Changes the object's width ("SCALE_HORZ"), height ("SCALE_VERT") or both
// ("SCALE_ALL") from its size to a multiple of it, at constant opacity. The
// multiple is a preset ("Min" a third, "MinMax" a sixth, "Max" three times,
// "MaxMax" six times) or a factor, from "CustomProperties". Layer key
// "custiomScaleAnimation".
#include "animation/Animation.h"

class CustomScaleAnimation : public Animation {
public:
    static constexpr const char* kLayerKey = "custiomScaleAnimation";

    // "MIN", "MAX", "MINMAX", "MAXMAX", or the factor text itself.
    std::string type;
    // "WIDTH", "Height" or "BOTH".
    std::string aspect;
    // Worked out again at every play.
    float widthScale = 0;
    float heightScale = 0;
    // The view's centre when the last run was built; kept only.
    gfx::Point centernPoint;

    void playHandler() override;
    void reset() override;
    void decode(const std::optional<xml::Node>& data) override;
};
