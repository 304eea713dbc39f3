/*
 * Gives time as fractional seconds: now() counts from the object's construction and never runs
 * backwards, while wallNow() follows the system clock, which may be adjusted.
 */
#include "platform/base/Clock.h"

#include <chrono>

namespace base {

namespace {
double steadySeconds() {
    return std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count();
}
} // namespace

RealClock::RealClock() : origin_(steadySeconds()) {}

double RealClock::now() const { return steadySeconds() - origin_; }

double RealClock::wallNow() const {
    return std::chrono::duration<double>(std::chrono::system_clock::now().time_since_epoch()).count();
}

} // namespace base
