// What the binary reader spends on hostile streams as they grow: each shape must cost time
// linear in the stream's size (the reported complexity should read O(N)), however the stream
// tries to make the reader repeat work: many objects under ids chosen to collide, long chains
// of references to one string, many class descriptions, and null runs that claim huge arrays.

#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <limits>
#include <functional>
#include <vector>

#include "avatar/binary_definition.h"
#include "avatar/nrbf_writer.h"
#include "avatar/record_format_error.h"
#include "tests/support/nrbf_streams.h"

namespace kelo {
namespace {

using namespace nrbf;

// A wrapper and a record whose Wardrobe member refers to object 4, which `wardrobe` writes
// (with n items) at the top level.
std::vector<uint8_t> record(int64_t n, const std::function<void(NrbfWriter&, int64_t)>& wardrobe) {
    NrbfWriter w;
    writeRecordHead(w);
    w.objectNull();
    w.memberReference(4);
    w.objectNull();
    w.objectNull();
    wardrobe(w, n);
    w.messageEnd();
    return w.take();
}

void read(benchmark::State& state, const std::vector<uint8_t>& bytes) {
    BinarySerializer serializer;
    for (auto _ : state) {
        try {
            benchmark::DoNotOptimize(serializer.deserialize(bytes));
        } catch (const RecordFormatError&) {
        }
    }
    state.SetComplexityN(int64_t(bytes.size()));
    state.SetBytesProcessed(int64_t(state.iterations()) * int64_t(bytes.size()));
}

// Names under ids that are all multiples of one large number, as a hash table would collide on.
void BM_ManyObjectsWithCollidingIds(benchmark::State& state) {
    read(state, record(state.range(0), [](NrbfWriter& w, int64_t n) {
             w.arraySingleString(4, int32_t(n));
             for (int64_t i = 0; i < n; ++i) w.binaryObjectString(int32_t((i + 1) * 32749), "x");
         }));
}

// One long name referred to by every entry: the record read back must stay in proportion.
void BM_ReferencesToOneLongName(benchmark::State& state) {
    read(state, record(state.range(0), [](NrbfWriter& w, int64_t n) {
             w.arraySingleString(4, int32_t(n));
             w.binaryObjectString(5, std::string(4096, 'n'));
             for (int64_t i = 1; i < n; ++i) w.memberReference(5);
         }));
}

// Class descriptions written again and again, each refused only once it is complete.
void BM_ManyClassDescriptions(benchmark::State& state) {
    read(state, record(state.range(0), [](NrbfWriter& w, int64_t n) {
             w.recordType(RecordType::ArraySingleObject);
             w.int32(4);
             w.int32(int32_t(n));
             const MemberType members[] = {{"Name", BinaryType::String}, {"val", BinaryType::Primitive, PrimitiveType::Int32}};
             for (int64_t i = 0; i < n; ++i) {
                 w.classWithMembersAndTypes(int32_t(-10 - i), "DnaDef", members, 2);
                 w.objectNull();
                 w.int32(0);
             }
         }));
}

// Runs of nulls, each claiming a large part of a huge array. The runs share out at most 2^31 - 1
// items, however many there are.
void BM_NullRunsClaimingHugeArrays(benchmark::State& state) {
    read(state, record(state.range(0), [](NrbfWriter& w, int64_t n) {
             const int64_t run = std::min<int64_t>(60000, std::numeric_limits<int32_t>::max() / n);
             w.arraySingleString(4, int32_t(run * n));
             for (int64_t i = 0; i < n; ++i) {
                 w.recordType(RecordType::ObjectNullMultiple);
                 w.int32(int32_t(run));
             }
         }));
}

BENCHMARK(BM_ManyObjectsWithCollidingIds)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(BM_ReferencesToOneLongName)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(BM_ManyClassDescriptions)->RangeMultiplier(4)->Range(1 << 8, 1 << 16)->Complexity();
BENCHMARK(BM_NullRunsClaimingHugeArrays)->RangeMultiplier(4)->Range(1 << 8, 1 << 18)->Complexity();

}  // namespace
}  // namespace kelo
