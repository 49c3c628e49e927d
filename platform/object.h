#pragma once
// Engine objects and weak references to them.
//
// Every scene object and component is an Object with a handle: an index into one process-wide
// slot table plus a generation. A Ref<T> holds only the handle, so it reads empty the moment
// its target is destroyed, and a stale Ref can never reach freed memory. Using an empty Ref
// through -> or * throws MissingReferenceError, which the engine logs like any configuration
// error.

#include <algorithm>
#include <array>
#include <cstddef>
#include <cstdint>
#include <memory>
#include <new>
#include <span>
#include <stdexcept>
#include <string>
#include <type_traits>
#include <unordered_set>
#include <vector>

namespace kelo {

struct Handle {
    uint32_t index = 0;  // 0 is none
    uint32_t generation = 0;
    friend constexpr bool operator==(Handle, Handle) = default;
};

// A configuration error: a missing reference, an index outside a list, a name not found.
// Thrown at the point of use; every engine callback catches it and logs its text.
class ConfigurationError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

class MissingReferenceError : public ConfigurationError {
public:
    using ConfigurationError::ConfigurationError;
};

class Object {
public:
    Object();
    // A copy is a new object with its own handle.
    Object(const Object&);
    Object& operator=(const Object&) = delete;
    virtual ~Object();

    Handle handle() const { return handle_; }

    // The live object behind a handle, or null once it is destroyed.
    static inline Object* resolve(Handle handle);
    // The live objects behind many handles in one pass (null for none or a destroyed one);
    // `objects` is as long as `handles`.
    static void resolve(std::span<const Handle> handles, std::span<Object*> objects);
    // Where the registry keeps the entry that resolving the handle reads (null for none), so
    // that it can be fetched ahead.
    static inline const void* registryEntry(Handle handle);
    // How many objects have been destroyed so far. While it stays the same, every object that a
    // handle resolved to is still alive, so what it resolved to may be kept instead of resolving
    // the handle again.
    static inline uint64_t destroyedCount();

    // Every object, of whatever derived type, is made on the object heap (ObjectHeap below), so
    // that the objects of one avatar sit together on a few large pages.
    static void* operator new(std::size_t size);
    static void* operator new(std::size_t size, std::align_val_t alignment);
    static void operator delete(void* p, std::size_t size) noexcept;
    static void operator delete(void* p, std::size_t size, std::align_val_t alignment) noexcept;

private:
    Handle handle_;
};

template <class T>
class ObjectHeapAllocator;

// The memory scene objects and components are made in.
//
// A crowd of avatars is hundreds of thousands of small objects that a frame visits in the order
// they were made: an avatar's bones, then its components, one avatar after another. Made one by
// one on the general heap they would be scattered among strings and vector buffers over many small
// pages, and every line a frame reads would cost a page-table walk on top of its cache miss. So
// objects are carved instead, in the order they are made, out of 2 MiB chunks aligned to 2 MiB
// that the system is asked to back with huge pages (on Linux the chunks are mapped directly and
// advised with MADV_HUGEPAGE; where that advice is refused they are plain pages; on other systems
// a chunk is one aligned allocation of the global heap). Objects made one after another (a bone's
// scene object, its transform and its sway bone; the bones of a braid) lie next to each other.
//
// Blocks come in size classes: multiples of 16 bytes, and multiples of 64 bytes aligned to a cache
// line for cache-line aligned types, up to kLargestBlock. A destroyed object's block goes back to
// its class and the next object of that class takes the most recently freed block first, so an
// object destroyed and made again lands where the last one was. Chunks are kept for the life of
// the process: the heap grows to the most objects alive at once and no further. Larger objects,
// and alignments above a cache line, come from the global heap.
//
// Liveness is never read from this memory: a Ref asks the slot table, so a Ref to a destroyed
// object reads empty even when a new object has taken its block.
//
// Under the address sanitizer every object comes from the global heap instead, so that the
// sanitizer still sees each one and reports a use after it was destroyed.
//
// Single-threaded, as the engine is: objects are made and destroyed on the main thread only
// (the object registry behind handles is not shared between threads either).
class ObjectHeap {
public:
    static constexpr std::size_t kChunkBytes = std::size_t(2) << 20;
    static constexpr std::size_t kLargestBlock = 2048;

