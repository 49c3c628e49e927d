/*
 * Turns one avatar into a random crowd member. A fitting set dresses a fresh override recipe; the
 * race is then set, random DNA is queued and the avatar is built, which keeps the set's slots. The
 * draws share one generator, so changing their order changes the crowd a seed gives.
 */
#include "platform/avatar/crowd.h"

#include <utility>

#include "platform/avatar/asset_index.h"
#include "platform/scene.h"

namespace kelo {

// The white fallback makes no draw, unlike a filled list or table.
Color CrowdGenerator::pickColor(const std::vector<Color>& colors, const char* tableName) {
    if (!colors.empty()) return colors[size_t(random_.range(int(colors.size())))];
    auto table = AssetIndex::instance().get<SharedColorTable>(tableName);
    if (!table || table->colors.empty()) return Color::white();
    return table->colors[size_t(random_.range(int(table->colors.size())))].color();
}

void CrowdGenerator::generate(AvatarComponent& avatar, std::string_view raceName) {
    // Holds indices into randomSets: with sets for races A, B, A and race A asked for, it becomes
    // {0, 2}, and a draw of 1 picks the third set.
    fitting_.clear();
    for (size_t i = 0; i < randomSets.size(); ++i)
        if (randomSets[i] && (raceName.empty() || randomSets[i]->raceId() == raceName)) fitting_.push_back(i);
    if (fitting_.empty())
        throw ConfigurationError("No crowd set for race \"" + std::string(raceName) + "\" on " +
                                 std::string(sceneObject().name()) + ".");
    CrowdSet& set = *randomSets[fitting_[size_t(random_.range(int(fitting_.size())))]];
    auto race = findRace(set.raceId());
    if (!race) throw ConfigurationError("The crowd set's race \"" + std::string(set.raceId()) + "\" is unknown.");

    CrowdMemberLook& look = look_;
    look.keywords.clear();
    look.skinColor = pickColor(skinColors, "Skin");
    look.hairColor = pickColor(hairColors, "Hair");
    const float grey = random_.range(0.1f, 0.3f);
    look.shine = Color(grey, grey, grey, random_.range(0.05f, 0.25f));
    for (const std::string& keyword : keywords)
        if (random_.range(0.0f, 1.0f) < keywordChance) look.keywords.insert(keyword);

    SceneObject& object = avatar.sceneObject();
    AvatarData* data = avatar.data();
    // The avatar gives no record before its first build, so one already on the object is reused
    // before another is added.
    if (!data) data = object.getComponent<AvatarData>();
    if (!data) data = &object.addComponent<AvatarData>();
    // The set dresses a fresh recipe; the avatar keeps its old one until the set has succeeded.
    std::shared_ptr<AvatarRecipe> previous = std::exchange(data->overrideRecipe, std::make_shared<AvatarRecipe>());
    PackageLibraries libraries;
    try {
        set.dressMember(*data, look, libraries, libraries, random_);
    } catch (...) {
        // The old override may be null; putting it back makes the plain recipe active again.
        data->overrideRecipe = std::move(previous);
        throw;
    }

    std::vector<DnaValue> dna;
    // For another converter the list stays empty, and the queued reset still returns the values to
    // the race's defaults.
    if (race->converter && race->converter->dnaType == HumanoidDna::kTypeName) {
        dna.reserve(HumanoidDna::kNames.size());
        for (std::string_view name : HumanoidDna::kNames) dna.push_back({std::string(name), random_.range(minDna, maxDna)});
    }
    // Comes after dressing, which may throw, so a failed set leaves the race alone.
    avatar.setRace(race->raceName);
    avatar.queueDna(std::move(dna), true);
    avatar.build(true, false);
}

}  // namespace kelo
