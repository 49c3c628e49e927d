/*
 * Turns an avatar's current look into a record, as an object or as JSON text, and puts such a
 * record back onto an avatar. Loading from text first parses the whole record and then applies it
 * in a fixed order: race, shared colours, wardrobe, DNA. An unknown race throws, while a bad
 * colour, channel or recipe is logged and skipped so the rest still loads.
 */
#include "avatar/avatar_definition_io.h"

#include "avatar/definition_json.h"
#include "platform/avatar/asset_context.h"
#include "platform/avatar/package_errors.h"
#include "platform/log.h"

namespace kelo {

AvatarDefinition getDefinition(const AvatarComponent& avatar, bool skipRaceDefaults) {
    AvatarDefinition record;
    record.RaceName = avatar.activeRaceName();
    std::vector<NullableString> wardrobe;
    // Slot names are dropped and only recipe names are kept. Each pointer is dereferenced
    // unchecked, so a worn slot must hold a recipe.
    for (const auto& [slot, recipe] : avatar.wardrobe()) wardrobe.push_back(recipe->name);
    record.Wardrobe = std::move(wardrobe);
    record.SetColors(avatar.currentSharedColors());

    const auto race = avatar.activeRace();
    std::vector<DnaValue> values;
    for (const auto& block : avatar.dnaBlocks()) {
        auto names = block->names();
        for (size_t i = 0; i < names.size(); ++i) {
            const float value = block->getValue(int(i));
            if (skipRaceDefaults) {
                // Without an active race there is no base value, so skipping defaults then drops
                // every DNA value.
                const auto base = race ? race->baseDnaValue(names[i]) : std::nullopt;
                // The comparison is exact: with a base of 0.5, a value of 0.5 is left out and
                // 0.5001 is kept.
                if (!base || *base == value) continue;
            }
            values.push_back({std::string(names[i]), value});
        }
    }
    record.SetDNA(std::span<const DnaValue>(values));
    return record;
}

std::string definitionText(const AvatarComponent& avatar, bool skipDefaults) {
    return definitionToJson(getDefinition(avatar, skipDefaults));
}

void loadDefinition(AvatarComponent& avatar, const AvatarDefinition& record, bool loadDefaultWardrobe, bool resetDna) {
    const bool setsRace = record.RaceName && !record.RaceName->empty();
    if (setsRace && !findRace(*record.RaceName))
        throw ResourceNotFoundError("Unable to find race: " + *record.RaceName);
    // This must precede the wardrobe step, which reads the active race's name.
    if (setsRace) avatar.setRace(*record.RaceName);

    if (record.Colors) {
        for (const SharedColorDef& shared : *record.Colors) {
            // The avatar's colours are named: a null name is the empty one there.
            const std::string name = shared.name.value_or(std::string());
            if (!OverlayColor::fitsChannelCount(shared.count)) {
                Log::warning(OverlayColor::tooManyChannels("Avatar definition", name, shared.count));
                continue;
            }
            OverlayColor& color = avatar.resetColor(name, shared.count);
            for (const ColorDef& channel : shared.channels) {
                // The lower bound matters as well: a channel of -1 would turn into a huge index in
                // the size_t casts below.
                if (channel.chan < 0 || channel.chan >= color.channelCount()) {
                    Log::warning("Avatar definition: colour " + name + " has no channel " + std::to_string(channel.chan));
                    continue;
                }
                color.channelMask[size_t(channel.chan)] = toColor(ColorDef::ToColor(channel.mCol));
                color.channelAdditive[size_t(channel.chan)] = toColor(ColorDef::ToColor(channel.aCol));
            }
        }
    }

    if (record.Wardrobe) {
        AssetContext* context = AssetContext::current();
        if (context) context->GetRecipes(avatar.activeRaceName());
        // An empty list still clears the avatar, whereas an absent one skips this whole block,
        // default items included.
        avatar.clearSlots();
        if (loadDefaultWardrobe)
            for (const WardrobeItem& item : avatar.preloadWardrobe) avatar.setSlot(item.recipe);
        for (const NullableString& entry : *record.Wardrobe) {
            if (!entry) {
                Log::warning("Avatar definition: a wardrobe entry names no recipe");
                continue;
            }
            const std::string& name = *entry;
            // Without a current asset context the lookup falls back to findRecipe.
            auto recipe = context ? context->GetRecipe(name, false) : findRecipe(name);
            if (!recipe) {
                Log::warning("Avatar definition: unknown wardrobe recipe " + name);
                continue;
            }
            avatar.setSlot(std::move(recipe));
        }
    }

    std::vector<DnaValue> dna;
    if (record.Dna)
        for (const DnaDef& entry : *record.Dna) dna.push_back({entry.Name.value_or(std::string()), entry.Value()});
    // Runs even when the record has no DNA: the empty list still replaces what was queued, and
    // resetDna still applies.
    avatar.queueDna(std::move(dna), resetDna);
}

void loadDefinitionFromText(AvatarComponent& avatar, std::string_view text, bool loadDefaultWardrobe, bool resetDna) {
    // Parsing finishes before the avatar is touched, so a reader error leaves it unchanged.
    const AvatarDefinition record = text.starts_with("AA*") ? AvatarDefinition::FromCompressedString(text, '\n')
                                                            : definitionFromJson(text);
    loadDefinition(avatar, record, loadDefaultWardrobe, resetDna);
}

}  // namespace kelo
