// Asset files written to break the loader: numbers beyond any float and overlays that claim
// more channels than a colour can have. Each is refused with AssetLoadError naming the file (and
// the entry), adding nothing to the index.

#include <gtest/gtest.h>

#include <string>

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"
#include "startup/start_up.h"

namespace kelo {
namespace {

TEST(HostileAssets, RefusedWithTheFileAndEntryBeforeAnythingIsAdded) {
    startUp();
    struct Case {
        const char* name;
        const char* text;
        const char* message;
    };
    const Case cases[] = {
        {"number beyond any float", R"({"rigs": [{"name": "R", "bones": [{"name": "B", "position": [1e400, 0, 0]}]}]})",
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
        EXPECT_FALSE(AssetIndex::instance().has<OverlayAsset>(std::string_view("Huge")));
        EXPECT_FALSE(AssetIndex::instance().has<Rig>(std::string_view("R")));
    }
}

}  // namespace
}  // namespace kelo
