#pragma once
// Changes the object's width ("SCALE_HORZ"), height ("SCALE_VERT") or both
// ("SCALE_ALL") from its size to a multiple of it, at constant opacity. The
// multiple is a preset ("Min" a third, "MinMax" a sixth, "Max" three times,
// "MaxMax" six times) or a factor, from "CustomProperties". Layer key
// "custiomScaleAnimation".
//
// The texts are read into a side and a rule once, when the page is read;
// `type` and `aspect` keep them as the record names them.
#include "animation/Animation.h"

class CustomScaleAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    CustomScaleAnimation() = default;

public:
    static constexpr std::array<std::string_view, 3> kTypeNames{"SCALE_HORZ", "SCALE_VERT", "SCALE_ALL"};
    static constexpr const char* kLayerKey = "custiomScaleAnimation";

    // The sides a run changes.
    enum class Side { Width, Height, Both };
    // How a changed side's factor is worked out.
    enum class Rule { Min, MinMax, Max, MaxMax, Factor };

    // "MIN", "MAX", "MINMAX", "MAXMAX", or the factor text itself.
    std::string type;
    // "WIDTH", "Height" or "BOTH".
    std::string aspect;
    Side side = Side::Height;
    Rule rule = Rule::Factor;
    // The factor of `Rule::Factor`: the text read as a float (0 when it does
    // not begin with a number).
    float factor = 0;
    // Worked out again at every play.
    float widthScale = 0;
    float heightScale = 0;
    // The view's centre when the last run was built; kept only.
    gfx::Point centernPoint;

    void decode(const std::optional<xml::Node>& data) override;

protected:
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The frame as read (upright) and the rotation; the opacity stays.
    void putBack(ui::View& view, layer::Layer& layer) override;

private:
    // A changed side's factor of 1 after the rule.
    float scaled(float unit) const;
};
