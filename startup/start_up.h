#pragma once
// Getting the game's avatar data ready, in the one order that works: the body-shape converters
// are registered with the asset index first, because the races of every asset file name them,
// then the assets are loaded. The command, the tests, the benchmarks and the fuzz targets all
// start this way; a game calls it once before its first avatar is built.

#include <cstddef>
#include <filesystem>

namespace kelo {

// Registers the converters and loads the built-in assets. A second call does nothing while the
// index still holds them; after the index was cleared it loads them again.
void startUp();

// Registers the converters and loads the .json files of the player's own asset folder in place
// of the built-in assets: the asset index is emptied first, so every call starts afresh. Throws
// AssetLoadError (assets/asset_loader.h) when the folder cannot be read or a file is refused
// (one larger than maxFileBytes among them); the index then holds the converters and nothing of
// the folder.
void startUp(const std::filesystem::path& assetFolder, size_t maxFileBytes = size_t(16) << 20);

}  // namespace kelo