    // Whether objects come from the heap's chunks (false under the address sanitizer).
    static bool enabled();
    // Allocations the heap has served from its own memory so far: object blocks, and the object
    // table when it is large enough to live on large pages. The global heap never sees these, so
    // the tests' and benchmarks' allocation counter adds them to its own count. The chunks
    // themselves are not counted: a chunk is only mapped when an object is made, which is.
    static uint64_t allocations();

private:
    friend class Object;
    template <class T>
    friend class ObjectHeapAllocator;
    // At least `size` bytes aligned to `alignment` (a power of two); throws std::bad_alloc when
    // the system has no memory left.
    static void* allocate(std::size_t size, std::size_t alignment);
    // Gives back a block from allocate with the same size and alignment.
    static void release(void* p, std::size_t size, std::size_t alignment) noexcept;
};

// A standard allocator for the buffers a component reads every frame (the bones a chain steps,
// the links it keeps between frames): carved from the object heap beside the objects, on its
// large pages, instead of from the general heap's small ones, where a crowd's thousands of small
// buffers each cost a page-table walk as well as a cache miss. Buffers larger than
// ObjectHeap::kLargestBlock come from the global heap, and all of them do under the address
// sanitizer. Main thread only, like the objects. Throws std::bad_alloc when memory runs out.
template <class T>
class ObjectHeapAllocator {
public:
    using value_type = T;

    ObjectHeapAllocator() = default;
    template <class U>
    ObjectHeapAllocator(const ObjectHeapAllocator<U>&) noexcept {}

    T* allocate(std::size_t n) {
        if (n > SIZE_MAX / sizeof(T)) throw std::bad_array_new_length();
        return static_cast<T*>(ObjectHeap::allocate(n * sizeof(T), alignof(T)));
    }
    void deallocate(T* p, std::size_t n) noexcept { ObjectHeap::release(p, n * sizeof(T), alignof(T)); }

    friend bool operator==(const ObjectHeapAllocator&, const ObjectHeapAllocator&) { return true; }
};

// A vector whose buffer a component reads every frame, carved from the object heap.
template <class T>
using HeapVector = std::vector<T, ObjectHeapAllocator<T>>;

// std::make_shared for an object a component reads every frame: the object and its reference
// count are carved together from the object heap.
template <class T, class... Args>
std::shared_ptr<T> makeHeapShared(Args&&... args) {
    return std::allocate_shared<T>(ObjectHeapAllocator<T>(), std::forward<Args>(args)...);
}

// Asks the memory system for `lines` cache lines from `p` on, ahead of their use. Only a hint,
// for hot per-frame loops over objects that live apart: it never faults, whatever `p` is.
inline void prefetchLines(const void* p, int lines) {
#if defined(__GNUC__) || defined(__clang__)
    for (int i = 0; i < lines; ++i) {
        const char* line = static_cast<const char*>(p) + 64 * i;
        __builtin_prefetch(line);
        // GCC takes a prefetch for an instruction without effect: a loop of nothing else, once
        // inlined into another loop (a list of bones, each a few lines), goes altogether. An
        // empty statement it must keep keeps the loop, and with it the prefetches.
        asm volatile("" : : "r"(line));
    }
#else
    (void)p;
    (void)lines;
#endif
}

// The line that holds `p`, for a loop that does work of its own (a walk down a tree), which GCC
// keeps whole anyway. It goes without prefetchLines' kept statement, which would stop GCC from
// inlining a recursive walk into itself.
inline void prefetchLine(const void* p) {
#if defined(__GNUC__) || defined(__clang__)
    __builtin_prefetch(p);
#else
    (void)p;
#endif
}

// The same for `bytes` bytes from `p` on: every cache line they touch, wherever they start.
inline void prefetchBytes(const void* p, size_t bytes) {
    if (bytes == 0) return;
    prefetchLines(p, int(((reinterpret_cast<uintptr_t>(p) & 63) + bytes + 63) / 64));
}

// The memory one frame's work read outside its own object, noted as it runs so that later frames
// can ask for all of it at once before they start (a component's fetchAhead) instead of waiting
// on one miss after another down a chain of pointers. Only a hint: a noted address that has gone
// stale costs a wasted fetch, never a wrong result, as fetching never faults. A note next to or
// within the last run of lines joins it; once the list is full further notes are dropped.
class FetchNotes {
public:
    // Three cache lines in all, with the count.
    static constexpr int kCapacity = 23;

