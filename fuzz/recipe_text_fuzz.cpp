// The avatar package's recipe text, loaded onto a built avatar. Any text either loads or fails
// with RecipeTextError; once loaded, the recipe text the avatar gives back loads again to the
// same avatar (the text is stable), and the avatar still builds.

#include <cstdint>
#include <string>
#include <string_view>

#include "tests/support/avatar_world.h"
#include "fuzz/fuzz_check.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    // Each input gets a fresh world and avatar, so no input depends on what an earlier one left.
    testing::AvatarWorld scene;
    AvatarComponent& avatar = scene.addAvatar();
    scene.frame();
    try {
        avatar.loadFromRecipeText(std::string_view(reinterpret_cast<const char*>(data), size));
    } catch (const RecipeTextError&) {
        return 0;
    }
    scene.frame();
    const std::string text = avatar.currentRecipeText();
    try {
        avatar.loadFromRecipeText(text);
    } catch (const RecipeTextError& e) {
        fuzz::require(false, "the avatar's own recipe text does not load", std::string(e.what()) + "\n" + text);
    }
    scene.frame();
    fuzz::require(avatar.currentRecipeText() == text, "reloading the avatar's recipe text changes it", text);
    return 0;
}
