/*
 * Sets up avatars as components start and reacts to events those avatars raise. Both constructors
 * follow one of two routes: a text describing the avatar, or the shared configure(). Either way
 * the new object is placed half a unit above the origin and activated last, once its settings are
 * in place.
 */
#include "avatar/avatar_construction.h"

#include "avatar/avatar_definition_io.h"
#include "platform/avatar/customisation.h"
#include "platform/log.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace kelo {

namespace {

// The race, DNA, wardrobe and hair settings both constructors share.
void configure(AvatarComponent& avatar, const std::string& raceName,
               const std::vector<std::shared_ptr<const TextRecipe>>& wardrobeItems, Color hairColor) {
    avatar.racePreset = raceName;
    avatar.predefinedDna = PredefinedDna{{DnaValue{"headSize", 0.9f}}};
    // Appends to the preload list, so entries a template already carries stay, whereas the race
    // and the DNA set above are replaced.
    for (const auto& recipe : wardrobeItems) avatar.preloadWardrobe.push_back(WardrobeItem{recipe});
    avatar.setColor("Hair", hairColor, Color(0, 0, 0, 0), 0, false);
}

}  // namespace

void ConstructDCAFromAPrefab::onStart() {
    SceneObject& copy = world().instantiate(*DCAPrefab);
    AvatarComponent* avatar = copy.getComponent<AvatarComponent>();
    if (!avatar) throw MissingReferenceError("The avatar template has no avatar component.");
    if (CharacterString.empty())
        configure(*avatar, raceName, wardrobeItems, hairColor);
    else
        avatar->loadFromRecipeText(CharacterString, RecipeLoadOptions{}, false);
    copy.transform().setPosition({0, 0.5f, 0});
    copy.setActive(true);
}

void ConstructDCAFromScratch::onStart() {
    SceneObject& object = world().createObject("Avatar");
    AvatarComponent& avatar = object.addComponent<AvatarComponent>();
    // The definition route reads none of raceName, wardrobeItems and hairColor; raceController
    // applies on both routes.
    if (LoadFromAvatarDef) {
        avatar.defaultAnimationController = raceController;
        loadDefinitionFromText(avatar, AvatarDef, false, true);
    } else {
        configure(avatar, raceName, wardrobeItems, hairColor);
        avatar.defaultAnimationController = raceController;
    }
    // A new, empty created event: listeners set before are dropped with the old one.
    avatar.characterCreated.removeAll();
    // Added before the object is activated, so a creation that follows activation reaches the
    // handler.
    avatar.characterCreated.add(*this, &ConstructDCAFromScratch::IsCreated);
    object.transform().setPosition({0, 0.5f, 0});
    object.setActive(true);
}

void ConstructDCAFromScratch::IsCreated(AvatarData&) { Log::info("Is Created!"); }

void KeloPlayOnAwake::onStart() {
    avatar = Ref<AvatarComponent>(sceneObject().getComponent<AvatarComponent>());
    avatar->characterCreated.add(*this, &KeloPlayOnAwake::OnCharacterCreated);
}

void KeloPlayOnAwake::OnCharacterCreated(AvatarData&) { playableDirector->play(); }

void KeloRemoveComponents::OnCharacterUpdate(AvatarData& data) {
    // The target is the object holding the avatar's animator, which need not be the one this
    // component sits on.
    SceneObject& object = data.animator->sceneObject();
    for (const std::string& name : removeComponentNames)
        if (Component* c = object.getComponent(name)) destroyObject(*c);
    // A component without an enabled flag is left as it is; in both loops a name with no match is
    // skipped.
    for (const std::string& name : disableComponentNames)
        if (Component* c = object.getComponent(name); c && c->hasEnabledFlag()) c->setEnabled(false);
}

void Preloader::onStart() {
    Log::info("Addressables is not defined.");
    // The label is looked up from the slider's object; without one, only the log line reports the
    // problem.
    Text* text = LoadingSlider->sceneObject().getComponentInChildren<Text>();
    if (text) text->setText("Sample requires addressables to run.");
}

}  // namespace kelo
