#include <gtest/gtest.h>

#include "avatar/kelo_global_context.h"
#include "platform/avatar/package_errors.h"
#include "tests/support/avatar_scene.h"

namespace kelo {
namespace {

using KeloGlobalContextTest = testing::AvatarScene;

template <class F>
std::string errorOf(F&& f) {
    try {
        f();
    } catch (const std::exception& e) {
        return e.what();
    }
    return "(no error)";
}

TEST_F(KeloGlobalContextTest, BecomesTheCurrentContextBeforeItsFirstFrame) {
    EXPECT_EQ(AssetContext::current(), nullptr);
    frame();
    EXPECT_EQ(AssetContext::current(), context);
    // Nothing resets it; a destroyed context reads as none.
    context->sceneObject().destroy();
    frame();
    EXPECT_EQ(AssetContext::current(), nullptr);
}

TEST_F(KeloGlobalContextTest, LooksRacesUpByNameAndRefusesHashes) {
    EXPECT_EQ(context->HasRace("HumanMale")->raceName, "HumanMale");
    EXPECT_EQ(context->HasRace("Dwarf"), nullptr);
    EXPECT_EQ(context->GetRace("Dwarf"), nullptr);
    EXPECT_THROW(context->HasRace(nameHash("HumanMale")), NotImplementedError);
    EXPECT_EQ(errorOf([&] { context->HasRace(nameHash("HumanMale")); }), "");
    EXPECT_EQ(errorOf([&] { context->GetRace(nameHash("HumanMale")); }), "GetRace(int nameHash)");
    EXPECT_EQ(errorOf([&] { context->GetRaceWithUpdate(1, true); }), "KeloGlobalContext.GetRaceWithUpdate");
    EXPECT_EQ(context->GetAllRaces(), AssetIndex::instance().all<Race>());
    EXPECT_EQ(context->GetAllRacesBase(), context->GetAllRaces());
}

TEST_F(KeloGlobalContextTest, MakesSlotAndOverlayInstancesOrSaysWhatIsMissing) {
    auto slot = context->InstantiateSlot("FemaleShirt");
    EXPECT_EQ(slot->asset->slotName, "FemaleShirt");
    EXPECT_TRUE(slot->overlays->empty());
    EXPECT_EQ(context->InstantiateSlot(nameHash("FemaleShirt"))->asset, slot->asset);
    auto shared = std::make_shared<OverlayList>();
    auto a = context->InstantiateSlot("FemaleShirt", shared);
    auto b = context->InstantiateSlot(nameHash("FemalePants"), shared);
    a->addOverlay(context->InstantiateOverlay("FemaleShirt01", Color(0, 1, 0, 1)));
    ASSERT_EQ(b->overlays->size(), 1u);
    EXPECT_EQ((*b->overlays)[0]->colorData.color(), Color(0, 1, 0, 1));

    EXPECT_EQ(errorOf([&] { context->InstantiateSlot("Cape"); }), "KeloGlobalContext: Unable to find SlotDataAsset: Cape");
    EXPECT_EQ(errorOf([&] { context->InstantiateSlot(NameHash(12345)); }), "KeloGlobalContext: Unable to find SlotDataAsset: 12345");
    EXPECT_EQ(errorOf([&] { context->InstantiateOverlay("Cape"); }), "KeloGlobalContext: Unable to find OverlayDataAsset: Cape");
    EXPECT_EQ(errorOf([&] { context->InstantiateOverlay(NameHash(12345), Color::white()); }),
              "KeloGlobalContext: Unable to find OverlayDataAsset: 12345");
    EXPECT_THROW(context->InstantiateSlot("Cape"), ResourceNotFoundError);
    EXPECT_TRUE(context->HasSlot("Eyes"));
    EXPECT_TRUE(context->HasOverlay(nameHash("EyeIris")));
    EXPECT_FALSE(context->HasOverlay("Cape"));
}

TEST_F(KeloGlobalContextTest, PrefersWardrobeRecipesOverCollectionsOfTheSameName) {
    auto collection = std::make_shared<WardrobeCollection>();
    collection->name = "FemaleShirt01";
    AssetIndex::instance().add<WardrobeCollection>(collection, collection->name);
    auto onlyCollection = std::make_shared<WardrobeCollection>();
    onlyCollection->name = "PartyOutfit";
    AssetIndex::instance().add<WardrobeCollection>(onlyCollection, onlyCollection->name);

    EXPECT_NE(dynamic_cast<const WardrobeRecipe*>(context->GetRecipe("FemaleShirt01", false).get()), nullptr);
    EXPECT_EQ(context->GetRecipe("PartyOutfit", true), onlyCollection);
    EXPECT_EQ(context->GetBaseRecipe("PartyOutfit", false), onlyCollection);
    EXPECT_EQ(context->GetRecipe("Nothing", false), nullptr);
    EXPECT_TRUE(context->HasRecipe("PartyOutfit"));
    EXPECT_FALSE(context->CheckRecipeAvailability("PartyOutfit"));
    EXPECT_TRUE(context->CheckRecipeAvailability("FemaleShirt01"));
    EXPECT_EQ(context->GetCharacterRecipe("FemaleShirt01"), "");
    EXPECT_TRUE(context->GetRecipeFiles().empty());
}

TEST_F(KeloGlobalContextTest, PassesRecipeListingsAndRegistrationsToTheIndex) {
    EXPECT_EQ(context->GetRecipeNamesForRaceSlot("HumanMale", "Legs"), std::vector<std::string>{"MalePants01"});
    EXPECT_EQ(context->GetRecipesForRaceSlot("HumanMale", "Legs")[0]->name, "MalePants01");
    const RecipesBySlot byslot = context->GetRecipes("HumanFemale");
    EXPECT_EQ(byslot.at("Hair").size(), 2u);
    EXPECT_EQ(byslot.at("WardrobeCollection")[0]->name, "FemaleCasualOutfit");

    auto race = std::make_shared<Race>(*AssetIndex::instance().get<Race>("HumanFemale"));
    race->raceName = "HumanFemaleTest";
    context->AddRace(race);
    EXPECT_EQ(context->GetRace("HumanFemaleTest"), race);
    auto slot = std::make_shared<SlotAsset>(SlotAsset{"TailObject", "Tail", 1.0f, {}});
    context->AddSlotAsset(slot);
    EXPECT_TRUE(context->HasSlot(nameHash("Tail")));
    auto text = std::make_shared<TextRecipe>();
    text->name = "SavedLook";
    context->AddRecipe(text);
    EXPECT_EQ(AssetIndex::instance().get<TextRecipe>("SavedLook"), text);
    EXPECT_FALSE(context->HasRecipe("SavedLook"));  // a text recipe is not a wardrobe recipe

    const int before = AssetIndex::instance().rebuildCount();
    context->ValidateDictionaries();
    EXPECT_EQ(AssetIndex::instance().rebuildCount(), before + 1);
    EXPECT_EQ(context->GetDNA("HumanoidDna")->dnaType, "HumanoidDna");
    EXPECT_EQ(context->GetAnimatorController("Locomotion")->layers[0].states[0], "Idle");
    EXPECT_EQ(context->GetAnimatorController("Swim"), nullptr);
}

// A context that renames races shows that the context's own lookups go through its overrides.
class RenamingContext final : public KeloGlobalContext {
    KELO_COMPONENT(RenamingContext)
public:
    using KeloGlobalContext::HasRace;
    std::shared_ptr<const Race> HasRace(std::string_view raceName) override {
        return KeloGlobalContext::HasRace(raceName == "Woman" ? "HumanFemale" : raceName);
    }
};

TEST_F(KeloGlobalContextTest, AddedRecipesAreFiledByTheirOwnKind) {
    auto cape = std::make_shared<WardrobeRecipe>();
    cape->name = "RedCape";
    cape->wardrobeSlot = "Back";
    cape->compatibleRaces = {"HumanFemale"};
    context->AddRecipe(cape);
    auto outfit = std::make_shared<WardrobeCollection>();
    outfit->name = "Ballgown";
    outfit->compatibleRaces = {"HumanFemale"};
    context->AddRecipe(outfit);

    EXPECT_TRUE(context->HasRecipe("RedCape"));
    EXPECT_TRUE(context->CheckRecipeAvailability("RedCape"));
    EXPECT_EQ(context->GetRecipe("RedCape", false), cape);
    EXPECT_EQ(context->GetRecipes("HumanFemale").at("Back"), (std::vector<std::shared_ptr<const TextRecipe>>{cape}));
    EXPECT_TRUE(context->HasRecipe("Ballgown"));
    EXPECT_FALSE(context->CheckRecipeAvailability("Ballgown"));
    EXPECT_EQ(context->GetRecipe("Ballgown", false), outfit);
    EXPECT_EQ(AssetIndex::instance().get<TextRecipe>("RedCape"), nullptr);
}

TEST_F(KeloGlobalContextTest, ASlotWithANullOverlayListIsRefused) {
    EXPECT_THROW(context->InstantiateSlot("FemaleShirt", nullptr), MissingReferenceError);
    EXPECT_THROW(context->InstantiateSlot(nameHash("FemaleShirt"), nullptr), MissingReferenceError);
    auto slot = context->InstantiateSlot("FemaleShirt");
    EXPECT_THROW(slot->setOverlayList(nullptr), MissingReferenceError);
    ASSERT_NE(slot->overlays, nullptr);  // the slot keeps its list
    slot->addOverlay(context->InstantiateOverlay("FemaleShirt01"));
    EXPECT_EQ(slot->overlays->size(), 1u);
}

TEST_F(KeloGlobalContextTest, CallsItsOwnOperationsThroughOverrides) {
    auto& renaming = world.createObject("Renaming").addComponent<RenamingContext>();
    EXPECT_EQ(renaming.GetRace("Woman")->raceName, "HumanFemale");
}

TEST(KeloLODConversionSet, StartsEmptyAndStoresTheGroupAsItsNumber) {
    KeloLODConversionSet set;
    EXPECT_TRUE(set.Conversions.empty());
    KeloLODConversionEntry entry;
    entry.group(ConversionGroup::RaceData);
    EXPECT_EQ(entry.groupInt, 2);
    entry.groupInt = 1;
    EXPECT_EQ(entry.group(), ConversionGroup::OverlayData);
}

}  // namespace
}  // namespace kelo
