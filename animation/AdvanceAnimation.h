#pragma once
// The key-frame sequence ("ANIMATION_SENIOR"): the object passes through a
// series of authored states (centre, size, rotation, opacity), each passage
// taking its own time. The first state is taken from the object when the
// animation plays for the first time. While a run is on the layer (key
// "adAnimation"), a timer copies what is shown into the layer's own
// properties ten times a second, so the object's real geometry follows.
#include "animation/Animation.h"

#include "platform/base/RunLoop.h"

#include <vector>

// One authored state. Positions and sizes are in points once the container
// decoder has scaled them; durations in milliseconds; the rotation in
// degrees (radians in the first state, which is taken from the object).
struct AdvanceAnimationModel {
    float pointx = 0;        // "PointX": x of the centre
    float pointy = 0;        // "PointY": y of the centre
    float duration = 0;      // "Duration": time to reach this state, ms
    float delay = 0;         // "Delay": kept only
    float objx = 0;          // "ObjX": kept only
    float objy = 0;          // "ObjY": kept only
    float objwidth = 0;      // "ObjWidth"
    float objheight = 0;     // "ObjHeight"
    float objrotation = 0;   // "ObjRotation"
    float objalpha = 0;      // "ObjAlpha"
    std::string easeType;    // "EaseType": kept only
};

class AdvanceAnimation : public Animation {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    AdvanceAnimation();

public:
    static constexpr std::array<std::string_view, 1> kTypeNames{"ANIMATION_SENIOR"};
    static constexpr const char* kLayerKey = "adAnimation";
    // Period of the sampling timer, seconds.
    static constexpr double kSamplingInterval = 0.1;

    // Non-zero until the first state has been taken from the view.
    float isFirstTime = 1.0f;
    // Entry 0 is the first state; the authored states follow in order.
    std::vector<AdvanceAnimationModel> models;
    // The view's centre at the first play; reset and stop put it back.
    gfx::Point center;

    void decode(const std::optional<xml::Node>& data) override;
    // Stops the sampling timer too.
    void stop() override;
    void animationDidStop(const layer::Animation& animation, bool finished) override;
    void keep() override;
    // The sampling step: copies the shown state into the layer.
    void timerUpdate();

protected:
    void teardown() override;
    // Fewer than two states: nothing to run, and nothing is marked.
    bool beginStartStep() override;
    // Takes the first state at the first run, builds the run and starts the
    // sampling timer.
    void buildRun(ui::View& view, layer::Layer& layer) override;
    // Rotation, bounds size, opacities and centre of the first state.
    void putBack(ui::View& view, layer::Layer& layer) override;

private:
    void stopTimer();
    // The sample steps of each passage of a run, over its own length and
    // within the bound on a run's values; one entry per passage the run
    // makes (the states past the bound's reach are left out).
    std::vector<std::size_t> sampleSteps() const;

    // The repeating sampling timer while a run is shown (the run loop keeps
    // it alive).
    base::Weak<base::Timer> _timer;
};
