/*
 * Lets players and scenes edit avatars through sliders, buttons and a random generator, and picks
 * a detail level from the camera distance. DNA edits write straight into the avatar's blocks and
 * then ask for a DNA-only update. Wardrobe buttons change a slot and rebuild, while colour buttons
 * refresh textures only. The random generator just sets race, slots, colours and queued DNA, so
 * its caller must build the avatar afterwards.
 */
#include "platform/avatar/customisation.h"

#include <cctype>
#include <cmath>

#include "platform/avatar/asset_index.h"
#include "platform/camera.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace kelo {

// Writes the value to every block that knows the name. The block pointers are shared with the
// avatar, so the update sees the new value. Before the first build there are no blocks and the
// update does nothing.
void CustomisationController::setDna(std::string_view dnaName, float value) {
    AvatarComponent& avatar = *selectedAvatar;
    for (const auto& block : avatar.dnaBlocks())
        if (int i = block->indexOf(dnaName); i >= 0) block->setValue(i, value);
    avatar.forceUpdate(true, false, false);
}

namespace {

// The list must not be empty, because size() - 1 would wrap round to a huge upper bound; callers
// check first. Both bounds are inclusive, so three items draw 0 to 2. The result refers into the
// list and must not outlive it.
template <class T>
const T& pick(std::mt19937& random, const std::vector<T>& items) {
    return items[std::uniform_int_distribution<size_t>(0, items.size() - 1)(random)];
}

}  // namespace

void RandomAvatarGenerator::randomise(AvatarComponent& avatar) {
    const AssetIndex& index = AssetIndex::instance();
    std::vector<std::shared_ptr<const Race>> races;
    for (const auto& race : index.all<Race>())
        if (race->targetKind == RaceTargetKind::Humanoid && race->converter) races.push_back(race);
    if (races.empty()) throw ConfigurationError("No humanoid race to pick a random avatar from.");
    const Race& race = *pick(random_, races);
    avatar.setRace(race.raceName);

    avatar.clearSlots();
    for (const std::string& slot : race.wardrobeSlots) {
        if (slot == WardrobeCollection::kWardrobeSlot) continue;
        auto recipes = index.recipesForRaceSlot(race.raceName, slot);
        // An empty slot is skipped before the draw. Otherwise one draw in four (0 out of 0 to 3)
        // leaves the slot bare.
        if (recipes.empty() || std::uniform_int_distribution<int>(0, 3)(random_) == 0) continue;
        avatar.setSlot(pick(random_, recipes));
    }

    for (const char* tableName : {"Skin", "Hair", "Eyes"}) {
        auto table = index.get<SharedColorTable>(tableName);
        if (!table || table->colors.empty()) continue;
        // The table's name doubles as the shared colour's name. Textures are left alone, since the
        // colours take effect at the next build.
        avatar.setColor(tableName, pick(random_, table->colors), false);
    }

    std::vector<DnaValue> dna;
    std::uniform_real_distribution<float> value(0.3f, 0.7f);
    if (race.converter && race.converter->dnaType == HumanoidDna::kTypeName)
        for (std::string_view name : HumanoidDna::kNames) dna.push_back({std::string(name), value(random_)});
    // The reset clears the former look's values at the next build, even when no humanoid values
    // were drawn.
    avatar.queueDna(std::move(dna), true);
}

// --- DNA editor row --------------------------------------------------------------------------

void DnaEditorRow::initialise(std::string labelText, int index, std::weak_ptr<DnaBlock> block, AvatarComponent& avatar,
                              float value) {
    // Only stores its arguments. Call it before the row starts, because onStart is what passes the
    // value and text to the slider and label.
    labelText_ = std::move(labelText);
    index_ = index;
    block_ = std::move(block);
    avatar_ = avatar;
    value_ = value;
}

void DnaEditorRow::onStart() {
    if (!slider) slider = sceneObject().getComponentInChildren<Slider>(true);
    if (!label) label = sceneObject().getComponentInChildren<Text>(true);
    // The value goes in before the row listens, so showing it writes nothing back.
    slider->setValue(value_);
    label->setText(labelText_);
    slider->onValueChanged.addOnce(*this, &DnaEditorRow::setValue);
}

void DnaEditorRow::setValue(float value) {
    AvatarComponent& avatar = *avatar_;
    // A value outside the race's range is dropped without moving the slider back; a race with no
    // range accepts any value.
    if (auto race = avatar.activeRace(); race && race->dnaRange && !race->dnaRange->contains(value)) return;
    // The row holds the block weakly and so does not keep it alive; the lock holds it for the
    // length of the write.
    auto block = block_.lock();
    if (!block) throw MissingReferenceError("The DNA block of the row '" + labelText_ + "' is gone.");
    block->setValue(index_, value);
    avatar.forceUpdate(true, false, false);
}

