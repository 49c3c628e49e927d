#pragma once
// Loading avatar assets from JSON: the built-in set compiled into the game, or a folder of the
// player's own files.
//
// A file is one JSON object whose members are lists of assets: "rigs", "slots", "overlays",
// "dna", "animatorControllers", "colorTables", "races", "wardrobeRecipes" and
// "wardrobeCollections". An asset may refer to assets of the same load or to assets already
// in the index. Races name their DNA converter, which must be registered in the index first.

#include <filesystem>
#include <stdexcept>
#include <string>
#include <vector>

#include "platform/avatar/asset_index.h"

namespace kelo {

// A file that cannot be loaded; the message names the file and the entry.
class AssetLoadError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

struct AssetDocument {
    std::string fileName;
    std::string text;
};

// Reads every document and adds its assets to the index. Throws AssetLoadError, adding
// nothing, when a document does not parse, has an unknown member, names an asset that neither
// the load nor the index holds, or has two bone names of one hash (across every rig and slot).
void loadAssets(const std::vector<AssetDocument>& documents, AssetIndex& index = AssetIndex::instance());

// The built-in files, in file-name order.
std::vector<AssetDocument> builtInAssetDocuments();
// Loads the built-in assets (once per process; later calls do nothing unless the index was
// cleared since).
void loadBuiltInAssets();
// Loads every .json file of the folder that is a regular file (or a symlink to one), in file-name
// order; FIFOs, devices and folders of that name are passed over. Throws AssetLoadError when the
// folder or a file cannot be read, or a file holds more than maxFileBytes.
void loadAssetFolder(const std::filesystem::path& folder, size_t maxFileBytes = size_t(16) << 20);

}  // namespace kelo
