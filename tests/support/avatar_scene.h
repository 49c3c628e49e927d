#pragma once
// A small scene for the avatar tests: the built-in assets, the game's asset context and one
// avatar, driven frame by frame.

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_loader.h"
#include "avatar/kelo_global_context.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/avatar_component.h"
#include "platform/headless/recorded_log.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo::testing {

class AvatarScene : public ::testing::Test {
protected:
    void SetUp() override {
        registerHumanoidConverters();
        loadBuiltInAssets();
        RecordedLog::clear();
        context = &world.createObject("Context").addComponent<KeloGlobalContext>();
    }
    void TearDown() override { AssetContext::setCurrent(nullptr); }

    // A new avatar of the race; built at the next frame.
    AvatarComponent& addAvatar(const std::string& race = "HumanFemale") {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = race;
        return avatar;
    }
    void frame() { world.step(0.02f); }
    static std::shared_ptr<const TextRecipe> recipe(const char* name) {
        auto found = AssetIndex::instance().get<WardrobeRecipe>(name);
        EXPECT_TRUE(found) << name;
        return found;
    }

    World world;
    KeloGlobalContext* context = nullptr;
};

}  // namespace kelo::testing
