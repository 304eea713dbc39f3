#pragma once
// A page object for animation tests: a view in a tree whose root layer has
// a presentation, a container that logs the start and end calls with the
// time they came at, and helpers to decode "Animation" elements.
#include "animation/Animation.h"
#include "animation/AnimationContainer.h"

#include "platform/base/RunLoop.h"
#include "platform/layer/Layer.h"
#include "platform/ui/View.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace animtest {

struct Call {
    std::string what;   // "start" or "end"
    double time;
    Animation* animation;
};

class LogContainer : public AnimationContainer {
public:
    void onAnimationStart(Animation& a) override;
    void onAnimationEnd(Animation& a) override;
    float animationEntityAlpha() const override { return alpha; }
    base::Strong<ui::View> animationComponentView() const override { return componentView; }

    float alpha = 1.0f;
    base::Strong<ui::View> componentView;
    std::vector<Call> calls;
    // Called after an end is logged (a sequence plays its next animation).
    std::function<void(Animation&)> afterEnd;

    int count(const std::string& what) const;
    std::vector<double> times(const std::string& what) const;
};

// Parses `<Animation>...</Animation>` (or a bare "Data" body, wrapped).
base::Strong<Animation> decodeXml(const std::string& animationXml);
// `<Animation><Data>body</Data></Animation>`.
base::Strong<Animation> decodeData(const std::string& dataBody);
// The "Data" element of a text.
std::optional<xml::Node> dataNode(const std::string& dataBody);

// One layer animation of a run as built: its key path, first and last
// value (numbers only), duration and begin time.
struct Track {
    std::string keyPath;
    double from = 0;
    double to = 0;
    double duration = -1;   // not checked when negative
};
std::vector<Track> tracksOf(const layer::Layer& layer, const std::string& key);

// A value read through a key path: shown during a run, or from the model
// afterwards.
struct Probe {
    const char* keyPath;
    double value;
};
struct Sample {
    double t;
    std::vector<Probe> shown;
};

// One row of a class's table: the object, the "Data" body, the run as
// built, what it shows at some times, and the model after its end.
struct RunCase {
    const char* label;
    std::string data;
    gfx::Rect frame{100, 50, 200, 100};
    double rotation = 0;
    float alpha = 1;
    const char* key = "";
    std::vector<Track> tracks = {};
    std::vector<Sample> samples = {};
    double endTime = 1;   // when the end call comes
    std::vector<Probe> after = {};
    bool hiddenAfter = false;
};

class AnimationFixture : public ::testing::Test {
protected:
    void SetUp() override;
    void TearDown() override;

    // Replaces the object with one of this frame (and rotation, radians).
    void makeObject(const gfx::Rect& frame, double rotation = 0);
    // Binds view and container as the container does before a play.
    void bind(Animation& a);
    // Binds, clears the layer and plays, as the container starts a run.
    void start(Animation& a);

    base::RunLoop& loop() { return base::RunLoop::main(); }
    double now() { return loop().now(); }
    void runTo(double t) { loop().runUntil(t); }

    layer::Layer& objectLayer() { return *object->layer(); }
    // Plays the case from time 0 and checks it; answers the animation.
    base::Strong<Animation> runCase(const RunCase& c);

    // What the object shows now.
    layer::LayerState shown();
    double shownRotation();
    double modelRotation();

    base::Strong<ui::View> root;
    base::Strong<ui::View> object;
    std::shared_ptr<LogContainer> container;
};

} // namespace animtest
