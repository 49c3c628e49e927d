/*
 * Checks that a value handed to the tweaker reaches the avatar's DNA unchanged, while only the
 * resulting bone scale is limited. Avatar, controller and tweaker sit on one object, and the
 * tweaker finds the avatar through the controller's selection.
 */
#include <gtest/gtest.h>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "bodyshape/kelo_dna_tweaker.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

TEST(KeloDnaTweaker, SendsTheValueUnclampedToTheSelectedAvatar) {
    startUp();
    World world;
    SceneObject& object = world.createObject("Avatar");
    AvatarComponent& avatar = object.addComponent<AvatarComponent>();
    avatar.racePreset = "HumanFemale";
    auto& controller = object.addComponent<CustomisationController>();
    controller.selectedAvatar = avatar;
    auto& tweaker = object.addComponent<KeloDnaTweaker>();
    tweaker.customizer = controller;
    world.step(0.02f);

    tweaker.TweakDNA(2.0f);  // no DNA name: nothing happens
    EXPECT_FLOAT_EQ(avatar.getDna().at("headSize").get(), 0.5f);

    // With a name set, the same call now replaces the 0.5 read above.
    tweaker.dnaToTweak = "headSize";
    tweaker.TweakDNA(2.0f);
    EXPECT_FLOAT_EQ(avatar.getDna().at("headSize").get(), 2.0f);
    // The avatar was reshaped: the head scale is clamped at 2 by the converter.
    EXPECT_FLOAT_EQ(avatar.data()->skeleton->boneTransform(nameHash("Head"))->localScale().x, 2.0f);

    // Without a customizer there is no path to the avatar, so the entry keeps 2 instead of taking
    // 0.
    tweaker.customizer = nullptr;
    tweaker.TweakDNA(0.0f);
    EXPECT_FLOAT_EQ(avatar.getDna().at("headSize").get(), 2.0f);
}

}  // namespace
}  // namespace kelo
