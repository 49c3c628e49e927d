#pragma once
// Counts heap allocations, so benchmarks can report what a per-frame path allocates.

#include <cstdint>

namespace kelo::bench {

// Allocations made by this process so far.
uint64_t allocationCount();

}  // namespace kelo::bench
