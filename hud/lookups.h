#pragma once
// Checked lookups the HUD components share: list entries by index and the components a panel
// or button must carry. Each throws ConfigurationError naming what was missing, which ends the
// current callback with a logged error.

#include <string>
#include <string_view>
#include <vector>

#include "platform/animator.h"
#include "platform/scene.h"
#include "platform/ui.h"

namespace kelo::hud {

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

inline Animator& animatorOn(const SceneObject& object) { return componentOn<Animator>(object, "animator"); }
inline CanvasGroup& canvasGroupOn(const SceneObject& object) { return componentOn<CanvasGroup>(object, "canvas group"); }

}  // namespace kelo::hud
