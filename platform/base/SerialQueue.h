#pragma once
// Runs its tasks one at a time, in order, on its own thread. Tasks in flight
// are counted by the run loop. Destroying the queue finishes the tasks
// already given to it, then stops its thread.
#include <functional>
#include <memory>
#include <string>

namespace base {

class SerialQueue {
public:
    explicit SerialQueue(std::string name = {});
    ~SerialQueue();
    SerialQueue(const SerialQueue&) = delete;
    SerialQueue& operator=(const SerialQueue&) = delete;

    void run(std::function<void()> fn);
    const std::string& name() const;

private:
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

} // namespace base
