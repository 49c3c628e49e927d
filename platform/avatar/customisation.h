#pragma once
// Customisation pieces of the avatar package: the customisation controller, the random-avatar
// generator and small utilities.

#include <cstdint>
#include <random>
#include <string>
#include <string_view>

#include "platform/avatar/avatar_component.h"
#include "platform/component.h"

namespace kelo {

// Edits the selected avatar on behalf of scene controls.
class CustomisationController final : public Component {
    KELO_COMPONENT(CustomisationController)
public:
    Ref<AvatarComponent> selectedAvatar;  // set in the scene

    // Sets the value in every DNA block of the selected avatar that has a value of that name
    // (unchanged, no clamping), then reshapes the avatar. Throws MissingReferenceError without
    // a selected avatar.
    void setDna(std::string_view dnaName, float value);
};

// Gives avatars a random race, wardrobe, shared colours and DNA. The same seed gives the same
// choices for the same assets.
class RandomAvatarGenerator final : public Component {
    KELO_COMPONENT(RandomAvatarGenerator)
public:
    // Picks, in this order: a race among the humanoid races with a DNA converter; for each of
    // the race's wardrobe slots but "WardrobeCollection", one fitting recipe or (one time in
    // four) nothing; one colour from each of the "Skin", "Hair" and "Eyes" tables that the
    // index holds; and every DNA value uniformly between 0.3 and 0.7, queued for the next
    // build. The avatar is not built. Throws ConfigurationError when no race qualifies.
    void randomise(AvatarComponent& avatar);

    void setSeed(uint32_t seed) { random_.seed(seed); }

private:
    std::mt19937 random_{5489u};
};

// Destroys a scene object or a component at the end of the frame.
void destroyObject(SceneObject& object);
void destroyObject(Component& component);

// "headSize" → "Head Size": the first character upper-cased and a space before every later
// upper-case character.
std::string camelCaseToWords(std::string_view name);

}  // namespace kelo
