#pragma once
// Shows or hides the object by a wipe ("WIPEOUT_UP", "WIPEOUT_DOWN",
// "WIPEOUT_LEFT", "WIPEOUT_RIGHT"): the layer moves by its own size along
// one axis while its contents rectangle shifts by the same amount the other
// way, so the picture keeps its place and only the part that shows grows
// from one edge (an entrance) or shrinks towards it (an exit, when
// "AnimationEnterOrQuit" is "OUT_FLAG"). Both run at an even pace. Layer key
// "Wipe".
//
// A finished run ends as every animation's does, however soon it reports:
// a run shorter than its duration ("Repeat" below 1) or resumed near its end
// still reports its end to the container.
#include "animation/Animation.h"

class WipeAnimation : public Animation {
public:
    static constexpr const char* kLayerKey = "Wipe";

    // "UP", "DOWN", "LEFT" or "RIGHT".
    std::string aspect;
    // YES for an entrance (the object wipes in), NO for an exit.
    bool isWipeOut = false;
    // Wall-clock time of the latest play step, resumes included.
    double lastPlayDate = 0;

    void playHandler() override;
    void decode(const std::optional<xml::Node>& data) override;
    // After an exit the view is hidden; after an entrance nothing changes.
    void keep() override;
    void reset() override;
};
