/*
 * Drives CrowdGenerator through real avatar components, with the built-in crowd sets as its
 * wardrobe. A test adds members to the fixture's world, calls generate with or without a race
 * name, and then inspects the active recipe or reduces the member to a line of text. Comparing
 * those lines shows whether a seed repeats a crowd and whether a failed call has changed an
 * avatar.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "crowd/crowd_set_json.h"
#include "platform/avatar/crowd.h"
#include "platform/world.h"
#include "startup/start_up.h"
#include "tests/crowd/crowd_test_support.h"

namespace kelo {
namespace {

// gtest makes a new fixture for each test, so a test may reseed the generator or replace its sets
// without affecting the others.
class CrowdGeneratorTest : public ::testing::Test {
protected:
    void SetUp() override {
        startUp();
        generator = &world.createObject("Crowd").addComponent<CrowdGenerator>();
        for (const auto& set : builtInCrowdSets()) generator->randomSets.push_back(set);
        generator->keywords = {"Bald", "Hoodie"};
    }

    AvatarComponent& addMember() { return world.createObject("Member").addComponent<AvatarComponent>(); }

    // What a member looks like: race, slot and overlay names with their main colours, DNA.
    static std::string summary(const AvatarComponent& avatar) {
        // Blue and alpha are left out, so two looks differing only there give the same text. The
        // avatar must already be generated: the recipe is dereferenced unchecked.
        std::string s = avatar.activeRaceName();
        for (const auto& slot : avatar.data()->activeRecipe()->slots) {
            if (!slot) continue;
            s += " " + slot->asset->slotName + "(";
            for (const auto& overlay : *slot->overlays) {
                const Color c = overlay->colorData.color();
                s += overlay->asset->overlayName + " " + std::to_string(c.r) + " " + std::to_string(c.g) + ";";
            }
            s += ")";
        }
        s += " height " + std::to_string(avatar.getDna().at("height").get());
        return s;
    }

    World world;
    CrowdGenerator* generator = nullptr;
};

TEST_F(CrowdGeneratorTest, BuildsADressedMemberOfTheChosenRace) {
    AvatarComponent& avatar = addMember();
    generator->generate(avatar, "HumanMale");
    ASSERT_TRUE(avatar.isBuilt());
    EXPECT_EQ(avatar.activeRaceName(), "HumanMale");
    const AvatarRecipe& recipe = *avatar.data()->activeRecipe();
    // Generated clothes go into the override recipe, which is the one activeRecipe returns here.
    EXPECT_EQ(&recipe, avatar.data()->overrideRecipe.get());
    ASSERT_TRUE(recipe.slots.at(0));
    EXPECT_EQ(recipe.slots[0]->asset->slotName, "MaleFace");
    // This compares shared pointers: an equal copy of the list would fail.
    EXPECT_EQ(recipe.slots[2]->overlays, recipe.slots[1]->overlays);  // hands wear the torso's skin
    const float height = avatar.getDna().at("height").get();
    EXPECT_TRUE(height >= generator->minDna && height <= generator->maxDna) << height;
}

TEST_F(CrowdGeneratorTest, TheSameSeedGivesTheSameCrowd) {
    AvatarComponent& a = addMember();
    AvatarComponent& b = addMember();
    std::vector<std::string> first, second;
    generator->setSeed(5);
    for (int i = 0; i < 6; ++i) {
        generator->generate(a);
        first.push_back(summary(a));
    }
    // Seeding again restarts the draws, so the second run must match member by member although it
    // dresses another avatar.
    generator->setSeed(5);
    for (int i = 0; i < 6; ++i) {
        generator->generate(b);
        second.push_back(summary(b));
    }
    EXPECT_EQ(first, second);
    generator->setSeed(6);
    generator->generate(b);
    // Both summaries describe the first member after seeding, so only the seed separates them.
    EXPECT_NE(summary(b), first[0]);
}

TEST_F(CrowdGeneratorTest, AFailedMemberLeavesTheAvatarAsItWas) {
    AvatarComponent& avatar = addMember();
    generator->generate(avatar, "HumanFemale");
    const std::string before = summary(avatar);
    // The count exposes a rebuild that happens to end in the same look.
    const int builds = avatar.buildCount();

    EXPECT_THROW(generator->generate(avatar, "Centaur"), ConfigurationError);  // no set for the race
    auto broken = std::make_shared<KeloCrowdRandomSet>();
    broken->data.raceID = "HumanMale";
    broken->data.slotElements = {testing::elementOf({testing::slotOf("Cape")})};
    // With the broken set as the sole choice, a call naming no race has to run into it.
    generator->randomSets = {broken};
    EXPECT_ANY_THROW(generator->generate(avatar));  // an unknown slot

    EXPECT_EQ(summary(avatar), before);
    EXPECT_EQ(avatar.buildCount(), builds);
}

}  // namespace
}  // namespace kelo
