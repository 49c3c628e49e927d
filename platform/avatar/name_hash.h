#pragma once
// The avatar package's name hash: one function for bone names, slot and overlay names, and
// every other name the package keys by number.

#include <cstdint>
#include <string_view>

namespace kelo {

// A 32-bit name key, as the package stores and prints it (signed, printed in decimal).
using NameHash = int32_t;

// 32-bit FNV-1a over the name's bytes. Distinct for every bone name of the built-in rigs; the
// asset loader refuses rigs and slots whose bone names collide.
constexpr NameHash nameHash(std::string_view name) {
    uint32_t h = 2166136261u;
    for (char c : name) {
        h ^= uint32_t(static_cast<unsigned char>(c));
        h *= 16777619u;
    }
    return static_cast<NameHash>(h);
}

}  // namespace kelo
