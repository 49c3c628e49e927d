#include "platform/avatar/customisation.h"

#include <cctype>

#include "platform/avatar/asset_index.h"
#include "platform/scene.h"

namespace kelo {

void CustomisationController::setDna(std::string_view dnaName, float value) {
    AvatarComponent& avatar = *selectedAvatar;
    for (const auto& block : avatar.dnaBlocks())
        if (int i = block->indexOf(dnaName); i >= 0) block->setValue(i, value);
    avatar.forceUpdate(true, false, false);
}

namespace {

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
        if (recipes.empty() || std::uniform_int_distribution<int>(0, 3)(random_) == 0) continue;
        avatar.setSlot(pick(random_, recipes));
    }

    for (const char* tableName : {"Skin", "Hair", "Eyes"}) {
        auto table = index.get<SharedColorTable>(tableName);
        if (!table || table->colors.empty()) continue;
        avatar.setColor(tableName, pick(random_, table->colors), false);
    }

    std::vector<DnaValue> dna;
    std::uniform_real_distribution<float> value(0.3f, 0.7f);
    if (race.converter && race.converter->dnaType == HumanoidDna::kTypeName)
        for (std::string_view name : HumanoidDna::kNames) dna.push_back({std::string(name), value(random_)});
    avatar.queueDna(std::move(dna), true);
}

void destroyObject(SceneObject& object) { object.destroy(); }

void destroyObject(Component& component) { component.destroy(); }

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
