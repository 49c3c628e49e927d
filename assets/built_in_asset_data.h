#pragma once
// The JSON files of assets/ as compiled into the library (generated at build time).

#include <cstddef>

namespace kelo {

struct BuiltInAssetFile {
    const char* name;  // file name, e.g. "races.json"
    const unsigned char* data;
    size_t size;
};

extern const BuiltInAssetFile kBuiltInAssetFiles[];
extern const size_t kBuiltInAssetFileCount;

}  // namespace kelo
