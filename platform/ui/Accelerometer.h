#pragma once
// The shared accelerometer: one weak delegate, a stored update interval, and
// readings injected by tests and the presenter.
#include "platform/base/Object.h"

#include <memory>

namespace ui {

// A reading in g, with the loop time it was taken at.
struct Acceleration {
    double x = 0, y = 0, z = 0;
    double timestamp = 0;
};

class Accelerometer;

class AccelerometerDelegate {
public:
    virtual ~AccelerometerDelegate() = default;
    virtual void accelerometer(Accelerometer& /*accelerometer*/, const Acceleration& /*reading*/) {}
};

class Accelerometer {
public:
    static Accelerometer& shared();

    void setDelegate(const std::weak_ptr<AccelerometerDelegate>& delegate) { delegate_ = delegate; }
    void clearDelegate() { delegate_.reset(); }
    std::shared_ptr<AccelerometerDelegate> delegate() const { return delegate_.lock(); }

    double updateInterval = 0;

    // Delivers the reading on the next turn to the delegate set at that
    // moment, if any.
    void inject(double x, double y, double z);

    void resetForTests();

private:
    Accelerometer() = default;
    std::weak_ptr<AccelerometerDelegate> delegate_;
};

} // namespace ui
