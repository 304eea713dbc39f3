#include "platform/base/Worker.h"

#include "platform/base/RunLoop.h"

#include <algorithm>
#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>
#include <vector>

namespace base {

namespace {

// A small fixed pool, started at first use and never stopped: its threads
// wait for work for the life of the process.
class WorkerPool {
public:
    WorkerPool() {
        unsigned n = std::clamp(std::thread::hardware_concurrency(), 2u, 8u);
        for (unsigned i = 0; i < n; ++i) std::thread([this] { loop(); }).detach();
    }

    void submit(std::function<void()> fn) {
        {
            std::lock_guard lock(mutex_);
            tasks_.push_back(std::move(fn));
        }
        cv_.notify_one();
    }

private:
    void loop() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex_);
                cv_.wait(lock, [&] { return !tasks_.empty(); });
                fn = std::move(tasks_.front());
                tasks_.pop_front();
            }
            fn();
            fn = nullptr;   // free what the task captured before counting it done
            RunLoop::main().taskFinished();
        }
    }

    std::mutex mutex_;
    std::condition_variable cv_;
    std::deque<std::function<void()>> tasks_;
};

WorkerPool& workerPool() {
    static auto* p = new WorkerPool;
    return *p;
}

} // namespace

void Worker::run(std::function<void()> fn) {
    if (!fn) return;
    RunLoop::main().taskStarted();
    workerPool().submit(std::move(fn));
}

} // namespace base
