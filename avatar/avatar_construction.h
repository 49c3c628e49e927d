#pragma once
// Components that make or prepare avatars from code: from a template or from scratch, a
// timeline starter, a component remover that runs after every rebuild, and the loading screen
// of a sample that needs asset streaming.

#include <string>
#include <vector>

#include "platform/animator.h"
#include "platform/avatar/avatar_component.h"
#include "platform/component.h"
#include "platform/math.h"
#include "platform/timeline.h"
#include "platform/ui.h"

namespace kelo {

// Copies an avatar template before the first frame and configures the copy, either from a
// recipe text or from a race, one DNA value, a wardrobe and a hair colour.
class ConstructDCAFromAPrefab final : public Component {
    KELO_COMPONENT(ConstructDCAFromAPrefab)
public:
    std::string raceName = "HumanFemale";
    AnimatorControllerRef raceController;  // kept in the configuration; not used here
    std::vector<std::shared_ptr<const TextRecipe>> wardrobeItems;
    Color hairColor = Color(1, 0, 0, 1);
    Ref<SceneObject> DCAPrefab;  // a template carrying an avatar component
    std::string CharacterString;  // a recipe text; when not empty it replaces the settings above

protected:
    void onStart() override;
};

// Makes a new scene object with an avatar component before the first frame and configures it,
// either from an avatar definition text or from the race, DNA, wardrobe and hair settings.
class ConstructDCAFromScratch final : public Component {
    KELO_COMPONENT(ConstructDCAFromScratch)
public:
    std::string raceName = "HumanFemale";
    AnimatorControllerRef raceController;
    std::vector<std::shared_ptr<const TextRecipe>> wardrobeItems;
    Color hairColor = Color(1, 0, 0, 1);
    bool LoadFromAvatarDef = false;
    std::string AvatarDef;  // compressed text with line feeds, or the JSON form

    // The avatar's character-created handler: logs "Is Created!".
    void IsCreated(AvatarData& data);

protected:
    void onStart() override;
};

// Starts a timeline once the avatar on the same object has been created.
class KeloPlayOnAwake final : public Component {
    KELO_COMPONENT(KeloPlayOnAwake)
public:
    Ref<TimelinePlayer> playableDirector;  // set in the scene
    Ref<AvatarComponent> avatar;           // found before the first frame

    // Character-created handler: starts playableDirector.
    void OnCharacterCreated(AvatarData& data);

protected:
    void onStart() override;
};

// Removes or disables named components on the avatar's object after every rebuild (bound in
// the scene to the avatar's character-updated event).
class KeloRemoveComponents final : public Component {
    KELO_COMPONENT(KeloRemoveComponents)
public:
    std::vector<std::string> removeComponentNames;   // component type names to destroy
    std::vector<std::string> disableComponentNames;  // component type names to disable

    void OnCharacterUpdate(AvatarData& data);
};

// The loading screen of a sample that needs an asset-streaming system this game does not
// include; it only reports that.
class Preloader final : public Component {
    KELO_COMPONENT(Preloader)
public:
    std::vector<std::string> Labels;  // scene data, not read
    Ref<Slider> LoadingSlider;

protected:
    void onStart() override;
};

}  // namespace kelo
