#pragma once
// The debug lines of the current frame, as the headless host records them.

#include <vector>

#include "platform/debug_draw.h"

namespace kelo {

class RecordedDebugLines {
public:
    // Lines drawn since the current frame began (or the last clear), oldest first.
    static const std::vector<DebugLine>& lines();
    static void clear();
};

}  // namespace kelo
