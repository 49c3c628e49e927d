/*
 * Replaces the global operator new and delete with versions over malloc, aligned_alloc and free
 * that tally what is asked for. Requests are counted before the C heap is called, so failed ones
 * count too. The number of allocations runs on for the whole process, while the byte figures grow
 * only while a watch is open. Relaxed atomics are enough because the counters guard no other data.
 */
#include "tests/support/allocation_counter.h"

#include <atomic>
#include <cstdlib>
#include <new>

#include "platform/object.h"

namespace {

std::atomic<uint64_t> allocations{0};
std::atomic<bool> watching{false};
std::atomic<size_t> largestBytes{0};
std::atomic<size_t> totalBytes{0};

}  // namespace

namespace kelo::testing {

// Objects made on the object heap are allocations too, though the global heap never sees them.
uint64_t allocationCount() { return allocations.load(std::memory_order_relaxed) + ObjectHeap::allocations(); }

// The byte figures are shared by all watches, so they are zeroed before counting is switched on; a
// second watch opened inside this one would wipe them and, on closing, stop the counting for both.
AllocationWatch::AllocationWatch() : start_(allocationCount()) {
    largestBytes = 0;
    totalBytes = 0;
    watching = true;
}

AllocationWatch::~AllocationWatch() { watching = false; }

uint64_t AllocationWatch::count() const { return allocationCount() - start_; }
size_t AllocationWatch::largest() const { return largestBytes; }
size_t AllocationWatch::total() const { return totalBytes; }

}  // namespace kelo::testing

// Every form of new and delete is replaced, so that each allocation is paired with the release
// of its own kind.
namespace {

// Runs inside operator new, so it must not allocate itself or it would call itself without end.
void count(std::size_t size) noexcept {
    allocations.fetch_add(1, std::memory_order_relaxed);
    if (watching.load(std::memory_order_relaxed)) {
        totalBytes.fetch_add(size, std::memory_order_relaxed);
        size_t seen = largestBytes.load(std::memory_order_relaxed);
        // A failed exchange reloads seen, so the loop ends once size is stored or another thread
        // has stored as much or more: with size 64 and seen 48, a rival 80 ends it.
        while (size > seen && !largestBytes.compare_exchange_weak(seen, size, std::memory_order_relaxed)) {
        }
    }
}

void* allocate(std::size_t size) noexcept {
    count(size);
    // malloc(0) may return null, which allocateOrThrow would take for a failure, so an empty
    // request asks for one byte.
    return std::malloc(size ? size : 1);
}

void* allocateOrThrow(std::size_t size) {
    if (void* p = allocate(size)) return p;
    throw std::bad_alloc();
}

// Over-aligned types (cache-line aligned engine data) come through here.
void* allocateAligned(std::size_t size, std::align_val_t alignment) noexcept {
    count(size);
    const std::size_t a = std::size_t(alignment);
    // Rounds the size up to a multiple of the alignment, as aligned_alloc expects: 100 bytes at 64
    // become 163 / 64 * 64 = 128, and zero bytes become 64. The tally keeps the unrounded size.
    return std::aligned_alloc(a, size ? (size + a - 1) / a * a : a);
}

void* allocateAlignedOrThrow(std::size_t size, std::align_val_t alignment) {
    if (void* p = allocateAligned(size, alignment)) return p;
    throw std::bad_alloc();
}

}  // namespace

void* operator new(std::size_t size) { return allocateOrThrow(size); }
void* operator new[](std::size_t size) { return allocateOrThrow(size); }
void* operator new(std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
void* operator new[](std::size_t size, const std::nothrow_t&) noexcept { return allocate(size); }
// free accepts null and takes blocks from both malloc and aligned_alloc, so the delete forms can
// ignore size and alignment.
void operator delete(void* p) noexcept { std::free(p); }
void operator delete[](void* p) noexcept { std::free(p); }
void operator delete(void* p, std::size_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t) noexcept { std::free(p); }
void operator delete(void* p, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, const std::nothrow_t&) noexcept { std::free(p); }
void* operator new(std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new[](std::size_t size, std::align_val_t a) { return allocateAlignedOrThrow(size, a); }
void* operator new(std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }
void* operator new[](std::size_t size, std::align_val_t a, const std::nothrow_t&) noexcept { return allocateAligned(size, a); }
void operator delete(void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete[](void* p, std::size_t, std::align_val_t) noexcept { std::free(p); }
void operator delete(void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
void operator delete[](void* p, std::align_val_t, const std::nothrow_t&) noexcept { std::free(p); }
