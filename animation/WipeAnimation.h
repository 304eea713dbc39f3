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
    BOOKLOOM_MADE_BY_MAKE;

protected:
    WipeAnimation() = default;

public:
    // The four type names, in the order of the sides "UP", "DOWN", "LEFT"
    // and "RIGHT".
    static constexpr std::array<std::string_view, 4> kTypeNames{"WIPEOUT_UP", "WIPEOUT_DOWN",
                                                                "WIPEOUT_LEFT", "WIPEOUT_RIGHT"};
    static constexpr const char* kLayerKey = "Wipe";

    // The edge the wipe works from, read from the type name; none for a
    // type name of another class (the run then builds nothing).
    enum class Side { None, Up, Down, Left, Right };

    // "UP", "DOWN", "LEFT" or "RIGHT".
    std::string aspect;
    Side side = Side::None;
    // YES for an entrance (the object wipes in), NO for an exit.
    bool isWipeOut = false;
    // Wall-clock time of the latest play step, resumes included.
    double lastPlayDate = 0;

    void decode(const std::optional<xml::Node>& data) override;
    // After an exit the view is hidden; after an entrance nothing changes.
    void keep() override;

protected:
    // Notes the time of every play step.
    bool beginStartStep() override;
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The frame as read (upright) and the rotation; the opacity stays, and
    // a view an exit hid stays hidden.
    void putBack(ui::View& view, layer::Layer& layer) override;
};
