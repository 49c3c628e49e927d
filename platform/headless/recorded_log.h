#pragma once
// The headless host keeps every line written to the log, so that tests and tools can look at
// the exact texts the game writes.

#include <string_view>
#include <vector>

#include "platform/log.h"

namespace kelo {

class RecordedLog {
public:
    // Everything written since the last clear, oldest first.
    static const std::vector<LogLine>& lines();
    static void clear();
    // True when a line of exactly this level and text was written since the last clear.
    static bool contains(LogLevel level, std::string_view text);
};

}  // namespace kelo
