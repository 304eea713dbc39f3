#pragma once
// The speed ratio of a subject to its baseline, measured in one loop.
//
// Subject and baseline measured minutes apart give a ratio that moves with
// whatever else the machine did in between. Here they run in batches that
// take turns on the same thread, held on one processor while the loop runs:
// subject, baseline, subject, ... . Each baseline batch set against the
// mean of the two subject batches either side of it gives one ratio of
// their times per call (a machine growing slower or faster through the
// loop moves both sides of it alike), and the figure is the median of those
// ratios with its spread (the quartiles), beside the median wall and
// processor times per call of each.
//
// Every batch follows one of the other side's, so each finds the caches and
// the heap as the other left them: the ratios all come from one kind of
// pair. (Pairs that alternate which side runs first give two kinds, one
// side warm and the other cold in each, and a median that falls between
// them.) Each batch starts with a call left unmeasured, which puts its
// side's working set back, so the times per call are those of a side
// running on its own, as the programs' other benchmarks measure them.
//
// Before the loop each side runs unmeasured for a while (its caches and
// the pictures it keeps made, its first slow calls past), and then in runs
// of doubling size until one lasts a good part of a batch's time: the batch
// size comes from that run, not from one early call, which may still be
// slow (a batch of a few calls would be mostly its cold first call).
//
// The ratios are of processor time by default: on a busy machine the wall
// time of a batch also holds the time other programs had the processor,
// which the processor time leaves out, and on a quiet one the two agree.
// The processor time is that of the whole program (all its threads) and of
// the child processes it waited for. A subject that hands its work to other
// threads to finish sooner can be measured by its wall time; that figure
// also depends on how soon the other processors take the work, which the
// loop does not hold still.
//
// What the loop cannot hold still is how fast the processor itself is: a
// program sharing it (the batches during which the loop's thread was
// preempted are counted and printed), or other programs' memory traffic
// and a host's other work, which slow the two sides unequally (a picture
// scaled through memory more than a page mapped in cache), so that a ratio
// measured then differs from a quiet machine's. Two runs' ratios compare
// when both sides' times per call agree as well.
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
#include <sys/resource.h>

namespace benchsupport {

// What the loop reads: wall time and the processor time of the whole
// program (all its threads, so that work a subject hands to other threads
// counts) and of the child processes it has waited for (a subject or
// baseline that runs another program), in seconds; and the times the
// loop's thread had to give its processor to another before its time was
// up (another program running on the same processor, whose work also
// leaves the caches colder: the processor time grows too).
struct Moment {
    double wall = 0;
    double processor = 0;
    long preempted = 0;
};

inline Moment now() {
    timespec t{};
    clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &t);
    rusage children{}, thread{};
    getrusage(RUSAGE_CHILDREN, &children);
#if defined(RUSAGE_THREAD)
    getrusage(RUSAGE_THREAD, &thread);
#endif
    auto seconds = [](const timeval& v) { return double(v.tv_sec) + double(v.tv_usec) * 1e-6; };
    return {std::chrono::duration<double>(std::chrono::steady_clock::now().time_since_epoch()).count(),
            double(t.tv_sec) + double(t.tv_nsec) * 1e-9 + seconds(children.ru_utime) + seconds(children.ru_stime),
            long(thread.ru_nivcsw)};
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
    // Ratios measured: baseline batches, each between two subject batches.
    int pairs = 21;
    // Each batch runs its function this long at least.
    double batchSeconds = 0.05;
    // Each side runs unmeasured this long at least before its batch is
    // sized.
    double warmSeconds = 0.1;
    // The most calls a batch makes.
    long maxBatch = 1000000;
    // Calls each batch makes unmeasured before its measured ones.
    int leadCalls = 1;
    // Holds the calling thread on the processor it is on while the loop runs.
    bool pin = true;
    // The time the ratios are of.
    TimeBasis basis = TimeBasis::Processor;
};

