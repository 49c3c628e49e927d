// The smallest game that takes kelo in: a player avatar of a built-in race, shaped by two DNA
// values, saved as compressed text and loaded into a second avatar, which must come out the same.

#include <iostream>
#include <string>

#include "avatar/avatar_definition.h"
#include "avatar/avatar_definition_io.h"
#include "avatar/kelo_global_context.h"
#include "platform/avatar/avatar_component.h"
#include "platform/world.h"
#include "startup/start_up.h"

int main() {
    using namespace kelo;

    // Once, before the first avatar is built: the body-shape converters and the built-in assets.
    startUp();

    World world;
    world.createObject("Context").addComponent<KeloGlobalContext>();

    AvatarComponent& player = world.createObject("Player").addComponent<AvatarComponent>();
    player.racePreset = "HumanFemale";
    player.queueDna({{"height", 0.8f}, {"headSize", 0.3f}}, false);
    world.step(1.0f / 60.0f);  // avatars build in their first frame

    const std::string saved = getDefinition(player, true).ToCompressedString("|");
    std::cout << "saved:  " << saved << "\n";

    AvatarComponent& loaded = world.createObject("Loaded").addComponent<AvatarComponent>();
    loaded.racePreset = "HumanMale";
    loadDefinition(loaded, AvatarDefinition::FromCompressedString(saved, '|'));
    world.step(1.0f / 60.0f);

    const std::string reloaded = getDefinition(loaded, true).ToCompressedString("|");
    std::cout << "loaded: " << reloaded << "\n";
    if (reloaded != saved || saved.find("D:") == std::string::npos) {
        std::cerr << "avatar_game: the loaded avatar differs from the saved one\n";
        return 1;
    }
    return 0;
}