    void clear() { count_ = 0; }
    // Notes the lines of `bytes` bytes from p on (nothing for a null p or no bytes).
    void note(const void* p, size_t bytes = 1) {
        if (!p || bytes == 0) return;
        const uintptr_t first = reinterpret_cast<uintptr_t>(p) & ~kLineBits;
        const uintptr_t last = (reinterpret_cast<uintptr_t>(p) + bytes - 1) & ~kLineBits;
        if (count_ > 0) {
            uintptr_t& run = runs_[size_t(count_ - 1)];
            const uintptr_t start = run & ~kLineBits;
            const uintptr_t end = start + 64 * (run & kLineBits);  // the run's last line
            const uintptr_t from = std::min(first, start);
            const uintptr_t to = std::max(last, end);
            if (first <= end + 64 && last + 64 >= start && to - from <= 64 * kLineBits) {
                run = from | ((to - from) / 64);
                return;
            }
        }
        if (count_ < kCapacity) runs_[size_t(count_++)] = first | std::min<uintptr_t>((last - first) / 64, kLineBits);
    }
    // Asks for every noted line.
    void fetch() const {
        for (int i = 0; i < count_; ++i) {
            const uintptr_t run = runs_[size_t(i)];
            prefetchLines(reinterpret_cast<const void*>(run & ~kLineBits), int(run & kLineBits) + 1);
        }
    }
    int runs() const { return count_; }

private:
    static constexpr uintptr_t kLineBits = 63;
    // Each run is the address of its first line, with the number of its lines less one (at most
    // 63) in the bits below.
    std::array<uintptr_t, kCapacity> runs_{};
    int count_ = 0;
};

namespace detail {
// One entry of the process-wide table that handles index: the live object and the generation a
// handle must carry to reach it.
struct ObjectSlot {
    Object* object = nullptr;
    uint32_t generation = 1;
};
// The table as Refs read it on every use, kept by the registry in platform/object.cpp. Zero
// before the first object exists, so no handle resolves then.
inline constinit const ObjectSlot* objectSlots = nullptr;
inline constinit uint32_t objectSlotCount = 0;
// Objects destroyed so far, counted by the registry.
inline constinit uint64_t objectsDestroyed = 0;
}  // namespace detail

inline uint64_t Object::destroyedCount() { return detail::objectsDestroyed; }

inline const void* Object::registryEntry(Handle handle) {
    return handle.index == 0 || handle.index >= detail::objectSlotCount ? nullptr : &detail::objectSlots[handle.index];
}

inline Object* Object::resolve(Handle handle) {
    if (handle.index == 0 || handle.index >= detail::objectSlotCount) return nullptr;
    const detail::ObjectSlot& slot = detail::objectSlots[handle.index];
    return slot.generation == handle.generation ? slot.object : nullptr;
}

namespace detail {
// While a template is being copied, every Ref that is given a target (copied, moved, assigned or
// made from an object) is noted by where it lives, and forgotten again when it is destroyed, so
// the notes always name exactly the live Refs made during the copy: one that moves (a vector of
// Refs growing) is noted again at its new place and forgotten at the old. Once the objects are
// copied, each noted Ref that points inside the template is pointed at its counterpart.
class CloneFixups {
public:
    void note(Handle* ref) noexcept {
        try {
            refs_.insert(ref);
        } catch (...) {
            failed_ = true;  // out of memory: the copy is abandoned once its objects are made
        }
    }
    void forget(Handle* ref) noexcept { refs_.erase(ref); }
    const std::unordered_set<Handle*>& refs() const { return refs_; }
    bool failed() const { return failed_; }

private:
    std::unordered_set<Handle*> refs_;
    bool failed_ = false;
};
// The template copy in progress, if any.
inline CloneFixups* activeCloneFixups = nullptr;
}  // namespace detail

// Weak reference to an engine object of type T (a scene object, a transform or a component).
template <class T>
class Ref {
public:
    Ref() = default;
    Ref(std::nullptr_t) {}
    Ref(T* target) : handle_(target ? static_cast<const Object*>(target)->handle() : Handle{}) { noteTarget(); }
    Ref(T& target) : handle_(static_cast<const Object&>(target).handle()) { noteTarget(); }
    template <class U>
        requires std::is_base_of_v<T, U>
    Ref(const Ref<U>& other) : Ref(other.get()) {}

