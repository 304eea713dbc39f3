#pragma once
// The animations that carry an object along one axis by an authored
// distance: the plain moves (held at the authored opacity, from wherever the
// object stands) and the floats (fading in as they arrive at the object's
// place, or out as they leave it).
//
// Each class only states its direction: the kind of travel, the axis, the
// way its forward variant goes and how its run reads the start state that
// reset puts back. The distance ("CustomProperties", book units) is turned
// into points with the scale factor of the axis when the page is read and
// kept as text ("%f"); the run animates "position.x" or "position.y" from
// the layer's position when it starts, with an opacity part (held for a
// move, faded for a float).
#include "animation/Animation.h"

class TravelAnimation : public Animation {
public:
    // A move goes from where the layer stands; a float arrives at (or, when
    // reversed, leaves) the layer's place.
    enum class Kind { Move, Float };
    enum class Axis { X, Y };
    // The way the forward run goes: towards larger or smaller coordinates.
    enum class Way { Plus, Minus };
    // What a run reads, before it starts, for reset to put back.
    enum class Start {
        Frame,                     // the view's frame only
        RotationAndFrame,          // the rotation and the frame as the view reports it
        RotationAndUprightFrame,   // the rotation and the frame read with no turn
    };
    struct Travel {
        Kind kind;
        Axis axis;
        Way way;
        Start start;
    };

    // The distance in points, as the text of a float with six decimals.
    std::string value;
    // That text read back as a number, once, when the page is read.
    float distance = 0;

    const Travel& travel() const { return _travel; }

    // Reads the common keys, the distance and the type pair.
    void decode(const std::optional<xml::Node>& data) override;
    // A float writes only its end opacity: 0 after the exit, the alpha
    // otherwise. A move keeps what the layer shows.
    void keep() override;

protected:
    TravelAnimation(const Travel& travel, const char* forwardName, const char* layerKey);
    void teardown() override;
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // The frame as it was read (upright when it was read upright, leaving
    // the turn as it is) and the authored opacity; a move also puts back the
    // rotation.
    void putBack(ui::View& view, layer::Layer& layer) override;

private:
    const Travel _travel;
    const char* _forwardName;
    const char* _layerKey;
};
