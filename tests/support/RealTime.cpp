/*
 * Polls a condition, turning the main loop once and sleeping two real milliseconds between checks,
 * so that the outside gets time to answer.
 */
#include "tests/support/RealTime.h"

#include "platform/base/RunLoop.h"

#include <thread>

namespace testsupport {

bool spinUntil(const std::function<bool()>& done, std::chrono::seconds limit) {
    const auto end = std::chrono::steady_clock::now() + limit;
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        base::RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    return true;
}

} // namespace testsupport
