#pragma once
// A scene for the fuzz targets that feed texts to an avatar: the built-in assets (loaded once per
// process), the game's asset context and one built avatar. Each input gets a fresh scene, so no
// input depends on what an earlier one left behind.

#include "assets/asset_loader.h"
#include "avatar/kelo_global_context.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/avatar_component.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo::fuzz {

class AvatarScene {
public:
    AvatarScene() {
        static const bool loaded = [] {
            registerHumanoidConverters();
            loadBuiltInAssets();
            return true;
        }();
        (void)loaded;
        world.createObject("Context").addComponent<KeloGlobalContext>();
        avatar = &world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar->racePreset = "HumanFemale";
        frame();
    }
    ~AvatarScene() {
        AssetContext::setCurrent(nullptr);
        RecordedLog::clear();
    }
    AvatarScene(const AvatarScene&) = delete;
    AvatarScene& operator=(const AvatarScene&) = delete;

    void frame() { world.step(0.02f); }

    World world;
    AvatarComponent* avatar = nullptr;
};

}  // namespace kelo::fuzz
