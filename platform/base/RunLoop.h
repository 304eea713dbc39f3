#pragma once
// The main run loop: one per process, on an injected clock.
//
// A turn at time t runs:
//   1. cross-thread posts move into the queue; queued input events run;
//   2. event sources (the compositor) deliver their events with time <= t;
//   3. every queue item due <= t that existed when the turn began runs, in due
//      order, FIFO among equal times; default-mode items are held while a
//      scroll view tracks;
//   4. frame observers run when a frame tick (each 1/60 s) is due;
//   5. layout and display hooks; 6. commit hooks; 7. the release pool drains;
//   8. present hooks.
// A delay <= 0 (or NaN) always means "a later turn", never synchronously.
#include "platform/base/Clock.h"
#include "platform/base/Object.h"

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <string>

namespace base {

class Timer;

// Something that produces timed events the loop must deliver before its own
// queue items at equal times (the layer compositor's animation starts/stops).
class EventSource {
public:
    virtual ~EventSource() = default;
    // The earliest pending event time, if any.
    virtual std::optional<double> nextEventTime() = 0;
    // Deliver every event with time <= t, in order.
    virtual void deliverEvents(double t) = 0;
};

enum class TurnPhase { Input, Layout, Display, Commit, Present };

class RunLoop {
public:
    static RunLoop& main();

    Clock& clock();
    double now() const;            // monotonic media time
    double wallNow() const;        // seconds since 1970
    // Installs a clock (tests: VirtualClock; host: RealClock). Clears nothing.
    void setClock(std::shared_ptr<Clock> clock);
    bool usesVirtualClock() const;

    // ---- scheduling (main thread) ----
    void post(std::function<void()> fn);
    void postFromAnyThread(std::function<void()> fn);   // thread-safe, wakes the loop
    // One-shot, target held weakly: dropped if the target has gone.
    void performAfter(double delay, const Weak<Object>& target, std::function<void()> fn,
                      const std::string& tag = {}, bool common = false);
    // The closure owns what it captures; only for stated keep-alives.
    void performOwning(double delay, std::function<void()> fn);
    // Removes every pending one-shot call for the target (and tag). Safe from
    // inside a firing call: a cancelled call never runs.
    void cancel(const Object* target);
    void cancel(const Object* target, const std::string& tag);
    // Pending one-shot calls aimed at the target (timers not counted).
    std::size_t pendingCount(const Object* target) const;
    // Drops everything aimed at a released object: its delayed calls, its
    // timers (invalidated) and its frame observers. Called by the release.
    void dropTarget(const Object* target);

    using FrameToken = std::uint64_t;
    FrameToken addFrameObserver(const Weak<Object>& target, std::function<void(double)> fn);
    void removeFrameObserver(FrameToken token);

    void addEventSource(EventSource* source);
    void removeEventSource(EventSource* source);
    using HookToken = std::uint64_t;
    HookToken addPhaseHook(TurnPhase phase, std::function<void()> fn);
    void removePhaseHook(HookToken token);

    // Scroll-view tracking holds default-mode items (nested counts).
    void beginTracking();
    void endTracking();
    bool isTracking() const;

    // ---- driving ----
    // Event-driven: jumps from due item to due item until now()+dt, then sets
    // the clock there and runs one more turn.
    void advance(double dt);
    void runFor(double seconds) { advance(seconds); }
    void runUntil(double t);
    // Runs turns at the current time until nothing is due. Returns false when
    // maxTurns was hit (a zero-delay loop). Waits (real time, at most 5 s) for
    // worker tasks still in flight.
    bool runUntilIdle(int maxTurns = 10000);
    void runOneTurn();
    // Real clock: runs until quit().
    void run();
    void quit();
    // Replaces the idle wait of run() (an SDL event wait under the presenter).
    void setIdleWait(std::function<void(double maxSeconds)> wait);
    // The same, with the call that interrupts that wait from any thread
    // (wake() calls it after waking the default wait).
    void setIdleWait(std::function<void(double maxSeconds)> wait, std::function<void()> wakeup);
    void wake();

    // Worker tasks in flight (counted by Worker/SerialQueue).
    void taskStarted();
    void taskFinished();

    std::size_t tasksInFlight() const;
    std::uint64_t turnCount() const;

    // A virtual clock at 0, an empty queue, no cross-thread posts, no frame
    // observers, no tracking, the default idle wait. Event sources and phase
    // hooks stay: they belong to long-lived services with their own resets.
    void resetForTests();

private:
    RunLoop();
    friend class Timer;
    struct Impl;
    std::unique_ptr<Impl> impl_;
};

// Run-loop timer. The loop keeps it alive while it is valid; its target is
// held weakly and a timer whose target has gone invalidates itself.
class Timer : public Object {
    BOOKLOOM_MADE_BY_MAKE;

public:
    struct State;

    static Strong<Timer> schedule(double interval, bool repeats, const Weak<Object>& target,
                                  std::function<void(Timer&)> fn, bool common = false);
    void invalidate();      // idempotent; safe inside the callback
    bool isValid() const;
    void fire();            // runs now; a one-shot then invalidates
    double interval() const;
    double nextFireTime() const;

protected:
    explicit Timer(std::shared_ptr<State> state);

private:
    friend class RunLoop;
    friend struct RunLoop::Impl;
    std::shared_ptr<State> state_;
};

} // namespace base
