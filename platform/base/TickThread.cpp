#include "platform/base/TickThread.h"

#include "platform/base/RunLoop.h"

#include <atomic>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <mutex>
#include <thread>
#include <utility>

namespace base {

namespace {

double usableInterval(double interval) {
    if (!std::isfinite(interval) || interval < kMinimumTickInterval) return kMinimumTickInterval;
    return interval;
}

// What a posted tick runs. `open` and `tick` are read and written on the main
// thread only; the tick thread merely hands the pointer on, so a stop that
// closes the gate drops every tick still queued on the main loop.
struct Delivery {
    bool open = true;
    std::function<void()> tick;
};

} // namespace

TickSource::~TickSource() = default;

// ---- TickThread ----

struct TickThread::State {
    std::mutex lock;
    std::condition_variable wake;
    bool stopping = false;              // guarded by `lock`
    std::atomic<long> posted{0};
    std::thread thread;                 // main thread only
    std::shared_ptr<Delivery> delivery; // main thread only
};

TickThread::TickThread() : state_(std::make_shared<State>()) {}

TickThread::~TickThread() { stop(); }

bool TickThread::start(double interval, std::function<void()> tick) {
    State& s = *state_;
    if (s.thread.joinable() || !tick) return false;
    auto delivery = std::make_shared<Delivery>();
    delivery->tick = std::move(tick);
    s.delivery = delivery;
    s.posted = 0;
    {
        std::lock_guard guard(s.lock);
        s.stopping = false;
    }
    const auto period = std::chrono::duration_cast<std::chrono::steady_clock::duration>(
        std::chrono::duration<double>(usableInterval(interval)));
    s.thread = std::thread([state = state_, delivery, period] {
        State& st = *state;
        auto next = std::chrono::steady_clock::now() + period;
        std::unique_lock guard(st.lock);
        for (;;) {
            if (st.wake.wait_until(guard, next, [&st] { return st.stopping; })) break;
            guard.unlock();
            RunLoop::main().postFromAnyThread([delivery] {
                if (delivery->open) delivery->tick();
            });
            st.posted.fetch_add(1, std::memory_order_relaxed);
            guard.lock();
            next += period;
            const auto now = std::chrono::steady_clock::now();
            if (next <= now) next = now + period;   // held up: skip, never burst
        }
    });
    return true;
}

void TickThread::stop() {
    State& s = *state_;
    if (!s.thread.joinable()) return;
    // Close the gate first: a tick queued on the main loop runs after this
    // call and must find the source stopped.
    if (s.delivery) s.delivery->open = false;
    {
        std::lock_guard guard(s.lock);
        s.stopping = true;
    }
    s.wake.notify_all();
    s.thread.join();
    // Queued ticks keep the closed gate, and with it the tick function,
    // alive: a stop from inside a tick leaves the running function intact.
    s.delivery.reset();
}

bool TickThread::isRunning() const { return state_->thread.joinable(); }

long TickThread::postedTicks() const { return state_->posted.load(std::memory_order_relaxed); }

// ---- LoopTickSource ----

LoopTickSource::LoopTickSource() = default;

LoopTickSource::~LoopTickSource() { stop(); }

bool LoopTickSource::start(double interval, std::function<void()> tick) {
    if (timer_ || !tick) return false;
    anchor_ = make<Object>();
    auto fn = std::make_shared<std::function<void()>>(std::move(tick));
    timer_ = Timer::schedule(usableInterval(interval), true, anchor_, [fn](Timer&) {
        // The tick may stop this source, which lets the timer and this
        // closure go; the function stays alive until it returns.
        auto keep = fn;
        (*keep)();
    });
    return true;
}

void LoopTickSource::stop() {
    if (!timer_) return;
    timer_->invalidate();
    timer_.reset();
    anchor_.reset();
}

bool LoopTickSource::isRunning() const { return timer_ != nullptr; }

std::unique_ptr<TickSource> makeTickSource() {
    if (RunLoop::main().usesVirtualClock()) return std::make_unique<LoopTickSource>();
    return std::make_unique<TickThread>();
}

} // namespace base
