/*
 * Drives the main-thread run loop through delayed calls, posts, timers, phase hooks, frame
 * observers, event sources, tracking and both clocks. Tests queue closures that write to locals
 * such as a Log, a counter or a list of times, move the loop with runOneTurn, runUntilIdle,
 * advance or run, then compare what was recorded. They share one loop, RunLoop::main(), and
 * several check absolute times such as now() == 0.5, so they need it to start at time 0 with an
 * empty queue. Closures hold references to those locals, so what is still pending must not run
 * after its test returns.
 */
#include "platform/base/RunLoop.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <thread>
#include <vector>

namespace run_loop_test {

using namespace base;

namespace {

// A plain object that serves as the identity calls and timers are tied to. The protected
// constructor rules out a local instance in a test, so targets come from make<Target>().
struct Target : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    Target() = default;
};

// Reports its own teardown through a bool the test owns, which lets a test see the moment of
// release after giving up its own reference. The bool must outlive the object.
struct Watched : Object {
    BOOKLOOM_MADE_BY_MAKE;

protected:
    explicit Watched(bool* flag) : released(flag) {}

public:
    bool* released;
    void teardown() override { *released = true; }
};

struct Log {
    std::vector<std::string> entries;
    void add(std::string s) { entries.push_back(std::move(s)); }
    std::string at(const std::string& s) { return s + "@" + std::to_string(RunLoop::main().now()); }
};

using Strings = std::vector<std::string>;

// A compositor stand-in: events at given times, delivered in time order.
class FakeSource : public EventSource {
public:
    // Must be filled in ascending time order: nextEventTime reads only the front entry, and
    // delivery stops at the first one that is later.
    std::vector<std::pair<double, std::string>> events;
    // Borrowed from the test and dereferenced on delivery, so it must be set before the source is
    // added to the loop.
    Log* log = nullptr;
    std::optional<double> nextEventTime() override {
        if (events.empty()) return std::nullopt;
        return events.front().first;
    }
    // The bound is inclusive, and an entry is erased once logged, so it is delivered a single
    // time. With events at 0.4 and 1.0, t = 0.4 delivers the first and leaves the second.
    void deliverEvents(double t) override {
        while (!events.empty() && events.front().first <= t) {
            log->add(events.front().second);
            events.erase(events.begin());
        }
    }
};

} // namespace

TEST(RunLoop, OrderOfDelayedCallsAndPosts) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    Log log;
    // a and c share the due time 0.5 and b is due at 0.2, so the expected b, a, c shows both
    // rules: earlier due time first, then order of scheduling.
    loop.performAfter(0.5, target, [&] { log.add("a"); });
    loop.performAfter(0.2, target, [&] { log.add("b"); });
    loop.performAfter(0.5, target, [&] { log.add("c"); });
    loop.post([&] {
        log.add("post");
        // Created during a turn: never this turn, even with a zero delay.
        loop.performAfter(0, target, [&] { log.add("zero-inner"); });
    });
    loop.performAfter(0, target, [&] { log.add("zero"); });
    // A delay of NaN or below zero counts as zero: both calls run in the first turn, in the order
    // they were scheduled.
    loop.performAfter(NAN, target, [&] { log.add("nan"); });
    loop.performAfter(-1, target, [&] { log.add("negative"); });
    EXPECT_TRUE(log.entries.empty()) << "nothing runs synchronously";

    loop.runOneTurn();
    EXPECT_EQ(log.entries, (Strings{"post", "zero", "nan", "negative"}));
    loop.runOneTurn();
    EXPECT_EQ(log.entries.back(), "zero-inner");

    log.entries.clear();
    loop.advance(0.5);   // lands exactly on a and c: they run too
    EXPECT_EQ(log.entries, (Strings{"b", "a", "c"}));
    EXPECT_DOUBLE_EQ(loop.now(), 0.5);
}

TEST(RunLoop, AdvanceIsEventDrivenAndRunsAtExactTimes) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    Log log;
    loop.performAfter(0.3, target, [&] { log.add(log.at("x")); });
    loop.performAfter(100.0, target, [&] { log.add(log.at("y")); });
    auto turnsBefore = loop.turnCount();
    loop.advance(150.0);
    ASSERT_EQ(log.entries.size(), 2u);
    EXPECT_EQ(log.entries[0], "x@0.300000");
    EXPECT_EQ(log.entries[1], "y@100.000000");
    // Steps of a sixtieth of a second would need 9000 turns for these 150 seconds, so a limit of 4
    // holds only if the clock jumps to the next due time.
    EXPECT_LE(loop.turnCount() - turnsBefore, 4u) << "jumps from item to item, no stepping";
    EXPECT_DOUBLE_EQ(loop.now(), 150.0);
    // Wall time is a fixed start plus the loop time, so it is as repeatable as now().
    EXPECT_DOUBLE_EQ(loop.wallNow(), VirtualClock::kWallStart + 150.0);
}

