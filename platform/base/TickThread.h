#pragma once
// Repeating tick sources whose ticks run on the main run loop.
//
// A TickSource calls its tick function every `interval` seconds on the main
// thread until it is stopped. start, stop and isRunning are main-thread
// calls; a tick that was already on its way when stop ran is dropped, never
// delivered, and a second start while running does nothing (answers NO).
//
// TickThread keeps time on a thread of its own, which waits for each tick's
// moment on the steady clock and posts the tick to the main loop
// (RunLoop::postFromAnyThread); the thread ends when the source stops.
// LoopTickSource keeps time with a repeating run-loop timer on the main
// loop's own clock, so that under a virtual clock the ticks come exactly as
// the clock is advanced. makeTickSource picks the one that fits the main
// loop's clock.
//
// Both keep an interval of at least 1 ms (an interval that is not finite
// counts as 1 ms) and never catch up in a burst: a tick whose moment passed
// while its source was held up is skipped.
#include "platform/base/Object.h"

#include <functional>
#include <memory>

namespace base {

class Timer;

class TickSource {
public:
    virtual ~TickSource();
    // Starts ticking; NO (and nothing changes) when already running or the
    // function is empty.
    virtual bool start(double interval, std::function<void()> tick) = 0;
    // Stops ticking; ticks not yet delivered are dropped. Idempotent.
    virtual void stop() = 0;
    virtual bool isRunning() const = 0;
};

class TickThread final : public TickSource {
public:
    TickThread();
    ~TickThread() override;   // stops
    TickThread(const TickThread&) = delete;
    TickThread& operator=(const TickThread&) = delete;

    bool start(double interval, std::function<void()> tick) override;
    // Wakes the thread and waits for it to end.
    void stop() override;
    bool isRunning() const override;

    // Ticks the thread has posted since the last start (any thread).
    long postedTicks() const;

private:
    struct State;
    std::shared_ptr<State> state_;
};

class LoopTickSource final : public TickSource {
public:
    LoopTickSource();
    ~LoopTickSource() override;   // stops
    LoopTickSource(const LoopTickSource&) = delete;
    LoopTickSource& operator=(const LoopTickSource&) = delete;

    bool start(double interval, std::function<void()> tick) override;
    void stop() override;
    bool isRunning() const override;

private:
    Strong<Object> anchor_;    // the timer's target while running
    Strong<Timer> timer_;
};

// The smallest interval a tick source keeps.
inline constexpr double kMinimumTickInterval = 0.001;

// A TickThread when the main loop runs on a real clock, a LoopTickSource
// when it runs on a virtual one.
std::unique_ptr<TickSource> makeTickSource();

} // namespace base
