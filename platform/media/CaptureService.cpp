/*
 * Chooses the capture service a caller gets: the installed factory's, or the device adapter set up
 * from the environment.
 */
#include "platform/media/CaptureService.h"

#include "platform/media/DeviceCaptureService.h"

#include <mutex>

namespace media {

namespace {

std::mutex& factoryMutex() {
    static std::mutex m;
    return m;
}

CaptureService::Factory& factory() {
    static CaptureService::Factory f;
    return f;
}

} // namespace

base::Strong<CaptureService> CaptureService::create() {
    CaptureService::Factory f;
    {
        std::lock_guard lock(factoryMutex());
        f = factory();
    }
    // Called on a copy after the lock is released, so a factory may itself call
    // setFactoryForTests() without deadlocking.
    if (f) return f();
    return DeviceCaptureService::fromEnvironment();
}

void CaptureService::setFactoryForTests(Factory f) {
    std::lock_guard lock(factoryMutex());
    factory() = std::move(f);
}

} // namespace media
