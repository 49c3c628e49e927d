#pragma once
// The open/closed toggle that several HUD components share.

#include <string_view>

#include "platform/animator.h"

namespace kelo::hud {

// Plays `closeState` and clears `isOpen` when it is set; otherwise plays `openState` and sets it.
inline void toggleState(Animator& animator, bool& isOpen, std::string_view openState, std::string_view closeState) {
    if (isOpen) {
        animator.play(closeState);
        isOpen = false;
    } else {
        animator.play(openState);
        isOpen = true;
    }
}

}  // namespace kelo::hud