TEST(RunLoop, CancelRules) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    auto other = make<Target>();
    Log log;
    // Same instant: the first call cancels its target; the second call of
    // that target, already in this turn's list, must not run.
    loop.performAfter(1.0, target, [&] {
        log.add("first");
        // Without a tag the cancel takes out the target's remaining calls whatever their time:
        // "second" at 1.0 and "later" at 2.0. The call of the other target at 1.0 is untouched.
        loop.cancel(target.get());
    });
    loop.performAfter(1.0, target, [&] { log.add("second"); });
    loop.performAfter(1.0, other, [&] { log.add("other"); });
    loop.performAfter(2.0, target, [&] { log.add("later"); });
    // Tagged cancel removes only that tag.
    loop.performAfter(0.5, other, [&] { log.add("tag-a"); }, "a");
    loop.performAfter(0.5, other, [&] { log.add("tag-b"); }, "b");
    loop.cancel(other.get(), "a");
    // Three calls were queued for this target; removing tag-a leaves tag-b and the untagged one.
    EXPECT_EQ(loop.pendingCount(other.get()), 2u);

    loop.advance(3.0);
    EXPECT_EQ(log.entries, (Strings{"tag-b", "first", "other"}));
    EXPECT_EQ(loop.pendingCount(target.get()), 0u);
}

TEST(RunLoop, OnlyStatedKeepAlivesHoldTheirTarget) {
    RunLoop& loop = RunLoop::main();
    auto gone = make<Target>();
    bool keptReleased = false;
    auto kept = make<Watched>(&keptReleased);
    Log log;
    loop.performAfter(0.1, gone, [&] { log.add("gone"); });
    // Runs although the test drops its reference: it was queued before the owning call of the same
    // instant, whose closure still holds the object at that point.
    loop.performAfter(0.1, kept, [&] { log.add("kept"); });
    // The init capture copies the strong reference into the closure, so the object lives until the
    // loop lets go of that closure.
    loop.performOwning(0.1, [&, keep = kept] { log.add("owning"); });
    // An empty weak reference means the call has no target at all and runs. That differs from
    // "gone", whose target existed at scheduling and was released later.
    loop.performAfter(0.1, Weak<Object>{}, [&] { log.add("untargeted"); });
    gone.reset();
    kept.reset();
    EXPECT_FALSE(keptReleased) << "the owning closure keeps it alive";
    loop.advance(0.2);
    EXPECT_EQ(log.entries, (Strings{"kept", "owning", "untargeted"}));
    EXPECT_TRUE(keptReleased) << "released once the owning call has run";
}

TEST(RunLoop, ReleasingATargetDropsItsPendingCalls) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    Log log;
    loop.performAfter(0.1, target, [&] { log.add("call"); });
    EXPECT_EQ(loop.pendingCount(target.get()), 1u);
    // Kept only as a key for the lookup below; the object no longer exists when it is used.
    const Object* raw = target.get();
    target.reset();
    EXPECT_EQ(loop.pendingCount(raw), 0u);
    loop.advance(1.0);
    EXPECT_TRUE(log.entries.empty());
}

TEST(RunLoop, RepeatingTimerTicksAtExactTimesWithoutDrift) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    std::vector<double> ticks;
    auto timer = Timer::schedule(0.1, true, target, [&](Timer&) { ticks.push_back(loop.now()); });
    loop.advance(1.0);
    ASSERT_EQ(ticks.size(), 10u);
    // 0.1 has no exact binary form, so due times made by adding it up are compared within a
    // tolerance.
    for (std::size_t i = 0; i < ticks.size(); ++i) EXPECT_NEAR(ticks[i], 0.1 * double(i + 1), 1e-9);
    // Next due is the previous due plus the interval (1.1), not now + 0.1.
    EXPECT_NEAR(timer->nextFireTime(), 1.1, 1e-9);
    // The callback refers to locals of this test, so a repeating timer must not be left able to
    // tick after it returns.
    timer->invalidate();
}