    Ref(const Ref& other) : handle_(other.handle_) { noteTarget(); }
    // A moved-from Ref keeps its target, like a copied-from one.
    Ref(Ref&& other) noexcept : handle_(other.handle_) { noteTarget(); }
    Ref& operator=(const Ref& other) {
        handle_ = other.handle_;
        noteTarget();
        return *this;
    }
    Ref& operator=(Ref&& other) noexcept { return *this = static_cast<const Ref&>(other); }
    ~Ref() {
        if (detail::activeCloneFixups) detail::activeCloneFixups->forget(&handle_);
    }

    // The target, or null when none was set or it has been destroyed.
    T* get() const { return static_cast<T*>(Object::resolve(handle_)); }
    explicit operator bool() const { return get() != nullptr; }
    bool alive() const { return get() != nullptr; }

    // The target; throws MissingReferenceError when it is none or destroyed.
    T& operator*() const { return checked(); }
    T* operator->() const { return &checked(); }

    Handle handle() const { return handle_; }
    friend bool operator==(const Ref& a, const Ref& b) { return a.handle_ == b.handle_; }

private:
    T& checked() const {
        T* target = get();
        if (!target) throw MissingReferenceError("The referenced object is missing or has been destroyed.");
        return *target;
    }
    void noteTarget() noexcept {
        if (detail::activeCloneFixups && handle_.index != 0) detail::activeCloneFixups->note(&handle_);
    }

    Handle handle_;
};

// A Ref of a derived type, empty when the target is not a U.
template <class U, class T>
Ref<U> refCast(const Ref<T>& ref) {
    return Ref<U>(dynamic_cast<U*>(ref.get()));
}

// What a reference resolved to, held while it names the same object and no object has been
// destroyed since (nothing it resolved to can be gone then), so that a component asking for its
// target every frame reads no registry entry.
class HeldTarget {
public:
    Object* get(Handle handle) {
        if (at_ != Object::destroyedCount() || !(handle == handle_)) {
            handle_ = handle;
            target_ = Object::resolve(handle);
            at_ = Object::destroyedCount();
        }
        return target_;
    }
    template <class T>
    T* get(const Ref<T>& ref) {
        return static_cast<T*>(get(ref.handle()));
    }
    // The target as last resolved, perhaps gone since: only an address to fetch ahead.
    const void* last() const { return target_; }

private:
    Handle handle_;
    Object* target_ = nullptr;
    uint64_t at_ = 0;
};

}  // namespace kelo
