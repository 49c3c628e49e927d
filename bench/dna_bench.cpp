// Reshaping a body from DNA: one converter run on a built avatar, and a whole DNA-only update of
// the avatar component (bones back to rest, converter, updated event). Neither may allocate.
//
// Beside the converters runs their floor: the same bone edits with their results already known,
// written straight into the bones' transforms. A conversion should cost at most twice that.

#include <benchmark/benchmark.h>

#include <vector>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/dna.h"
#include "platform/world.h"
#include "tests/support/allocation_counter.h"
#include "tests/support/frame_scenes.h"

namespace kelo {
namespace {

// A built avatar with its DNA off neutral, so that every edit moves its bone away from rest.
struct BuiltAvatar {
    testing::DnaOnlyUpdate update;
    AvatarComponent& avatar = update.avatar;

    explicit BuiltAvatar(const char* race) : update(race) {
        HumanoidDna& dna = avatar.data()->humanoidDna();
        for (int i = 0; i < HumanoidDna::kCount; ++i) dna.setValue(i, 0.3f + 0.01f * float(i % 7));
    }
};

using Converter = void (*)(AvatarData&, Skeleton&);

void BM_Converter(benchmark::State& state, const char* race, Converter convert) {
    BuiltAvatar built(race);
    AvatarData& data = *built.avatar.data();
    uint64_t before = testing::allocationCount();
    for (auto _ : state) convert(data, *data.skeleton);
    reportAllocationsPerIteration(state, before, "allocs/op");
}

// One known result of the converter: a bone transform and the local scale, position or rotation
// the conversion leaves it with.
struct KnownEdit {
    enum Kind { Scale, Position, Rotation };
    Transform* bone;
    Kind kind;
    Vector3 vector;
    Quaternion rotation;
};

// The converter's results on the built avatar, found by converting once and comparing every
// converted bone with its rest pose (the DNA is off neutral, so each edit moves its bone).
std::vector<KnownEdit> knownResults(AvatarData& data, Converter convert) {
    Skeleton& skeleton = *data.skeleton;
    skeleton.resetToRest();
    convert(data, skeleton);
    std::vector<KnownEdit> edits;
    for (NameHash hash : HumanoidDnaConverterBase::boneHashes()) {
        const Skeleton::Bone* rest = skeleton.bone(hash);
        Transform* t = skeleton.boneTransform(hash);
        if (!rest || !t) continue;
        if (t->localScale() != rest->restScale) edits.push_back({t, KnownEdit::Scale, t->localScale(), {}});
        if (t->localPosition() != rest->restPosition) edits.push_back({t, KnownEdit::Position, t->localPosition(), {}});
        if (t->localRotation() != rest->restRotation) edits.push_back({t, KnownEdit::Rotation, {}, t->localRotation()});
    }
    return edits;
}

// The floor of a conversion: its 89 results written by direct index into the same bones.
void BM_DirectBoneWrites(benchmark::State& state, const char* race, Converter convert) {
    BuiltAvatar built(race);
    const std::vector<KnownEdit> edits = knownResults(*built.avatar.data(), convert);
    if (edits.size() != 89) {
        state.SkipWithError("the conversion should leave 89 edits off rest");
        return;
    }
    uint64_t before = testing::allocationCount();
    for (auto _ : state) {
        for (const KnownEdit& edit : edits) {
            switch (edit.kind) {
                case KnownEdit::Scale: edit.bone->setLocalScale(edit.vector); break;
                case KnownEdit::Position: edit.bone->setLocalPosition(edit.vector); break;
                case KnownEdit::Rotation: edit.bone->setLocalRotation(edit.rotation); break;
            }
        }
        benchmark::ClobberMemory();
    }
    reportAllocationsPerIteration(state, before, "allocs/op");
}
// Each conversion runs right beside its floor, so that a busy machine slows the two alike.
BENCHMARK_CAPTURE(BM_Converter, Female, "HumanFemale", &HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones);
BENCHMARK_CAPTURE(BM_DirectBoneWrites, Female, "HumanFemale", &HumanFemaleDNAConverterBehaviour::UpdateKeloFemaleDNABones);
BENCHMARK_CAPTURE(BM_Converter, Male, "HumanMale", &HumanMaleDNAConverterBehaviour::UpdateKeloMaleDNABones);
BENCHMARK_CAPTURE(BM_DirectBoneWrites, Male, "HumanMale", &HumanMaleDNAConverterBehaviour::UpdateKeloMaleDNABones);

void BM_DnaOnlyUpdate(benchmark::State& state) {
    testing::DnaOnlyUpdate update("HumanFemale");
    uint64_t before = testing::allocationCount();
    for (auto _ : state) update.step();
    reportAllocationsPerIteration(state, before, "allocs/op");
}
BENCHMARK(BM_DnaOnlyUpdate);

KELO_GOAL_AT_MOST("1. Female DNA conversion / direct bone writes", "BM_Converter/Female", "BM_DirectBoneWrites/Female", 2);
KELO_GOAL_AT_MOST("1. Male DNA conversion / direct bone writes", "BM_Converter/Male", "BM_DirectBoneWrites/Male", 2);
KELO_GOAL_COUNTER("1. Female DNA conversion, allocations per conversion", "BM_Converter/Female", "allocs/op", 0);
KELO_GOAL_COUNTER("1. Male DNA conversion, allocations per conversion", "BM_Converter/Male", "allocs/op", 0);

}  // namespace
}  // namespace kelo