// A ratio with three significant digits ("2.05", "0.274", "0.0381").
inline std::string ratioText(double r) {
    const int decimals = r > 0 && std::isfinite(r) ? std::clamp(2 - int(std::floor(std::log10(r))), 2, 6) : 2;
    char t[32];
    std::snprintf(t, sizeof t, "%.*f", decimals, r);
    return t;
}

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
    // Each batch's times per call, in the order measured (one subject batch
    // more than baseline batches), with the times it was preempted.
    std::vector<Moment> subjectTimes, baselineTimes;
    // Batches during which another thread took the processor.
    int preemptedBatches() const {
        int n = 0;
        for (const auto* side : {&subjectTimes, &baselineTimes})
            for (const Moment& m : *side) n += m.preempted > 0;
        return n;
    }

    // Relative width of the spread: (upper - lower) / median.
    double relativeSpread() const { return ratio.median > 0 ? (ratio.upper - ratio.lower) / ratio.median : 0; }

    // "2.05x of processor time (quartiles 2.01-2.09, 21 pairs; wall 1.23 ms / 0.60 ms, processor 1.22 ms /
    // 0.60 ms per call)", times in milliseconds, or in microseconds with `micro`; when batches were
    // preempted, "...per call; 12 of 43 batches preempted)": the processor was not the loop's alone.
    std::string describe(bool micro = false) const {
        const double k = micro ? 1e6 : 1e3;
        const char* unit = micro ? "us" : "ms";
        const char* digits = micro ? "%.1f" : "%.2f";
        auto time = [&](double seconds) {
            char t[32];
            std::snprintf(t, sizeof t, digits, seconds * k);
            return std::string(t) + " " + unit;
        };
        return ratioText(ratio.median) + "x of " + (basis == TimeBasis::Wall ? "wall" : "processor") +
               " time (quartiles " + ratioText(ratio.lower) + "-" + ratioText(ratio.upper) + ", " +
               std::to_string(pairs) + " pairs; wall " + time(subjectWall) + " / " + time(baselineWall) +
               ", processor " + time(subjectProcessor) + " / " + time(baselineProcessor) + " per call" +
               (preemptedBatches() > 0 ? "; " + std::to_string(preemptedBatches()) + " of " +
                                             std::to_string(subjectTimes.size() + baselineTimes.size()) +
                                             " batches preempted)"
                                       : ")");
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
        return Moment{(end.wall - start.wall) / double(calls), (end.processor - start.processor) / double(calls),
                      end.preempted - start.preempted};
    };
    // Runs `f` unmeasured for warmSeconds (once at least), then in runs of
    // 1, 2, 4, ... calls until one lasts a quarter of batchSeconds; answers
    // the calls a batch makes, from that run's time per call.
    auto calls = [&](const std::function<void()>& f) {
        const double warmStart = clock().wall;
        do f();
        while (clock().wall - warmStart < options.warmSeconds);
        double each = 0;
        for (long n = 1;; n = std::min(n * 2, options.maxBatch)) {
            each = batch(f, n).wall;
            if (each * double(n) >= options.batchSeconds / 4 || n == options.maxBatch) break;
        }
        if (!(each > 0)) return options.maxBatch;
        return std::clamp(long(std::ceil(options.batchSeconds / each)), 1L, options.maxBatch);
    };
    out.subjectBatch = calls(subject);
    out.baselineBatch = calls(baseline);
    // A batch of the loop: its lead calls, then the measured ones.
    auto measured = [&](const std::function<void()>& f, long count) {
        for (int i = 0; i < options.leadCalls; ++i) f();
        return batch(f, count);
    };
    // (s b) s b s ... s: every batch follows one of the other side's. A
    // pair left unmeasured first, so that the first measured subject batch
    // follows a baseline batch of the loop's size, not the baseline's
    // longer warm-up (after which the subject's first batch ran slower).
    measured(subject, out.subjectBatch);
    measured(baseline, out.baselineBatch);
    out.subjectTimes.push_back(measured(subject, out.subjectBatch));
    for (int p = 0; p < options.pairs; ++p) {
        out.baselineTimes.push_back(measured(baseline, out.baselineBatch));
        out.subjectTimes.push_back(measured(subject, out.subjectBatch));
    }
#if defined(__linux__)
    if (pinned) pthread_setaffinity_np(pthread_self(), sizeof before, &before);
#endif
    auto of = [&](const Moment& m) { return options.basis == TimeBasis::Wall ? m.wall : m.processor; };
    std::vector<double> subjectWall, baselineWall, subjectProcessor, baselineProcessor;
    for (std::size_t p = 0; p < out.baselineTimes.size(); ++p) {
        const double sTime = (of(out.subjectTimes[p]) + of(out.subjectTimes[p + 1])) / 2;
        const double bTime = of(out.baselineTimes[p]);
        if (bTime > 0) out.pairRatios.push_back(sTime / bTime);
    }
    for (const Moment& m : out.subjectTimes) {
        subjectWall.push_back(m.wall);
        subjectProcessor.push_back(m.processor);
    }
    for (const Moment& m : out.baselineTimes) {
        baselineWall.push_back(m.wall);
        baselineProcessor.push_back(m.processor);
    }
    out.basis = options.basis;
    out.pairs = int(out.pairRatios.size());
    out.ratio = spreadOf(out.pairRatios);
    out.subjectWall = spreadOf(subjectWall).median;
    out.baselineWall = spreadOf(baselineWall).median;
    out.subjectProcessor = spreadOf(subjectProcessor).median;
    out.baselineProcessor = spreadOf(baselineProcessor).median;
    return out;
}

} // namespace benchsupport
