/*
 * Keeps assets in one table per type: a vector of entries in the order they were first added, and
 * two maps that turn a name or a name hash into a position in that vector. Lookups go to the map
 * first and then to the vector. The recipe queries keep no tables of their own and scan the
 * wardrobe recipes and collections on each call.
 */
#include "platform/avatar/asset_index.h"

#include <algorithm>

namespace kelo {

AssetIndex& AssetIndex::instance() {
    static AssetIndex index;
    return index;
}

void AssetIndex::addEntry(std::type_index type, std::string name, std::string path, bool skipBundleCheck,
                          std::shared_ptr<const void> asset) {
    Table& t = tables_[type];
    const NameHash hash = nameHash(name);
    // A name already held keeps its position, so both maps stay right and only the path, the flag
    // and the asset change.
    if (auto it = t.byName.find(name); it != t.byName.end()) {
        Entry& e = t.entries[it->second];
        e.path = std::move(path);
        e.skipBundleCheck = skipBundleCheck;
        e.asset = std::move(asset);
        return;
    }
    t.byName.emplace(name, t.entries.size());
    // emplace leaves an existing key alone, so if two names share a hash, a lookup by hash finds
    // the one added first.
    t.byHash.emplace(hash, t.entries.size());
    t.entries.push_back(Entry{std::move(name), hash, std::move(path), skipBundleCheck, std::move(asset)});
}

void AssetIndex::rebuild() {
    for (auto& [type, t] : tables_) {
        t.byName.clear();
        t.byHash.clear();
        // Going from the first entry on gives a shared hash to the earliest entry again, as
        // addEntry does.
        for (size_t i = 0; i < t.entries.size(); ++i) {
            t.byName.emplace(t.entries[i].name, i);
            t.byHash.emplace(t.entries[i].hash, i);
        }
    }
    ++rebuildCount_;
}

void AssetIndex::clear() { tables_.clear(); }

const AssetIndex::Table* AssetIndex::table(std::type_index type) const {
    auto it = tables_.find(type);
    return it == tables_.end() ? nullptr : &it->second;
}

// The pointer leads into the entries vector, so a later add of the same type may leave it
// dangling.
const AssetIndex::Entry* AssetIndex::entry(std::type_index type, std::string_view name) const {
    const Table* t = table(type);
    if (!t) return nullptr;
    auto it = t->byName.find(std::string(name));
    return it == t->byName.end() ? nullptr : &t->entries[it->second];
}

const AssetIndex::Entry* AssetIndex::entry(std::type_index type, NameHash hash) const {
    const Table* t = table(type);
    if (!t) return nullptr;
    auto it = t->byHash.find(hash);
    return it == t->byHash.end() ? nullptr : &t->entries[it->second];
}

namespace {

bool fits(const std::vector<std::string>& races, std::string_view raceName) {
    return std::find(races.begin(), races.end(), raceName) != races.end();
}

}  // namespace

std::vector<std::shared_ptr<const TextRecipe>> AssetIndex::recipesForRaceSlot(std::string_view raceName,
                                                                              std::string_view slot) const {
    std::vector<std::shared_ptr<const TextRecipe>> out;
    for (const auto& r : all<WardrobeRecipe>())
        if (r->wardrobeSlot == slot && fits(r->compatibleRaces, raceName)) out.push_back(r);
    // Collections follow the wardrobe recipes, whatever order the two kinds were added in.
    for (const auto& c : all<WardrobeCollection>())
        if (c->wardrobeSlot == slot && fits(c->compatibleRaces, raceName)) out.push_back(c);
    return out;
}

std::vector<std::string> AssetIndex::recipeNamesForRaceSlot(std::string_view raceName, std::string_view slot) const {
    std::vector<std::string> out;
    for (const auto& r : recipesForRaceSlot(raceName, slot)) out.push_back(r->name);
    return out;
}

RecipesBySlot AssetIndex::recipesForRace(std::string_view raceName) const {
    RecipesBySlot out;
    for (const auto& r : all<WardrobeRecipe>())
        if (fits(r->compatibleRaces, raceName)) out[r->wardrobeSlot].push_back(r);
    for (const auto& c : all<WardrobeCollection>())
        if (fits(c->compatibleRaces, raceName)) out[c->wardrobeSlot].push_back(c);
    return out;
}

}  // namespace kelo
