#include "platform/object.h"

#include <cstdlib>
#include <limits>

#if defined(__linux__)
#include <sys/mman.h>
#endif

#if defined(__SANITIZE_ADDRESS__)
#define KELO_OBJECT_HEAP_ON 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
#define KELO_OBJECT_HEAP_ON 0
#endif
#endif
#ifndef KELO_OBJECT_HEAP_ON
#define KELO_OBJECT_HEAP_ON 1
#endif

namespace kelo {
namespace {

constexpr std::size_t kChunkBytes = ObjectHeap::kChunkBytes;
constexpr std::size_t kOrdinaryStep = 16;  // what the global heap aligns to as well
constexpr std::size_t kLineStep = 64;
constexpr std::size_t kOrdinaryClasses = ObjectHeap::kLargestBlock / kOrdinaryStep;
constexpr std::size_t kLineClasses = ObjectHeap::kLargestBlock / kLineStep;
static_assert(__STDCPP_DEFAULT_NEW_ALIGNMENT__ <= kOrdinaryStep);

uint64_t served = 0;  // see ObjectHeap::allocations

// Whole chunks straight from the system, aligned to kChunkBytes and asked to be huge pages.
// `bytes` is a multiple of kChunkBytes. Throws std::bad_alloc when the system refuses.
void* mapChunks(std::size_t bytes) {
#if defined(__linux__)
    // Map one chunk more than asked and trim both ends, so that what is left starts on a chunk
    // boundary, where a huge page can back it.
    const std::size_t mapped = bytes + kChunkBytes;
    void* p = mmap(nullptr, mapped, PROT_READ | PROT_WRITE, MAP_PRIVATE | MAP_ANONYMOUS, -1, 0);
    if (p == MAP_FAILED) throw std::bad_alloc();
    const uintptr_t start = reinterpret_cast<uintptr_t>(p);
    const uintptr_t aligned = (start + kChunkBytes - 1) & ~uintptr_t(kChunkBytes - 1);
    if (aligned > start) munmap(p, aligned - start);
    if (const uintptr_t tail = start + mapped - (aligned + bytes)) munmap(reinterpret_cast<void*>(aligned + bytes), tail);
    // Only advice: refused, the chunk is plain pages and works the same.
    madvise(reinterpret_cast<void*>(aligned), bytes, MADV_HUGEPAGE);
    return reinterpret_cast<void*>(aligned);
#else
    return ::operator new(bytes, std::align_val_t(kChunkBytes));
#endif
}

void unmapChunks(void* p, std::size_t bytes) noexcept {
#if defined(__linux__)
    munmap(p, bytes);
#else
    ::operator delete(p, bytes, std::align_val_t(kChunkBytes));
#endif
}

// The size classes' free blocks, each list most recently freed first, and what is left of the
// chunk objects are carved from. Plain data, constant-initialised: objects made by other
// statics before main find it ready, and it is never torn down.
struct FreeBlock {
    FreeBlock* next;
};

struct Carver {
    FreeBlock* ordinary[kOrdinaryClasses] = {};
    FreeBlock* lines[kLineClasses] = {};
    uintptr_t next = 0;  // the next free byte of the current chunk
    uintptr_t end = 0;   // one past the current chunk

    // The free list of a block of `size` bytes at `alignment`, and the class's block size;
    // null when the global heap serves it.
    FreeBlock** list(std::size_t size, std::size_t alignment, std::size_t& block) {
        if (size > ObjectHeap::kLargestBlock || alignment > kLineStep) return nullptr;
        if (size == 0) size = 1;
        if (alignment <= kOrdinaryStep) {
            const std::size_t index = (size - 1) / kOrdinaryStep;
            block = (index + 1) * kOrdinaryStep;
            return &ordinary[index];
        }
        const std::size_t index = (size - 1) / kLineStep;
        block = (index + 1) * kLineStep;
        return &lines[index];
    }

    void* carve(std::size_t block, std::size_t alignment) {
        uintptr_t start = (next + alignment - 1) & ~uintptr_t(alignment - 1);
        if (end < start + block) {
            // What is left of the old chunk (less than one block) is given up.
            next = reinterpret_cast<uintptr_t>(mapChunks(kChunkBytes));
            end = next + kChunkBytes;
            start = next;
        }
        next = start + block;
        return reinterpret_cast<void*>(start);
    }
};

constinit Carver carver;

void* globalAllocate(std::size_t size, std::size_t alignment) {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) return ::operator new(size, std::align_val_t(alignment));
    return ::operator new(size);
}

// The unsized forms: clang builds without sized deallocation unless asked to.
void globalRelease(void* p, std::size_t /*size*/, std::size_t alignment) noexcept {
    if (alignment > __STDCPP_DEFAULT_NEW_ALIGNMENT__) {
        ::operator delete(p, std::align_val_t(alignment));
    } else {
        ::operator delete(p);
    }
}

// Storage for the object table: from the global heap while it is small, and whole chunks once
// it is large, so that the table every Ref reads sits on large pages as the objects do.
template <class T>
struct SlotTableAllocator {
    using value_type = T;
    static constexpr std::size_t kLargeBytes = std::size_t(1) << 20;

