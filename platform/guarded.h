#pragma once
// The engine's error boundary around every call it makes into the game.

#include <exception>

#include "platform/log.h"

namespace kelo {

template <class F>
bool guarded(F&& f) {
    try {
        f();
        return true;
    } catch (const std::exception& e) {
        Log::error(e.what());
    } catch (...) {
        Log::error("Unknown error");
    }
    return false;
}

}  // namespace kelo
