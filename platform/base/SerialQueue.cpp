/*
 * Feeds closures to a single worker thread through a mutex-guarded deque, so tasks run in the
 * order they were queued. The thread starts with the first task, and the run loop counts each task
 * from before it is queued until after its closure is destroyed.
 */
#include "platform/base/SerialQueue.h"

#include "platform/base/RunLoop.h"

#include <condition_variable>
#include <deque>
#include <mutex>
#include <thread>

namespace base {

struct SerialQueue::Impl {
    std::string name;
    std::mutex mutex;
    std::condition_variable cv;
    std::deque<std::function<void()>> tasks;
    bool stopping = false;
    std::thread thread;

    void loop() {
        for (;;) {
            std::function<void()> fn;
            {
                std::unique_lock lock(mutex);
                cv.wait(lock, [&] { return stopping || !tasks.empty(); });
                if (tasks.empty()) return;   // stopping, and every task done
                fn = std::move(tasks.front());
                tasks.pop_front();
            }
            fn();
            // Destroys the closure's captures before the task is reported finished, so none of
            // them outlive the count.
            fn = nullptr;
            RunLoop::main().taskFinished();
        }
    }
};

SerialQueue::SerialQueue(std::string name) : impl_(std::make_unique<Impl>()) {
    impl_->name = std::move(name);
}

SerialQueue::~SerialQueue() {
    {
        std::lock_guard lock(impl_->mutex);
        impl_->stopping = true;
    }
    impl_->cv.notify_all();
    if (impl_->thread.joinable()) impl_->thread.join();
}

void SerialQueue::run(std::function<void()> fn) {
    if (!fn) return;
    // Counted before the push, since the worker could otherwise report the task finished before it
    // was counted as started.
    RunLoop::main().taskStarted();
    {
        std::lock_guard lock(impl_->mutex);
        impl_->tasks.push_back(std::move(fn));
        if (!impl_->thread.joinable()) impl_->thread = std::thread([impl = impl_.get()] { impl->loop(); });
    }
    impl_->cv.notify_one();
}

const std::string& SerialQueue::name() const { return impl_->name; }

} // namespace base
