/*
 * Turns a race, worn wardrobe recipes, shared colours and DNA values into a built avatar on the
 * component's scene object. Most setters change only the component's own state; build() turns that
 * state into slot instances, a DNA block, bones, renderer and animator settings, and then raises
 * the events. Before the first build a race name and DNA values wait in pending fields. On a built
 * avatar, updateColors and forceUpdate can redo smaller parts. The recipe text functions write the
 * same state as JSON and read it back, with a rebuild at the end if the avatar is already built.
 */
#include "platform/avatar/avatar_component.h"

#include <algorithm>
#include <cmath>

#include <nlohmann/json.hpp>

#include "platform/avatar/asset_context.h"
#include "platform/avatar/package_errors.h"
#include "platform/log.h"
#include "platform/rendering.h"
#include "platform/scene.h"
#include "platform/world.h"

namespace kelo {

namespace {

// A plain TextRecipe has no wardrobe slot, so it throws here, before setSlot has changed anything.
std::string wardrobeSlotOf(const TextRecipe& recipe) {
    if (auto* w = dynamic_cast<const WardrobeRecipe*>(&recipe)) return w->wardrobeSlot;
    if (auto* c = dynamic_cast<const WardrobeCollection*>(&recipe)) return c->wardrobeSlot;
    throw ConfigurationError("The recipe '" + recipe.name + "' is not a wardrobe recipe.");
}

std::shared_ptr<const Race> requireRace(std::string_view raceName) {
    auto race = findRace(raceName);
    if (!race) throw ResourceNotFoundError("Unable to find race: " + std::string(raceName));
    return race;
}

// The slots a recipe puts on, collections expanded into their recipes.
void collectSlots(const TextRecipe& recipe, std::vector<const RecipeSlot*>& out) {
    // The collected pointers lead into the recipes themselves, so those recipes must stay alive
    // until makeSlot has used them.
    if (auto* w = dynamic_cast<const WardrobeRecipe*>(&recipe)) {
        for (const RecipeSlot& s : w->slots) out.push_back(&s);
    } else if (auto* c = dynamic_cast<const WardrobeCollection*>(&recipe)) {
        // A name that is not found is skipped without an error, and a collection that lists itself
        // is not entered again.
        for (const std::string& name : c->recipes)
            if (auto inner = findRecipe(name); inner && inner.get() != &recipe) collectSlots(*inner, out);
    }
}

std::shared_ptr<SlotInstance> makeSlot(const RecipeSlot& recipeSlot) {
    auto slot = instantiateSlot(recipeSlot.slot);
    for (const std::string& overlay : recipeSlot.overlays) slot->addOverlay(instantiateOverlay(overlay));
    return slot;
}

// Sets the value in each block that has the name; a name no block knows is ignored.
void setDnaValue(AvatarRecipe& recipe, std::string_view name, float value) {
    for (const auto& block : recipe.dna)
        if (int i = block->indexOf(name); i >= 0) block->setValue(i, value);
}

nlohmann::json colorJson(Color c) { return nlohmann::json::array({c.r, c.g, c.b, c.a}); }

// A number of the text as a float; one beyond the float range (1e300) would come back as
// infinity, which no recipe text can hold, so the avatar could not be saved and loaded again.
float finiteFloat(const nlohmann::json& j, const char* what) {
    const float value = j.get<float>();
    if (!std::isfinite(value)) throw RecipeTextError(std::string("Recipe text: ") + what + " must be a number within the float range.");
    return value;
}

Color colorFrom(const nlohmann::json& j) {
    if (!j.is_array() || j.size() != 4) throw RecipeTextError("Recipe text: a colour must be four numbers.");
    return {finiteFloat(j[0], "a colour"), finiteFloat(j[1], "a colour"), finiteFloat(j[2], "a colour"),
            finiteFloat(j[3], "a colour")};
}

}  // namespace

// A copy is not built yet: it builds (and raises character created) when it first runs, on the
// copied bones when the template was built.
AvatarComponent::AvatarComponent(const AvatarComponent& other)
    : Component(other),
      characterUpdated(other.characterUpdated),
      data_(other.data_),
      racePreset(other.racePreset),
      predefinedDna(other.predefinedDna),
      preloadWardrobe(other.preloadWardrobe),
      defaultAnimationController(other.defaultAnimationController),
      characterCreated(other.characterCreated),
      recipeUpdated(other.recipeUpdated),
      race_(other.race_),
      pendingRaceName_(other.pendingRaceName_),
      wardrobe_(other.wardrobe_),
      colors_(other.colors_),
      queuedDna_(other.queuedDna_),
      resetQueuedDna_(other.resetQueuedDna_),
      hasQueuedDna_(other.hasQueuedDna_),
      rootBone_(other.rootBone_),
      builtRig_(other.builtRig_) {}

// A resolved race wins over a pending name, and a pending name wins over the preset.
std::string AvatarComponent::activeRaceName() const {
    if (race_) return race_->raceName;
    return pendingRaceName_.empty() ? racePreset : pendingRaceName_;
}

// On a built avatar the race is looked up at once and an unknown name throws, but nothing is
// rebuilt until the next build. Before the first build only the name is kept, so an unknown one
// shows up in build().
void AvatarComponent::setRace(std::string_view raceName) {
    if (built_) {
        race_ = requireRace(raceName);
    } else {
        // race_ must be cleared, because activeRaceName and build look at it before the pending
        // name.
        race_ = nullptr;
        pendingRaceName_ = std::string(raceName);
    }
}

// The lookup comes first, so an unknown name throws with the avatar unchanged. A built avatar is
// rebuilt at once, and build(true) carries over the DNA values whose names the new race's block
// also has.
void AvatarComponent::changeRace(std::string_view raceName, ChangeRaceOptions) {
    race_ = requireRace(raceName);
    pendingRaceName_.clear();
    if (built_) build(true);
}

// Each wardrobe slot holds one recipe. A replacement keeps the old one's place in the list, which
// matters because build() makes the slots in list order. A null recipe is ignored.
void AvatarComponent::setSlot(std::shared_ptr<const TextRecipe> recipe) {
    if (!recipe) return;
    std::string slot = wardrobeSlotOf(*recipe);
    for (auto& [worn, wornRecipe] : wardrobe_) {
        if (worn == slot) {
            wornRecipe = std::move(recipe);
            return;
        }
    }
    wardrobe_.emplace_back(std::move(slot), std::move(recipe));
}

void AvatarComponent::clearSlot(std::string_view slot) {
    std::erase_if(wardrobe_, [slot](const auto& entry) { return entry.first == slot; });
}

void AvatarComponent::clearSlots(const std::vector<std::string>& slots) {
    for (const std::string& slot : slots) clearSlot(slot);
}

void AvatarComponent::clearSlots() { wardrobe_.clear(); }

std::optional<std::string> AvatarComponent::recipeInSlot(std::string_view slot) const {
    for (const auto& [worn, recipe] : wardrobe_)
        if (worn == slot) return recipe->name;
    return std::nullopt;
}

RecipesBySlot AvatarComponent::availableRecipes() const {
    if (AssetContext* context = AssetContext::current()) return context->GetRecipes(activeRaceName());
    return AssetIndex::instance().recipesForRace(activeRaceName());
}

// The pointer leads into colors_, so adding or removing a colour may invalidate it.
const OverlayColor* AvatarComponent::getColor(std::string_view name) const {
    for (const OverlayColor& c : colors_)
        if (c.name == name) return &c;
    return nullptr;
}

OverlayColor* AvatarComponent::findColor(std::string_view name) {
    for (OverlayColor& c : colors_)
        if (c.name == name) return &c;
    return nullptr;
}

void AvatarComponent::setColor(std::string_view name, Color albedo, Color metallic, float gloss, bool updateTexture) {
    OverlayColor* color = findColor(name);
    if (!color) color = &colors_.emplace_back(std::string(name), 3);
    // Channel 2 is written below, so a colour with fewer than three channels is widened first; one
    // with more keeps its count.
    if (color->channelCount() < 3) color->setChannelCount(3);
    color->channelMask[0] = albedo;
    // Gloss travels in the alpha of channel 2 and the alpha of `metallic` is dropped: metallic
    // (0.2, 0.2, 0.2, 1) with gloss 0.6 is stored as (0.2, 0.2, 0.2, 0.6).
    color->channelMask[2] = Color(metallic.r, metallic.g, metallic.b, gloss);
    if (updateTexture) updateColors(true);
}

void AvatarComponent::setColor(std::string_view name, const OverlayColor& color, bool updateTexture) {
    // The copy is renamed, so the colour is held under the given name whatever name it came with.
    // It is also taken before colors_ changes, so `color` may itself be an entry of that list.
    OverlayColor copy = color;
    copy.name = std::string(name);
    if (auto* held = findColor(name))
        *held = std::move(copy);
    else
        colors_.push_back(std::move(copy));
    if (updateTexture) updateColors(true);
}

// The returned reference leads into colors_ and holds only until the list next changes. The
// avatar's recipe does not see edits made through it until updateColors, forceUpdate or build
// copies the list.
OverlayColor& AvatarComponent::resetColor(std::string_view name, int count) {
    OverlayColor fresh(std::string(name), count);
    if (auto* held = findColor(name)) return *held = std::move(fresh);
    return colors_.emplace_back(std::move(fresh));
}

void AvatarComponent::clearColor(std::string_view name, bool updateTexture) {
    std::erase_if(colors_, [name](const OverlayColor& c) { return c.name == name; });
    if (updateTexture) updateColors(true);
}

// Does nothing before the first build, which copies colors_ itself. The flag decides only whether
// characterUpdated is raised; the colours are copied and the texture build is counted either way.
void AvatarComponent::updateColors(bool triggerRebuild) {
    AvatarData* data = liveData();
    if (!built_ || !data || !data->recipe) return;
    data->recipe->sharedColors = colors_;
    ++textureBuilds_;
    if (triggerRebuild) raise(characterUpdated);
}

// Makes a new map on each call, with one setter per value that records its block and its index
// there; dnaMap() keeps the result for repeated use.
DnaMap AvatarComponent::getDna() const {
    DnaMap map;
    for (const auto& block : dnaBlocks()) {
        auto names = block->names();
        for (size_t i = 0; i < names.size(); ++i) map.add(DnaSetter(std::string(names[i]), block, int(i)));
    }
    return map;
}

const DnaMap& AvatarComponent::dnaMap() const {
    AvatarData* data = liveData();
    // An empty static list lets `blocks` be a reference in both cases, so the usual path copies no
    // vector.
    static const std::vector<std::shared_ptr<DnaBlock>> kNoBlocks;
    const auto& blocks = data && data->recipe ? data->recipe->dna : kNoBlocks;
    // The same blocks when each kept reference shares its block's owner; no count is touched.
    const auto sameOwner = [](const std::weak_ptr<DnaBlock>& kept, const std::shared_ptr<DnaBlock>& block) {
        return !kept.owner_before(block) && !block.owner_before(kept);
    };
    // Counts are compared first, then the first block, which is kept in its own field, then the
    // rest. With three blocks, blocks[1] and blocks[2] are checked against dnaMapMoreBlocks_[0]
    // and [1]. The kept weak references hold on to their control blocks, so a new DNA block cannot
    // pass for an old one by reusing its address.
    bool same = blocks.size() == dnaMapBlockCount_ && (blocks.empty() || sameOwner(dnaMapFirstBlock_, blocks[0]));
    for (size_t i = 1; same && i < blocks.size(); ++i) same = sameOwner(dnaMapMoreBlocks_[i - 1], blocks[i]);
    if (!same) {
        dnaMap_ = getDna();
        dnaMapBlockCount_ = uint32_t(blocks.size());
        dnaMapFirstBlock_ = blocks.empty() ? std::weak_ptr<DnaBlock>() : std::weak_ptr<DnaBlock>(blocks[0]);
        // The first block is already kept above, so the copy starts at the second; with no blocks
        // the offset is 0, because begin() + 1 would step past the end.
        dnaMapMoreBlocks_.assign(blocks.begin() + (blocks.empty() ? 0 : 1), blocks.end());
    }
    return dnaMap_;
}

// Notes the memory that dnaMap() reads, from the component's own fields to the recipe's block
// list, and must be kept in step with it.
void AvatarComponent::noteDnaMapFetches(FetchNotes& notes) const {
    notes.note(&data_, sizeof(data_));
    notes.note(&dnaMap_, sizeof(dnaMap_));
    notes.note(&dnaMapMoreBlocks_, sizeof(dnaMapMoreBlocks_));
    // The registry entry is noted only when some object has been destroyed since dataFoundAt_ was
    // recorded.
    if (dataFoundAt_ != Object::destroyedCount()) notes.note(Object::registryEntry(data_.handle()));
    notes.note(dnaMapMoreBlocks_.data(), dnaMapMoreBlocks_.size() * sizeof(dnaMapMoreBlocks_[0]));
    const AvatarData* data = liveData();
    if (!data) return;
    notes.note(&data->recipe, sizeof(data->recipe));
    notes.note(&data->skeleton, sizeof(data->skeleton));
    if (const AvatarRecipe* recipe = data->recipe.get()) {
        notes.note(&recipe->dna, sizeof(recipe->dna));
        notes.note(recipe->dna.data(), recipe->dna.size() * sizeof(recipe->dna[0]));
    }
}

// Covers what follows the map lookup in a DNA update: the skeleton that convertDna poses and the
// characterUpdated event.
void AvatarComponent::noteDnaUpdateFetches(FetchNotes& notes) const {
    const AvatarData* data = liveData();
    if (!data) return;
    if (const Skeleton* skeleton = data->skeleton.get()) skeleton->noteFetches(notes);
    characterUpdated.noteFetches(notes);
}

// The list is a copy but the blocks are shared, so setting a value through one changes the
// avatar's DNA.
std::vector<std::shared_ptr<DnaBlock>> AvatarComponent::dnaBlocks() const {
    AvatarData* data = liveData();
    if (!data || !data->recipe) return {};
    return data->recipe->dna;
}

// A new queue replaces an earlier one that has not been applied. The values wait for the next
// build, which puts them on top of the race defaults when resetFirst is set, and otherwise on top
// of the DNA it then has.
void AvatarComponent::queueDna(std::vector<DnaValue> values, bool resetFirst) {
    queuedDna_ = std::move(values);
    resetQueuedDna_ = resetFirst;
    hasQueuedDna_ = true;
}

// An avatar that was already built by an explicit call is not built a second time.
void AvatarComponent::onAfterStart() {
    if (!built_) build();
}

void AvatarComponent::build(bool restoreDna, bool /*skipBundleCheck: nothing is loaded from bundles here*/) {
    // The race stays in a local until the slots are made, so a failure there leaves race_ and the
    // pending name as they were.
    std::shared_ptr<const Race> race = race_;
    if (!race) race = requireRace(pendingRaceName_.empty() ? racePreset : pendingRaceName_);
    // Saved now because built_ is set before the events are raised, and characterCreated depends
    // on the old value.
    const bool firstBuild = !built_;
    if (firstBuild)
        for (const WardrobeItem& item : preloadWardrobe) setSlot(item.recipe);

    // Everything that can fail (unknown slots and overlays) happens before the avatar changes.
    std::vector<const RecipeSlot*> recipeSlots;
    // The body's own slots come first, then the worn recipes in wardrobe order.
    for (const RecipeSlot& s : race->baseSlots) recipeSlots.push_back(&s);
    for (const auto& [slot, recipe] : wardrobe_) collectSlots(*recipe, recipeSlots);
    std::vector<std::shared_ptr<SlotInstance>> slots;
    for (const RecipeSlot* s : recipeSlots) slots.push_back(makeSlot(*s));

    // An AvatarData already on the scene object is reused; one is added only when there is none.
    AvatarData* data = liveData();
    if (!data) {
        data = sceneObject().getComponent<AvatarData>();
        if (!data) data = &sceneObject().addComponent<AvatarData>();
        setData(*data);
    }
    if (!data->recipe) data->recipe = makeHeapShared<AvatarRecipe>();
    AvatarRecipe& recipe = *data->recipe;

    // Must run before recipe.race is assigned: comparing it with the new race is what tells
    // fillDna whether the current block can stay.
    fillDna(recipe, *race, recipe.race == race, restoreDna);
    recipe.race = race;
    race_ = race;
    pendingRaceName_.clear();
    // The order sets which value wins: race default, then predefined, then queued. With a default
    // of 0.5, a predefined 0.6 and a queued 0.8 the result is 0.8.
    if (firstBuild)
        for (const DnaValue& v : predefinedDna.values) setDnaValue(recipe, v.name, v.value);
    if (hasQueuedDna_) {
        // The reset goes back to the race defaults and drops the predefined values too: a value
        // predefined as 0.6 over a default of 0.5 returns to 0.5 unless the queue names it.
        if (resetQueuedDna_) fillDna(recipe, *race, false, false);
        for (const DnaValue& v : queuedDna_) setDnaValue(recipe, v.name, v.value);
        queuedDna_.clear();
        hasQueuedDna_ = false;
    }
    recipe.slots = std::move(slots);
    recipe.sharedColors = colors_;
    if (AvatarRecipe* dressed = data->overrideRecipe.get()) {
        // A crowd member keeps the slots it was dressed in, and shares the avatar's DNA.
        dressed->race = race;
        dressed->dna = recipe.dna;
        dressed->sharedColors = colors_;
    }

    // Bones are kept across builds while the rig is the same and the root bone still exists. A
    // race without a rig has no root bone, so it comes through here on each build.
    if (!data->skeleton || builtRig_ != race->rig || !rootBone_) buildSkeleton(*data, *race);
    addSlotBones(*data);

    auto* renderer = sceneObject().getComponent<SkinnedMeshRenderer>();
    if (!renderer) renderer = &sceneObject().addComponent<SkinnedMeshRenderer>();
    // The list is refilled after addSlotBones so that it includes the bones the slots brought.
    renderer->bones.clear();
    for (const Skeleton::Bone& bone : data->skeleton->bones()) renderer->bones.push_back(bone.transform);
    renderer->rootBone = rootBone_;

    auto* animator = sceneObject().getComponent<Animator>();
    if (!animator) animator = &sceneObject().addComponent<Animator>();
    // Setting the controller only when it differs leaves the animator alone on an ordinary
    // rebuild.
    if (defaultAnimationController && animator->controller() != defaultAnimationController)
        animator->setController(defaultAnimationController);
    data->animator = Ref<Animator>(animator);

    convertDna(*data);
    // Set before the events, so a handler that calls setRace or forceUpdate finds a built avatar.
    // A build that throws earlier leaves the flag as it was.
    built_ = true;
    ++buildCount_;
    ++textureBuilds_;
    raise(recipeUpdated);
    if (firstBuild) raise(characterCreated);
    raise(characterUpdated);
}

// A dirty mesh leads to a full build, which also redoes colours and DNA and raises the events
// itself, hence the early return. Otherwise the bones are converted before the event, so listeners
// see the new pose, and both flags together raise it once.
void AvatarComponent::forceUpdate(bool dnaDirty, bool textureDirty, bool meshDirty) {
    AvatarData* data = liveData();
    if (!built_ || !data) return;
    if (meshDirty) {
        build(true);
        return;
    }
    if (textureDirty) {
        data->recipe->sharedColors = colors_;
        ++textureBuilds_;
    }
    if (dnaDirty) convertDna(*data);
    if (dnaDirty || textureDirty) raise(characterUpdated);
}

// Gives the recipe one block of the type the race's converter reads, filled with the race
// defaults. With restoreDna the old values are then copied over by name; a race without a
// converter ends up with no DNA.
void AvatarComponent::fillDna(AvatarRecipe& recipe, const Race& race, bool keepValues, bool restoreDna) {
    if (!race.converter) {
        recipe.dna.clear();
        return;
    }
    const std::string& type = race.converter->dnaType;
    // For an unchanged race the existing block stays as it is, so its values survive and dnaMap()
    // need not be made again.
    if (keepValues)
        for (const auto& block : recipe.dna)
            if (block->typeName() == type) return;
    // The new block is completed on the side, because the old blocks are still needed as the
    // source for restoreDna.
    std::shared_ptr<DnaBlock> block = makeDnaBlock(type);
    if (!block) throw ConfigurationError("The avatar package has no DNA of type '" + type + "'.");
    for (const DnaValue& v : race.baseDna)
        if (int i = block->indexOf(v.name); i >= 0) block->setValue(i, v.value);
    // An old value replaces the default only where the new block has the same name: an old 0.7
    // wins over a default of 0.5, and names the new type lacks are lost.
    if (restoreDna) {
        for (const auto& old : recipe.dna) {
            auto names = old->names();
            for (size_t i = 0; i < names.size(); ++i)
                if (int j = block->indexOf(names[i]); j >= 0) block->setValue(j, old->getValue(int(i)));
        }
    }
    recipe.dna = {std::move(block)};
}

void AvatarComponent::buildSkeleton(AvatarData& data, const Race& race) {
    // Only bones directly under the avatar are destroyed by this loop; a bone that is already gone
    // gives a null transform and is skipped.
    if (data.skeleton)
        for (const Skeleton::Bone& bone : data.skeleton->bones())
            if (Transform* t = bone.transform.get(); t && t->parent() == &transform()) t->sceneObject().destroy();
    auto skeleton = makeHeapShared<Skeleton>();
    // Cleared so that the first bone made below becomes the root; it stays empty for a race
    // without a rig.
    rootBone_ = nullptr;
    if (race.rig) {
        std::vector<Transform*> made;
        made.reserve(race.rig->bones.size());
        for (const RigBone& bone : race.rig->bones) {
            Transform& t = world().createObject(bone.name).transform();
            // Parents come before children in a rig, so made[parent] is already filled: parent -1
            // hangs the bone on the avatar itself, parent 0 on the first bone made.
            t.setParent(bone.parent < 0 ? &transform() : made[size_t(bone.parent)], false);
            t.setLocalPosition(bone.position);
            t.setLocalRotation(bone.rotation);
            t.setLocalScale(bone.scale);
            made.push_back(&t);
            skeleton->addBone(bone.name, t);
            if (!rootBone_) rootBone_ = Ref<Transform>(t);
        }
    }
    data.skeleton = std::move(skeleton);
    // build() compares this with the race's rig to decide whether the bones can be kept.
    builtRig_ = race.rig;
}

void AvatarComponent::addSlotBones(AvatarData& data) {
    Skeleton& skeleton = *data.skeleton;
    // The active recipe is used rather than data.recipe, so a crowd member gets the bones of the
    // slots it was dressed in.
    for (const auto& slot : data.activeRecipe()->slots) {
        if (!slot || !slot->asset) continue;
        for (const SlotBone& bone : slot->asset->bones) {
            // A bone name already in the skeleton is not made again, so rebuilding adds no doubles
            // and two slots naming the same bone share one.
            if (skeleton.hasBone(nameHash(bone.name))) continue;
            // The skeleton grows as the loop runs, so a bone can hang from an earlier one of the
            // same slot: a first hair bone under the head, the second under the first.
            Transform* parent = skeleton.boneTransform(nameHash(bone.parent));
            if (!parent) {
                // A missing parent costs only this bone and those that hang from it; the build
                // goes on.
                Log::warning("Slot " + slot->asset->slotName + ": no bone '" + bone.parent + "' to carry '" + bone.name + "'.");
                continue;
            }
            Transform& t = world().createObject(bone.name).transform();
            t.setParent(parent, false);
            t.setLocalPosition(bone.position);
            skeleton.addBone(bone.name, t);
        }
    }
}

void AvatarComponent::convertDna(AvatarData& data) {
    if (!data.skeleton) return;
    // Every bone starts from rest and takes the converter's edits, and only what that changes
    // is written into the bones.
    const Skeleton::PosePass pass(*data.skeleton);
    // Without a race, a converter or a convert function no edits are made, and the pose pass alone
    // runs.
    const AvatarRecipe* recipe = data.activeRecipe();
    if (recipe && recipe->race && recipe->race->converter && recipe->race->converter->convert)
        recipe->race->converter->convert(data, *data.skeleton);
}

// The data is looked up again for each event, because a handler of the one before may have
// destroyed it; in that case the next raise throws.
void AvatarComponent::raise(Event<AvatarData&>& event) {
    AvatarData* data = liveData();
    if (!data) throw MissingReferenceError("The referenced object is missing or has been destroyed.");
    event.raise(*data);
}

// The reference, the plain pointer and the destroyed count belong together and must be set
// together: the count shows whether any object has been destroyed since the pointer was stored.
void AvatarComponent::setData(AvatarData& data) {
    data_ = Ref<AvatarData>(data);
    dataFound_ = &data;
    dataFoundAt_ = Object::destroyedCount();
}

std::string AvatarComponent::currentRecipeText(bool backwardsCompatible) const {
    nlohmann::json j;
    j["race"] = activeRaceName();
    nlohmann::json wardrobe = nlohmann::json::array();
    for (const auto& [slot, recipe] : wardrobe_) wardrobe.push_back(recipe->name);
    j["wardrobe"] = std::move(wardrobe);
    nlohmann::json colors = nlohmann::json::array();
    for (const OverlayColor& c : colors_) {
        nlohmann::json channels = nlohmann::json::array();
        for (int i = 0; i < c.channelCount(); ++i) {
            // A channel without a stored additive is written with the empty additive, because
            // loading requires both entries.
            Color additive = size_t(i) < c.channelAdditive.size() ? c.channelAdditive[size_t(i)] : OverlayColor::kEmptyAdditive;
            channels.push_back({{"mask", colorJson(c.channelMask[size_t(i)])}, {"additive", colorJson(additive)}});
        }
        colors.push_back({{"name", c.name}, {"channels", std::move(channels)}});
    }
    j["colors"] = std::move(colors);
    std::vector<DnaValue> values;
    // Before the first build the queued values are what the avatar will take, so they are written
    // out.
    if (hasQueuedDna_ && !built_) values = queuedDna_;
    for (const auto& block : dnaBlocks()) {
        auto names = block->names();
        for (size_t i = 0; i < names.size(); ++i) values.push_back({std::string(names[i]), block->getValue(int(i))});
    }
    // The two forms are {"height": 0.7} and [{"name": "height", "value": 0.7}]; loadFromRecipeText
    // reads both.
    if (backwardsCompatible) {
        nlohmann::json dna = nlohmann::json::object();
        for (const DnaValue& v : values) dna[v.name] = v.value;
        j["dna"] = std::move(dna);
    } else {
        nlohmann::json dna = nlohmann::json::array();
        for (const DnaValue& v : values) dna.push_back({{"name", v.name}, {"value", v.value}});
        j["dna"] = std::move(dna);
    }
    return j.dump();
}

// Reads the whole text into locals first and changes the avatar only afterwards, so a text that
// cannot be read throws with the avatar unchanged. A section that is absent, or switched off in
// the options, leaves that part of the state alone.
void AvatarComponent::loadFromRecipeText(std::string_view text, RecipeLoadOptions options, bool clearWardrobe) {
    std::shared_ptr<const Race> race;
    std::vector<std::shared_ptr<const TextRecipe>> wardrobe;
    std::vector<OverlayColor> colors;
    std::vector<DnaValue> dna;
    bool hasRace = false, hasWardrobe = false, hasColors = false, hasDna = false;
    try {
        const nlohmann::json j = nlohmann::json::parse(text);
        if (!j.is_object()) throw RecipeTextError("Recipe text: not a JSON object.");
        if (options.race && j.contains("race") && !j["race"].is_null()) {
            const std::string name = j["race"].get<std::string>();
            race = findRace(name);
            if (!race) throw RecipeTextError("Recipe text names an unknown race '" + name + "'.");
            hasRace = true;
        }
        if (options.wardrobe && j.contains("wardrobe")) {
            for (const auto& entry : j["wardrobe"]) {
                const std::string name = entry.get<std::string>();
                auto recipe = findRecipe(name);
                if (!recipe) throw RecipeTextError("Recipe text names an unknown wardrobe recipe '" + name + "'.");
                wardrobe.push_back(std::move(recipe));
            }
            hasWardrobe = true;
        }
        if (options.colors && j.contains("colors")) {
            for (const auto& entry : j["colors"]) {
                const auto& channels = entry.at("channels");
                const std::string name = entry.at("name").get<std::string>();
                // A colour with a channel count that does not fit is dropped with a warning, and
                // the rest of the text still loads.
                if (!OverlayColor::fitsChannelCount(int64_t(channels.size()))) {
                    Log::warning(OverlayColor::tooManyChannels("Recipe text", name, int64_t(channels.size())));
                    continue;
                }
                OverlayColor c(name, int(channels.size()));
                for (size_t i = 0; i < channels.size(); ++i) {
                    c.channelMask[i] = colorFrom(channels[i].at("mask"));
                    c.channelAdditive[i] = colorFrom(channels[i].at("additive"));
                }
                colors.push_back(std::move(c));
            }
            // The flag is kept apart from the list because an empty section counts: "colors": []
            // removes the held colours, while no section keeps them.
            hasColors = true;
        }
        if (options.dna && j.contains("dna")) {
            const auto& entries = j["dna"];
            if (entries.is_object()) {
                for (const auto& [name, value] : entries.items()) dna.push_back({name, finiteFloat(value, "a DNA value")});
            } else {
                for (const auto& entry : entries)
                    dna.push_back({entry.at("name").get<std::string>(), finiteFloat(entry.at("value"), "a DNA value")});
            }
            hasDna = true;
        }
    } catch (const nlohmann::json::exception& e) {
        // A missing key or a wrong type anywhere above arrives here, so callers see a
        // RecipeTextError rather than the JSON library's own exceptions.
        throw RecipeTextError(std::string("Recipe text: ") + e.what());
    }

    // This empties the wardrobe even when the text has no wardrobe section.
    if (clearWardrobe) clearSlots();
    if (hasRace) {
        // Same split as in setRace, but the race is already found, so nothing can fail here.
        if (built_) {
            race_ = race;
        } else {
            race_ = nullptr;
            pendingRaceName_ = race->raceName;
        }
    }
    if (hasWardrobe) {
        wardrobe_.clear();
        // Going through setSlot means that of two recipes for one wardrobe slot the later one
        // stays.
        for (auto& recipe : wardrobe) setSlot(std::move(recipe));
    }
    if (hasColors) colors_ = std::move(colors);
    // Queued with a reset, so values the text does not name return to the race defaults. Without a
    // DNA section, a changed race starts from its own defaults, because the rebuild below restores
    // no old values.
    if (hasDna) queueDna(std::move(dna), true);
    // An avatar that has not run yet takes all of this at its first build.
    if (built_) build(false);
}

}  // namespace kelo
