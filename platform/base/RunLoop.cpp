#include "platform/base/RunLoop.h"

#include "platform/base/Trace.h"

#include <algorithm>
#include <atomic>
#include <cassert>
#include <chrono>
#include <cmath>
#include <condition_variable>
#include <limits>
#include <map>
#include <mutex>
#include <utility>
#include <vector>

namespace base {

void processForeignReleases();
bool hasForeignReleases();

namespace {

// True when the weak pointer was made from a real object (even one that has
// gone since); false for an empty one, which means "no target".
bool runLoopHasControlBlock(const Weak<Object>& w) {
    Weak<Object> empty;
    return w.owner_before(empty) || empty.owner_before(w);
}

constexpr double kFrameRate = 60.0;
constexpr double kMinTimerInterval = 0.001;
constexpr int kMaxTurnsAtOneInstant = 100000;

std::int64_t frameIndex(double t) {
    // The epsilon keeps an exact k/60 landing on tick k despite rounding.
    return static_cast<std::int64_t>(std::floor(t * kFrameRate + 1e-6));
}

} // namespace

// One pending queue entry: a delayed call, a post or a timer tick.
struct QueueItem {
    double due = 0;
    std::uint64_t seq = 0;
    bool hasTarget = false;
    Weak<Object> target;
    const Object* targetPtr = nullptr;
    std::string tag;
    bool common = false;       // not held while a scroll view tracks
    std::function<void()> fn;  // calls and posts
    Strong<Timer> timer;       // timer ticks
    bool cancelled = false;
};

struct Timer::State {
    double interval = kMinTimerInterval;
    bool repeats = false;
    bool hasTarget = false;
    Weak<Object> target;
    const Object* targetPtr = nullptr;
    std::function<void(Timer&)> fn;
    bool common = false;
    bool valid = true;
    int firing = 0;
    double nextFire = 0;
    Timer* self = nullptr;
    std::shared_ptr<QueueItem> item;   // the pending tick
};

struct RunLoop::Impl {
    struct FrameObserver {
        FrameToken token = 0;
        bool hasTarget = false;
        Weak<Object> target;
        const Object* targetPtr = nullptr;
        std::function<void(double)> fn;
        bool removed = false;
    };
    struct Hook {
        HookToken token = 0;
        TurnPhase phase = TurnPhase::Input;
        std::function<void()> fn;
        bool removed = false;
    };

    std::shared_ptr<Clock> clock = std::make_shared<VirtualClock>();
    std::map<std::pair<double, std::uint64_t>, std::shared_ptr<QueueItem>> queue;
    std::uint64_t nextSeq = 1;
    std::uint64_t nextToken = 1;
    std::vector<std::shared_ptr<FrameObserver>> frameObservers;
    std::int64_t lastFrame = 0;
    std::vector<EventSource*> sources;
    std::vector<std::shared_ptr<Hook>> hooks;
    int tracking = 0;
    std::uint64_t turns = 0;
    bool quitRequested = false;

    // Cross-thread state.
    mutable std::mutex crossMutex;
    std::vector<std::function<void()>> crossPosts;
    std::condition_variable wakeCv;
    bool woken = false;
    std::atomic<std::size_t> inFlight{0};
    std::function<void(double)> idleWait;
    std::function<void()> idleWake;

    bool isHeld(const QueueItem& item) const { return tracking > 0 && !item.common; }

    void insert(const std::shared_ptr<QueueItem>& item) {
        item->seq = nextSeq++;
        queue.emplace(std::make_pair(item->due, item->seq), item);
    }

    // Takes the item out of the queue; the caller keeps it alive until it is
    // safe to destroy what it holds.
    void erase(const std::shared_ptr<QueueItem>& item) {
        queue.erase(std::make_pair(item->due, item->seq));
    }

    bool hasCrossPosts() const {
        std::lock_guard lock(crossMutex);
        return !crossPosts.empty();
    }

