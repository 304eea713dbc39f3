// The interleaved ratio: the median and quartiles it reports, the batches it
// sizes and alternates, and a ratio that a burst of load on a few batches
// does not move. Time is a counter the measured functions move on.
#include "bench/support/InterleavedRatio.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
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

// A machine whose time moves only when the measured functions run, in
// steps of 1/1024 s (which add up exactly): a subject call costs three
// steps of wall time and two of processor time, a baseline call one of
// each, each times `load` while it is set.
constexpr double kStep = 1.0 / 1024;

struct FakeMachine {
    Moment time;
    double load = 1;
    std::string calls;   // 's' and 'b', in order
    void subject() {
        time.wall += 3 * kStep * load;
        time.processor += 2 * kStep * load;
        calls += 's';
    }
    void baseline() {
        time.wall += kStep * load;
        time.processor += kStep * load;
        calls += 'b';
    }
};

TEST(InterleavedRatio, BatchesAreSizedOnceAndAlternateWhichRunsFirst) {
    FakeMachine m;
    InterleaveOptions options;
    options.pairs = 4;
    options.batchSeconds = 12 * kStep;
    options.pin = false;
    options.basis = benchsupport::TimeBasis::Wall;
    const auto r = benchsupport::interleave([&] { m.subject(); }, [&] { m.baseline(); }, options,
                                            [&] { return m.time; });
    EXPECT_EQ(r.subjectBatch, 4);
    EXPECT_EQ(r.baselineBatch, 12);
    EXPECT_EQ(r.pairs, 4);
    // Two unmeasured sizing calls of each, then the pairs, the first one of
    // each pair taking turns.
    const std::string s4(4, 's'), b12(12, 'b');
    std::string expected(2, 's');
    expected.append(2, 'b');
    for (const std::string* batch : {&s4, &b12, &b12, &s4, &s4, &b12, &b12, &s4}) expected += *batch;
    EXPECT_EQ(m.calls, expected);
    EXPECT_EQ(r.pairRatios, (std::vector<double>{3, 3, 3, 3}));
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

TEST(InterleavedRatio, ABurstOfLoadOnAFewBatchesLeavesTheMedianRatioAndItsQuartiles) {
    // Load comes and goes with time (the calls made so far): four times
    // slower for most of one pair's baseline batch and for one pair's
    // subject batch (each pair makes 16 calls, after 4 sizing calls).
    FakeMachine m;
    auto burst = [&] {
        const std::size_t at = m.calls.size();
        m.load = (at >= 40 && at < 50) || (at >= 100 && at < 104) ? 4 : 1;
    };
    InterleaveOptions options;
    options.pairs = 21;
    options.batchSeconds = 12 * kStep;
    options.pin = false;
    options.basis = benchsupport::TimeBasis::Wall;
    const auto r = benchsupport::interleave([&] { burst(), m.subject(); }, [&] { burst(), m.baseline(); }, options,
                                            [&] { return m.time; });
    ASSERT_EQ(r.pairs, 21);
    // Two pairs were hit, one each way...
    int hit = 0;
    for (double ratio : r.pairRatios) hit += ratio != 3;
    EXPECT_EQ(hit, 2);
    EXPECT_LT(*std::min_element(r.pairRatios.begin(), r.pairRatios.end()), 3);
    EXPECT_GT(*std::max_element(r.pairRatios.begin(), r.pairRatios.end()), 3);
    // ...and neither the ratio nor its spread moved.
    EXPECT_DOUBLE_EQ(r.ratio.median, 3);
    EXPECT_DOUBLE_EQ(r.relativeSpread(), 0);
}

TEST(InterleavedRatio, LoadThatComesPartWayThroughFallsOnBothSidesAlike) {
    // Another program starts a third of the way through the loop (in the
    // eighth pair's first batch) and the machine runs at half speed from
    // then on: subject and baseline both see it, in every pair but the one
    // it starts in.
    FakeMachine m;
    auto later = [&] { m.load = m.calls.size() >= 4 + 16 * 7 + 6 ? 2 : 1; };
    InterleaveOptions options;
    options.pairs = 21;
    options.batchSeconds = 12 * kStep;
    options.pin = false;
    options.basis = benchsupport::TimeBasis::Wall;
    const auto r = benchsupport::interleave([&] { later(), m.subject(); }, [&] { later(), m.baseline(); },
                                            options, [&] { return m.time; });
    EXPECT_DOUBLE_EQ(r.ratio.median, 3);
    EXPECT_DOUBLE_EQ(r.relativeSpread(), 0);
    // The times per call are those of the loaded machine, on which most
    // pairs ran.
    EXPECT_DOUBLE_EQ(r.subjectWall, 6 * kStep);
    EXPECT_DOUBLE_EQ(r.baselineWall, 2 * kStep);
}

} // namespace
