#pragma once
// Debug lines for development tools. The headless engine records them so that tests can look
// at them; they are recorded only in development builds and shown for one frame: every frame
// starts with an empty list (its storage is reused, so drawing allocates nothing once warm).
// Editor overlay drawing (Gizmos) is recorded the same way, whatever the flags: the editor
// calls the overlay hooks only while editing, and the hooks check the flags themselves.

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
    // Lines drawn since the current frame began (or the last clear), oldest first.
    static const std::vector<DebugLine>& lines();
    static void clear();
};

// One shape of the editor overlay, in the colour that was current when it was drawn.
struct GizmoShape {
    enum class Kind { SolidSphere, SolidBox };
    Kind kind;
    Vector3 center;
    Vector3 size;  // a box's size (components may be 0 or negative); a sphere's radius in x
    Color color;
};

// The scene editor's overlay: a current colour and solid shapes in world space.
class Gizmos {
public:
    // The colour of the shapes drawn next; white until set.
    static void setColor(Color color);
    static Color color();
    static void drawSphere(Vector3 center, float radius);
    static void drawCube(Vector3 center, Vector3 size);
    // Shapes drawn since the last clear, oldest first; the storage is reused after a clear.
    static const std::vector<GizmoShape>& shapes();
    // Forgets the shapes and sets the colour back to white.
    static void clear();
};

}  // namespace kelo
