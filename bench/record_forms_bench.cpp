// Writing and reading an avatar record in each of its forms, for a typical saved avatar: a race,
// six wardrobe recipes, three shared colours and all 46 DNA values.

#include <benchmark/benchmark.h>

#include <string>

#include "avatar/avatar_definition.h"
#include "avatar/binary_definition.h"
#include "avatar/definition_json.h"
#include "bench/goals.h"

namespace kelo {
namespace {

// The record is built from fixed values, so each call gives the same content and the forms can be
// compared with each other in both time and size.
AvatarDefinition typicalRecord() {
    AvatarDefinition record;
    record.RaceName = "HumanFemale";
    record.Wardrobe = std::vector<NullableString>{"FemaleShirt01", "FemaleJeans01",   "FemaleShoes01",
                                               "FemaleLongHair01", "FemaleEyebrows", "FemaleEyelashes"};
    std::vector<SharedColorDef> colors;
    for (const char* name : {"Skin", "Hair", "Eyes"}) {
        SharedColorDef color(name, 3);
        color.SetChannels({ColorDef(0, 0xFFE0B090u, 0), ColorDef(2, 0xFF000000u, 0x80101010u)});
        colors.push_back(color);
    }
    record.Colors = colors;
    std::vector<std::string> names;
    std::vector<float> values;
    for (int i = 0; i < 46; ++i) {
        names.push_back("dnaValue" + std::to_string(i));
        // The values are all different and stay below 1: i = 23 gives 0.5 and the last, i = 45,
        // gives about 0.978.
        values.push_back(float(i) / 46.0f);
    }
    record.SetDNA(names, values);
    return record;
}

void BM_CompressedTextWrite(benchmark::State& state) {
    AvatarDefinition record = typicalRecord();
    for (auto _ : state) benchmark::DoNotOptimize(record.ToCompressedString("\n"));
    // The size comes from one more write after the timed loop, so measuring it adds nothing to the
    // time.
    state.counters["bytes"] = double(record.ToCompressedString("\n").size());
}
BENCHMARK(BM_CompressedTextWrite);

void BM_CompressedTextRead(benchmark::State& state) {
    // The text is written before the loop, so only reading is timed. The separator given here must
    // be the one the read below is given.
    std::string text = typicalRecord().ToCompressedString("\n");
    for (auto _ : state) benchmark::DoNotOptimize(AvatarDefinition::FromCompressedString(text, '\n'));
    // Bytes per iteration times iterations, from which the library reports a rate in bytes per
    // second.
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_CompressedTextRead);

void BM_JsonWrite(benchmark::State& state) {
    AvatarDefinition record = typicalRecord();
    // DoNotOptimize counts as a use of the result, so the compiler cannot drop the write as dead
    // code.
    for (auto _ : state) benchmark::DoNotOptimize(definitionToJson(record));
    state.counters["bytes"] = double(definitionToJson(record).size());
}
BENCHMARK(BM_JsonWrite);

void BM_JsonRead(benchmark::State& state) {
    std::string text = definitionToJson(typicalRecord());
    for (auto _ : state) benchmark::DoNotOptimize(definitionFromJson(text));
    state.SetBytesProcessed(int64_t(state.iterations() * text.size()));
}
BENCHMARK(BM_JsonRead);

void BM_BinaryWrite(benchmark::State& state) {
    AvatarDefinition record = typicalRecord();
    // One serializer serves all iterations, so its construction stays out of the time.
    BinarySerializer serializer;
    for (auto _ : state) benchmark::DoNotOptimize(BinaryDefinition::ToBinary(serializer, record));
    state.counters["bytes"] = double(BinaryDefinition::ToBinary(serializer, record).size());
}
BENCHMARK(BM_BinaryWrite);

void BM_BinaryRead(benchmark::State& state) {
    BinarySerializer serializer;
    std::vector<uint8_t> bytes = BinaryDefinition::ToBinary(serializer, typicalRecord());
    // The wrapper starts from an empty record and is reused by each read, again to keep its
    // construction out of the loop.
    BinaryDefinition wrapper(AvatarDefinition{});
    for (auto _ : state) benchmark::DoNotOptimize(wrapper.FromBinary(bytes, serializer));
    state.SetBytesProcessed(int64_t(state.iterations() * bytes.size()));
}
BENCHMARK(BM_BinaryRead);

// This form has a write benchmark but no read; below, only its size is reported, with no speed
// goal.
void BM_AsciiBytesWrite(benchmark::State& state) {
    AvatarDefinition record = typicalRecord();
    for (auto _ : state) benchmark::DoNotOptimize(record.ToASCIIString());
    state.counters["bytes"] = double(record.ToASCIIString().size());
}
BENCHMARK(BM_AsciiBytesWrite);

// The goals find their benchmarks by name, as strings the compiler does not check, so renaming a
// function above means changing it here too. The last number is the factor over JSON.
KELO_GOAL_FASTER("2. Compressed text read, times faster than JSON", "BM_CompressedTextRead", "BM_JsonRead", 10);
KELO_GOAL_FASTER("2. Compressed text write, times faster than JSON", "BM_CompressedTextWrite", "BM_JsonWrite", 20);
KELO_GOAL_FASTER("2. Binary read, times faster than JSON", "BM_BinaryRead", "BM_JsonRead", 4);
KELO_GOAL_FASTER("2. Binary write, times faster than JSON", "BM_BinaryWrite", "BM_JsonWrite", 4);
// The figures read the "bytes" counter, which only the write benchmarks set.
KELO_FIGURE("2. Size of the compressed text, bytes", "BM_CompressedTextWrite", "bytes");
KELO_FIGURE("2. Size of the ASCII bytes, bytes", "BM_AsciiBytesWrite", "bytes");
KELO_FIGURE("2. Size of the JSON form, bytes", "BM_JsonWrite", "bytes");
KELO_FIGURE("2. Size of the binary form, bytes", "BM_BinaryWrite", "bytes");

}  // namespace
}  // namespace kelo
