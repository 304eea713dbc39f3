#pragma once
// The steps shared by the animations that carry an object along one axis by
// an authored distance: the plain moves (held at the authored opacity, from
// wherever the object stands) and the floats (fading in as they arrive at the
// object's place, or out as they leave it).
//
// Each of those classes keeps its own name, layer key and overrides and hands
// its own object to these steps with a `Travel` that says which axis it uses,
// which way it goes and how it reads the start state that reset puts back.
// The steps reach the class's protected helpers, so each class names
// MoveSupport a friend. Only the sources of those classes include this file.
#include "animation/AnimationDecoder.h"
#include "animation/KeyframeBuilder.h"

#include "platform/base/TextReaders.h"
#include "platform/layer/AnimationGroup.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <memory>
#include <optional>
#include <string>

struct MoveSupport {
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
        Axis axis;
        Way way;
        Start start;
    };

    // The authored distance ("CustomProperties", book units) in points along
    // `axis`, as the text of a float with six decimals.
    static std::string distanceText(const std::optional<std::string>& authored, Axis axis);

    // Reads the common keys, the distance into `value` and the type pair.
    template <class A>
    static void decode(A& a, const std::optional<xml::Node>& data, const Travel& travel) {
        a.Animation::decode(data);
        a.value = distanceText(A::childText(data, "CustomProperties"), travel.axis);
        a.isRevser = A::isReversedType(data, A::kForwardName);
    }

    // A plain move: from where the layer stands, one step along the way
    // (the opposite way when reversed), held at the authored opacity.
    template <class A>
    static void playMove(A& a, const Travel& travel) { play(a, travel, Kind::Move); }

    // A float: into the layer's place from one step behind it while fading
    // in, or (reversed) one step on from its place while fading out.
    template <class A>
    static void playFloat(A& a, const Travel& travel) { play(a, travel, Kind::Float); }

    // Writes only the float's end opacity: 0 after the exit, the alpha otherwise.
    template <class A>
    static void keepFloat(A& a) {
        if (auto layer = a.boundLayer()) layer->setOpacity(a.isRevser ? 0.0f : a.entityAlpha());
    }

    // Removes the run and puts back the frame as it was read (upright when it
    // was read upright, leaving the turn as it is) and the authored opacity;
    // a plain move also puts back the rotation.
    template <class A>
    static void resetMove(A& a, const Travel& travel) { reset(a, travel, true); }
    template <class A>
    static void resetFloat(A& a, const Travel& travel) { reset(a, travel, false); }

private:
    enum class Kind { Move, Float };

    // One step of `distance` from `from` along `way`.
    static float step(float from, float distance, Way way);
    // The reverse of `way`.
    static Way opposite(Way way);

    // The start and end of the position along the axis from the layer's
    // position `p` and the distance `d`.
    struct Span {
        float start;
        float end;
    };
    static Span span(Kind kind, const Travel& travel, bool reversed, float p, float d);

    // The start step of both kinds: resumes a paused run, or reads the start
    // state and adds a run of the position along the axis with its opacity
    // part (held for a move, faded for a float).
    template <class A>
    static void play(A& a, const Travel& travel, Kind kind) {
        const bool resuming = a.isPaused;
        a.Animation::playHandler();
        if (resuming) return;
        auto v = a.view();
        if (!v) return;
        auto& layer = *v->layer();

        if (travel.start != Start::Frame) a.containerRotation = A::rotationOf(layer);
        a.containerRect = travel.start == Start::RotationAndUprightFrame ? A::unrotatedFrame(*v)
                                                                         : v->frame();

        const bool x = travel.axis == Axis::X;
        const Span s = span(kind, travel, a.isRevser, x ? layer.position().x : layer.position().y,
                            base::readFloat(a.value));

        const float alpha = a.entityAlpha();
        auto group = layer::AnimationGroup::make();
        a.configureRun(*group);
        auto position = KeyframeBuilder::animation(x ? "position.x" : "position.y", a.duration,
                                                   s.start, s.end, a.easeFunction);
        if (kind == Kind::Move)
            group->animations = {position, a.holdAnimation("opacity", alpha, alpha)};
        else
            group->animations = {position,
                                 KeyframeBuilder::animation("opacity", a.duration,
                                                            a.isRevser ? alpha : 0.0f,
                                                            a.isRevser ? 0.0f : alpha,
                                                            a.easeFunction)};

        a.addRun(layer, *group, A::kLayerKey);
    }

    template <class A>
    static void reset(A& a, const Travel& travel, bool putRotationBack) {
        if (auto v = a.view()) {
            auto& layer = *v->layer();
            if (travel.start == Start::RotationAndUprightFrame)
                A::setUnrotatedFrame(*v, a.containerRect);
            else
                v->setFrame(a.containerRect);
            layer.removeAllAnimations();
            layer.setOpacity(a.entityAlpha());
            if (putRotationBack) A::setRotation(layer, a.containerRotation);
            A::resetTiming(layer);
        }
        a.isPaused = false;
        a.isPlaying = false;
    }
};
