#pragma once
// Base class of the page-object animations.
//
// An animation belongs to its object's record and is bound to a view and a
// container only while the container plays, pauses or stops it. A run is
// built on the view's layer (the subclasses add their layer animations under
// their own keys, with this animation as their delegate); the layer calls
// back when the run starts and stops, and the animation tells its container
// `onAnimationStart`, and `onAnimationEnd` only when the run ran to its end.
//
// Every class runs the same start step and the same reset, written here
// once; a class states only how its run is built (`buildRun`) and what its
// reset writes back into the view (`putBack`). The start step:
//   - resumes a paused run (the layer runs on from where it was frozen);
//   - finds no view: changes nothing, so a start that comes after the page
//     let the object go leaves the animation as it was;
//   - otherwise takes a kept end state back first (`isKeep`, not
//     `isKeepEndStatus`, played before), does the bookkeeping of a new run
//     and builds it.
// `reset` removes the run and resets the layer's timing; it puts the view
// back only when a run has recorded a start state, so a reset never writes
// geometry that was never read from the object.
//
// This class runs a plain run: it marks itself playing but adds nothing to
// the layer, so it never reports a start or an end. That is what an
// "AnimationType" without a class gives.
//
// Time: a delayed start goes through the main run loop with this animation
// as a weak target; it is dropped when the animation has gone, and `stop`
// cancels it.
#include "animation/AnimationContainer.h"
#include "animation/EaseFunctionCreator.h"

#include "platform/base/Object.h"
#include "platform/gfx/Geometry.h"
#include "platform/layer/Animation.h"
#include "platform/xml/Node.h"

#include <array>
#include <optional>
#include <string>
#include <string_view>

namespace layer { class Layer; class PropertyAnimation; class AnimationGroup; }
namespace ui { class View; }

class Animation : public base::Object, public layer::AnimationDelegate {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Animation();

public:
    ~Animation() override;

    // ---- bound while playing (not owned) ----
    base::Strong<ui::View> view() const { return _view.lock(); }
    virtual void setView(const base::Strong<ui::View>& view);
    base::Strong<AnimationContainer> container() const { return _container.lock(); }
    void setContainer(const base::Strong<AnimationContainer>& container);

    // ---- timing, from the "Data" element ----
    float duration = 1.0f;   // seconds; "Duration" is in milliseconds
    float times = -1.0f;     // repeat count; "Repeat" (1.0 when absent)
    float delay = 0;         // seconds between play and the start of the run
    bool isLoop = false;     // repeats without end
    bool isRevser = false;   // the reversed variant of a type pair
    bool isReversPlay = false;   // "IsReverse", kept only
    bool isPlaying = false;
    bool isFirstPlay = true;
    bool isHidden = false;   // kept only
    bool isKeep = false;     // a completed run keeps its end state
    bool isKeepEndStatus = false;   // a new run starts from the kept state
    bool isPaused = false;
    EaseFunction easeFunction = nullptr;   // none: linear
    float containerRotation = 0;   // radians; put back by reset
    float animationRotation = 0;   // radians; kept only
    std::string easeType;          // "EaseType" as read ("none" when absent)
    double startTime = 0;          // layer time when the last run was built
    gfx::Rect containerRect;       // the frame that reset puts back
    gfx::Rect animationRect;       // the view's frame when the last run was built
    gfx::Rect containerOriginRect; // kept only

    // ---- run control ----
    // Starts a run at once or after `delay`, or resumes a paused run at once.
    void play();
    // The start step: resumes a paused run, or does the bookkeeping of a new
    // one and builds it on the bound view's layer.
    void playHandler();
    // Removes the run from the layer, resets the layer's timing and puts
    // the start state back (when a run recorded one).
    void reset();
    // Writes the end state the layer shows into the layer itself.
    virtual void keep();
    // Cancels a pending delayed start; ends a playing or paused run and puts
    // the start state back.
    virtual void stop();
    // Freezes the run where it stands.
    void pause();
    // A run has been built on a view since this animation was made, so a
    // start state has been recorded for `reset` to put back.
    bool hasRecordedStart() const { return _recordedStart; }

    // ---- layer callbacks ----
    void animationDidStart(const layer::Animation& animation) override;
    void animationDidStop(const layer::Animation& animation, bool finished) override;

    // Reads the common keys of the "Data" element (none: every key absent).
    virtual void decode(const std::optional<xml::Node>& data);

protected:
    void teardown() override;

    // ---- the steps of a class ----
    // Runs first in every start step, resumes included; NO ends the step
    // there, before anything changes (a class with nothing to run).
    virtual bool beginStartStep() { return true; }
    // Records the start state and adds the class's run to the layer. Runs
    // after the bookkeeping of a new run, with a view bound.
    virtual void buildRun(ui::View& view, layer::Layer& layer);
    // Writes the recorded start state back into the view. Runs in `reset`
    // after the layer has been cleared, only when a start was recorded.
    virtual void putBack(ui::View& view, layer::Layer& layer);

    // ---- helpers for the subclasses ----
    // The bound view's layer, or none.
    base::Strong<layer::Layer> boundLayer() const;
    // The container's authored opacity; 0 when no container is bound.
    float entityAlpha() const;
    // The layer's rotation about z ("transform.rotation"), radians.
    static float rotationOf(const layer::Layer& layer);
    static void setRotation(layer::Layer& layer, double radians);
    // The view's frame read with the layer's rotation set to 0.
    static gfx::Rect unrotatedFrame(ui::View& view);
    // Writes a frame read that way back the same way: with the rotation set
    // to 0 for the write and then set back, so a turned object gets its own
    // size again instead of the box around its turn.
    static void setUnrotatedFrame(ui::View& view, const gfx::Rect& frame);
    // Speed 1, time offset 0, begin time 0.
    static void resetTiming(layer::Layer& layer);
    // Removes every animation and resets the timing.
    static void clearLayer(layer::Layer& layer);
    // Delegate this animation, fill forwards, kept on completion, duration,
    // the repeat count from `times` and `isLoop`, begin time now.
    void configureRun(layer::Animation& run);
    // Adds a built run under its key. A run without a duration lasts the
    // layer's default length; the parts of a group that were built over that
    // same zero duration are given that length too, instead of being
    // instant steps.
    void addRun(layer::Layer& layer, layer::Animation& run, const std::string& key);
    // The length the layer gives a run of no duration, seconds.
    static constexpr double kDefaultRunLength = 0.25;
    // The repeat count from `times` and `isLoop` only.
    void applyRepeat(layer::Animation& run) const;
    // A plain two-value animation from `from` to `to` over `duration`, fill
    // forwards, kept on completion.
    std::shared_ptr<layer::Animation> holdAnimation(const std::string& keyPath, float from,
                                                    float to) const;
    // The text of a child element of "Data", none when it is absent.
    static std::optional<std::string> childText(const std::optional<xml::Node>& data,
                                                std::string_view name);
    // "AnimationType" compared exactly with a forward name.
    static bool isReversedType(const std::optional<xml::Node>& data, std::string_view forwardName);

private:
    base::Weak<ui::View> _view;
    base::Weak<AnimationContainer> _container;
    bool _recordedStart = false;
};
