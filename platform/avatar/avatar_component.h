#pragma once
// The avatar component: one per avatar. It holds the avatar's race, wardrobe, shared colours
// and DNA, builds the avatar on request and raises the avatar events.
//
// Builds run at once, inside the request, on the main thread. A build:
//   1. resolves the race (the active race, else the remembered race name, else the race preset)
//      through the current asset context;
//   2. makes one scene object per rig bone under the avatar's object (kept while the rig stays
//      the same) and one per bone that a worn slot brings, and a skinned mesh renderer with the
//      ordered bone list;
//   3. fills the DNA blocks (race defaults, then queued values), puts every bone back at rest
//      and runs the race's DNA converter;
//   4. raises recipe updated, then character created (first build only), then character
//      updated.
// When the avatar data has an override recipe (a crowd member dressed from a random set), the
// build keeps that recipe's slots and gives it the race, DNA blocks and colours.
// The first build happens in the component's after-start callback, after every start callback
// of that frame, so that components can subscribe to character created in their start.
// Event handlers run over a snapshot of the handler list; an error in one handler is logged and
// the other handlers and the build go on.

#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "platform/animator.h"
#include "platform/avatar/asset_index.h"
#include "platform/avatar/avatar_data.h"
#include "platform/avatar/dna.h"
#include "platform/avatar/dna_value.h"
#include "platform/avatar/overlay_color.h"
#include "platform/component.h"
#include "platform/event.h"

namespace kelo {

// The package's recipe text could not be read.
class RecipeTextError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// What loading from recipe text takes from the text (all by default).
struct RecipeLoadOptions {
    bool race = true;
    bool wardrobe = true;
    bool colors = true;
    bool dna = true;
};

// Options of a race change; the game only passes the default.
enum class ChangeRaceOptions { None = 0 };

// One item of the wardrobe an avatar puts on at its first build.
struct WardrobeItem {
    std::shared_ptr<const TextRecipe> recipe;
};

class alignas(64) AvatarComponent final : public Component {
    KELO_COMPONENT(AvatarComponent)
private:
    // What a DNA-only update reads (a DNA clip reshapes a crowd every frame) fills the two lines
    // after the component's own: the data record, kept as found while no object has been
    // destroyed since, the DNA map and the first block it was made from, and the event the
    // update raises.
    mutable AvatarData* dataFound_ = nullptr;
    mutable uint64_t dataFoundAt_ = 0;  // the destroyed count when data_ resolved to dataFound_
    mutable DnaMap dnaMap_;
    bool built_ = false;
    mutable uint32_t dnaMapBlockCount_ = 0;
    mutable std::weak_ptr<DnaBlock> dnaMapFirstBlock_;

public:
    Event<AvatarData&> characterUpdated;  // after every build and update

private:
    Ref<AvatarData> data_;
    mutable std::vector<std::weak_ptr<DnaBlock>> dnaMapMoreBlocks_;  // the blocks after the first

public:
    // ---- configuration (scene data) -----------------------------------------------------
    // The race used when the avatar is first built, unless a race was set before.
    std::string racePreset;
    // DNA values applied, in order, at the first build.
    PredefinedDna predefinedDna;
    // Recipes put on at the first build, in order.
    std::vector<WardrobeItem> preloadWardrobe;
    // Given to the avatar's animator at each build.
    AnimatorControllerRef defaultAnimationController;

    // ---- events -------------------------------------------------------------------------
    Event<AvatarData&> characterCreated;  // after the first build
    Event<AvatarData&> recipeUpdated;     // after every build (wardrobe, race or colours changed)

    AvatarComponent() = default;
    AvatarComponent(const AvatarComponent& other);

    // ---- race ---------------------------------------------------------------------------
    // The active race's name; before the first build, the race it will be built with.
    std::string activeRaceName() const;
    std::shared_ptr<const Race> activeRace() const { return race_; }
    // Sets the race without building. A built avatar takes the race at once (throws
    // ResourceNotFoundError for an unknown race); one not built yet only remembers the name.
    void setRace(std::string_view raceName);
    // Switches to the named race and, once the avatar is built, rebuilds it keeping the DNA
    // values the new race shares. An unknown race throws ResourceNotFoundError.
    void changeRace(std::string_view raceName, ChangeRaceOptions options = ChangeRaceOptions::None);

    // ---- wardrobe -----------------------------------------------------------------------
    // Wears the recipe in its own wardrobe slot (replacing what was there). Nothing is rebuilt.
    void setSlot(std::shared_ptr<const TextRecipe> recipe);
    void clearSlot(std::string_view slot);
    void clearSlots(const std::vector<std::string>& slots);
    void clearSlots();
    // The name of the recipe worn in the slot; none when the slot is empty.
    std::optional<std::string> recipeInSlot(std::string_view slot) const;
    // (wardrobe slot, recipe) in the order they were put on.
    const std::vector<std::pair<std::string, std::shared_ptr<const TextRecipe>>>& wardrobe() const { return wardrobe_; }
    // The recipes for the active race, by wardrobe slot.
    RecipesBySlot availableRecipes() const;

