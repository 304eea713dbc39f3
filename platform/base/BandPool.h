#pragma once
// Work cut into bands that run at once on a small pool of threads.
//
// A picture mapped row by row (each row reads the same source pictures and
// writes only itself) is split into bands of rows; run() hands the bands to
// the pool's threads and takes bands itself on the calling thread, and
// returns once every band is done, so what the bands wrote is there for the
// caller (the main loop presents a frame only after its bands are drawn).
//
// The shared pool starts at its first use with a fixed number of threads:
// the processors this program may run on less one, at most four; none on a
// machine of one processor, where every band runs on the calling thread.
// Bands must not throw.
#include <functional>
#include <memory>

namespace base {

class BandPool {
public:
    // The pool the renderer draws with (started on first use, never
    // stopped).
    static BandPool& shared();
    // The number of threads the shared pool holds on this machine.
    static int defaultThreadCount();

    // A pool of `threads` threads of its own (0: every band on the caller).
    explicit BandPool(int threads);
    ~BandPool();   // waits for its threads to end
    BandPool(const BandPool&) = delete;
    BandPool& operator=(const BandPool&) = delete;

    int threadCount() const;

    // Calls band(begin, end) for the ranges [0, grain), [grain, 2·grain),
    // ... covering [0, count), at once on the pool's threads and this one;
    // returns when all have returned. The bands run on this thread alone,
    // in order, when there is one band, when the pool has no threads, when
    // another run of this pool is under way (a second caller does not wait
    // for the first), from a band of this pool, and while a OneThread lives
    // on this thread.
    void run(int count, int grain, const std::function<void(int begin, int end)>& band);

    // run() over the `height` rows of a picture `width` pixels wide, each
    // row a band's own: bands of at least kBandPixels pixels, a few for each
    // thread so that a thread whose rows are quick takes more of them; one
    // band for a picture of fewer than two bands' pixels.
    static constexpr long kBandPixels = 16384;
    void runRows(int height, int width, const std::function<void(int begin, int end)>& rows);

    // While one lives on a thread, run() called on that thread runs every
    // band on it, in order: the pictures drawn then are those a single
    // thread draws (for comparing the two).
    class OneThread {
    public:
        OneThread();
        ~OneThread();
        OneThread(const OneThread&) = delete;
        OneThread& operator=(const OneThread&) = delete;

    private:
        bool before_;
    };

    // Runs through run() so far that went to the pool's threads (for
    // tests).
    long sharedRuns() const;

private:
    struct State;
    std::unique_ptr<State> state_;
};

} // namespace base