// --- wardrobe and colour buttons -------------------------------------------------------------

std::string_view firstCharacters(std::string_view text, int maxCharacters) {
    // Counts UTF-8 characters but cuts by bytes. With a limit of 1, "éa" (C3 A9 61) moves end to
    // 1, then past A9 to 2, and returns both bytes of the "é". A limit of zero or less gives an
    // empty view. The result points into the given text.
    size_t end = 0;
    for (int n = 0; end < text.size() && n < maxCharacters; ++n) {
        ++end;
        // Continuation bytes (10xxxxxx) belong to the character before them.
        while (end < text.size() && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80) ++end;
    }
    return text.substr(0, end);
}

// A null recipe makes this a button that empties the slot. The label does not change until
// setColors runs.
void WardrobeButton::setup(Ref<AvatarComponent> avatar, std::shared_ptr<const TextRecipe> recipe, std::string slotName,
                           std::string text) {
    avatar_ = avatar;
    recipe_ = std::move(recipe);
    slotName_ = std::move(slotName);
    text_ = std::move(text);
}

void WardrobeButton::setColors() {
    if (!label) label = sceneObject().getComponentInChildren<Text>(true);
    Text& text = *label;
    // The cut is made before the prefix is added, so a worn-recipe label can exceed the limit by
    // the prefix's length.
    const std::string_view shown = firstCharacters(text_, kMaxLabelCharacters);
    if (recipe_) {
        text.setText(std::string(kRecipePrefix).append(shown));
        text.setColor(loadedColor);
    } else {
        text.setText(shown);
        text.setColor(Color::black());
    }
}

void WardrobeButton::press() {
    AvatarComponent& avatar = *avatar_;
    if (recipe_)
        avatar.setSlot(recipe_);
    else
        avatar.clearSlot(slotName_);
    // Changing a slot rebuilds nothing by itself, so the build is needed to show it; its first
    // argument keeps the current DNA values.
    avatar.build(true, false);
}

void WardrobeButton::onEnabled() {
    if (auto* button = sceneObject().getComponent<Button>()) button->onClick.addOnce(*this, &WardrobeButton::press);
}

// Undoes onEnabled, so a disabled button no longer changes the avatar. Objects without a Button
// are passed over in both.
void WardrobeButton::onDisabled() {
    if (auto* button = sceneObject().getComponent<Button>()) button->onClick.remove(*this, &WardrobeButton::press);
}

void ColorButton::setupRemover(Ref<AvatarComponent> avatarToColor, std::string name) {
    avatar = avatarToColor;
    colorName = std::move(name);
    isRemover = true;
    // A placeholder with one channel: press reads only the name while the button is a remover.
    colorValue = OverlayColor(std::string(), 1);
}

void ColorButton::press() {
    AvatarComponent& target = *avatar;
    if (isRemover)
        target.clearColor(colorName, true);
    else
        target.setColor(colorName, colorValue, true);
}

void ColorButton::onEnabled() {
    if (auto* button = sceneObject().getComponent<Button>()) button->onClick.addOnce(*this, &ColorButton::press);
}

void ColorButton::onDisabled() {
    if (auto* button = sceneObject().getComponent<Button>()) button->onClick.remove(*this, &ColorButton::press);
}

// --- level of detail -------------------------------------------------------------------------

void SimpleLod::onUpdate() {
    // With following off or no main camera, the last level stays in force.
    if (!followCamera) return;
    Camera* camera = Camera::main(world());
    if (!camera) return;
    const float distance = (camera->transform().position() - transform().position()).length();
    // With a lodDistance of 10, a distance of 25 gives floor(2.5), level 2. A zero or negative
    // lodDistance skips the division and gives the farthest level.
    const float steps = lodDistance > 0 ? std::floor(distance / lodDistance) : float(maxLevel);
    // The limit is compared as a float before the conversion, because converting a float too large
    // for int is undefined.
    level_ = steps < float(maxLevel) ? int(steps) : maxLevel;  // NaN reads as the farthest level
}

void destroyObject(SceneObject& object) { object.destroy(); }

void destroyObject(Component& component) { component.destroy(); }

// Puts a space before each capital after the first character: "skinTone" becomes "Skin Tone", and
// "upperDNA" becomes "Upper D N A". The casts matter because the character functions are undefined
// for negative char values.
std::string camelCaseToWords(std::string_view name) {
    std::string out;
    for (size_t i = 0; i < name.size(); ++i) {
        const char c = name[i];
        if (i == 0) {
            out += char(std::toupper(static_cast<unsigned char>(c)));
        } else {
            if (std::isupper(static_cast<unsigned char>(c))) out += ' ';
            out += c;
        }
    }
    return out;
}

}  // namespace kelo
