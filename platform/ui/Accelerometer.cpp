/*
 * Passes injected readings to the weakly held delegate through the main run loop: the time is
 * stamped at the call, but the delegate is looked up only when the posted block runs.
 */
#include "platform/ui/Accelerometer.h"

#include "platform/base/RunLoop.h"

namespace ui {

Accelerometer& Accelerometer::shared() {
    static Accelerometer* instance = [] {
        auto* a = new Accelerometer();
        base::onTestReset("ui.Accelerometer", [] { Accelerometer::shared().resetForTests(); });
        return a;
    }();
    return *instance;
}

void Accelerometer::inject(double x, double y, double z) {
    auto& loop = base::RunLoop::main();
    Acceleration reading{x, y, z, loop.now()};
    // A compositor-independent post: never held by a tracking scroll view.
    loop.post([reading] {
        auto& acc = Accelerometer::shared();
        // The local strong pointer keeps the delegate alive throughout the call.
        if (auto d = acc.delegate()) d->accelerometer(acc, reading);
    });
}

void Accelerometer::resetForTests() {
    delegate_.reset();
    updateInterval = 0;
}

} // namespace ui
