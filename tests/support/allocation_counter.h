#pragma once
// Counts what the heap is asked for, for the tests and the benchmarks: how many allocations a
// frame or an update makes, and how large the allocations a reader makes for a hostile length
// are. The executable's operator new reports here (allocation_counter.cpp, linked into every
// test and benchmark executable), and the count includes the objects made on the engine's object
// heap (ObjectHeap in platform/object.h), which never reach operator new.

#include <cstddef>
#include <cstdint>

namespace kelo::testing {

// Allocations made by this process so far.
uint64_t allocationCount();

// What the heap is asked for while the watch is open (one at a time).
class AllocationWatch {
public:
    AllocationWatch();
    ~AllocationWatch();
    AllocationWatch(const AllocationWatch&) = delete;
    AllocationWatch& operator=(const AllocationWatch&) = delete;

    // Allocations since the watch opened.
    uint64_t count() const;
    // Bytes asked for by the largest single allocation from the global heap since the watch
    // opened (objects on the object heap are at most ObjectHeap::kLargestBlock bytes each).
    size_t largest() const;
    // Bytes asked for by all allocations from the global heap since the watch opened (frees are
    // not subtracted).
    size_t total() const;

private:
    uint64_t start_;
};

}  // namespace kelo::testing
