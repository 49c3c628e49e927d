#pragma once
// Scripted input for the headless host: tests and tools set what the player holds and touches
// before a frame, and the world's input works out what went down in it.

#include <string_view>
#include <vector>

#include "platform/input.h"
#include "platform/world.h"

namespace kelo {

class ScriptedInput {
public:
    explicit ScriptedInput(Input& input) : input_(input) {}
    explicit ScriptedInput(World& world) : input_(world.input()) {}

    void setKey(std::string_view name, bool held);
    void setKey(int keyCode, bool held);
    // Held for the next frame only: it goes down in that frame and is released after it.
    void tapKey(std::string_view name);
    void tapKey(int keyCode);
    void setAxis(std::string_view name, float value);
    void setMouseButton(int button, bool held);
    void setMousePosition(Vector2 position) { input_.mousePosition_ = position; }
    void setTouches(std::vector<Touch> touches) { input_.touches_ = std::move(touches); }
    void clearTouches() { input_.touches_.clear(); }

private:
    Input& input_;
};

}  // namespace kelo
