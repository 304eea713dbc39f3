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
// its quartiles and both sides' median wall and processor times per call.
// printRatios() prints one line per ratio measured, after the run.
#include "bench/support/InterleavedRatio.h"

#include <benchmark/benchmark.h>

#include <cstdio>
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
            measuredRatios().push_back({label, note, micro, figures});
        })
        ->Iterations(1)
        ->UseManualTime()
        ->Unit(micro ? benchmark::kMicrosecond : benchmark::kMillisecond);
}

// One line a ratio measured: "LABEL = 2.05x (quartiles ...; wall ... per
// call) NOTE".
inline void printRatios() {
    for (const MeasuredRatio& r : measuredRatios())
        std::printf("%s = %s%s%s\n", r.label.c_str(), r.figures.describe(r.micro).c_str(), r.note.empty() ? "" : "  ",
                    r.note.c_str());
}

} // namespace benchsupport
