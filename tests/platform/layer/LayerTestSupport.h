#pragma once
// Helpers for the compositor tests: a delegate that logs its calls with the
// loop time, and shortcuts to drive the main run loop.
#include "platform/base/RunLoop.h"
#include "platform/layer/Animation.h"
#include "platform/layer/Layer.h"

#include <cstdio>
#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace layertest {

inline base::RunLoop& loop() { return base::RunLoop::main(); }
inline double now() { return loop().now(); }

// Logs "start NAME @T" and "stop NAME YES|NO @T".
class Recorder : public layer::AnimationDelegate {
public:
    Recorder(std::vector<std::string>& log, std::string name) : log_(log), name_(std::move(name)) {}

    void animationDidStart(const layer::Animation&) override {
        log_.push_back("start " + name_ + " @" + fmt(now()));
        if (onStart) onStart();
    }
    void animationDidStop(const layer::Animation&, bool finished) override {
        log_.push_back("stop " + name_ + (finished ? " YES" : " NO") + " @" + fmt(now()));
        if (onStop) onStop(finished);
    }

    static std::string fmt(double t) {
        char buf[32];
        std::snprintf(buf, sizeof buf, "%g", t);
        return buf;
    }

    std::function<void()> onStart;
    std::function<void(bool)> onStop;

private:
    std::vector<std::string>& log_;
    std::string name_;
};

inline std::shared_ptr<Recorder> recorder(std::vector<std::string>& log, const std::string& name) {
    return std::make_shared<Recorder>(log, name);
}

} // namespace layertest
