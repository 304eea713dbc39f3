#pragma once
// The speed ratio of a subject to its baseline, measured in one loop.
//
// Subject and baseline measured minutes apart give a ratio that moves with
// whatever else the machine did in between. Here they run in alternating
// batches on the same thread (held on one processor while the loop runs):
// each pair of batches, one of each, gives one ratio of their times per
// call, and the figure is the median of those ratios with its spread (the
// quartiles), beside the median wall and processor times per call of each.
// The ratios are of processor time by default: on a busy machine the wall
// time of a batch also holds the time other programs had the processor,
// which the processor time leaves out, and on a quiet one the two agree. A
// subject that hands its work to other threads to finish sooner is measured
// by its wall time.
// The pairs alternate which of the two runs first, so that neither always
// finds the caches as the other left them.
#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <ctime>
#include <functional>
#include <string>
#include <vector>

#if defined(__linux__)
#include <pthread.h>
#include <sched.h>
#endif

namespace benchsupport {

// Times read by the loop, in seconds: wall time and the processor time of
// the whole program (all its threads, so that work a subject hands to other
// threads counts).
struct Moment {
    double wall = 0;
    double processor = 0;
};

inline Moment now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            double(t.tv_sec) + double(t.tv_nsec) * 1e-9};
}

// The median and quartiles of some values (linear between neighbours);
// all zero for none.
struct Spread {
    double median = 0, lower = 0, upper = 0;
};

inline double quantile(const std::vector<double>& sorted, double q) {
    if (sorted.empty()) return 0;
    const double at = q * double(sorted.size() - 1);
    const std::size_t below = std::size_t(std::floor(at));
    const std::size_t above = std::min(sorted.size() - 1, below + 1);
    return sorted[below] + (at - double(below)) * (sorted[above] - sorted[below]);
}

inline Spread spreadOf(std::vector<double> values) {
    std::sort(values.begin(), values.end());
    return {quantile(values, 0.5), quantile(values, 0.25), quantile(values, 0.75)};
}

enum class TimeBasis { Processor, Wall };

struct InterleaveOptions {
    // Pairs of batches measured.
    int pairs = 21;
    // Each batch runs its function this long at least (the batch size is
    // set once, from a first call of each after one left unmeasured).
    double batchSeconds = 0.05;
    // The most calls a batch makes.
    long maxBatch = 1000000;
    // Holds the calling thread on the processor it is on while the loop runs.
    bool pin = true;
    // The time the ratios are of.
    TimeBasis basis = TimeBasis::Processor;
};

struct InterleavedRatio {
    // Median of the per-pair ratios (subject / baseline, time per call) and
    // its quartiles, and the time they are of.
    Spread ratio;
    TimeBasis basis = TimeBasis::Processor;
    // Medians per call over the batches, seconds.
    double subjectWall = 0, baselineWall = 0, subjectProcessor = 0, baselineProcessor = 0;
    long subjectBatch = 0, baselineBatch = 0;
    int pairs = 0;
    // Each pair's ratio, in the order measured.
    std::vector<double> pairRatios;

    // Relative width of the spread: (upper - lower) / median.
    double relativeSpread() const { return ratio.median > 0 ? (ratio.upper - ratio.lower) / ratio.median : 0; }

    // "2.05x of processor time (quartiles 2.01-2.09, 21 pairs; wall 1.23 ms / 0.60 ms, processor 1.22 ms /
    // 0.60 ms per call)", times in milliseconds, or in microseconds with `micro`.
    std::string describe(bool micro = false) const {
        const double k = micro ? 1e6 : 1e3;
        const char* unit = micro ? "us" : "ms";
        const char* digits = micro ? "%.1f" : "%.2f";
        auto time = [&](double seconds) {
            char t[32];
            std::snprintf(t, sizeof t, digits, seconds * k);
            return std::string(t) + " " + unit;
        };
        char head[96];
        std::snprintf(head, sizeof head, "%.2fx of %s time (quartiles %.2f-%.2f, %d pairs; ", ratio.median,
                      basis == TimeBasis::Wall ? "wall" : "processor", ratio.lower, ratio.upper, pairs);
        return head + ("wall " + time(subjectWall) + " / " + time(baselineWall) + ", processor " +
                       time(subjectProcessor) + " / " + time(baselineProcessor) + " per call)");
    }
};

// Measures `subject` against `baseline` as above, reading the time with
// `clock`.
inline InterleavedRatio interleave(const std::function<void()>& subject, const std::function<void()>& baseline,
                                   const InterleaveOptions& options = {},
                                   const std::function<Moment()>& clock = now) {
    InterleavedRatio out;
#if defined(__linux__)
    cpu_set_t before;
    CPU_ZERO(&before);
    const bool pinned = options.pin && pthread_getaffinity_np(pthread_self(), sizeof before, &before) == 0 && [] {
        const int cpu = sched_getcpu();
        if (cpu < 0) return false;
        cpu_set_t one;
        CPU_ZERO(&one);
        CPU_SET(cpu, &one);
        return pthread_setaffinity_np(pthread_self(), sizeof one, &one) == 0;
    }();
#endif
    // A batch's time per call.
    auto batch = [&](const std::function<void()>& f, long calls) {
        const Moment start = clock();
        for (long i = 0; i < calls; ++i) f();
        const Moment end = clock();
        return Moment{(end.wall - start.wall) / double(calls), (end.processor - start.processor) / double(calls)};
    };
    auto calls = [&](const std::function<void()>& f) {
        f();
        const double once = batch(f, 1).wall;
        if (!(once > 0)) return options.maxBatch;
        return std::clamp(long(std::ceil(options.batchSeconds / once)), 1L, options.maxBatch);
    };
    out.subjectBatch = calls(subject);
    out.baselineBatch = calls(baseline);
    std::vector<double> ratios, subjectWall, baselineWall, subjectProcessor, baselineProcessor;
    for (int p = 0; p < options.pairs; ++p) {
        Moment s, b;
        if (p % 2 == 0) {
            s = batch(subject, out.subjectBatch);
            b = batch(baseline, out.baselineBatch);
        } else {
            b = batch(baseline, out.baselineBatch);
            s = batch(subject, out.subjectBatch);
        }
        subjectWall.push_back(s.wall);
        baselineWall.push_back(b.wall);
        subjectProcessor.push_back(s.processor);
        baselineProcessor.push_back(b.processor);
        const double sTime = options.basis == TimeBasis::Wall ? s.wall : s.processor;
        const double bTime = options.basis == TimeBasis::Wall ? b.wall : b.processor;
        if (bTime > 0) ratios.push_back(sTime / bTime);
    }
#if defined(__linux__)
    if (pinned) pthread_setaffinity_np(pthread_self(), sizeof before, &before);
#endif
    out.basis = options.basis;
    out.pairs = int(ratios.size());
    out.pairRatios = ratios;
    out.ratio = spreadOf(ratios);
    out.subjectWall = spreadOf(subjectWall).median;
    out.baselineWall = spreadOf(baselineWall).median;
    out.subjectProcessor = spreadOf(subjectProcessor).median;
    out.baselineProcessor = spreadOf(baselineProcessor).median;
    return out;
}

} // namespace benchsupport
