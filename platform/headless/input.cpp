/*
 * Turns the held flags a script sets into the key and button presses of each frame. ScriptedInput
 * writes held, beginFrame compares it with heldBefore to work out down, and endFrame stores held
 * for the next comparison. The two calls must alternate, because without endFrame a held key would
 * go down again in every frame.
 */
#include "platform/headless/scripted_input.h"

namespace kelo {

void Input::advance(KeyState& k) {
    k.down = k.held && !k.heldBefore;
}

void Input::beginFrame() {
    for (auto& [name, k] : named_) advance(k);
    for (auto& [code, k] : codes_) advance(k);
    for (KeyState& k : mouse_) advance(k);
}

void Input::endFrame() {
    auto settle = [](KeyState& k) {
        // The release comes before held is copied to heldBefore, so a key tapped again for the
        // next frame goes down again.
        if (k.releaseAfterFrame) {
            k.held = false;
            k.releaseAfterFrame = false;
        }
        k.heldBefore = k.held;
        k.down = false;
    };
    for (auto& [name, k] : named_) settle(k);
    for (auto& [code, k] : codes_) settle(k);
    for (KeyState& k : mouse_) settle(k);
}

bool Input::key(std::string_view name) const {
    auto it = named_.find(name);
    return it != named_.end() && it->second.held;
}

bool Input::keyDown(std::string_view name) const {
    auto it = named_.find(name);
    return it != named_.end() && it->second.down;
}

bool Input::keyDown(int keyCode) const {
    auto it = codes_.find(keyCode);
    // A script can store a state for code 0, so the queries have to filter it out themselves.
    return keyCode != 0 && it != codes_.end() && it->second.down;
}

bool Input::keyHeld(int keyCode) const {
    auto it = codes_.find(keyCode);
    return keyCode != 0 && it != codes_.end() && it->second.held;
}

bool Input::anyKeyDown() const {
    for (const auto& [name, k] : named_)
        if (k.down) return true;
    for (const auto& [code, k] : codes_)
        if (k.down && code != 0) return true;
    for (const KeyState& k : mouse_)
        if (k.down) return true;
    return false;
}

float Input::axis(std::string_view name) const {
    auto it = axes_.find(name);
    return it == axes_.end() ? 0.0f : it->second;
}

bool Input::mouseButton(int button) const { return button >= 0 && button < 3 && mouse_[button].held; }
bool Input::mouseButtonDown(int button) const { return button >= 0 && button < 3 && mouse_[button].down; }

void ScriptedInput::setKey(std::string_view name, bool held) {
    auto it = input_.named_.find(name);
    if (it == input_.named_.end()) it = input_.named_.emplace(std::string(name), Input::KeyState{}).first;
    // Only held changes here; keyDown does not see it until the next beginFrame.
    it->second.held = held;
}

void ScriptedInput::setKey(int keyCode, bool held) { input_.codes_[keyCode].held = held; }

void ScriptedInput::tapKey(std::string_view name) {
    setKey(name, true);
    // setKey has just created the entry if it was missing, so find cannot fail.
    input_.named_.find(name)->second.releaseAfterFrame = true;
}

// Tapping a key that was already held in the previous frame gives no new press, since heldBefore
// is true, but still releases it after the frame.
void ScriptedInput::tapKey(int keyCode) {
    Input::KeyState& k = input_.codes_[keyCode];
    k.held = true;
    k.releaseAfterFrame = true;
}

void ScriptedInput::setAxis(std::string_view name, float value) {
    auto it = input_.axes_.find(name);
    if (it == input_.axes_.end())
        input_.axes_.emplace(std::string(name), value);
    else
        it->second = value;
}

void ScriptedInput::setMouseButton(int button, bool held) {
    if (button >= 0 && button < 3) input_.mouse_[button].held = held;
}

}  // namespace kelo
