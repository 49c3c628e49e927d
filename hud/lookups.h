#pragma once
// The components a HUD panel or button must carry, looked up with a clear error when missing.

#include "platform/animator.h"
#include "platform/checked.h"
#include "platform/ui.h"

namespace kelo::hud {

inline Animator& animatorOn(const SceneObject& object) { return componentOn<Animator>(object, "animator"); }
inline CanvasGroup& canvasGroupOn(const SceneObject& object) { return componentOn<CanvasGroup>(object, "canvas group"); }

}  // namespace kelo::hud
