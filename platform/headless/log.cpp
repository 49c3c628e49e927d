/*
 * Appends every log line to one process-wide list, which RecordedLog reads back, and also prints
 * it when echo is on.
 */
#include "platform/headless/recorded_log.h"

#include <cstdio>

namespace kelo {
namespace {

struct LogState {
    std::vector<LogLine> lines;
    bool echo = false;
};

LogState& state() {
    static LogState s;
    return s;
}

const char* levelName(LogLevel level) {
    switch (level) {
        case LogLevel::Info: return "info";
        case LogLevel::Warning: return "warning";
        case LogLevel::Error: return "error";
    }
    return "?";
}

}  // namespace

void Log::write(LogLevel level, std::string_view text) {
    LogState& s = state();
    s.lines.push_back({level, std::string(text)});
    // A string_view need not end in a null character, so its length is passed as the precision.
    if (s.echo) std::fprintf(stderr, "[%s] %.*s\n", levelName(level), int(text.size()), text.data());
}

void Log::setEcho(bool on) { state().echo = on; }

const std::vector<LogLine>& RecordedLog::lines() { return state().lines; }
// Clearing drops the lines but leaves the echo setting as it was.
void RecordedLog::clear() { state().lines.clear(); }

bool RecordedLog::contains(LogLevel level, std::string_view text) {
    for (const LogLine& line : state().lines)
        if (line.level == level && line.text == text) return true;
    return false;
}

}  // namespace kelo
