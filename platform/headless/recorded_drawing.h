#pragma once
// The debug lines and editor overlay shapes as the headless host records them.

#include <vector>

#include "platform/debug_draw.h"

namespace kelo {

class RecordedDebugLines {
public:
    // Lines drawn since the current frame began (or the last clear), oldest first.
    static const std::vector<DebugLine>& lines();
    static void clear();
};

class RecordedGizmos {
public:
    // Shapes drawn since the last clear, oldest first; the storage is reused after a clear.
    static const std::vector<GizmoShape>& shapes();
    // Forgets the shapes and sets the colour back to white.
    static void clear();
};

}  // namespace kelo
