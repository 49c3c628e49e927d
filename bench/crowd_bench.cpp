// Crowds: members generated from the built-in crowd sets (dressing alone, and dressing with the
// avatar's build), and a timeline frame that blends colour and DNA clips over a crowd.

#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "bench/allocation_report.h"
#include "bench/goals.h"
#include "crowd/crowd_set_json.h"
#include "crowd/kelo_timeline_tracks.h"
#include "platform/avatar/crowd.h"
#include "platform/world.h"
#include "startup/start_up.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

// One set's slots and overlays for one member, without building the avatar.
void BM_CrowdDress(benchmark::State& state) {
    startUp();
    World world;
    auto& data = world.createObject("Member").addComponent<AvatarData>();
    data.overrideRecipe = std::make_shared<AvatarRecipe>();
    const CrowdSets sets = builtInCrowdSets();
    PackageLibraries libraries;
    Pcg32 random(1);
    const CrowdKeywords keywords = {"Hoodie"};
    const uint64_t before = testing::allocationCount();
    for (auto _ : state)
        KeloCrowdRandomSet::Apply(data, *sets[1], Color::white(), Color::black(), Color::clear(), keywords, libraries,
                                  libraries, random);
    reportAllocationsPerIteration(state, before, "allocs/member");
}
BENCHMARK(BM_CrowdDress);

// A whole member: set, colours, keywords, dressing, DNA and the avatar's build.
void BM_CrowdMember(benchmark::State& state) {
    startUp();
    World world;
    auto& generator = world.createObject("Crowd").addComponent<CrowdGenerator>();
    for (const auto& set : builtInCrowdSets()) generator.randomSets.push_back(set);
    generator.keywords = {"Bald", "Hoodie"};
    AvatarComponent& avatar = world.createObject("Member").addComponent<AvatarComponent>();
    generator.generate(avatar);
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) generator.generate(avatar);
    reportAllocationsPerIteration(state, before, "allocs/member");
}
BENCHMARK(BM_CrowdMember);

// A frame of a timeline per avatar: eased, overlapping colour clips (pushing every 0.2 s) and
// DNA clips reshaping every frame. Warmed up past the first colour push, which gives each avatar
// its shared colour; from then on no frame allocates, pushes included.
void BM_TimelineFrame(benchmark::State& state) {
    startUp();
    World world;
    auto timeline = std::make_shared<TimelineAsset>();
    auto color = std::make_shared<KeloColorTrack>();
    auto skin = std::make_shared<KeloColorClip>();
    skin->template_.sharedColorName = "Skin";
    skin->template_.color = Color::red();
    color->clips = {{0, 1000, skin, 1, 1}};
    auto dna = std::make_shared<KeloDnaTrack>();
    auto shape = std::make_shared<KeloDnaClip>();
    shape->template_.dnaValues = {{"headSize", 0.8f}, {"armLength", 0.3f}, {"belly", 0.7f}};
    dna->clips = {{0, 1000, shape, 2, 2}, {10, 1000, shape}};
    timeline->tracks = {color, dna};
    for (int64_t i = 0; i < state.range(0); ++i) {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = i % 2 ? "HumanMale" : "HumanFemale";
        auto& director = avatar.sceneObject().addComponent<TimelinePlayer>();
        director.timeline = timeline;
        director.bindings = {Ref<Object>(&avatar), Ref<Object>(&avatar)};
        director.play();
    }
    for (int i = 0; i < 30; ++i) world.step(1.0f / 60);
    const uint64_t before = testing::allocationCount();
    for (auto _ : state) world.step(1.0f / 60);
    reportAllocationsPerIteration(state, before, "allocs/frame");
}
BENCHMARK(BM_TimelineFrame)->Arg(10)->Arg(100);

KELO_GOAL_COUNTER("4. Timeline frame (colour and DNA clips over 100 avatars), allocations", "BM_TimelineFrame/100", "allocs/frame", 0);

}  // namespace
}  // namespace kelo
