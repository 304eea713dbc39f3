// The band pool: every band of a run is done exactly once before run()
// returns, however the work is cut and whoever runs it (the pool's threads,
// the caller alone, a second caller while the first waits, a band that runs
// bands), and a OneThread keeps the bands on the calling thread in order.
#include "platform/base/BandPool.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <mutex>
#include <set>
#include <thread>
#include <utility>
#include <vector>

using base::BandPool;

namespace {

// How often each item of [0, count) was handed to a band, and the bands.
struct Tally {
    explicit Tally(int count) : items(std::size_t(count)) {
        for (auto& n : items) n.store(0);
    }
    std::vector<std::atomic<int>> items;
    std::mutex mutex;
    std::vector<std::pair<int, int>> bands;
    std::set<std::thread::id> threads;

    void take(int begin, int end) {
        for (int i = begin; i < end; ++i) items[std::size_t(i)].fetch_add(1);
        std::lock_guard lock(mutex);
        bands.emplace_back(begin, end);
        threads.insert(std::this_thread::get_id());
    }
    bool eachOnce() const {
        return std::all_of(items.begin(), items.end(), [](const std::atomic<int>& n) { return n.load() == 1; });
    }
};

TEST(BandPool, EveryItemIsInOneBandOfAtMostTheGrainWhateverTheCut) {
    struct Case {
        int threads, count, grain, bands;
    };
    const Case cases[] = {
        {3, 100, 10, 10}, {3, 101, 10, 11}, {3, 9, 10, 1},  {3, 1, 1, 1},
        {3, 7, 0, 7},     {4, 64, 1, 64},   {0, 50, 7, 8},  {1, 1000, 3, 334},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.count << " items by " << c.grain);
        BandPool pool(c.threads);
        EXPECT_EQ(pool.threadCount(), c.threads);
        Tally tally(c.count);
        pool.run(c.count, c.grain, [&](int begin, int end) { tally.take(begin, end); });
        EXPECT_TRUE(tally.eachOnce());
        EXPECT_EQ(int(tally.bands.size()), c.bands);
        for (const auto& [begin, end] : tally.bands) {
            EXPECT_LT(begin, end);
            EXPECT_LE(end - begin, std::max(1, c.grain));
            EXPECT_EQ(begin % std::max(1, c.grain), 0);
        }
    }
}

TEST(BandPool, RowsAreCutIntoBandsOfEnoughPixelsAFewForEachThread) {
    struct Case {
        int threads, height, width, bands;
    };
    const Case cases[] = {
        // Fewer than two bands' pixels: one band.
        {3, 10, 3000, 1},
        {3, 1, 1 << 20, 1},
        // Narrow rows: bands of at least kBandPixels pixels (128 rows of 128).
        {3, 1024, 128, 8},
        // A screen's rows: four bands a thread (the caller counts).
        {3, 1536, 2048, 16},
        {0, 1536, 2048, 4},
        {4, 1536, 2048, 20},
        {0, 0, 2048, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << c.threads << " threads, " << c.height << " rows of " << c.width);
        BandPool pool(c.threads);
        Tally tally(c.height);
        pool.runRows(c.height, c.width, [&](int begin, int end) { tally.take(begin, end); });
        EXPECT_TRUE(tally.eachOnce());
        EXPECT_EQ(int(tally.bands.size()), c.bands);
        for (const auto& [begin, end] : tally.bands)
            if (c.bands > 1 && end != c.height) {
                EXPECT_GE(long(end - begin) * c.width, BandPool::kBandPixels);
            }
    }
}

TEST(BandPool, NothingToDoCallsNoBand) {
    BandPool pool(2);
    int calls = 0;
    pool.run(0, 4, [&](int, int) { ++calls; });
    pool.run(-3, 4, [&](int, int) { ++calls; });
    EXPECT_EQ(calls, 0);
    EXPECT_EQ(pool.sharedRuns(), 0);
}

TEST(BandPool, RunsOneAfterAnotherEachFinishBeforeReturning) {
    // What the bands of one run wrote is all there when run() returns, run
    // after run (the threads join each run once).
    BandPool pool(3);
    std::vector<int> rows(512, 0);
    for (int round = 1; round <= 200; ++round) {
        pool.run(int(rows.size()), 8, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) rows[std::size_t(i)] += 1;
        });
        ASSERT_TRUE(std::all_of(rows.begin(), rows.end(), [&](int v) { return v == round; })) << "round " << round;
    }
    EXPECT_EQ(pool.sharedRuns(), 200);
}

TEST(BandPool, OneThreadRunsTheBandsOnTheCallerInOrder) {
    BandPool pool(3);
    Tally tally(40);
    {
        BandPool::OneThread one;
        {
            BandPool::OneThread nested;
        }
        pool.run(40, 5, [&](int begin, int end) { tally.take(begin, end); });
    }
    EXPECT_TRUE(tally.eachOnce());
    EXPECT_EQ(tally.threads, std::set<std::thread::id>{std::this_thread::get_id()});
    ASSERT_EQ(tally.bands.size(), 8u);
    for (std::size_t i = 0; i < tally.bands.size(); ++i) EXPECT_EQ(tally.bands[i].first, int(i) * 5);
    EXPECT_EQ(pool.sharedRuns(), 0);
    // Once it has gone, runs go to the pool again.
    Tally after(40);
    pool.run(40, 5, [&](int begin, int end) { after.take(begin, end); });
    EXPECT_TRUE(after.eachOnce());
    EXPECT_EQ(pool.sharedRuns(), 1);
}

TEST(BandPool, ABandThatRunsBandsRunsThemItself) {
    BandPool pool(2);
    std::vector<std::atomic<int>> cells(16 * 16);
    for (auto& c : cells) c.store(0);
    pool.run(16, 1, [&](int row, int) {
        pool.run(16, 2, [&](int begin, int end) {
            for (int i = begin; i < end; ++i) cells[std::size_t(row * 16 + i)].fetch_add(1);
        });
    });
    EXPECT_TRUE(std::all_of(cells.begin(), cells.end(), [](const std::atomic<int>& c) { return c.load() == 1; }));
}

TEST(BandPool, CallersOnSeveralThreadsAtOnceEachGetTheirBandsDone) {
    BandPool pool(2);
    constexpr int kCallers = 4, kRounds = 50;
    std::vector<std::thread> callers;
    std::atomic<int> wrong{0};
    for (int c = 0; c < kCallers; ++c)
        callers.emplace_back([&] {
            for (int round = 0; round < kRounds; ++round) {
                Tally tally(97);
                pool.run(97, 4, [&](int begin, int end) { tally.take(begin, end); });
                if (!tally.eachOnce()) wrong.fetch_add(1);
            }
        });
    for (std::thread& t : callers) t.join();
    EXPECT_EQ(wrong.load(), 0);
}

TEST(BandPool, TheSharedPoolHoldsTheProcessorsLessOneAtMostFour) {
    const int processors = int(std::max(1u, std::thread::hardware_concurrency()));
    const int n = BandPool::defaultThreadCount();
    EXPECT_GE(n, 0);
    EXPECT_LE(n, 4);
    EXPECT_LE(n, processors - 1 >= 0 ? processors - 1 : 0);
    EXPECT_EQ(BandPool::shared().threadCount(), n);
    EXPECT_EQ(&BandPool::shared(), &BandPool::shared());
}

} // namespace
