#pragma once
// One-off tasks on a pool of threads. Results come back to the main thread
// with RunLoop::main().postFromAnyThread. Tasks in flight are counted by the
// run loop, so runUntilIdle() waits for them (real time, at most 5 s).
#include <functional>

namespace base {

class Worker {
public:
    static void run(std::function<void()> fn);
};

} // namespace base
