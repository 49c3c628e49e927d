/*
 * Exercises startUp against the process-wide AssetIndex: called twice, called after a clear, given
 * a folder of assets, and given folders it must refuse. The tests judge the result by what the
 * index then holds, chiefly the number of races and the presence of both human DNA converters. As
 * the index outlives each test, the fixture has to put it back.
 */
#include <gtest/gtest.h>

#include <fstream>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"
#include "startup/start_up.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

class StartUpTest : public ::testing::Test {
protected:
    // Clearing first makes startUp load again, so a folder's assets or a refused load don't leak
    // into later tests.
    void TearDown() override {
        AssetIndex::instance().clear();
        startUp();
    }
    static size_t races() { return AssetIndex::instance().all<Race>().size(); }
    static bool hasConverters() {
        return AssetIndex::instance().has<DnaConverter>(std::string_view(HumanFemaleDNAConverterBehaviour::kName)) &&
               AssetIndex::instance().has<DnaConverter>(std::string_view(HumanMaleDNAConverterBehaviour::kName));
    }
};

TEST_F(StartUpTest, ASecondStartUpChangesNothingAndOneAfterAClearLoadsAgain) {
    startUp();
    const size_t loaded = races();
    ASSERT_GT(loaded, 0u);
    EXPECT_TRUE(hasConverters());
    const auto female = AssetIndex::instance().get<Race>("HumanFemale");
    startUp();
    EXPECT_EQ(races(), loaded);
    // The count alone would miss a reload that swapped each race for a new object, so the handle
    // is compared too.
    EXPECT_EQ(AssetIndex::instance().get<Race>("HumanFemale"), female);

    AssetIndex::instance().clear();
    startUp();
    EXPECT_EQ(races(), loaded);
    EXPECT_TRUE(hasConverters());
}

TEST_F(StartUpTest, AnAssetFolderTakesThePlaceOfTheBuiltInAssets) {
    ScratchDir dir("start-up");
    startUp();
    const size_t builtIn = races();
    for (const AssetDocument& document : builtInAssetDocuments()) {
        // Only the rigs, slots, overlays, races and colours: no wardrobe.
        if (document.fileName == "wardrobe.json") continue;
        // The temporary stream closes at the end of the statement, so the file is complete before
        // startUp reads it.
        std::ofstream(dir / document.fileName, std::ios::binary) << document.text;
    }
    startUp(dir.path());
    EXPECT_EQ(races(), builtIn);
    // With equal race counts, only the missing wardrobe shows that the folder replaced the
    // built-in assets instead of adding to them.
    EXPECT_TRUE(AssetIndex::instance().all<WardrobeRecipe>().empty());
    EXPECT_TRUE(hasConverters());
}

TEST_F(StartUpTest, ABadAssetFolderIsRefusedAndLeavesOnlyTheConverters) {
    ScratchDir dir("start-up");
    std::ofstream(dir / "broken.json") << "{\"races\": [";
    EXPECT_THROW(startUp(dir.path()), AssetLoadError);
    EXPECT_EQ(races(), 0u);
    EXPECT_TRUE(hasConverters());
    EXPECT_THROW(startUp(dir / "missing"), AssetLoadError);
}

}  // namespace
}  // namespace kelo