    // ---- shared colours -----------------------------------------------------------------
    // The avatar's shared colour of that name, or null.
    const OverlayColor* getColor(std::string_view name) const;
    // Channel 0 takes the albedo, channel 2 the metallic colour with the gloss as its alpha;
    // the colour is added (with three channels) when the avatar has none of that name. Nothing
    // is rebuilt until the colours are updated, unless updateTexture is on.
    void setColor(std::string_view name, Color albedo, Color metallic, float gloss, bool updateTexture);
    // Takes the overlay colour's channels under the given name.
    void setColor(std::string_view name, const OverlayColor& color, bool updateTexture);
    // Makes the named colour hold `count` default channels (added when missing) and returns it.
    OverlayColor& resetColor(std::string_view name, int count);
    // Removes the shared colour, so the overlays fall back to their own colours.
    void clearColor(std::string_view name, bool updateTexture);
    const std::vector<OverlayColor>& currentSharedColors() const { return colors_; }
    // Rebuilds the avatar's textures from the current colours; with triggerRebuild on a built
    // avatar raises character updated.
    void updateColors(bool triggerRebuild);
    int textureBuilds() const { return textureBuilds_; }

    // ---- DNA ----------------------------------------------------------------------------
    // A map from every DNA value name of the built avatar to its setter (empty before the
    // first build).
    DnaMap getDna() const;
    // The same map, kept by the avatar and made again only when its DNA blocks change (the first
    // call after a build on another race), so per-frame readers need not allocate. Valid until
    // the next call.
    const DnaMap& dnaMap() const;
    // Notes the memory dnaMap() reads and a DNA-only update starts from, for fetching it ahead.
    void noteDnaMapFetches(FetchNotes& notes) const;
    // Notes what forceUpdate of the DNA reads beyond that: the skeleton's pose pass and the
    // handlers of character updated.
    void noteDnaUpdateFetches(FetchNotes& notes) const;
    // The DNA blocks in the avatar's order (empty before the first build).
    std::vector<std::shared_ptr<DnaBlock>> dnaBlocks() const;
    // Values for the next build, replacing values queued before. With resetFirst the build
    // first puts every value back at the race's default.
    void queueDna(std::vector<DnaValue> values, bool resetFirst);

    // ---- building -----------------------------------------------------------------------
    // Builds the avatar from its race, wardrobe, colours and DNA. With restoreDna the values of
    // the current DNA survive a race change (by name); otherwise a new race starts at its
    // defaults. Throws ResourceNotFoundError when the race is unknown.
    void build(bool restoreDna = false, bool skipBundleCheck = false);
    // Reshapes (DNA dirty), re-textures (texture dirty) or rebuilds (mesh dirty) a built
    // avatar; before the first build it does nothing.
    void forceUpdate(bool dnaDirty, bool textureDirty, bool meshDirty);
    bool isBuilt() const { return built_; }
    int buildCount() const { return buildCount_; }
    // The avatar data record, or null before the first build.
    AvatarData* data() const { return liveData(); }

    // ---- recipe text --------------------------------------------------------------------
    // The avatar as the package's own recipe text (JSON: race, wardrobe, colours, DNA). With
    // backwardsCompatible the DNA is written as one object of name → value, as older readers
    // expect.
    std::string currentRecipeText(bool backwardsCompatible = false) const;
    // Takes race, wardrobe, colours and DNA from recipe text and rebuilds the avatar. The text's
    // wardrobe replaces the worn one; with clearWardrobe every slot is emptied first even when
    // the wardrobe is not loaded. Throws RecipeTextError for text that does not parse or names
    // unknown assets, before anything changes.
    void loadFromRecipeText(std::string_view text, RecipeLoadOptions options = {}, bool clearWardrobe = false);

protected:
    void onAfterStart() override;

private:
    OverlayColor* findColor(std::string_view name);
    void buildSkeleton(AvatarData& data, const Race& race);
    void addSlotBones(AvatarData& data);
    void fillDna(AvatarRecipe& recipe, const Race& race, bool keepValues, bool restoreDna);
    void convertDna(AvatarData& data);
    void raise(Event<AvatarData&>& event);
    // The data record, or null before the first build.
    AvatarData* liveData() const {
        if (dataFoundAt_ != Object::destroyedCount() || !dataFound_) {
            dataFound_ = data_.get();
            dataFoundAt_ = Object::destroyedCount();
        }
        return dataFound_;
    }
    void setData(AvatarData& data);

    std::shared_ptr<const Race> race_;
    std::string pendingRaceName_;
    std::vector<std::pair<std::string, std::shared_ptr<const TextRecipe>>> wardrobe_;
    std::vector<OverlayColor> colors_;
    std::vector<DnaValue> queuedDna_;
    bool resetQueuedDna_ = false;
    bool hasQueuedDna_ = false;
    Ref<Transform> rootBone_;
    std::shared_ptr<const Rig> builtRig_;
    int buildCount_ = 0;
    int textureBuilds_ = 0;
};

}  // namespace kelo
