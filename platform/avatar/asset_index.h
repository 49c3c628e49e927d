#pragma once
// The asset index: the package's one process-wide table of assets by type, name and name hash.
//
// It outlives every scene and every asset context. Assets of one type keep the order in which
// they were first added; adding an asset under a name that is already held replaces it in place.
//
//     AssetIndex& index = AssetIndex::instance();
//     index.add(race, race->raceName);
//     auto female = index.get<Race>("HumanFemale");  // null when missing

#include <map>
#include <memory>
#include <string>
#include <string_view>
#include <typeindex>
#include <unordered_map>
#include <vector>

#include "platform/avatar/assets.h"
#include "platform/avatar/name_hash.h"

namespace kelo {

// Wardrobe slot name → the text recipes (wardrobe recipes and collections) that fit it.
using RecipesBySlot = std::map<std::string, std::vector<std::shared_ptr<const TextRecipe>>, std::less<>>;

class AssetIndex {
public:
    static AssetIndex& instance();

    // Adds or replaces the asset of type T held under `name`. The path and the bundle check
    // are recorded for callers that ask; the headless index loads nothing from bundles.
    template <class T>
    void add(std::shared_ptr<const T> asset, std::string name, std::string path = {}, bool skipBundleCheck = false) {
        addEntry(typeid(T), std::move(name), std::move(path), skipBundleCheck, std::move(asset));
    }

    template <class T>
    bool has(std::string_view name) const { return entry(typeid(T), name) != nullptr; }
    template <class T>
    bool has(NameHash hash) const { return entry(typeid(T), hash) != nullptr; }

    // The asset, or null.
    template <class T>
    std::shared_ptr<const T> get(std::string_view name) const { return cast<T>(entry(typeid(T), name)); }
    template <class T>
    std::shared_ptr<const T> get(NameHash hash) const { return cast<T>(entry(typeid(T), hash)); }

    // Every asset of type T, in the index's order.
    template <class T>
    std::vector<std::shared_ptr<const T>> all() const {
        std::vector<std::shared_ptr<const T>> out;
        if (const Table* t = table(typeid(T)))
            for (const Entry& e : t->entries) out.push_back(std::static_pointer_cast<const T>(e.asset));
        return out;
    }
    // The names of every asset of type T, in the index's order.
    template <class T>
    std::vector<std::string> names() const {
        std::vector<std::string> out;
        if (const Table* t = table(typeid(T)))
            for (const Entry& e : t->entries) out.push_back(e.name);
        return out;
    }

    // Rebuilds the lookup tables from the held assets.
    void rebuild();
    int rebuildCount() const { return rebuildCount_; }
    // Forgets every asset (tests and tools that load their own set).
    void clear();

    // The wardrobe recipes (and collections) that fit a race and a wardrobe slot, in index order.
    std::vector<std::shared_ptr<const TextRecipe>> recipesForRaceSlot(std::string_view raceName,
                                                                      std::string_view slot) const;
    std::vector<std::shared_ptr<const TextRecipe>> recipesForRaceSlot(const Race& race, std::string_view slot) const {
        return recipesForRaceSlot(race.raceName, slot);
    }
    std::vector<std::string> recipeNamesForRaceSlot(std::string_view raceName, std::string_view slot) const;
    // Every recipe that fits the race, grouped by wardrobe slot.
    RecipesBySlot recipesForRace(std::string_view raceName) const;

private:
    struct Entry {
        std::string name;
        NameHash hash;
        std::string path;
        bool skipBundleCheck;
        std::shared_ptr<const void> asset;
    };
    struct Table {
        std::vector<Entry> entries;
        std::unordered_map<std::string, size_t> byName;
        std::unordered_map<NameHash, size_t> byHash;
    };

    template <class T>
    static std::shared_ptr<const T> cast(const Entry* e) {
        return e ? std::static_pointer_cast<const T>(e->asset) : nullptr;
    }
    void addEntry(std::type_index type, std::string name, std::string path, bool skipBundleCheck,
                  std::shared_ptr<const void> asset);
    const Table* table(std::type_index type) const;
    const Entry* entry(std::type_index type, std::string_view name) const;
    const Entry* entry(std::type_index type, NameHash hash) const;

    std::unordered_map<std::type_index, Table> tables_;
    int rebuildCount_ = 0;
};

}  // namespace kelo
