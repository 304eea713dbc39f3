#pragma once
// Watches the allocations made while a probe is alive, through the
// sanitizer runtime's allocation hooks: the largest single allocation and
// the bytes allocated in all (what was freed meanwhile included, so an
// upper bound of the peak). Only measured in AddressSanitizer builds;
// measured() says whether it was. One probe at a time.
#include <cstddef>

namespace testsupport {

class AllocationProbe {
public:
    AllocationProbe();
    ~AllocationProbe();
    AllocationProbe(const AllocationProbe&) = delete;
    AllocationProbe& operator=(const AllocationProbe&) = delete;

    static bool measured();
    std::size_t largest() const;
    std::size_t total() const;
};

} // namespace testsupport
