/*
 * Keeps the probe's counts in process-wide atomics, which the malloc hook updates from whichever
 * thread allocates. Building a probe installs the hooks, zeroes the counts and starts the
 * counting; destroying it stops the counting. In builds without AddressSanitizer no hook exists
 * and the counts stay 0.
 */
#include "tests/support/AllocationProbe.h"

#include <atomic>

#if defined(__SANITIZE_ADDRESS__)
#define TESTSUPPORT_ASAN 1
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define TESTSUPPORT_ASAN 1
#endif
#endif

#ifdef TESTSUPPORT_ASAN
// From the sanitizer runtime (declared here: GCC ships no header for it).
extern "C" int __sanitizer_install_malloc_and_free_hooks(void (*malloc_hook)(const volatile void*, std::size_t),
                                                         void (*free_hook)(const volatile void*));
#endif

namespace testsupport {

namespace {

std::atomic<bool> gProbing{false};
std::atomic<std::size_t> gLargest{0};
std::atomic<std::size_t> gTotal{0};

#ifdef TESTSUPPORT_ASAN
void onMalloc(const volatile void*, std::size_t size) {
    if (!gProbing.load(std::memory_order_relaxed)) return;
    gTotal.fetch_add(size, std::memory_order_relaxed);
    std::size_t prev = gLargest.load(std::memory_order_relaxed);
    // A failed exchange loads the current value into `prev`, so the loop ends once another thread
    // has stored a larger size.
    while (size > prev && !gLargest.compare_exchange_weak(prev, size)) {
    }
}
void onFree(const volatile void*) {}
#endif

} // namespace

AllocationProbe::AllocationProbe() {
#ifdef TESTSUPPORT_ASAN
    // A function-local static, so the hooks are installed once per program; afterwards gProbing
    // alone decides whether they count.
    static bool installed = __sanitizer_install_malloc_and_free_hooks(onMalloc, onFree) != 0;
    (void)installed;
#endif
    // Zeroed before the counting starts, so nothing already counted is lost.
    gLargest = 0;
    gTotal = 0;
    gProbing = true;
}

AllocationProbe::~AllocationProbe() { gProbing = false; }

bool AllocationProbe::measured() {
#ifdef TESTSUPPORT_ASAN
    return true;
#else
    return false;
#endif
}

std::size_t AllocationProbe::largest() const { return gLargest.load(); }

std::size_t AllocationProbe::total() const { return gTotal.load(); }

} // namespace testsupport
