#pragma once
// Checked accessors for configuration that the scene sets: list entries by index and the
// components an object must carry. Each throws ConfigurationError naming what was missing, which
// ends the current callback with a logged error.

#include <string>
#include <string_view>
#include <vector>

#include "platform/scene.h"

namespace kelo {

// Entry `index` of `list`; an index outside the list throws.
template <class T>
const T& entryAt(const std::vector<T>& list, int index, std::string_view listName) {
    if (index < 0 || size_t(index) >= list.size())
        throw ConfigurationError("Index " + std::to_string(index) + " is outside " + std::string(listName) + " (" +
                                 std::to_string(list.size()) + " entries).");
    return list[size_t(index)];
}

// The component of type T on the object; throws when there is none.
template <class T>
T& componentOn(const SceneObject& object, std::string_view kind) {
    if (T* found = object.getComponent<T>()) return *found;
    throw ConfigurationError(std::string(object.name()) + " has no " + std::string(kind) + ".");
}

}  // namespace kelo
