/*
 * Checks what the asset loader puts into the shared AssetIndex and what it refuses. Each test
 * calls startUp() first and then reads the index through AssetIndex::instance(). Tests of bad
 * input go through loadError(), which turns a refusal into its message, so that they can compare
 * the text and then look at the index for anything left behind.
 */
#include <gtest/gtest.h>

#include <string>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

class AssetLoader : public ::testing::Test {
protected:
    void SetUp() override {
        startUp();
    }
    // The message of the load error, or "" when the documents load.
    static std::string loadError(const std::vector<AssetDocument>& documents) {
        // Only AssetLoadError becomes a message; an exception of another type escapes and fails
        // the test.
        try {
            loadAssets(documents);
        } catch (const AssetLoadError& e) {
            return e.what();
        }
        return "";
    }
};

TEST_F(AssetLoader, BuiltInAssetsHoldTheRacesRigsAndColourTables) {
    const AssetIndex& index = AssetIndex::instance();
    for (const char* race : {"HumanFemale", "HumanMale", "HumanFemaleDCS", "HumanMaleDCS", "HumanFemaleHighPoly",
                             "HumanMaleHighPoly", "HumanFemale2", "o3n Female", "o3n Male", "Capsule"}) {
        SCOPED_TRACE(race);
        // An assertion, not an expectation, because the next line dereferences the asset found
        // under this name.
        ASSERT_TRUE(index.has<Race>(std::string_view(race)));
        EXPECT_EQ(index.get<Race>(race)->raceName, race);
    }
    EXPECT_EQ(index.get<Race>("Capsule")->targetKind, RaceTargetKind::Generic);
    // The T-pose table translates a humanoid bone name into the name the rig uses, here
    // LeftLowerArm into LeftForeArm.
    EXPECT_EQ(index.get<Race>("HumanFemale")->tPoseBone("LeftLowerArm"), "LeftForeArm");
    EXPECT_EQ(index.get<Race>("o3n Male")->rig->name, "O3nRig");
    for (const char* table : {"Skin", "Hair", "Eyes"}) EXPECT_FALSE(index.get<SharedColorTable>(table)->colors.empty()) << table;
    EXPECT_TRUE(index.has<WardrobeCollection>(std::string_view("FemaleCasualOutfit")));
    EXPECT_FALSE(index.recipesForRaceSlot("HumanFemale", "Hair").empty());
}

TEST_F(AssetLoader, EveryRigBoneTheGameNamesIsInTheHumanRig) {
    auto rig = AssetIndex::instance().get<Rig>("HumanRig");
    ASSERT_TRUE(rig);
    auto has = [&](std::string_view name) {
        return std::any_of(rig->bones.begin(), rig->bones.end(), [&](const RigBone& b) { return b.name == name; });
    };
    // This walks the converter's own list, so a bone name added there without a matching rig bone
    // fails here.
    for (std::string_view bone : HumanoidDnaConverterBase::kBoneNames) EXPECT_TRUE(has(bone)) << bone;
    // In each T-pose pair the second name is the rig's bone and must exist; the first only labels
    // a failure.
    for (const auto& [human, bone] : AssetIndex::instance().get<Race>("HumanMale")->tPose) EXPECT_TRUE(has(bone)) << human;
    auto o3n = AssetIndex::instance().get<Rig>("O3nRig");
    for (const char* bone : {"PectoralAdjust_L", "PectoralAdjust_R", "GluteusAdjust_L", "GluteusAdjust_R", "BellyAdjust"})
        EXPECT_TRUE(std::any_of(o3n->bones.begin(), o3n->bones.end(), [&](const RigBone& b) { return b.name == bone; })) << bone;
}

TEST_F(AssetLoader, RefusesBadFilesNamingTheFileAndEntry) {
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    // Each message is the beginning of the expected text, so the last row can stop before the
    // details of the type error. That row also shows an entry whose name cannot be read being
    // identified by its index, slots[0]. In the hash row the bone listed second is the one
    // reported.
    const Case cases[] = {
        {"not JSON", R"({"slots": [)", "bad.json: not valid JSON"},
        {"unknown member", R"({"slot": []})", "bad.json: unknown member \"slot\""},
        {"unknown rig", R"({"races": [{"raceName": "Elf", "rig": "ElfRig"}]})", "bad.json: races 'Elf': unknown rig 'ElfRig'"},
        {"unknown overlay", R"({"wardrobeRecipes": [{"name": "Cape", "wardrobeSlot": "Back", "slots": [{"slot": "Eyes", "overlays": ["CapeCloth"]}]}]})",
         "bad.json: wardrobeRecipes 'Cape': unknown overlay 'CapeCloth'"},
        {"unknown converter", R"({"races": [{"raceName": "Elf", "rig": "HumanRig", "converter": "ElfConverter"}]})",
         "bad.json: races 'Elf': unknown DNA converter 'ElfConverter'"},
        {"colliding bone hashes", R"({"rigs": [{"name": "Odd", "bones": [{"name": "Bone47799"}, {"name": "Bone271134"}]}]})",
         "bad.json: rigs 'Odd', bone 'Bone271134': bone 'Bone271134' has the same name hash as bone 'Bone47799'"},
        {"wrong type", R"({"slots": [{"slotName": 7}]})", "bad.json: slots[0]: "},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const int racesBefore = int(AssetIndex::instance().all<Race>().size());
        // The good file comes first, so a loader that added documents one by one would already
        // have stored GoodSlot when it reached the bad one.
        const std::string message = loadError({{"good.json", R"({"slots": [{"slotName": "GoodSlot"}]})"}, {"bad.json", c.text}});
        // Searching backwards from position 0 can only match at the start, so this is a prefix
        // test. An empty message, meaning that the load succeeded, fails it.
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        // Nothing of a refused load reaches the index, not even the good file.
        EXPECT_FALSE(AssetIndex::instance().has<SlotAsset>(std::string_view("GoodSlot")));
        // Some cases declare a race with an error in it, so the number of races must not grow
        // either.
        EXPECT_EQ(int(AssetIndex::instance().all<Race>().size()), racesBefore);
    }
}

TEST_F(AssetLoader, RefusesASlotBoneThatCollidesWithARigLoadedBefore) {
    // This load has to succeed, because it puts Bone47799 into the index. The second load then
    // collides with a bone from an earlier call rather than with one in its own documents.
    ASSERT_EQ(loadError({{"a.json", R"({"rigs": [{"name": "A", "bones": [{"name": "Bone47799"}]}]})"}}), "");
    const std::string message =
        loadError({{"b.json", R"({"slots": [{"slotName": "Tail", "bones": [{"name": "Bone271134", "parent": "Hips"}]}]})"}});
    EXPECT_NE(message.find("b.json: slots 'Tail', bone 'Bone271134'"), std::string::npos) << message;
}

}  // namespace
}  // namespace kelo
