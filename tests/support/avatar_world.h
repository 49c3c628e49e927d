#pragma once
// A world ready for avatars, for the tests, the fuzz targets and the benchmarks: the game
// started (converters and built-in assets), the recorded log emptied, the game's asset context
// in place, frames of 0.02 s. The context is taken away again when it goes.

#include <string>

#include "avatar/kelo_global_context.h"
#include "platform/avatar/avatar_component.h"
#include "platform/headless/recorded_log.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo::testing {

class AvatarWorld {
public:
    AvatarWorld() {
        startUp();
        RecordedLog::clear();
        context = &world.createObject("Context").addComponent<KeloGlobalContext>();
    }
    ~AvatarWorld() { AssetContext::setCurrent(nullptr); }
    AvatarWorld(const AvatarWorld&) = delete;
    AvatarWorld& operator=(const AvatarWorld&) = delete;

    // A new avatar of the race; built at the next frame.
    AvatarComponent& addAvatar(const std::string& race = "HumanFemale") {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = race;
        return avatar;
    }
    void frame() { world.step(0.02f); }

    World world;
    KeloGlobalContext* context = nullptr;
};

}  // namespace kelo::testing