TEST(RunLoop, TimerInvalidationRules) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int never = 0, self = 0, oneShot = 0;

    auto dead = Timer::schedule(0.1, true, target, [&](Timer&) { ++never; });
    dead->invalidate();
    dead->invalidate();   // idempotent
    EXPECT_FALSE(dead->isValid());

    auto selfStopping = Timer::schedule(0.1, true, target, [&](Timer& t) {
        // Ticks at 0.1, 0.2 and 0.3, then stops; without the invalidate it would go on ticking
        // until 1.0.
        if (++self == 3) {
            t.invalidate();
            EXPECT_FALSE(t.isValid());
        }
    });
    auto once = Timer::schedule(0.25, false, target, [&](Timer& t) {
        ++oneShot;
        EXPECT_TRUE(t.isValid());   // still valid inside its own callback
    });
    // A timer that invalidates another one due at the same instant.
    Strong<Timer> victim;
    int victimFired = 0;
    // Scheduled before the victim, so it runs first at 0.5, when the victim is already due. The
    // handle is captured by reference, which is why the closure sees the timer assigned on the
    // next line.
    auto killer = Timer::schedule(0.5, false, target, [&](Timer&) { victim->invalidate(); });
    victim = Timer::schedule(0.5, false, target, [&](Timer&) { ++victimFired; });

    // A timer is dropped along with its target, never called.
    auto shortLived = make<Target>();
    int orphan = 0;
    auto orphanTimer = Timer::schedule(0.1, true, shortLived, [&](Timer&) { ++orphan; });
    shortLived.reset();
    // Checked before any turn has run: releasing the target invalidates the timer at once, not
    // when it next comes due.
    EXPECT_FALSE(orphanTimer->isValid());

    loop.advance(1.0);
    EXPECT_EQ(never, 0);
    EXPECT_EQ(self, 3);
    EXPECT_EQ(oneShot, 1);
    // A one-shot ends after its callback has returned, as the callback itself still saw it valid.
    EXPECT_FALSE(once->isValid());
    EXPECT_EQ(victimFired, 0);
    EXPECT_EQ(orphan, 0);
}

TEST(RunLoop, FireRunsNowAndEndsAOneShot) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int repeats = 0, once = 0;
    auto rep = Timer::schedule(1.0, true, target, [&](Timer&) { ++repeats; });
    auto one = Timer::schedule(1.0, false, target, [&](Timer&) { ++once; });
    // fire() calls back synchronously, so the counts below are right without a turn. The repeating
    // timer keeps its due time of 1.0, while the one-shot is used up.
    rep->fire();
    one->fire();
    EXPECT_EQ(repeats, 1);
    EXPECT_EQ(once, 1);
    EXPECT_TRUE(rep->isValid());
    EXPECT_NEAR(rep->nextFireTime(), 1.0, 1e-12) << "schedule unchanged";
    EXPECT_FALSE(one->isValid());
    loop.advance(1.0);
    // One manual fire plus the scheduled tick at 1.0.
    EXPECT_EQ(repeats, 2);
    EXPECT_EQ(once, 1);
    rep->invalidate();
}

TEST(RunLoop, ZeroIntervalTimerIsClampedAndFiresOncePerTurn) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int fires = 0;
    auto timer = Timer::schedule(0.0, true, target, [&](Timer&) { ++fires; });
    EXPECT_DOUBLE_EQ(timer->interval(), 0.001);
    // NaN makes ordinary comparisons false, so a clamp written only as "less than the minimum"
    // would let it through.
    auto nanTimer = Timer::schedule(NAN, true, target, [](Timer&) {});
    EXPECT_DOUBLE_EQ(nanTimer->interval(), 0.001);
    // The first ticks are due at 0.001 and runUntilIdle does not move the virtual clock, so the
    // loop counts as idle with both timers still pending.
    EXPECT_TRUE(loop.runUntilIdle());   // does not starve: nothing is due now
    EXPECT_EQ(fires, 0);
    // Half an interval beyond the tenth due time of 0.010, so rounding in the due times cannot add
    // or lose a tick.
    loop.advance(0.0105);
    EXPECT_EQ(fires, 10);
    timer->invalidate();
    nanTimer->invalidate();
}

