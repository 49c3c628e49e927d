#pragma once
// Debug lines for development tools, drawn only in development builds and shown for one frame.
// The headless host records them so that tests can look at them
// (platform/headless/recorded_debug_lines.h): every frame starts with an empty list whose
// storage is reused, so drawing allocates nothing once warm. The home of the other development
// drawing too (rays, gizmos).

#include "platform/math.h"

namespace kelo {

struct DebugLine {
    Vector3 start;
    Vector3 end;
    Color color;
};

class DebugDraw {
public:
    // A line from start to end, shown for one frame.
    static void line(Vector3 start, Vector3 end, Color color);
    // Called by the world at the start of every frame: the previous frame's lines go.
    static void beginFrame();
};

}  // namespace kelo
