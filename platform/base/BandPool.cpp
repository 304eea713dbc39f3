#include "platform/base/BandPool.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <mutex>
#include <thread>
#include <vector>

#if defined(__linux__)
#include <sched.h>
#endif

namespace base {

namespace {

// Set while a OneThread lives on this thread, and on the pool's own
// threads (a band that runs bands runs them itself).
thread_local bool bandsInline = false;

// The processors this program may run on (its affinity, so that a program
// pinned to a few of them counts only those).
int usableProcessors() {
#if defined(__linux__)
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        const int n = CPU_COUNT(&set);
        if (n > 0) return n;
    }
#endif
    return int(std::max(1u, std::thread::hardware_concurrency()));
}

// Spins until `ready` or a short while has passed (what is looked out for
// is then waited for asleep).
template <typename Ready>
void lookOut(const Ready& ready) {
    constexpr auto kLookOut = std::chrono::microseconds(500);
    const auto until = std::chrono::steady_clock::now() + kLookOut;
    for (int i = 1;; ++i) {
        if (ready()) return;
        if (i % 64 == 0 && std::chrono::steady_clock::now() >= until) return;
#if defined(__x86_64__) || defined(__i386__)
        __builtin_ia32_pause();
#endif
    }
}

} // namespace

struct BandPool::State {
    std::vector<std::thread> threads;
    // Held by the run that has the pool's threads; a run that finds it
    // taken runs its bands itself.
    std::mutex runs;

    std::mutex mutex;
    std::condition_variable work, done;
    bool stopping = false;
    // The run under way (null between runs) and its number: a thread joins
    // each run at most once.
    const std::function<void(int, int)>* band = nullptr;
    std::uint64_t generation = 0;
    int count = 0, grain = 1, bands = 0;
    // Threads working on the run under way (changed under the mutex; the
    // caller looks out for its end without it).
    std::atomic<int> active{0};
    std::atomic<int> next{0};
    std::atomic<long> shared{0};

    // Takes bands of the run under way until none is left.
    void drain(const std::function<void(int, int)>& f) {
        for (int b = next.fetch_add(1, std::memory_order_relaxed); b < bands;
             b = next.fetch_add(1, std::memory_order_relaxed)) {
            const int begin = b * grain;
            f(begin, std::min(count, begin + grain));
        }
    }

    void loop() {
        bandsInline = true;
        std::uint64_t seen = 0;
        std::unique_lock lock(mutex);
        for (;;) {
            work.wait(lock, [&] { return stopping || (band && generation != seen); });
            if (stopping) return;
            seen = generation;
            const auto* f = band;
            ++active;
            lock.unlock();
            drain(*f);
            lock.lock();
            if (--active == 0) done.notify_all();
        }
    }
};

BandPool& BandPool::shared() {
    // Never stopped: its threads wait for bands for the life of the process.
    static auto* pool = new BandPool(defaultThreadCount());
    return *pool;
}

int BandPool::defaultThreadCount() { return std::clamp(usableProcessors() - 1, 0, 4); }

BandPool::BandPool(int threads) : state_(std::make_unique<State>()) {
    for (int i = 0; i < threads; ++i) state_->threads.emplace_back([s = state_.get()] { s->loop(); });
}

BandPool::~BandPool() {
    {
        std::lock_guard lock(state_->mutex);
        state_->stopping = true;
    }
    state_->work.notify_all();
    for (std::thread& t : state_->threads) t.join();
}

int BandPool::threadCount() const { return int(state_->threads.size()); }

long BandPool::sharedRuns() const { return state_->shared.load(std::memory_order_relaxed); }

void BandPool::run(int count, int grain, const std::function<void(int, int)>& band) {
    if (count <= 0 || !band) return;
    grain = std::max(1, grain);
    const int bands = (count - 1) / grain + 1;
    State& s = *state_;
    std::unique_lock runLock(s.runs, std::defer_lock);
    if (bands == 1 || s.threads.empty() || bandsInline || !runLock.try_lock()) {
        for (int begin = 0; begin < count; begin += grain) band(begin, std::min(count, begin + grain));
        return;
    }
    {
        std::lock_guard lock(s.mutex);
        s.band = &band;
        s.count = count;
        s.grain = grain;
        s.bands = bands;
        s.next.store(0, std::memory_order_relaxed);
        ++s.generation;
    }
    s.work.notify_all();
    s.shared.fetch_add(1, std::memory_order_relaxed);
    {
        // A band run here that runs bands runs them itself.
        OneThread inBand;
        s.drain(band);
    }
    // Every band is taken; those the threads took are done once no thread
    // is still working on the run. No thread joins it after it is cleared.
    // Their last bands are near their end: the caller looks out for it a
    // moment before it sleeps, and goes on at once instead of after a
    // wake-up.
    lookOut([&] { return s.active.load(std::memory_order_acquire) == 0; });
    std::unique_lock lock(s.mutex);
    s.done.wait(lock, [&] { return s.active == 0; });
    s.band = nullptr;
}

void BandPool::runRows(int height, int width, const std::function<void(int, int)>& rows) {
    constexpr int kBandsAThread = 4;
    if (height <= 0) return;
    width = std::max(width, 1);
    const long pixels = long(width) * long(height);
    const int threads = threadCount() + 1;
    const int byPixels = int((kBandPixels + width - 1) / width);
    const int byThreads = (height + threads * kBandsAThread - 1) / (threads * kBandsAThread);
    run(height, pixels < 2 * kBandPixels ? height : std::max(byPixels, byThreads), rows);
}

BandPool::OneThread::OneThread() : before_(bandsInline) { bandsInline = true; }

BandPool::OneThread::~OneThread() { bandsInline = before_; }

} // namespace base
