// Recipe texts with numbers that no recipe text can give back: colour components and DNA values
// beyond the float range. They are refused before the avatar changes, so whatever an avatar
// holds, its own recipe text loads again.

#include <gtest/gtest.h>

#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

class HostileRecipeText : public testing::AvatarScene {};

TEST_F(HostileRecipeText, NumbersBeyondTheFloatRangeAreRefusedBeforeAnythingChanges) {
    AvatarComponent& avatar = addAvatar();
    frame();
    const std::string before = avatar.currentRecipeText();
    const char* const texts[] = {
        R"({"race":"HumanMale","colors":[{"name":"Skin","channels":[{"mask":[1e300,0,0,1],"additive":[0,0,0,0]}]}]})",
        R"({"race":"HumanMale","colors":[{"name":"Skin","channels":[{"mask":[1,0,0,1],"additive":[0,-1e39,0,0]}]}]})",
        R"({"race":"HumanMale","dna":[{"name":"height","value":1e300}]})",
        R"({"race":"HumanMale","dna":{"height":-1e300}})",
    };
    for (const char* text : texts) {
        SCOPED_TRACE(text);
        try {
            avatar.loadFromRecipeText(text);
            ADD_FAILURE() << "loaded";
        } catch (const RecipeTextError& e) {
            EXPECT_NE(std::string(e.what()).find("must be a number within the float range"), std::string::npos) << e.what();
        }
        EXPECT_EQ(avatar.currentRecipeText(), before);
    }
    // The largest floats are fine, and what the avatar then holds loads again unchanged.
    avatar.loadFromRecipeText(R"({"dna":[{"name":"height","value":3.4e38}]})");
    const std::string held = avatar.currentRecipeText();
    avatar.loadFromRecipeText(held);
    EXPECT_EQ(avatar.currentRecipeText(), held);
}

}  // namespace
}  // namespace kelo
