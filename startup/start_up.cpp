/*
 * Runs converter registration and then asset loading, from the built-in set or from a folder.
 */
#include "startup/start_up.h"

#include "assets/asset_loader.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "platform/avatar/asset_index.h"

namespace kelo {

void startUp() {
    registerHumanoidConverters();
    loadBuiltInAssets();
}

void startUp(const std::filesystem::path& assetFolder, size_t maxFileBytes) {
    // Comes before the registration, or it would empty out the converters too.
    AssetIndex::instance().clear();
    registerHumanoidConverters();
    loadAssetFolder(assetFolder, maxFileBytes);
}

}  // namespace kelo
