#pragma once
#include <memory>

namespace base {

class Clock {
public:
    virtual ~Clock() = default;
    virtual double now() const = 0;       // monotonic seconds
    virtual double wallNow() const = 0;   // seconds since 1970
};

// Steady clock for the host.
class RealClock : public Clock {
public:
    RealClock();
    double now() const override;
    double wallNow() const override;
private:
    double origin_;
};

// Virtual clock for tests: moves only when the driver sets it. Wall time
// starts at 2014-01-01T00:00:00Z.
class VirtualClock : public Clock {
public:
    static constexpr double kWallStart = 1388534400.0;
    double now() const override { return now_; }
    double wallNow() const override { return kWallStart + now_; }
    void set(double t) { if (t > now_) now_ = t; }
private:
    double now_ = 0.0;
};

} // namespace base
