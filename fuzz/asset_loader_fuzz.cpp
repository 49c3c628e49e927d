// A player's asset file loaded over the built-in assets. Any file either loads or fails with
// AssetLoadError (adding nothing); once loaded, every overlay and slot it holds can be made into
// an instance.

#include <cstdint>
#include <string>

#include "assets/asset_loader.h"
#include "fuzz/fuzz_check.h"
#include "platform/avatar/instances.h"
#include "startup/start_up.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    using namespace kelo;
    static const AssetIndex builtIn = [] {
        startUp();
        return AssetIndex::instance();
    }();
    AssetIndex index = builtIn;
    const AssetDocument document{"player.json", std::string(reinterpret_cast<const char*>(data), size)};
    try {
        loadAssets({document}, index);
    } catch (const AssetLoadError&) {
        fuzz::require(index.all<Race>().size() == builtIn.all<Race>().size(), "a refused file added races");
        return 0;
    }
    for (const auto& overlay : index.all<OverlayAsset>()) OverlayInstance instance(overlay);
    for (const auto& slot : index.all<SlotAsset>()) SlotInstance instance(slot);
    return 0;
}
