#pragma once
// Glides the object rightwards into its place from the authored distance
// while it fades in ("FLOATIN_RIGHT"), or rightwards away from its place while
// it fades out ("FLOATOUT_RIGHT").
//
// The distance ("CustomProperties", book units) is turned into points with
// the horizontal scale factor when the page is read and kept as text
// ("%f"). The run animates "position.x" from the layer's position when it
// starts. Layer key "moveFromRightFadeIn".
#include "animation/Animation.h"

class MoveFromRightFadeInAnimation : public Animation {
public:
    static constexpr const char* kForwardName = "FLOATIN_RIGHT";
    static constexpr const char* kReversedName = "FLOATOUT_RIGHT";
    static constexpr const char* kLayerKey = "moveFromRightFadeIn";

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
