// How many avatars the game makes per second: avatars built from a random recipe (race,
// wardrobe, colours and DNA) and crowd members generated with the built-in crowd sets. Each
// iteration gives the same avatar a new look and builds it.

#include <benchmark/benchmark.h>

#include "bench/goals.h"
#include "crowd/crowd_set_json.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/crowd.h"
#include "platform/avatar/customisation.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

void perSecond(benchmark::State& state, const char* counter) {
    state.counters[counter] = benchmark::Counter(double(state.iterations()), benchmark::Counter::kIsRate);
}

void BM_AvatarBuiltFromRandomRecipe(benchmark::State& state) {
    startUp();
    World world;
    auto& generator = world.createObject("Generator").addComponent<RandomAvatarGenerator>();
    AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
    avatar.racePreset = "HumanFemale";
    world.step(1.0f / 60);
    for (auto _ : state) {
        generator.randomise(avatar);
        avatar.build();
    }
    perSecond(state, "avatars/s");
}
BENCHMARK(BM_AvatarBuiltFromRandomRecipe)->Unit(benchmark::kMicrosecond);

void BM_CrowdMemberGenerated(benchmark::State& state) {
    startUp();
    World world;
    auto& generator = world.createObject("Crowd").addComponent<CrowdGenerator>();
    for (const auto& set : builtInCrowdSets()) generator.randomSets.push_back(set);
    generator.setSeed(16);
    AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
    avatar.racePreset = "HumanFemale";
    world.step(1.0f / 60);
    for (auto _ : state) generator.generate(avatar);
    perSecond(state, "members/s");
}
BENCHMARK(BM_CrowdMemberGenerated)->Unit(benchmark::kMicrosecond);

KELO_FIGURE("5. Avatars built per second from a random recipe", "BM_AvatarBuiltFromRandomRecipe", "avatars/s");
KELO_FIGURE("5. Crowd members generated per second (built-in sets)", "BM_CrowdMemberGenerated", "members/s");

}  // namespace
}  // namespace kelo
