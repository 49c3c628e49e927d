#pragma once
// Debug lines for development tools, drawn only in development builds and shown for one frame,
// and the editor's overlay (gizmos), drawn whatever the flags: the editor calls the overlay hooks
// only while editing, and the hooks check the flags themselves. The headless host records both
// so that tests can look at them (platform/headless/recorded_drawing.h): every frame starts with
// an empty list of lines whose storage is reused, so drawing allocates nothing once warm.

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
    // Called by the world at the start of every frame: the previous frame's lines go.
    static void beginFrame();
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
};

}  // namespace kelo
