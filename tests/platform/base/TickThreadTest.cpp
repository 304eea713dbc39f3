// Tick sources: the tick thread hands every tick to the main loop, drops
// the ticks still queued when it stops, starts no second thread while
// running and can be stopped from inside its own tick; the run-loop source
// ticks exactly with the virtual clock. This program links only the base
// library, so that it also builds and runs quickly under ThreadSanitizer.
#include "platform/base/RunLoop.h"
#include "platform/base/TickThread.h"

#include <gtest/gtest.h>

#include <chrono>
#include <functional>
#include <limits>
#include <memory>
#include <thread>
#include <vector>

using namespace base;

namespace {

// Runs main-loop turns (real time) until `done` or `seconds` have passed;
// answers `done`.
bool pumpUntil(const std::function<bool()>& done, double seconds = 10.0) {
    const auto end = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
    while (!done()) {
        if (std::chrono::steady_clock::now() > end) return false;
        RunLoop::main().runOneTurn();
        std::this_thread::sleep_for(std::chrono::microseconds(200));
    }
    return true;
}

// Runs main-loop turns for a while (real time).
void pumpFor(double seconds) {
    pumpUntil([] { return false; }, seconds);
}

} // namespace

TEST(TickThread, HandsEveryTickToTheMainLoopUntilStopped) {
    TickThread source;
    int delivered = 0;
    bool offMain = false;
    ASSERT_TRUE(source.start(0.001, [&] {
        if (!isMainThread()) offMain = true;
        ++delivered;
    }));
    EXPECT_TRUE(source.isRunning());
    ASSERT_TRUE(pumpUntil([&] { return delivered >= 5; }));
    source.stop();
    EXPECT_FALSE(source.isRunning());
    const int atStop = delivered;
    const long posted = source.postedTicks();
    EXPECT_GE(posted, atStop);
    // Ticks still queued on the main loop when it stopped are dropped.
    pumpFor(0.02);
    EXPECT_EQ(delivered, atStop);
    EXPECT_FALSE(offMain);
    source.stop();   // idempotent
}

TEST(TickThread, QueuedTicksOfAStoppedThreadAreDropped) {
    TickThread source;
    int delivered = 0;
    ASSERT_TRUE(source.start(0.001, [&] { ++delivered; }));
    // Let ticks pile up on the main loop without running them.
    const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (source.postedTicks() < 3 && std::chrono::steady_clock::now() < end)
        std::this_thread::sleep_for(std::chrono::milliseconds(1));
    ASSERT_GE(source.postedTicks(), 3);
    source.stop();
    pumpFor(0.01);
    EXPECT_EQ(delivered, 0);
}

TEST(TickThread, ASecondStartWhileRunningStartsNothing) {
    TickThread source;
    int first = 0;
    int second = 0;
    ASSERT_TRUE(source.start(0.001, [&] { ++first; }));
    EXPECT_FALSE(source.start(0.001, [&] { ++second; }));
    EXPECT_FALSE(source.start(0.001, nullptr));
    ASSERT_TRUE(pumpUntil([&] { return first >= 3; }));
    source.stop();
    EXPECT_EQ(second, 0);
    // Stopped, it starts again with the new function.
    ASSERT_TRUE(source.start(0.001, [&] { ++second; }));
    ASSERT_TRUE(pumpUntil([&] { return second >= 2; }));
    source.stop();
}

TEST(TickThread, StopsFromInsideItsOwnTickAndWhenDestroyed) {
    int delivered = 0;
    int afterStop = 0;
    {
        TickThread source;
        ASSERT_TRUE(source.start(0.001, [&] {
            ++delivered;
            source.stop();
            ++afterStop;   // the function is still whole after its own stop
        }));
        ASSERT_TRUE(pumpUntil([&] { return delivered >= 1; }));
        EXPECT_FALSE(source.isRunning());
        pumpFor(0.01);
        EXPECT_EQ(delivered, 1);
        EXPECT_EQ(afterStop, 1);
    }
    // Destroyed while running: the thread ends and nothing queued runs.
    int late = 0;
    {
        auto source = std::make_unique<TickThread>();
        ASSERT_TRUE(source->start(0.001, [&] { ++late; }));
        const auto end = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        while (source->postedTicks() < 2 && std::chrono::steady_clock::now() < end)
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        source.reset();
    }
    pumpFor(0.01);
    EXPECT_EQ(late, 0);
}

TEST(TickThread, AnIntervalThatIsNoNumberTicksEveryMillisecond) {
    TickThread source;
    int delivered = 0;
    ASSERT_TRUE(source.start(std::numeric_limits<double>::quiet_NaN(), [&] { ++delivered; }));
    ASSERT_TRUE(pumpUntil([&] { return delivered >= 3; }));
    source.stop();
}

TEST(LoopTickSource, TicksWithTheVirtualClock) {
    ASSERT_TRUE(RunLoop::main().usesVirtualClock());
    auto made = makeTickSource();
    ASSERT_TRUE(dynamic_cast<LoopTickSource*>(made.get())) << "a virtual clock gets the run-loop source";

    LoopTickSource source;
    std::vector<double> times;
    ASSERT_TRUE(source.start(0.25, [&] { times.push_back(RunLoop::main().now()); }));
    EXPECT_FALSE(source.start(0.25, [] {}));
    RunLoop::main().advance(1.0);
    ASSERT_EQ(times.size(), 4u);
    EXPECT_DOUBLE_EQ(times[0], 0.25);
    EXPECT_DOUBLE_EQ(times[3], 1.0);
    source.stop();
    RunLoop::main().advance(1.0);
    EXPECT_EQ(times.size(), 4u);

    // Stopped from inside its own tick.
    int delivered = 0;
    ASSERT_TRUE(source.start(0.5, [&] {
        ++delivered;
        source.stop();
    }));
    RunLoop::main().advance(2.0);
    EXPECT_EQ(delivered, 1);
    EXPECT_FALSE(source.isRunning());
}