TEST(RunLoop, TrackingHoldsDefaultModeItemsOnly) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    std::vector<double> defaultTicks, commonTicks;
    Log log;
    auto defaultTimer = Timer::schedule(0.1, true, target, [&](Timer&) { defaultTicks.push_back(loop.now()); });
    // The last argument lets the timer run during tracking as well; the timer above leaves it out
    // and is held.
    auto commonTimer = Timer::schedule(0.1, true, target, [&](Timer&) { commonTicks.push_back(loop.now()); }, true);
    loop.beginTracking();
    loop.performAfter(0.05, target, [&] { log.add("default-call"); });
    loop.performAfter(0.05, target, [&] { log.add("common-call"); }, "", true);
    loop.post([&] { log.add("post"); });

    loop.advance(0.35);
    // The ticks at 0.1, 0.2 and 0.3; the next is due at 0.4, after the 0.35 reached here.
    EXPECT_EQ(commonTicks.size(), 3u);
    EXPECT_TRUE(defaultTicks.empty());
    EXPECT_EQ(log.entries, (Strings{"post", "common-call"}));

    loop.endTracking();
    // Runs the overdue default items at the present time, 0.35. The three ticks missed meanwhile
    // become one, and the call due at 0.05 was kept, not dropped.
    loop.runUntilIdle();
    // The held timer fires once, late, then keeps its schedule (0.4, 0.5).
    ASSERT_EQ(defaultTicks.size(), 1u);
    EXPECT_NEAR(defaultTicks[0], 0.35, 1e-9);
    EXPECT_EQ(log.entries.back(), "default-call");
    loop.advance(0.15);
    ASSERT_EQ(defaultTicks.size(), 3u);
    EXPECT_NEAR(defaultTicks[1], 0.4, 1e-9);
    EXPECT_NEAR(defaultTicks[2], 0.5, 1e-9);
    defaultTimer->invalidate();
    commonTimer->invalidate();
}

TEST(RunLoop, CompositorEventsComeBeforeQueueItemsAtEqualTimes) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    Log log;
    FakeSource source;
    source.log = &log;
    // The queue item is scheduled first, yet the event at the same time wins.
    loop.performAfter(1.0, target, [&] { log.add("cleanup"); });
    source.events = {{0.4, "start"}, {1.0, "stop"}};
    loop.addEventSource(&source);
    loop.performAfter(0.4, target, [&] { log.add(log.at("call")); });
    loop.advance(2.0);
    // The source is a local handed over by pointer, so it has to be taken off the loop before it
    // goes out of scope.
    loop.removeEventSource(&source);
    EXPECT_EQ(log.entries, (Strings{"start", "call@0.400000", "stop", "cleanup"}));
}

TEST(RunLoop, TurnPhasesRunInOrder) {
    RunLoop& loop = RunLoop::main();
    Log log;
    std::vector<RunLoop::HookToken> hooks;
    // Hooks are added in the reverse of phase order, so the expected order can come only from the
    // phases and not from registration.
    hooks.push_back(loop.addPhaseHook(TurnPhase::Present, [&] { log.add("present"); }));
    hooks.push_back(loop.addPhaseHook(TurnPhase::Commit, [&] { log.add("commit"); }));
    hooks.push_back(loop.addPhaseHook(TurnPhase::Display, [&] { log.add("display"); }));
    hooks.push_back(loop.addPhaseHook(TurnPhase::Layout, [&] { log.add("layout"); }));
    hooks.push_back(loop.addPhaseHook(TurnPhase::Input, [&] { log.add("input"); }));
    // Queue items run between the Input and Layout phases, which is where "item" has to appear.
    loop.post([&] { log.add("item"); });
    loop.runOneTurn();
    for (auto h : hooks) loop.removePhaseHook(h);
    EXPECT_EQ(log.entries, (Strings{"input", "item", "layout", "display", "commit", "present"}));
    log.entries.clear();
    loop.runOneTurn();
    EXPECT_TRUE(log.entries.empty());
}

TEST(RunLoop, FrameObserversRunAtEachSixtiethOfASecond) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    std::vector<double> frames;
    auto token = loop.addFrameObserver(target, [&](double t) { frames.push_back(t); });
    loop.advance(0.1);
    // Six sixtieths make exactly 0.1, so the sixth frame falls on the end of the advance and still
    // counts.
    ASSERT_EQ(frames.size(), 6u);
    for (std::size_t i = 0; i < frames.size(); ++i) EXPECT_NEAR(frames[i], double(i + 1) / 60.0, 1e-12);
    loop.removeFrameObserver(token);
    loop.advance(0.1);
    EXPECT_EQ(frames.size(), 6u);
    // An observer whose target goes is dropped.
    auto other = make<Target>();
    int calls = 0;
    loop.addFrameObserver(other, [&](double) { ++calls; });
    other.reset();
    loop.advance(0.1);
    EXPECT_EQ(calls, 0);
}

