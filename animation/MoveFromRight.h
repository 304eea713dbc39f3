#pragma once
// Moves the object left by the authored distance ("MOVE_LEFT") or right
// ("MOVE_RIGHT") from wherever it stands, held at its authored opacity.
//
// The distance ("CustomProperties", book units) is turned into points with
// the horizontal scale factor when the page is read and kept as text
// ("%f"). The run animates "position.x" from the layer's position when it
// starts. Layer key "moveFromRight".
#include "animation/Animation.h"

class MoveFromRight : public Animation {
public:
    static constexpr const char* kForwardName = "MOVE_LEFT";
    static constexpr const char* kReversedName = "MOVE_RIGHT";
    static constexpr const char* kLayerKey = "moveFromRight";

    // The distance in points, as the text of a float with six decimals.
    std::string value;

    void playHandler() override;
    void reset() override;
    void decode(const std::optional<xml::Node>& data) override;

private:
    friend struct MoveSupport;
};