    std::optional<double> nextDueTime() {
        double now = clock->now();
        std::optional<double> next;
        auto consider = [&](double t) {
            if (!next || t < *next) next = t;
        };
        if (hasCrossPosts() || hasForeignReleases()) consider(now);
        for (auto& [key, item] : queue) {
            if (isHeld(*item)) continue;
            consider(key.first);
            break;
        }
        for (EventSource* source : sources)
            if (auto t = source->nextEventTime()) consider(*t);
        if (!frameObservers.empty()) consider(static_cast<double>(lastFrame + 1) / kFrameRate);
        return next;
    }

    bool somethingDueNow() {
        auto next = nextDueTime();
        return next && *next <= clock->now();
    }

    void setClock(double t) {
        if (auto* v = dynamic_cast<VirtualClock*>(clock.get())) v->set(t);
    }

    void runHooks(TurnPhase phase) {
        std::vector<std::shared_ptr<Hook>> snapshot;
        for (auto& h : hooks)
            if (h->phase == phase) snapshot.push_back(h);
        for (auto& h : snapshot)
            if (!h->removed) h->fn();
    }

    void runItem(RunLoop& loop, const std::shared_ptr<QueueItem>& item);
    void runTimerTick(const std::shared_ptr<QueueItem>& item);
    void runTurn(RunLoop& loop);
    void waitIdle(double seconds);
};

RunLoop::RunLoop() : impl_(std::make_unique<Impl>()) {}

RunLoop& RunLoop::main() {
    // Never destroyed: objects released at exit may still reach it.
    static RunLoop* loop = new RunLoop();
    return *loop;
}

Clock& RunLoop::clock() { return *impl_->clock; }
double RunLoop::now() const { return impl_->clock->now(); }
double RunLoop::wallNow() const { return impl_->clock->wallNow(); }

void RunLoop::setClock(std::shared_ptr<Clock> clock) {
    if (!clock) return;
    impl_->clock = std::move(clock);
    impl_->lastFrame = frameIndex(impl_->clock->now());
}

bool RunLoop::usesVirtualClock() const {
    return dynamic_cast<VirtualClock*>(impl_->clock.get()) != nullptr;
}

// ---- scheduling ----

void RunLoop::post(std::function<void()> fn) {
    assert(isMainThread());
    if (!fn) return;
    auto item = std::make_shared<QueueItem>();
    item->due = now();
    item->common = true;   // posts are never held
    item->fn = std::move(fn);
    impl_->insert(item);
}

void RunLoop::postFromAnyThread(std::function<void()> fn) {
    if (!fn) return;
    {
        std::lock_guard lock(impl_->crossMutex);
        impl_->crossPosts.push_back(std::move(fn));
    }
    wake();
}

void RunLoop::performAfter(double delay, const Weak<Object>& target, std::function<void()> fn,
                           const std::string& tag, bool common) {
    assert(isMainThread());
    if (!fn) return;
    bool hasTarget = runLoopHasControlBlock(target);
    auto strong = target.lock();
    if (hasTarget && !strong) return;   // the target has already gone
    auto item = std::make_shared<QueueItem>();
    // A delay <= 0 or NaN runs on the next turn, never synchronously.
    item->due = now() + ((delay > 0 && std::isfinite(delay)) ? delay : (delay > 0 ? 1e300 : 0.0));
    item->hasTarget = hasTarget;
    item->target = target;
    item->targetPtr = strong.get();
    item->tag = tag;
    item->common = common;
    item->fn = std::move(fn);
    impl_->insert(item);
}

void RunLoop::performOwning(double delay, std::function<void()> fn) {
    assert(isMainThread());
    if (!fn) return;
    auto item = std::make_shared<QueueItem>();
    item->due = now() + ((delay > 0 && std::isfinite(delay)) ? delay : (delay > 0 ? 1e300 : 0.0));
    item->fn = std::move(fn);
    impl_->insert(item);
}

void RunLoop::cancel(const Object* target) {
    if (!target) return;
    std::vector<std::shared_ptr<QueueItem>> doomed;
    for (auto& [key, item] : impl_->queue)
        if (!item->timer && item->hasTarget && item->targetPtr == target) doomed.push_back(item);
    for (auto& item : doomed) {
        item->cancelled = true;
        impl_->erase(item);
    }
    // doomed goes here, after the queue is consistent: a closure it frees may
    // release objects that schedule or cancel again.
}

void RunLoop::cancel(const Object* target, const std::string& tag) {
    if (!target) return;
    std::vector<std::shared_ptr<QueueItem>> doomed;
    for (auto& [key, item] : impl_->queue)
        if (!item->timer && item->hasTarget && item->targetPtr == target && item->tag == tag)
            doomed.push_back(item);
    for (auto& item : doomed) {
        item->cancelled = true;
        impl_->erase(item);
    }
}

std::size_t RunLoop::pendingCount(const Object* target) const {
    std::size_t n = 0;
    for (auto& [key, item] : impl_->queue)
        if (!item->timer && item->hasTarget && item->targetPtr == target) ++n;
    return n;
}

void RunLoop::dropTarget(const Object* target) {
    if (!target) return;
    cancel(target);
    std::vector<Strong<Timer>> timers;
    for (auto& [key, item] : impl_->queue)
        if (item->timer && item->timer->state_->hasTarget && item->timer->state_->targetPtr == target)
            timers.push_back(item->timer);
    for (auto& t : timers) t->invalidate();
    for (auto& o : impl_->frameObservers)
        if (o->hasTarget && o->targetPtr == target) o->removed = true;
    std::erase_if(impl_->frameObservers, [](auto& o) { return o->removed; });
}

RunLoop::FrameToken RunLoop::addFrameObserver(const Weak<Object>& target, std::function<void(double)> fn) {
    assert(isMainThread());
    auto o = std::make_shared<Impl::FrameObserver>();
    o->token = impl_->nextToken++;
    o->hasTarget = runLoopHasControlBlock(target);
    auto strong = target.lock();
    if ((o->hasTarget && !strong) || !fn) return 0;
    o->target = target;
    o->targetPtr = strong.get();
    o->fn = std::move(fn);
    impl_->frameObservers.push_back(o);
    return o->token;
}

void RunLoop::removeFrameObserver(FrameToken token) {
    for (auto& o : impl_->frameObservers)
        if (o->token == token) o->removed = true;
    std::erase_if(impl_->frameObservers, [](auto& o) { return o->removed; });
}

void RunLoop::addEventSource(EventSource* source) {
    if (!source) return;
    if (std::find(impl_->sources.begin(), impl_->sources.end(), source) == impl_->sources.end())
        impl_->sources.push_back(source);
}

void RunLoop::removeEventSource(EventSource* source) { std::erase(impl_->sources, source); }

RunLoop::HookToken RunLoop::addPhaseHook(TurnPhase phase, std::function<void()> fn) {
    if (!fn) return 0;
    auto h = std::make_shared<Impl::Hook>();
    h->token = impl_->nextToken++;
    h->phase = phase;
    h->fn = std::move(fn);
    impl_->hooks.push_back(h);
    return h->token;
}

void RunLoop::removePhaseHook(HookToken token) {
    for (auto& h : impl_->hooks)
        if (h->token == token) h->removed = true;
    std::erase_if(impl_->hooks, [](auto& h) { return h->removed; });
}

void RunLoop::beginTracking() { ++impl_->tracking; }
void RunLoop::endTracking() {
    if (impl_->tracking > 0) --impl_->tracking;
}
bool RunLoop::isTracking() const { return impl_->tracking > 0; }

// ---- a turn ----

void RunLoop::Impl::runTimerTick(const std::shared_ptr<QueueItem>& item) {
    Strong<Timer> timer = item->timer;
    auto st = timer->state_;
    if (!st->valid) return;
    st->item.reset();
    if (st->hasTarget && st->target.expired()) {
        timer->invalidate();
        return;
    }
    if (st->repeats) {
        // The next tick is the previous due time plus the interval, so the
        // timer does not drift. A late timer (a held one, or the real clock
        // running behind) fires once and skips the ticks it missed.
        double now = clock->now();
        double next = item->due + st->interval;
        if (next <= now) {
            double missed = std::floor((now - item->due) / st->interval);
            next = item->due + (missed + 1) * st->interval;
            if (next <= now) next += st->interval;
        }
        st->nextFire = next;
        auto tick = std::make_shared<QueueItem>();
        tick->due = next;
        tick->common = st->common;
        tick->timer = timer;
        tick->hasTarget = st->hasTarget;
        tick->target = st->target;
        tick->targetPtr = st->targetPtr;
        // Scheduled before the callback runs: created during this turn, it
        // can only run on a later one (at most one fire per turn).
        insert(tick);
        st->item = tick;
    }
    ++st->firing;
    st->fn(*timer);
    --st->firing;
    if (!st->repeats)
        timer->invalidate();
    else if (!st->valid && st->firing == 0)
        st->fn = nullptr;
}

void RunLoop::Impl::runItem(RunLoop&, const std::shared_ptr<QueueItem>& item) {
    if (item->timer) {
        runTimerTick(item);
        return;
    }
    if (item->hasTarget && item->target.expired()) return;   // the target has gone
    auto fn = std::move(item->fn);
    item->fn = nullptr;
    fn();
}

void RunLoop::Impl::runTurn(RunLoop& loop) {
    assert(isMainThread());
    ++turns;
    double t = clock->now();

    // 1. Last releases from other threads, then cross-thread posts, which are
    // due on arrival and run this turn in arrival order; then input.
    processForeignReleases();
    std::vector<std::function<void()>> posts;
    {
        std::lock_guard lock(crossMutex);
        posts.swap(crossPosts);
        woken = false;
    }
    for (auto& fn : posts) {
        auto item = std::make_shared<QueueItem>();
        item->due = t;
        item->common = true;
        item->fn = std::move(fn);
        insert(item);
    }
    // Anything created from here on runs on a later turn.
    const std::uint64_t limit = nextSeq;
    runHooks(TurnPhase::Input);

    // 2. Compositor events with time <= t. They come before queue items at
    // equal times (a stop before a clean-up scheduled for the same instant).
    {
        std::vector<EventSource*> snapshot = sources;
        for (EventSource* source : snapshot)
            if (std::find(sources.begin(), sources.end(), source) != sources.end())
                source->deliverEvents(t);
    }

    // 3. Queue items due <= t that existed when the turn began, in due order
    // and FIFO among equal times; default-mode items stay held while a
    // scroll view tracks.
    {
        std::vector<std::shared_ptr<QueueItem>> snapshot;
        for (auto& [key, item] : queue) {
            if (key.first > t) break;
            if (key.second >= limit || isHeld(*item)) continue;
            snapshot.push_back(item);
        }
        for (auto& item : snapshot) {
            if (item->cancelled || isHeld(*item)) continue;   // cancelled or held meanwhile
            erase(item);
            runItem(loop, item);
        }
    }

    // 4. Frame tick at each multiple of 1/60 s of media time.
    if (std::int64_t frame = frameIndex(t); frame > lastFrame) {
        lastFrame = frame;
        if (!frameObservers.empty()) {
            auto snapshot = frameObservers;
            for (auto& o : snapshot) {
                if (o->removed) continue;
                if (o->hasTarget && o->target.expired()) {
                    o->removed = true;
                    continue;
                }
                o->fn(t);
            }
            std::erase_if(frameObservers, [](auto& o) { return o->removed; });
        }
    }

    // 5. Layout and display; 6. commit.
    runHooks(TurnPhase::Layout);
    runHooks(TurnPhase::Display);
    runHooks(TurnPhase::Commit);
    // 7. The release pool drains.
    drainReleasePool();
    // 8. The presenter draws if anything changed.
    runHooks(TurnPhase::Present);
}

void RunLoop::runOneTurn() { impl_->runTurn(*this); }

void RunLoop::advance(double dt) {
    runUntil(now() + ((dt > 0 && !std::isnan(dt)) ? dt : 0.0));
}

void RunLoop::runUntil(double t) {
    if (std::isnan(t) || t < now()) t = now();
    double lastInstant = -std::numeric_limits<double>::infinity();
    int atInstant = 0;
    for (;;) {
        auto next = impl_->nextDueTime();
        if (!next || *next > t) break;
        double at = std::max(*next, now());
        impl_->setClock(at);
        impl_->runTurn(*this);
        if (at == lastInstant) {
            if (++atInstant > kMaxTurnsAtOneInstant) {
                TRACE("run loop: more than %d turns at %f, a zero-delay loop", kMaxTurnsAtOneInstant, at);
                break;
            }
        } else {
            lastInstant = at;
            atInstant = 0;
        }
    }
    impl_->setClock(t);
    impl_->runTurn(*this);
}

bool RunLoop::runUntilIdle(int maxTurns) {
    using namespace std::chrono;
    const auto deadline = steady_clock::now() + seconds(5);
    int turns = 0;
    for (;;) {
        do {
            if (turns >= maxTurns) {
                TRACE("run loop: still busy after %d turns, a zero-delay loop", maxTurns);
                return false;
            }
            impl_->runTurn(*this);
            ++turns;
        } while (impl_->somethingDueNow());
        if (impl_->inFlight.load() == 0) return true;
        // Worker tasks are still running: wait (real time) for their results.
        std::unique_lock lock(impl_->crossMutex);
        if (!impl_->wakeCv.wait_until(lock, deadline, [&] {
                return !impl_->crossPosts.empty() || impl_->inFlight.load() == 0;
            })) {
            TRACE("run loop: worker tasks still running after 5 s");
            return true;
        }
    }
}

void RunLoop::Impl::waitIdle(double seconds) {
    if (!(seconds > 0)) return;
    seconds = std::min(seconds, 3600.0);
    if (idleWait) {
        {
            std::lock_guard lock(crossMutex);
            if (woken) return;
        }
        idleWait(seconds);
        return;
    }
    std::unique_lock lock(crossMutex);
    wakeCv.wait_for(lock, std::chrono::duration<double>(seconds), [&] { return woken; });
}

void RunLoop::run() {
    impl_->quitRequested = false;
    for (;;) {
        impl_->runTurn(*this);
        if (impl_->quitRequested) break;
        auto next = impl_->nextDueTime();
        if (usesVirtualClock()) {
            // Jump from due time to due time; nothing pending and no worker
            // task in flight means nothing can ever happen again.
            if (next) {
                impl_->setClock(std::max(*next, now()));
                continue;
            }
            if (impl_->inFlight.load() == 0) break;
            impl_->waitIdle(1.0);
            continue;
        }
        double wait = next ? *next - now() : 3600.0;
        impl_->waitIdle(wait);
    }
    impl_->quitRequested = false;
}

void RunLoop::quit() {
    impl_->quitRequested = true;
    wake();
}

void RunLoop::setIdleWait(std::function<void(double)> wait) { setIdleWait(std::move(wait), nullptr); }

void RunLoop::setIdleWait(std::function<void(double)> wait, std::function<void()> wakeup) {
    std::lock_guard lock(impl_->crossMutex);
    impl_->idleWait = std::move(wait);
    impl_->idleWake = std::move(wakeup);
}

void RunLoop::wake() {
    std::function<void()> hook;
    {
        std::lock_guard lock(impl_->crossMutex);
        impl_->woken = true;
        hook = impl_->idleWake;
    }
    impl_->wakeCv.notify_all();
    if (hook) hook();
}

void RunLoop::taskStarted() { impl_->inFlight.fetch_add(1); }

void RunLoop::taskFinished() {
    {
        std::lock_guard lock(impl_->crossMutex);
        if (impl_->inFlight.load() > 0) impl_->inFlight.fetch_sub(1);
    }
    impl_->wakeCv.notify_all();
}

std::size_t RunLoop::tasksInFlight() const { return impl_->inFlight.load(); }
std::uint64_t RunLoop::turnCount() const { return impl_->turns; }

void RunLoop::resetForTests() {
    // Let worker tasks of the previous test finish (at most 5 s) so that
    // nothing they post reaches the next one.
    {
        std::unique_lock lock(impl_->crossMutex);
        impl_->wakeCv.wait_for(lock, std::chrono::seconds(5), [&] { return impl_->inFlight.load() == 0; });
    }
    processForeignReleases();
    // Two rounds: closures freed by the first may schedule more.
    for (int round = 0; round < 2; ++round) {
        std::vector<Strong<Timer>> timers;
        for (auto& [key, item] : impl_->queue)
            if (item->timer) timers.push_back(item->timer);
        for (auto& t : timers) t->invalidate();
        timers.clear();
        auto queue = std::move(impl_->queue);
        impl_->queue.clear();
        std::vector<std::function<void()>> posts;
        {
            std::lock_guard lock(impl_->crossMutex);
            posts.swap(impl_->crossPosts);
            impl_->woken = false;
        }
        auto observers = std::move(impl_->frameObservers);
        impl_->frameObservers.clear();
        queue.clear();
        posts.clear();
        observers.clear();
        drainReleasePool();
    }
    impl_->tracking = 0;
    impl_->quitRequested = false;
    {
        std::lock_guard lock(impl_->crossMutex);
        impl_->idleWait = nullptr;
        impl_->idleWake = nullptr;
    }
    impl_->clock = std::make_shared<VirtualClock>();
    impl_->lastFrame = 0;
}

// ---- timers ----

Timer::Timer(std::shared_ptr<State> state) : state_(std::move(state)) {}

Strong<Timer> Timer::schedule(double interval, bool repeats, const Weak<Object>& target,
                              std::function<void(Timer&)> fn, bool common) {
    assert(isMainThread());
    auto st = std::make_shared<State>();
    // An interval <= 0 or NaN is clamped to 1 ms, so a repeating timer
    // cannot starve the loop.
    st->interval = (interval > kMinTimerInterval) ? interval : kMinTimerInterval;
    st->repeats = repeats;
    st->hasTarget = runLoopHasControlBlock(target);
    auto strong = target.lock();
    st->target = target;
    st->targetPtr = strong.get();
    st->fn = std::move(fn);
    st->common = common;
    auto timer = make<Timer>(st);
    st->self = timer.get();
    if ((st->hasTarget && !strong) || !st->fn) {
        st->valid = false;
        st->fn = nullptr;
        return timer;
    }
    RunLoop& loop = RunLoop::main();
    st->nextFire = loop.now() + st->interval;
    auto item = std::make_shared<QueueItem>();
    item->due = st->nextFire;
    item->common = common;
    item->timer = timer;
    item->hasTarget = st->hasTarget;
    item->target = target;
    item->targetPtr = st->targetPtr;
    loop.impl_->insert(item);
    st->item = item;
    return timer;
}

void Timer::invalidate() {
    auto st = state_;
    if (!st->valid) return;
    st->valid = false;
    std::shared_ptr<QueueItem> item = std::move(st->item);
    st->item.reset();
    std::function<void(Timer&)> fn;
    if (st->firing == 0) fn = std::move(st->fn);   // never free a running callback
    if (item) {
        item->cancelled = true;
        RunLoop::main().impl_->erase(item);
    }
    // item and fn are freed here, after the queue is consistent; freeing the
    // item may release this timer (its memory stays until the pool drains).
}

bool Timer::isValid() const { return state_->valid; }

void Timer::fire() {
    auto st = state_;
    if (!st->valid || !st->fn) return;
    if (st->hasTarget && st->target.expired()) {
        invalidate();
        return;
    }
    ++st->firing;
    st->fn(*this);
    --st->firing;
    if (!st->repeats) invalidate();
    else if (!st->valid && st->firing == 0) st->fn = nullptr;
}

double Timer::interval() const { return state_->interval; }
double Timer::nextFireTime() const { return state_->nextFire; }

} // namespace base
