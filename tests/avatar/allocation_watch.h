#pragma once
// Watches what the heap is asked for while a piece of code runs, so a test can show that a
// reader refuses a hostile declared length before it allocates for it. The test executable's
// operator new reports to it; it counts nothing while no watch is open.

#include <cstddef>

namespace kelo::testing {

class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // Bytes asked for by the largest single allocation since the watch opened.
    size_t largest() const;
    // Bytes asked for by all allocations since the watch opened (frees are not subtracted).
    size_t total() const;
};

}  // namespace kelo::testing
