#pragma once
// Moves the object down by the authored distance ("MOVE_DOWN") or up
// ("MOVE_UP") from wherever it stands, held at its authored opacity.
//
// The distance ("CustomProperties", book units) is turned into points with
// the vertical scale factor when the page is read and kept as text
// ("%f"). The run animates "position.y" from the layer's position when it
// starts. Layer key "moveFromUp".
#include "animation/Animation.h"

class MoveFromUp : public Animation {
public:
    static constexpr const char* kForwardName = "MOVE_DOWN";
    static constexpr const char* kReversedName = "MOVE_UP";
    static constexpr const char* kLayerKey = "moveFromUp";

    // The distance in points, as the text of a float with six decimals.
    std::string value;

    void playHandler() override;
    void reset() override;
    void decode(const std::optional<xml::Node>& data) override;

private:
    friend struct MoveSupport;
};
