// The interleaved ratio: the median and quartiles it reports, the batches it
// sizes and alternates, and a ratio that a burst of load on a few batches
// does not move. Time is a counter the measured functions move on.
#include "bench/support/InterleavedRatio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <utility>
#include <vector>

namespace {

using benchsupport::InterleaveOptions;
using benchsupport::Moment;

TEST(InterleavedRatio, SpreadIsTheMedianAndQuartilesOfTheValuesInAnyOrder) {
    struct Case {
        std::vector<double> values;
        double median, lower, upper;
    };
    const Case cases[] = {
        {{}, 0, 0, 0},
        {{5}, 5, 5, 5},
        {{3, 1}, 2, 1.5, 2.5},
        {{4, 1, 3, 2}, 2.5, 1.75, 3.25},
        {{9, 1, 5, 3, 7}, 5, 3, 7},
        // One wild value moves neither the median nor the quartiles far.
        {{2, 2, 2, 2, 2, 2, 40}, 2, 2, 2},
    };
    for (const Case& c : cases) {
        const benchsupport::Spread s = benchsupport::spreadOf(c.values);
        EXPECT_DOUBLE_EQ(s.median, c.median) << c.values.size() << " values";
        EXPECT_DOUBLE_EQ(s.lower, c.lower) << c.values.size() << " values";
        EXPECT_DOUBLE_EQ(s.upper, c.upper) << c.values.size() << " values";
    }
}

TEST(InterleavedRatio, RatiosArePrintedWithThreeSignificantDigits) {
    // Two decimals made 0.035 and 0.044 both "0.04".
    const std::pair<double, const char*> cases[] = {
        {3, "3.00"}, {2.054, "2.05"}, {12.345, "12.35"}, {0.27449, "0.274"}, {0.038149, "0.0381"}, {0, "0.00"},
    };
    for (const auto& [ratio, text] : cases) EXPECT_EQ(benchsupport::ratioText(ratio), text) << ratio;
}

// A machine whose time moves only when the measured functions run, in
// steps of 1/1024 s (which add up exactly): a subject call costs three
// steps of wall time and two of processor time, a baseline call one of
// each, each times `load` while it is set; the first `slowCalls` subject
// calls cost ten times as much, and a subject call that follows a baseline
// call costs `cold` steps more (its caches left as the baseline had them).
constexpr double kStep = 1.0 / 1024;

struct FakeMachine {
    Moment time;
    double load = 1;
    int slowCalls = 0;
    double cold = 0;
    std::string calls;   // 's' and 'b', in order
    void run(char side, double wall, double processor) {
        double k = load;
        if (side == 's' && slowCalls > 0) --slowCalls, k *= 10;
        const double extra = side == 's' && !calls.empty() && calls.back() == 'b' ? cold * kStep : 0;
        time.wall += wall * kStep * k + extra;
        time.processor += processor * kStep * k + extra;
        calls += side;
    }
    void subject() { run('s', 3, 2); }
    void baseline() { run('b', 1, 1); }
};

// Options for the fake machine: batches of 12 steps, no warm-up.
InterleaveOptions fakeOptions(int pairs) {
    InterleaveOptions options;
    options.pairs = pairs;
    options.batchSeconds = 12 * kStep;
    options.warmSeconds = 0;
    options.pin = false;
    options.basis = benchsupport::TimeBasis::Wall;
    return options;
}

// Two subject calls and eight baseline calls size the batches (below); a
// subject batch and a baseline batch are 18 calls (4 and 12 measured, each
// after one unmeasured). Those made before the first measured batch: the
// sizing calls and a pair left unmeasured.
constexpr std::size_t kPairCalls = 18, kSizingCalls = 10, kBeforeCalls = kSizingCalls + kPairCalls;

TEST(InterleavedRatio, BatchesAreSizedFromDoublingRunsAndTakeTurns) {
    FakeMachine m;
    InterleaveOptions options = fakeOptions(4);
    const auto r = benchsupport::interleave([&] { m.subject(); }, [&] { m.baseline(); }, options,
                                            [&] { return m.time; });
    EXPECT_EQ(r.subjectBatch, 4);
    EXPECT_EQ(r.baselineBatch, 12);
    EXPECT_EQ(r.pairs, 4);
    // An unmeasured call of each (no warm-up asked), then runs of 1, 2, 4,
    // ... calls until one lasts a quarter of a batch (3 steps: one subject
    // call, four baseline calls); then subject and baseline batches by
    // turns, each after an unmeasured call: a pair unmeasured, then a
    // subject batch first and last.
    std::string expected = "ss" + std::string(1 + 1 + 2 + 4, 'b');
    ASSERT_EQ(expected.size(), kSizingCalls);
    const std::string s4(1 + 4, 's'), b12(1 + 12, 'b');
    expected += s4 + b12 + s4;
    for (int p = 0; p < 4; ++p) expected += b12 + s4;
    EXPECT_EQ(m.calls, expected);
    EXPECT_EQ(r.pairRatios, (std::vector<double>{3, 3, 3, 3}));
    EXPECT_EQ(r.subjectTimes.size(), 5u);
    EXPECT_EQ(r.baselineTimes.size(), 4u);
    EXPECT_DOUBLE_EQ(r.ratio.median, 3);
    EXPECT_DOUBLE_EQ(r.ratio.lower, 3);
    EXPECT_DOUBLE_EQ(r.ratio.upper, 3);
    EXPECT_DOUBLE_EQ(r.subjectWall, 3 * kStep);
    EXPECT_DOUBLE_EQ(r.baselineWall, kStep);
    EXPECT_DOUBLE_EQ(r.subjectProcessor, 2 * kStep);
    EXPECT_DOUBLE_EQ(r.baselineProcessor, kStep);
    EXPECT_EQ(r.describe(), "3.00x of wall time (quartiles 3.00-3.00, 4 pairs; wall 2.93 ms / 0.98 ms, processor "
                            "1.95 ms / 0.98 ms per call)");
    EXPECT_EQ(r.describe(true).substr(r.describe(true).find("wall 2929.7 us")), "wall 2929.7 us / 976.6 us, processor "
                                                                                 "1953.1 us / 976.6 us per call)");

    // Of processor time, the same loop gives the ratio of the processor
    // times.
    FakeMachine again;
    options.basis = benchsupport::TimeBasis::Processor;
    const auto p = benchsupport::interleave([&] { again.subject(); }, [&] { again.baseline(); }, options,
                                            [&] { return again.time; });
    EXPECT_EQ(again.calls, m.calls);
    EXPECT_EQ(p.pairRatios, (std::vector<double>{2, 2, 2, 2}));
    EXPECT_EQ(p.describe().rfind("2.00x of processor time", 0), 0u) << p.describe();
}

TEST(InterleavedRatio, TheBatchIsSizedAfterTheWarmUpPastSlowFirstCalls) {
    struct Case {
        const char* what;
        int slowCalls;
        double warmSteps;
        // Subject calls before the first baseline call: the warm-up's and
        // the sizing runs' (one call, of 3 steps, lasts a quarter batch).
        std::size_t subjectSizingCalls;
    };
    const Case cases[] = {
        {"warm-up of 20 steps", 0, 20, 7 + 1},
        // The first two calls cost ten times as much (a renderer making its
        // pictures): the batch is sized after them, not from the second
        // call, which would give a batch of one call.
        {"two slow first calls, warm-up of 40 steps", 2, 40, 2 + 1},
    };
    for (const Case& c : cases) {
        FakeMachine m;
        m.slowCalls = c.slowCalls;
        InterleaveOptions options = fakeOptions(3);
        options.warmSeconds = c.warmSteps * kStep;
        const auto r = benchsupport::interleave([&] { m.subject(); }, [&] { m.baseline(); }, options,
                                                [&] { return m.time; });
        EXPECT_EQ(r.subjectBatch, 4) << c.what;
        EXPECT_EQ(m.calls.find('b'), c.subjectSizingCalls) << c.what;
        EXPECT_DOUBLE_EQ(r.ratio.median, 3) << c.what;
        EXPECT_DOUBLE_EQ(r.relativeSpread(), 0) << c.what;
    }
}

TEST(InterleavedRatio, ASideSlowerAfterTheOtherGivesEveryPairTheSameRatio) {
    // A subject batch's first call costs two steps more after a baseline
    // batch. Every subject batch follows one, so each pays it once and the
    // pairs agree (in pairs that took turns running first, half the subject
    // batches would pay it); the batch's unmeasured lead call pays it, and
    // the ratio is that of the subject running on its own.
    struct Case {
        int leadCalls;
        double ratio;
    };
    // Without a lead call, a subject batch takes 4 x 3 + 2 steps.
    for (const Case& c : {Case{0, 14.0 / 4}, Case{1, 3}}) {
        FakeMachine m;
        m.cold = 2;
        InterleaveOptions options = fakeOptions(21);
        options.leadCalls = c.leadCalls;
        const auto r = benchsupport::interleave([&] { m.subject(); }, [&] { m.baseline(); }, options,
                                                [&] { return m.time; });
        ASSERT_EQ(r.pairs, 21);
        for (double ratio : r.pairRatios) EXPECT_DOUBLE_EQ(ratio, c.ratio) << c.leadCalls << " lead calls";
        EXPECT_DOUBLE_EQ(r.relativeSpread(), 0) << c.leadCalls << " lead calls";
    }
}

TEST(InterleavedRatio, AMachineGrowingSteadilySlowerMovesNoPair) {
    // Each call costs a little more than the one before: each baseline
    // batch, set against the subject batches either side of it, sees the
    // same slowing as they do.
    FakeMachine m;
    auto slowing = [&] { m.load = 1 + 0.002 * double(m.calls.size()); };
    const auto r = benchsupport::interleave([&] { slowing(), m.subject(); }, [&] { slowing(), m.baseline(); },
                                            fakeOptions(21), [&] { return m.time; });
    ASSERT_EQ(r.pairs, 21);
    for (double ratio : r.pairRatios) EXPECT_NEAR(ratio, 3, 1e-9);
}

TEST(InterleavedRatio, ABurstOfLoadOnAFewBatchesLeavesTheMedianRatioAndItsQuartiles) {
    // Load comes and goes with time (the calls made so far): four times
    // slower for most of one baseline batch (the third) and for one subject
    // batch (the sixth). Batches: subject 1 + 4 calls, baseline 1 + 12.
    FakeMachine m;
    auto burst = [&] {
        const std::size_t at = m.calls.size() - kBeforeCalls;
        const std::size_t third = 2 * kPairCalls + 5 + 1, sixth = 5 * kPairCalls + 1;
        m.load = (at >= third + 2 && at < third + 12) || (at >= sixth && at < sixth + 4) ? 4 : 1;
        // The other program took the processor from the loop's thread.
        if (m.load > 1) ++m.time.preempted;
    };
    const auto r = benchsupport::interleave([&] { burst(), m.subject(); }, [&] { burst(), m.baseline(); },
                                            fakeOptions(21), [&] { return m.time; });
    ASSERT_EQ(r.pairs, 21);
    // Three pairs were hit: one by the baseline batch, two by the subject
    // batch (each subject batch but the first and last stands in two)...
    int hit = 0;
    for (double ratio : r.pairRatios) hit += ratio != 3;
    EXPECT_EQ(hit, 3);
    EXPECT_LT(*std::min_element(r.pairRatios.begin(), r.pairRatios.end()), 3);
    EXPECT_GT(*std::max_element(r.pairRatios.begin(), r.pairRatios.end()), 3);
    // ...and neither the ratio nor its spread moved.
    EXPECT_DOUBLE_EQ(r.ratio.median, 3);
    EXPECT_DOUBLE_EQ(r.relativeSpread(), 0);
    // The figures say that two batches of 43 shared the processor.
    EXPECT_EQ(r.preemptedBatches(), 2);
    const std::string text = r.describe();
    EXPECT_EQ(text.substr(text.find(" per call")), " per call; 2 of 43 batches preempted)");
}

TEST(InterleavedRatio, LoadThatComesPartWayThroughFallsOnBothSidesAlike) {
    // Another program starts a third of the way through the loop (half-way
    // through the eighth subject batch) and the machine runs at half speed
    // from then on: subject and baseline both see it, in every pair but the
    // two that batch stands in.
    FakeMachine m;
    auto later = [&] { m.load = m.calls.size() >= kBeforeCalls + 7 * kPairCalls + 1 + 2 ? 2 : 1; };
    const auto r = benchsupport::interleave([&] { later(), m.subject(); }, [&] { later(), m.baseline(); },
                                            fakeOptions(21), [&] { return m.time; });
    EXPECT_DOUBLE_EQ(r.ratio.median, 3);
    EXPECT_DOUBLE_EQ(r.relativeSpread(), 0);
    // The times per call are those of the loaded machine, on which most
    // batches ran.
    EXPECT_DOUBLE_EQ(r.subjectWall, 6 * kStep);
    EXPECT_DOUBLE_EQ(r.baselineWall, 2 * kStep);
}

} // namespace
