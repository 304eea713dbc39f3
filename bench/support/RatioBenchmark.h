#pragma once
// Ratio benchmarks: a subject measured against its baseline in one
// interleaved loop (InterleavedRatio.h), as a benchmark of the program, so
// that --benchmark_filter picks it like the others.
//
// registerRatio("open_page/50", subject, baseline) adds the benchmark
// BM_Ratio/open_page/50. `subject` and `baseline` set up what their calls
// need when the benchmark runs and answer the call that does one unit of
// work (a frame, a page). The benchmark's time is the subject's median wall
// time per call; its counters the ratio (the median of the per-pair ratios),
// its quartiles, both sides' median wall and processor times per call and
// the batches during which the loop's thread was preempted.
// printRatios() prints one line per ratio measured, after the run.
#include "bench/support/InterleavedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace benchsupport {

using Call = std::function<void()>;
using MakeCall = std::function<Call()>;

struct MeasuredRatio {
    std::string label;
    std::string note;   // printed after the figures
    bool micro = false;
    InterleavedRatio figures;
};

inline std::vector<MeasuredRatio>& measuredRatios() {
    static std::vector<MeasuredRatio> all;
    return all;
}

// `micro`: the times are printed in microseconds, else in milliseconds.
inline void registerRatio(const std::string& label, MakeCall subject, MakeCall baseline, std::string note = {},
                          bool micro = false, InterleaveOptions options = {}) {
    benchmark::RegisterBenchmark(
        ("BM_Ratio/" + label).c_str(),
        [=](benchmark::State& state) {
            const Call s = subject(), b = baseline();
            if (!s || !b) {
                state.SkipWithError("nothing to measure");
                return;
            }
            InterleavedRatio figures;
            for (auto _ : state) {
                figures = interleave(s, b, options);
                state.SetIterationTime(figures.subjectWall);
            }
            state.counters["ratio"] = figures.ratio.median;
            state.counters["ratio_q1"] = figures.ratio.lower;
            state.counters["ratio_q3"] = figures.ratio.upper;
            const double k = micro ? 1e6 : 1e3;
            const std::string unit = micro ? "_us" : "_ms";
            state.counters["base_wall" + unit] = figures.baselineWall * k;
            state.counters["cpu" + unit] = figures.subjectProcessor * k;
            state.counters["base_cpu" + unit] = figures.baselineProcessor * k;
            state.counters["preempted"] = figures.preemptedBatches();
            measuredRatios().push_back({label, note, micro, figures});
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(micro ? benchmark::kMicrosecond : benchmark::kMillisecond);
}

// One line a ratio measured: "LABEL = 2.05x (quartiles ...; wall ... per
// call) NOTE". With BOOKLOOM_RATIO_PAIRS set in the environment, each
// ratio's batch sizes and then its pairs follow, in the order measured: the
// pair's ratio, the subject's time per call (the mean of the batches either
// side) and the baseline's, both of the time the ratio is of; to see whether
// the first pairs stand out, or the load changed part-way.
inline void printRatios() {
    const bool pairs = std::getenv("BOOKLOOM_RATIO_PAIRS") != nullptr;
    for (const MeasuredRatio& r : measuredRatios()) {
        const InterleavedRatio& f = r.figures;
        std::printf("%s = %s%s%s\n", r.label.c_str(), f.describe(r.micro).c_str(), r.note.empty() ? "" : "  ",
                    r.note.c_str());
        if (!pairs) continue;
        std::printf("  batches of %ld subject calls and %ld baseline calls\n", f.subjectBatch, f.baselineBatch);
        const double k = r.micro ? 1e6 : 1e3;
        const char* unit = r.micro ? "us" : "ms";
        auto of = [&](const Moment& m) { return f.basis == TimeBasis::Wall ? m.wall : m.processor; };
        for (std::size_t p = 0; p < f.baselineTimes.size() && p + 1 < f.subjectTimes.size(); ++p)
            std::printf("  pair %2zu: %sx  %.3f %s / %.3f %s\n", p,
                        ratioText((of(f.subjectTimes[p]) + of(f.subjectTimes[p + 1])) / 2 / of(f.baselineTimes[p]))
                            .c_str(),
                        (of(f.subjectTimes[p]) + of(f.subjectTimes[p + 1])) / 2 * k, unit,
                        of(f.baselineTimes[p]) * k, unit);
    }
}

} // namespace benchsupport
