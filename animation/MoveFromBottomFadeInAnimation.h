#pragma once
// Glides the object upwards into its place from the authored distance
// while it fades in ("FLOATIN_UP"), or upwards away from its place while it
// fades out ("FLOATOUT_UP").
//
// The distance ("CustomProperties", book units) is turned into points with
// the vertical scale factor when the page is read and kept as text
// ("%f"). The run animates "position.y" from the layer's position when it
// starts. Layer key "moveFromBottomFadeIn".
#include "animation/Animation.h"

class MoveFromBottomFadeInAnimation : public Animation {
public:
    static constexpr const char* kForwardName = "FLOATIN_UP";
    static constexpr const char* kReversedName = "FLOATOUT_UP";
    static constexpr const char* kLayerKey = "moveFromBottomFadeIn";

    // The distance in points, as the text of a float with six decimals.
    std::string value;

    void playHandler() override;
    void reset() override;
    // Writes only the end opacity: 0 after the exit, the alpha otherwise.
    void keep() override;
    void decode(const std::optional<xml::Node>& data) override;

protected:
    void teardown() override;

private:
    friend struct MoveSupport;
};
