#pragma once
// Customisation pieces of the avatar package: the customisation controller, the random-avatar
// generator, the controls of the customisation screens (a DNA editor row, wardrobe and colour
// buttons), the simple level-of-detail component and small utilities.

#include <cstdint>
#include <memory>
#include <random>
#include <string>
#include <string_view>

#include "platform/avatar/avatar_component.h"
#include "platform/component.h"
#include "platform/ui.h"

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

// One row of a DNA editing panel: a label and a slider for one value of one DNA block.
// Made from a row template; the panel initialises it before the row first runs. When it first
// runs it sets its slider to the value and its label to the text, then follows the slider.
class DnaEditorRow final : public Component {
    KELO_COMPONENT(DnaEditorRow)
public:
    // Set in the row template; when empty, the first slider / text in the row's object or its
    // children (inactive ones included) is taken when the row first runs.
    Ref<Slider> slider;
    Ref<Text> label;

    // What the row edits: value `index` of `block` on `avatar`, shown as `labelText` and
    // starting at `value`.
    void initialise(std::string labelText, int index, std::weak_ptr<DnaBlock> block, AvatarComponent& avatar,
                    float value);

    // A slider change. Ignored when the avatar's race has a DNA range and the value lies outside
    // it; otherwise the value is written into the block and the avatar reshaped (DNA only).
    // Throws MissingReferenceError once the avatar or the block is gone (a rebuild on another
    // race replaces the blocks).
    void setValue(float value);

    const std::string& labelText() const { return labelText_; }
    int index() const { return index_; }
    float initialValue() const { return value_; }
    std::shared_ptr<DnaBlock> block() const { return block_.lock(); }
    AvatarComponent* avatar() const { return avatar_.get(); }

protected:
    void onStart() override;

private:
    std::string labelText_;
    int index_ = 0;
    std::weak_ptr<DnaBlock> block_;
    Ref<AvatarComponent> avatar_;
    float value_ = 0;
};

// A button that puts one wardrobe recipe on an avatar, or empties a wardrobe slot. A press of
// the button on the same object (or a call of press) does it and rebuilds the avatar.
class WardrobeButton final : public Component {
    KELO_COMPONENT(WardrobeButton)
public:
    static constexpr int kMaxLabelCharacters = 20;
    static constexpr std::string_view kRecipePrefix = "(L)";

    // The tint of the label of a button that puts a recipe on (scene data).
    Color loadedColor{0.1f, 0.3f, 0.8f, 1};
    // Set in the template; when empty, the first text in the object or its children.
    Ref<Text> label;

    // What the button does: wear `recipe` (none: empty `slotName`) on `avatar`, labelled `text`.
    void setup(Ref<AvatarComponent> avatar, std::shared_ptr<const TextRecipe> recipe, std::string slotName,
               std::string text);
    // Writes the label: the text cut to its first 20 characters (UTF-8 characters, never half
    // of one); a button with a recipe puts "(L)" in front and tints it with loadedColor, one
    // without is black. Throws MissingReferenceError when the button has no label.
    void setColors();
    // Wears the recipe in its slot, or empties the slot when the button has none, then rebuilds
    // the avatar keeping its DNA. Throws MissingReferenceError without an avatar.
    void press();

    AvatarComponent* avatar() const { return avatar_.get(); }
    const std::shared_ptr<const TextRecipe>& recipe() const { return recipe_; }
    const std::string& slotName() const { return slotName_; }
    const std::string& text() const { return text_; }

protected:
    void onEnabled() override;
    void onDisabled() override;

private:
    Ref<AvatarComponent> avatar_;
    std::shared_ptr<const TextRecipe> recipe_;
    std::string slotName_;
    std::string text_;
};

// A button that sets one shared colour of an avatar, or clears it (a remover). A press of the
// button on the same object (or a call of press) does it, re-texturing the avatar.
class ColorButton final : public Component {
    KELO_COMPONENT(ColorButton)
public:
    Ref<AvatarComponent> avatar;
    std::string colorName;
    OverlayColor colorValue;
    bool isRemover = false;

    // Makes this a remover of the named colour, with a new one-channel colour value.
    void setupRemover(Ref<AvatarComponent> avatarToColor, std::string name);
    // Clears the named shared colour (a remover) or sets it to colorValue; the avatar's textures
    // are rebuilt. Throws MissingReferenceError without an avatar.
    void press();

protected:
    void onEnabled() override;
    void onDisabled() override;
};

// The avatar's level of detail. While followCamera is on, each frame the level is the whole
// number of lodDistance steps between the object and the main camera, at most maxLevel (no
// main camera keeps the level). A level set by hand holds while followCamera is off. The
// level is -1 until it is first worked out or set, and may be negative.
class SimpleLod final : public Component {
    KELO_COMPONENT(SimpleLod)
public:
    float lodDistance = 5;  // metres per level
    int maxLevel = 3;
    bool followCamera = true;

    int currentLevel() const { return level_; }
    void setLevel(int level) { level_ = level; }

protected:
    void onUpdate() override;

private:
    int level_ = -1;
};

// Destroys a scene object or a component at the end of the frame.
void destroyObject(SceneObject& object);
void destroyObject(Component& component);

// "headSize" → "Head Size": the first character upper-cased and a space before every later
// upper-case character.
std::string camelCaseToWords(std::string_view name);

// The text's first `maxCharacters` UTF-8 characters (all of it when shorter); a character is
// never cut in half.
std::string_view firstCharacters(std::string_view text, int maxCharacters);

}  // namespace kelo