    SlotTableAllocator() = default;
    template <class U>
    SlotTableAllocator(const SlotTableAllocator<U>&) {}

    static bool large(std::size_t bytes) { return KELO_OBJECT_HEAP_ON && bytes >= kLargeBytes; }
    static std::size_t chunked(std::size_t bytes) { return (bytes + kChunkBytes - 1) / kChunkBytes * kChunkBytes; }

    T* allocate(std::size_t n) {
        if (n > (std::numeric_limits<std::size_t>::max() - kChunkBytes) / sizeof(T)) throw std::bad_alloc();
        const std::size_t bytes = n * sizeof(T);
        if (!large(bytes)) return static_cast<T*>(::operator new(bytes));
        T* table = static_cast<T*>(mapChunks(chunked(bytes)));
        ++served;
        return table;
    }
    void deallocate(T* p, std::size_t n) noexcept {
        const std::size_t bytes = n * sizeof(T);
        if (large(bytes)) {
            unmapChunks(p, chunked(bytes));
        } else {
            ::operator delete(p);
        }
    }
    friend bool operator==(const SlotTableAllocator&, const SlotTableAllocator&) = default;
};

using detail::ObjectSlot;

struct Registry {
    std::vector<ObjectSlot, SlotTableAllocator<ObjectSlot>> slots{1};  // slot 0 stays empty: the none handle
    std::vector<uint32_t> free;

    // Objects destroyed after the registry (other statics, at exit) find an empty table.
    ~Registry() {
        detail::objectSlots = nullptr;
        detail::objectSlotCount = 0;
    }

    Handle add(Object* object) {
        uint32_t index;
        if (!free.empty()) {
            index = free.back();
            free.pop_back();
        } else {
            index = uint32_t(slots.size());
            slots.emplace_back();
            detail::objectSlots = slots.data();
            detail::objectSlotCount = uint32_t(slots.size());
        }
        slots[index].object = object;
        return {index, slots[index].generation};
    }

    void remove(Handle handle) {
        ObjectSlot& slot = slots[handle.index];
        slot.object = nullptr;
        ++slot.generation;
        ++detail::objectsDestroyed;
        free.push_back(handle.index);
    }
};

Registry& registry() {
    static Registry r;
    return r;
}

}  // namespace

bool ObjectHeap::enabled() { return KELO_OBJECT_HEAP_ON; }

uint64_t ObjectHeap::allocations() { return served; }

void* ObjectHeap::allocate(std::size_t size, std::size_t alignment) {
    std::size_t block = 0;
    FreeBlock** list = KELO_OBJECT_HEAP_ON ? carver.list(size, alignment, block) : nullptr;
    if (!list) return globalAllocate(size, alignment);
    void* p;
    if (FreeBlock* reused = *list) {
        *list = reused->next;
        p = reused;
    } else {
        p = carver.carve(block, alignment <= kOrdinaryStep ? kOrdinaryStep : kLineStep);
    }
    ++served;
    return p;
}

void ObjectHeap::release(void* p, std::size_t size, std::size_t alignment) noexcept {
    if (!p) return;
    std::size_t block = 0;
    FreeBlock** list = KELO_OBJECT_HEAP_ON ? carver.list(size, alignment, block) : nullptr;
    if (!list) return globalRelease(p, size, alignment);
    *list = ::new (p) FreeBlock{*list};
}

void* Object::operator new(std::size_t size) { return ObjectHeap::allocate(size, __STDCPP_DEFAULT_NEW_ALIGNMENT__); }
void* Object::operator new(std::size_t size, std::align_val_t alignment) {
    return ObjectHeap::allocate(size, std::size_t(alignment));
}
void Object::operator delete(void* p, std::size_t size) noexcept {
    ObjectHeap::release(p, size, __STDCPP_DEFAULT_NEW_ALIGNMENT__);
}
void Object::operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept {
    ObjectHeap::release(p, size, std::size_t(alignment));
}

Object::Object() : handle_(registry().add(this)) {}
Object::Object(const Object&) : handle_(registry().add(this)) {}
Object::~Object() { registry().remove(handle_); }

void Object::resolve(std::span<const Handle> handles, std::span<Object*> objects) {
    // Without a branch per handle: an index outside the table reads the empty slot 0, whose
    // object is null, as the none handle does.
    const Registry& r = registry();
    const ObjectSlot* slots = r.slots.data();
    const size_t count = r.slots.size();
    for (size_t i = 0; i < handles.size(); ++i) {
        const Handle handle = handles[i];
        const ObjectSlot& slot = slots[handle.index < count ? handle.index : 0];
        objects[i] = slot.generation == handle.generation ? slot.object : nullptr;
    }
}

}  // namespace kelo
