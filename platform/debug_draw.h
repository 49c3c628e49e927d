#pragma once
// Debug lines for development tools. The headless engine records them so that tests can look
// at them; they are recorded only in development builds and shown for one frame: every frame
// starts with an empty list (its storage is reused, so drawing allocates nothing once warm).
// The home of the other development drawing too (rays, gizmos).

#include <vector>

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
    // A line from start along direction (its length is the direction's), shown for one frame.
    static void ray(Vector3 start, Vector3 direction, Color color) { line(start, start + direction, color); }
    // Lines drawn since the current frame began (or the last clear), oldest first.
    static const std::vector<DebugLine>& lines();
    static void clear();
};

}  // namespace kelo
