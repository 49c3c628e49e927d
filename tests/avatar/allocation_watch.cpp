/*
 * Replaces the global operator new and delete with malloc-based ones that tally requested sizes in
 * process-wide counters while an AllocationWatch is open, so two watches must not overlap.
 */
#include "allocation_watch.h"

#include <atomic>
#include <cstdlib>
#include <new>

namespace {

std::atomic<bool> watching{false};
std::atomic<size_t> largestBytes{0};
std::atomic<size_t> totalBytes{0};

}  // namespace

namespace kelo::testing {

AllocationWatch::AllocationWatch() {
    largestBytes = 0;
    totalBytes = 0;
    watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

size_t AllocationWatch::largest() const { return largestBytes; }

size_t AllocationWatch::total() const { return totalBytes; }

}  // namespace kelo::testing

void* operator new(std::size_t size) {
    if (watching.load(std::memory_order_relaxed)) {
        totalBytes.fetch_add(size, std::memory_order_relaxed);
        size_t seen = largestBytes.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once a size at least this large is
        // recorded.
        while (size > seen && !largestBytes.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
    // malloc(0) may return null, which would look like failure here.
    if (void* p = std::malloc(size ? size : 1)) return p;
    throw std::bad_alloc();
}
void operator delete(void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