TEST(RunLoop, RunUntilIdleReportsAZeroDelayLoop) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int runs = 0;
    // Refers to itself by reference, so this variable must outlive any call still queued from it.
    std::function<void()> again = [&] {
        ++runs;
        loop.performAfter(0, target, again);
    };
    loop.post(again);
    EXPECT_FALSE(loop.runUntilIdle(50));
    // A zero-delay call made during a turn waits for the next one, so each turn runs the closure
    // once and the limit of 50 turns gives 50 runs.
    EXPECT_EQ(runs, 50);
    // The call queued by the fiftieth run is still pending; with it gone the loop can become idle.
    loop.cancel(target.get());
    EXPECT_TRUE(loop.runUntilIdle());
}

TEST(RunLoop, PostsFromAnotherThreadRunInArrivalOrder) {
    RunLoop& loop = RunLoop::main();
    std::vector<int> seen;
    std::thread worker([&] {
        // The index is captured by value, as the loop variable is gone when the closures run. The
        // vector needs no lock because the worker only queues closures, and the main thread runs
        // them.
        for (int i = 0; i < 200; ++i) loop.postFromAnyThread([&seen, i] { seen.push_back(i); });
    });
    // Joining first ensures that all 200 posts are queued before the loop is drained.
    worker.join();
    // Posts are due on arrival and never held.
    loop.beginTracking();
    loop.runUntilIdle();
    loop.endTracking();
    ASSERT_EQ(seen.size(), 200u);
    for (int i = 0; i < 200; ++i) EXPECT_EQ(seen[i], i);
}

TEST(RunLoop, RealClockRunSleepsUntilWokenByAPostThenQuits) {
    RunLoop& loop = RunLoop::main();
    loop.setClock(std::make_shared<RealClock>());
    EXPECT_FALSE(loop.usesVirtualClock());
    bool ran = false;
    std::thread worker([&] { loop.postFromAnyThread([&] { ran = true; loop.quit(); }); });
    // The post may arrive before run() starts or while it sleeps; it must return in both cases.
    loop.run();   // returns only through quit(), woken by the post
    worker.join();
    EXPECT_TRUE(ran);
}

TEST(RunLoop, PluggableIdleWaitIsUsedAndWoken) {
    RunLoop& loop = RunLoop::main();
    loop.setClock(std::make_shared<RealClock>());
    int waits = 0, wakes = 0;
    std::thread* worker = nullptr;
    loop.setIdleWait(
        [&](double maxSeconds) {
            EXPECT_GT(maxSeconds, 0.0);
            ++waits;
            // The first wait starts a thread whose post must wake us.
            if (!worker) worker = new std::thread([&] { loop.postFromAnyThread([&] { loop.quit(); }); });
            // The wait returns only after the worker has posted, so the loop finds the quit
            // closure when it looks at its queue again.
            worker->join();
        },
        [&] { ++wakes; });
    loop.run();
    // The thread was joined inside the wait; destroying a std::thread that is still joinable would
    // end the program.
    delete worker;
    EXPECT_GE(waits, 1);
    EXPECT_GE(wakes, 1);
}

TEST(RunLoop, ResetGivesAFreshVirtualClockAndEmptyQueue) {
    RunLoop& loop = RunLoop::main();
    auto target = make<Target>();
    int runs = 0;
    // The lines up to the reset leave a moved clock, a pending call, a live timer and tracking
    // switched on, so that each has something to be cleared.
    loop.advance(5.0);
    loop.performAfter(1.0, target, [&] { ++runs; });
    auto timer = Timer::schedule(1.0, true, target, [&](Timer&) { ++runs; });
    loop.beginTracking();
    loop.resetForTests();
    EXPECT_TRUE(loop.usesVirtualClock());
    EXPECT_DOUBLE_EQ(loop.now(), 0.0);
    EXPECT_FALSE(loop.isTracking());
    // The target is still alive here, so it is the reset itself that ends the timer.
    EXPECT_FALSE(timer->isValid());
    loop.advance(10.0);
    EXPECT_EQ(runs, 0);
}

} // namespace run_loop_test
