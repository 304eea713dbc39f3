/*
 * Resizes a layer by animating its width and height as two separate tracks in one group, next to a
 * constant opacity. decode reduces the texts to a side and a rule, and buildRun turns those into
 * two factors and measures the layer afresh at each play. It also records the frame and rotation
 * that putBack later restores, so a run has to be built before it is undone.
 */
#include "animation/CustomScaleAnimation.h"

#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <algorithm>

void CustomScaleAnimation::decode(const std::optional<xml::Node>& data) {
    Animation::decode(data);
    const std::string kind = childText(data, "AnimationType").value_or("");
    // For a kind outside the three names, type, rule and factor keep the values they had.
    if (std::find(kTypeNames.begin(), kTypeNames.end(), kind) != kTypeNames.end()) {
        // The presets are compared exactly; any other text is a factor.
        struct Preset {
            const char* text;
            const char* name;
            Rule rule;
        };
        static constexpr Preset presets[] = {{"Min", "MIN", Rule::Min},
                                             {"Max", "MAX", Rule::Max},
                                             {"MinMax", "MINMAX", Rule::MinMax},
                                             {"MaxMax", "MAXMAX", Rule::MaxMax}};
        const std::string text = childText(data, "CustomProperties").value_or("");
        type = text;
        rule = Rule::Factor;
        // The text is read as a number even when it is a preset name; the loop below then replaces
        // the rule, and scaled ignores the factor.
        factor = base::readFloat(text);
        for (const Preset& p : presets) {
            if (text != p.text) continue;
            type = p.name;
            rule = p.rule;
        }
    }
    // The last branch takes "SCALE_VERT" and also any unknown or missing kind, so side and aspect
    // are set on every path.
    if (kind == kTypeNames[0]) {
        aspect = "WIDTH";
        side = Side::Width;
    } else if (kind == kTypeNames[2]) {
        aspect = "BOTH";
        side = Side::Both;
    } else {
        aspect = "Height";
        side = Side::Height;
    }
}

// With a unit of 1 the result is the bare factor: "Min" gives about 0.333, "MaxMax" gives 6, and
// the text "1.5" gives 1.5.
float CustomScaleAnimation::scaled(float unit) const {
    switch (rule) {
    case Rule::Min: return unit / 3;
    case Rule::MinMax: return unit / 6;
    case Rule::Max: return unit * 3;
    case Rule::MaxMax: return unit * 6;
    case Rule::Factor: break;
    }
    return unit * factor;
}

void CustomScaleAnimation::buildRun(ui::View& v, layer::Layer& layer) {
    // A side that the run does not change keeps its size; a changed side
    // whose factor comes out negative keeps it too.
    widthScale = side == Side::Height ? 1 : scaled(1);
    heightScale = side == Side::Width ? 1 : scaled(1);
    // A text of "-2" ends up as 1, so the side stays as it is. A factor of 0 passes this test and
    // shrinks the side to nothing.
    if (widthScale < 0) widthScale = 1;
    if (heightScale < 0) heightScale = 1;

    const float w = layer.bounds().size.width;
    const float h = layer.bounds().size.height;
    const float a = entityAlpha();
    auto width = KeyframeBuilder::animation("bounds.size.width", duration, w, w * widthScale,
                                            easeFunction);
    auto height = KeyframeBuilder::animation("bounds.size.height", duration, h, h * heightScale,
                                             easeFunction);

    containerRotation = rotationOf(layer);
    animationRotation = containerRotation;
    // The frame and centre are read with the rotation at 0, so that containerRect is the upright
    // rectangle putBack expects. The old rotation is saved first and set again after the reads.
    setRotation(layer, 0);
    containerRect = v.frame();
    // Only the size is new here; the origin stays what animationRect already held. A 200 by 100
    // layer under "SCALE_HORZ" with "Max" gives 600 by 100.
    animationRect = gfx::Rect(animationRect.origin.x, animationRect.origin.y, w * widthScale,
                              h * heightScale);
    centernPoint = v.center();
    setRotation(layer, containerRotation);

    auto group = layer::AnimationGroup::make();
    configureRun(*group);
    group->animations = {width, height, holdAnimation("opacity", a, a)};
    addRun(layer, *group, kLayerKey);
}

void CustomScaleAnimation::putBack(ui::View& v, layer::Layer& layer) {
    // The start frame was read upright, so it is written upright.
    setUnrotatedFrame(v, containerRect);
    setRotation(layer, containerRotation);
}
