// The allocations a benchmark made since `before`, reported per iteration under `counter`.
#pragma once

#include <benchmark/benchmark.h>

#include <cstdint>

#include "tests/support/allocation_counter.h"

namespace kelo {

inline void reportAllocationsPerIteration(benchmark::State& state, uint64_t before, const char* counter) {
    state.counters[counter] =
        benchmark::Counter(double(testing::allocationCount() - before), benchmark::Counter::kAvgIterations);
}

}  // namespace kelo
