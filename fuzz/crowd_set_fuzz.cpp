// A player's crowd set file. Any file either is refused with CrowdSetError or, once its names
// are checked against the built-in assets, dresses and builds a member of every set it holds,
// each with one recipe entry per slot element.

#include <cstdint>
#include <string>

#include "crowd/crowd_set_json.h"
#include "fuzz/fuzz_check.h"
#include "platform/avatar/crowd.h"
#include "tests/support/avatar_world.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    testing::AvatarWorld scene;
    AvatarComponent& avatar = scene.addAvatar();
    scene.frame();
    CrowdSets sets;
    try {
        sets = readCrowdSets(std::string_view(reinterpret_cast<const char*>(data), size), "player.json");
        checkCrowdSetAssets(sets, "player.json");
    } catch (const CrowdSetError&) {
        return 0;
    }
    auto& generator = scene.world.createObject("Crowd").addComponent<CrowdGenerator>();
    for (const auto& set : sets) {
        generator.randomSets = {set};
        generator.generate(avatar);
        fuzz::require(avatar.activeRaceName() == set->data.raceID, "the member is not of its set's race");
        fuzz::require(avatar.data()->activeRecipe()->slots.size() == set->data.slotElements.size(),
                      "the recipe has not one entry per slot element");
    }
    return 0;
}
