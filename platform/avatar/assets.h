#pragma once
// The avatar package's asset kinds: rigs, slots, overlays, DNA assets, DNA converters, races,
// text and wardrobe recipes, wardrobe collections and shared colour tables.
//
// Assets are immutable once they are in the asset index and are shared by pointer. Every asset
// has an object name; slots and overlays also have their own name, under which the index keys
// them (and by its name hash).

#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/avatar/dna_value.h"
#include "platform/avatar/name_hash.h"
#include "platform/avatar/overlay_color.h"
#include "platform/math.h"

namespace kelo {

class AvatarData;
class Skeleton;

// One bone of a rig in its rest pose (metres, local to its parent).
struct RigBone {
    std::string name;
    int parent = -1;  // index of the parent bone in the rig, -1 for a root
    Vector3 position;
    Quaternion rotation = Quaternion::identity();
    Vector3 scale = Vector3::one();
};

// A skeleton layout. Parents come before their children.
struct Rig {
    std::string name;
    std::vector<RigBone> bones;
};

// A bone that a worn slot brings (hair, a scarf tail), attached under a bone by name.
struct SlotBone {
    std::string name;
    std::string parent;  // a bone of the rig or an earlier bone of the same slot
    Vector3 position;
};

// A mesh piece.
struct SlotAsset {
    std::string name;      // object name
    std::string slotName;  // the name the index keys it by
    float overlayScale = 1.0f;
    std::vector<SlotBone> bones;
};

// A texture layer.
struct OverlayAsset {
    std::string name;
    std::string overlayName;
    int channelCount = 3;
    Color color = Color::white();  // the overlay's own main colour
};

// A DNA asset: a named DNA block type with its value names.
struct DnaAsset {
    std::string name;
    std::string dnaType;
};

// Turns the values of one DNA block type into bone edits. The package calls `convert` during
// every build of an avatar whose race names this converter, after the skeleton is at rest.
struct DnaConverter {
    using Convert = void (*)(AvatarData& data, Skeleton& skeleton);

    virtual ~DnaConverter() = default;
    std::string name;
    Convert convert = nullptr;
    std::string dnaType;  // the DNA block type it reads
};

// One slot of a recipe with the overlays it wears, by asset name.
struct RecipeSlot {
    std::string slot;
    std::vector<std::string> overlays;
};

// A recipe stored as text. Wardrobe recipes and wardrobe collections are kinds of it.
struct TextRecipe {
    virtual ~TextRecipe() = default;
    std::string name;          // object name
    std::string displayValue;  // may be empty
    std::string recipeText;    // the package's recipe text, for recipes saved from an avatar
};

// Slots and overlays worn in one wardrobe slot, for the races it fits.
struct WardrobeRecipe : TextRecipe {
    std::string wardrobeSlot;
    std::vector<std::string> compatibleRaces;
    std::vector<RecipeSlot> slots;
};

// A named set of wardrobe recipes worn together, in the "WardrobeCollection" slot.
struct WardrobeCollection : TextRecipe {
    static constexpr const char* kWardrobeSlot = "WardrobeCollection";
    std::string wardrobeSlot = kWardrobeSlot;
    std::vector<std::string> compatibleRaces;
    std::vector<std::string> recipes;  // wardrobe recipe names
};

// A named table of colours offered for one shared colour ("Skin", "Hair", "Eyes").
struct SharedColorTable {
    std::string name;
    std::vector<OverlayColor> colors;
};

enum class RaceTargetKind { Humanoid, Generic };

// The lowest and highest DNA value a race accepts from the editing panels.
struct DnaRange {
    float minimum = 0.0f;
    float maximum = 1.0f;
    bool contains(float value) const { return value >= minimum && value <= maximum; }
};

// A body model.
struct Race {
    std::string name;      // object name
    std::string raceName;  // the name avatars and records use
    std::shared_ptr<const Rig> rig;
    // The base recipe: the body's own slots and the race's default DNA values.
    std::vector<RecipeSlot> baseSlots;
    std::vector<DnaValue> baseDna;
    std::shared_ptr<const DnaConverter> converter;  // none for a race without DNA
    float baseHeight = 2.0f;  // metres
    float baseRadius = 0.25f;  // metres
    float baseMass = 50.0f;  // kilograms
    std::optional<DnaRange> dnaRange;
    RaceTargetKind targetKind = RaceTargetKind::Humanoid;
    // Human bone name (the 18 aiming names: "Head", "Chest" ...) → rig bone name.
    std::map<std::string, std::string, std::less<>> tPose;
    std::vector<std::string> wardrobeSlots;

    // The rig bone for a human bone name; empty when the T-pose does not map it. A view into
    // the race's own table, so looking a bone up every frame allocates nothing.
    std::string_view tPoseBone(std::string_view humanBone) const {
        auto it = tPose.find(humanBone);
        return it == tPose.end() ? std::string_view() : std::string_view(it->second);
    }
    // The race's default for a DNA value; none when the base recipe does not define it.
    std::optional<float> baseDnaValue(std::string_view dnaName) const {
        for (const DnaValue& v : baseDna)
            if (v.name == dnaName) return v.value;
        return std::nullopt;
    }
};

}  // namespace kelo
