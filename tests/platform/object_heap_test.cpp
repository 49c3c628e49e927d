#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <memory>
#include <vector>

#include "platform/object.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

// Objects of a given size and alignment. The sizes used below are larger than any object of the
// engine, so no other object has left a block of their classes on a free list.
template <std::size_t Bytes, std::size_t Alignment>
struct alignas(Alignment) Sized : Object {
    std::byte payload[Bytes - sizeof(Object)];
};

uintptr_t address(const void* p) { return reinterpret_cast<uintptr_t>(p); }

// Whether `next` sits right after a block of `block` bytes at `previous`, at `alignment`, or else
// at the start of a new chunk (the previous one being full).
bool followsInChunk(const void* previous, std::size_t block, std::size_t alignment, const void* next) {
    const uintptr_t after = (address(previous) + block + alignment - 1) & ~uintptr_t(alignment - 1);
    return address(next) == after || address(next) % ObjectHeap::kChunkBytes == 0;
}

void fill(Object& object, std::size_t bytes) {
    std::memset(reinterpret_cast<std::byte*>(&object) + sizeof(Object), 0x5a, bytes - sizeof(Object));
}

template <class T>
void expectAligned(const char* name) {
    SCOPED_TRACE(name);
    std::vector<std::unique_ptr<Object>> objects;
    for (int i = 0; i < 3; ++i) {
        objects.push_back(std::make_unique<T>());
        EXPECT_EQ(address(objects.back().get()) % alignof(T), 0u);
        fill(*objects.back(), sizeof(T));
    }
}

TEST(ObjectHeap, ObjectsOfEveryAlignmentComeBackAligned) {
    expectAligned<Sized<24, 8>>("8 bytes");
    expectAligned<Sized<48, 16>>("16 bytes");
    expectAligned<Sized<96, 32>>("32 bytes, a line class");
    expectAligned<Sized<192, 64>>("a cache line");
    expectAligned<Sized<256, 128>>("two cache lines, from the global heap");
    expectAligned<Sized<ObjectHeap::kLargestBlock + 64, 64>>("a cache line, too large for the heap");
}

TEST(ObjectHeap, DestroyedObjectsBlockGoesToTheNextObjectOfItsSize) {
    if (!ObjectHeap::enabled()) {
        GTEST_SKIP() << "objects come from the global heap under the address sanitizer";
    }
    using Big = Sized<1520, 16>;
    using SameClass = Sized<1512, 8>;  // rounds to the same 16-byte class
    auto first = std::make_unique<Big>();
    auto second = std::make_unique<Big>();
    const void* firstBlock = first.get();
    const void* secondBlock = second.get();
    const Ref<Big> firstRef(first.get());

    // Most recently freed first.
    first.reset();
    second.reset();
    auto again = std::make_unique<SameClass>();
    auto thenAgain = std::make_unique<Big>();
    EXPECT_EQ(static_cast<const void*>(again.get()), secondBlock);
    EXPECT_EQ(static_cast<const void*>(thenAgain.get()), firstBlock);

    // The new object has the destroyed one's memory and its slot in the object table, and
    // still the Ref to the destroyed object reads empty.
    EXPECT_EQ(thenAgain->handle().index, firstRef.handle().index);
    EXPECT_FALSE(firstRef.alive());
    EXPECT_EQ(Object::resolve(firstRef.handle()), nullptr);
    EXPECT_THROW((void)firstRef->handle(), MissingReferenceError);
    EXPECT_EQ(Ref<Big>(thenAgain.get()).get(), thenAgain.get());
}

TEST(ObjectHeap, ObjectsMadeInARowLieNextToEachOther) {
    if (!ObjectHeap::enabled()) {
        GTEST_SKIP() << "objects come from the global heap under the address sanitizer";
    }
    using Plain = Sized<1552, 16>;
    using Lined = Sized<1600, 64>;
    std::vector<std::unique_ptr<Object>> objects;
    objects.push_back(std::make_unique<Plain>());
    for (int i = 1; i < 24; ++i) {
        const Object* previous = objects.back().get();
        const std::size_t previousBlock = i % 2 ? 1552 : 1600;
        if (i % 2) {
            objects.push_back(std::make_unique<Lined>());
            EXPECT_TRUE(followsInChunk(previous, previousBlock, 64, objects.back().get())) << i;
        } else {
            objects.push_back(std::make_unique<Plain>());
            EXPECT_TRUE(followsInChunk(previous, previousBlock, 16, objects.back().get())) << i;
        }
    }
}

