#pragma once
// The touch-input package: what the player holds and touches, as the game reads it.
//
// The headless host is scripted (platform/headless/scripted_input.h): tests and tools set what
// is held before a frame; the engine works out what went down that frame. Named keys are the on-screen controls of the touch-input package, key codes the
// keyboard (49–52 are the main-row keys 1 to 4, 102 F, 107 K, 115 S; code 0 is none and never
// goes down). Axes and touches keep their values until set again.

#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "platform/math.h"

namespace kelo {

enum class TouchPhase : int { Began = 0, Moved = 1, Stationary = 2, Ended = 3, Cancelled = 4 };

struct Touch {
    int fingerId = 0;
    int phase = int(TouchPhase::Began);  // other numbers can occur and are passed on unchanged
    Vector2 position;                    // pixels
    Vector2 deltaPosition;               // pixels since the previous frame
};

class Input {
public:
    // --- what the game reads -------------------------------------------------------------
    bool key(std::string_view name) const;
    bool keyDown(std::string_view name) const;
    bool keyDown(int keyCode) const;
    bool keyHeld(int keyCode) const;
    // A key, key code or mouse button went down this frame (touches do not count).
    bool anyKeyDown() const;
    // 0 for a name that was never set.
    float axis(std::string_view name) const;
    bool mouseButton(int button) const;
    bool mouseButtonDown(int button) const;
    int touchCount() const { return int(touches_.size()); }
    const Touch& touch(int index) const { return touches_.at(size_t(index)); }
    const std::vector<Touch>& touches() const { return touches_; }
    Vector2 mousePosition() const { return mousePosition_; }

    // Called by the world at the start and end of every frame.
    void beginFrame();
    void endFrame();

private:
    friend class ScriptedInput;

    struct KeyState {
        bool held = false;
        bool heldBefore = false;
        bool down = false;
        bool releaseAfterFrame = false;
    };
    struct StringHash {
        using is_transparent = void;
        size_t operator()(std::string_view s) const { return std::hash<std::string_view>{}(s); }
    };
    using NamedKeys = std::unordered_map<std::string, KeyState, StringHash, std::equal_to<>>;

    static void advance(KeyState& k);

    NamedKeys named_;
    std::unordered_map<int, KeyState> codes_;
    KeyState mouse_[3];
    std::unordered_map<std::string, float, StringHash, std::equal_to<>> axes_;
    std::vector<Touch> touches_;
    Vector2 mousePosition_;
};

}  // namespace kelo
