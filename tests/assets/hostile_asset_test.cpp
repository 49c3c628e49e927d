// Asset files written to break the loader: numbers beyond any float and overlays that claim
// more channels than a colour can have. Each is refused with AssetLoadError naming the file (and
// the entry), adding nothing to the index. Asset folders holding what is no regular file.

#include <gtest/gtest.h>

#include <sys/stat.h>

#include <fstream>
#include <string>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"
#include "startup/start_up.h"
#include "tests/support/scratch_dir.h"

namespace kelo {
namespace {

TEST(HostileAssets, RefusedWithTheFileAndEntryBeforeAnythingIsAdded) {
    startUp();
    struct Case {
        const char* name;
        std::string text;
        const char* message;
    };
    const Case cases[] = {
        {"number beyond any float", R"({"rigs": [{"name": "R", "bones": [{"name": "B", "position": [1e400, 0, 0]}]}]})",
         "player.json: not valid JSON"},
        {"number of a thousand digits", R"({"rigs": [{"name": "R", "bones": [{"name": "B", "position": [1)" + std::string(1000, '0') + "]}]}]}",
         "player.json: not valid JSON"},
        {"overlay with 2^31 - 1 channels", R"({"overlays": [{"overlayName": "Huge", "channels": 2147483647}]})",
         "player.json: overlays 'Huge': an overlay has 0 to 64 channels"},
        {"overlay with negative channels", R"({"overlays": [{"overlayName": "Less", "channels": -1}]})",
         "player.json: overlays 'Less': an overlay has 0 to 64 channels"},
        {"overlay with 1e10 channels", R"({"overlays": [{"overlayName": "Float", "channels": 1e10}]})",
         "player.json: overlays 'Float': an overlay has 0 to 64 channels"},
        {"overlay with 2.5 channels", R"({"overlays": [{"overlayName": "Half", "channels": 2.5}]})",
         "player.json: overlays 'Half': an overlay has 0 to 64 channels"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::string message;
        try {
            loadAssets({{"player.json", c.text}});
        } catch (const AssetLoadError& e) {
            message = e.what();
        }
        EXPECT_EQ(message.rfind(c.message, 0), 0u) << message;
        EXPECT_LT(message.size(), 200u) << "the error quotes no long stretch of the file";
        EXPECT_FALSE(AssetIndex::instance().has<OverlayAsset>(std::string_view("Huge")));
        EXPECT_FALSE(AssetIndex::instance().has<Rig>(std::string_view("R")));
    }
}

// A FIFO named like an asset file would wait for a writer forever; it and a folder of that name
// are passed over, and the regular files beside them load.
TEST(HostileAssets, AFolderReadsOnlyItsRegularFiles) {
    startUp();
    ScratchDir folder("kelo-assets");
    std::ofstream(folder / "mine.json") << R"({"overlays": [{"overlayName": "FolderOverlay"}]})";
    ASSERT_EQ(::mkfifo((folder / "fifo.json").c_str(), 0600), 0);
    std::filesystem::create_directory(folder / "folder.json");
    loadAssetFolder(folder.path());
    EXPECT_TRUE(AssetIndex::instance().has<OverlayAsset>(std::string_view("FolderOverlay")));
}

}  // namespace
}  // namespace kelo