TEST(ObjectHeap, ObjectsTooLargeOrTooAlignedComeFromTheGlobalHeap) {
    const uint64_t before = ObjectHeap::allocations();
    {
        testing::AllocationWatch watch;
        auto big = std::make_unique<Sized<ObjectHeap::kLargestBlock + 16, 16>>();
        auto aligned = std::make_unique<Sized<128, 128>>();
        fill(*big, sizeof(*big));
        EXPECT_GE(watch.total(), sizeof(*big) + sizeof(*aligned));
        EXPECT_EQ(Ref<Object>(big.get()).get(), big.get());
    }
    EXPECT_EQ(ObjectHeap::allocations(), before);
}

TEST(ObjectHeap, TheAllocationCounterSeesEveryObjectMade) {
    using Small = Sized<40, 8>;
    // Leave free slots in the object table, so that making the objects below grows nothing.
    std::vector<std::unique_ptr<Object>> objects;
    for (int i = 0; i < 3; ++i) objects.push_back(std::make_unique<Small>());
    objects.clear();
    const uint64_t heapBefore = ObjectHeap::allocations();
    testing::AllocationWatch watch;
    for (int i = 0; i < 3; ++i) objects.push_back(std::make_unique<Small>());
    EXPECT_EQ(watch.count(), 3u);
    EXPECT_EQ(ObjectHeap::allocations() - heapBefore, ObjectHeap::enabled() ? 3u : 0u);
}

// A component's per-frame list made with the heap's allocator: its buffers come from the heap
// (counted, and never from the general heap) while they fit a block, from the global heap
// beyond, and the list keeps its contents as it grows out of the heap's blocks and back.
TEST(ObjectHeap, AListOnTheObjectHeapKeepsItsContentsAndIsCounted) {
    std::vector<uint64_t, ObjectHeapAllocator<uint64_t>> list;
    const uint64_t heapBefore = ObjectHeap::allocations();
    {
        testing::AllocationWatch watch;
        list.reserve(12);
        EXPECT_EQ(watch.count(), 1u);
        EXPECT_EQ(watch.total(), ObjectHeap::enabled() ? 0u : 12 * sizeof(uint64_t));
    }
    EXPECT_EQ(ObjectHeap::allocations() - heapBefore, ObjectHeap::enabled() ? 1u : 0u);
    EXPECT_EQ(address(list.data()) % alignof(uint64_t), 0u);

    const size_t beyond = 2 * ObjectHeap::kLargestBlock / sizeof(uint64_t);
    for (uint64_t i = 0; i < beyond; ++i) list.push_back(i * 7);
    {
        testing::AllocationWatch watch;
        list.shrink_to_fit();
        EXPECT_GE(watch.total(), beyond * sizeof(uint64_t));  // too large for a block
    }
    list.resize(12);
    list.shrink_to_fit();  // back into a block
    ASSERT_EQ(list.size(), 12u);
    for (uint64_t i = 0; i < 12; ++i) EXPECT_EQ(list[i], i * 7);
}

TEST(ObjectHeap, RefsSurviveTheObjectTableMovingToLargePages) {
    // Enough objects for a table of several megabytes.
    constexpr int kObjects = 300'000;
    const uint64_t heapBefore = ObjectHeap::allocations();
    std::vector<std::unique_ptr<Object>> objects;
    std::vector<Handle> handles;
    objects.reserve(kObjects);
    handles.reserve(kObjects);
    for (int i = 0; i < kObjects; ++i) {
        objects.push_back(std::make_unique<Object>());
        handles.push_back(objects.back()->handle());
    }
    // Besides the objects, the heap served the table once it grew large.
    if (ObjectHeap::enabled()) {
        EXPECT_GT(ObjectHeap::allocations() - heapBefore, uint64_t(kObjects));
    }
    for (int i = 0; i < kObjects; i += 3) objects[i].reset();

    std::vector<Object*> resolved(kObjects);
    Object::resolve(handles, resolved);
    for (int i = 0; i < kObjects; ++i) {
        ASSERT_EQ(resolved[i], objects[i].get()) << i;
        ASSERT_EQ(Object::resolve(handles[i]), objects[i].get()) << i;
    }
}

}  // namespace
}  // namespace kelo
