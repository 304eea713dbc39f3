/*
 * Checks that background work reports back to the main loop and that a serial queue keeps its
 * tasks apart and in order. runUntilIdle also waits for tasks in flight, so results can be read
 * straight after it returns.
 */
#include "platform/base/RunLoop.h"
#include "platform/base/SerialQueue.h"
#include "platform/base/Worker.h"

#include <gtest/gtest.h>

#include <atomic>
#include <mutex>
#include <vector>

using namespace base;

TEST(Threads, WorkerResultsComeBackThroughThePostAndRunUntilIdleWaitsForThem) {
    RunLoop& loop = RunLoop::main();
    std::vector<int> results;
    for (int i = 0; i < 20; ++i)
        Worker::run([&loop, &results, i] {
            int value = i * i;   // work off the main thread
            loop.postFromAnyThread([&results, value] {
                EXPECT_TRUE(isMainThread());
                results.push_back(value);
            });
        });
    EXPECT_TRUE(loop.runUntilIdle());
    EXPECT_EQ(loop.tasksInFlight(), 0u);
    ASSERT_EQ(results.size(), 20u);
    long sum = 0;
    for (int v : results) sum += v;
    // The squares of 0 to 19 add up to 2470. A sum is compared because separate workers may finish
    // in any order.
    EXPECT_EQ(sum, 2470);
}

TEST(Threads, SerialQueueRunsOneTaskAtATimeInOrder) {
    RunLoop& loop = RunLoop::main();
    std::vector<int> order;
    std::atomic<int> running{0};
    std::atomic<int> overlap{0};
    {
        SerialQueue queue("pdf-state");
        EXPECT_EQ(queue.name(), "pdf-state");
        for (int i = 0; i < 50; ++i)
            queue.run([&, i] {
                // fetch_add returns the value before the addition, so anything but 0 means another
                // task was still running.
                if (running.fetch_add(1) != 0) overlap.fetch_add(1);
                order.push_back(i);   // only this queue's thread writes it
                running.fetch_sub(1);
            });
        EXPECT_TRUE(loop.runUntilIdle());
        EXPECT_EQ(loop.tasksInFlight(), 0u);
    }
    EXPECT_EQ(overlap.load(), 0);
    ASSERT_EQ(order.size(), 50u);
    for (int i = 0; i < 50; ++i) EXPECT_EQ(order[i], i);
}

TEST(Threads, DestroyingASerialQueueFinishesItsTasks) {
    std::atomic<int> done{0};
    {
        SerialQueue queue;
        for (int i = 0; i < 10; ++i) queue.run([&] { done.fetch_add(1); });
    }
    // No loop turn has run since the tasks were queued, so the queue's destructor must itself wait
    // for all ten.
    EXPECT_EQ(done.load(), 10);
    EXPECT_EQ(RunLoop::main().tasksInFlight(), 0u);
}
