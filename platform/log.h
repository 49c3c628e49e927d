#pragma once
// The engine's log and the process-wide build flags.
//
// The log keeps every line with its level so that tests can assert the exact texts the game
// writes. Lines are also echoed to standard error when echo is on (off by default, `kelo`
// turns it on for its verbose mode).

#include <string>
#include <string_view>
#include <vector>

namespace kelo {

enum class LogLevel { Info, Warning, Error };

struct LogLine {
    LogLevel level;
    std::string text;
};

class Log {
public:
    static void info(std::string_view text) { write(LogLevel::Info, text); }
    static void warning(std::string_view text) { write(LogLevel::Warning, text); }
    static void error(std::string_view text) { write(LogLevel::Error, text); }
    static void write(LogLevel level, std::string_view text);

    // Everything written since the last clear, oldest first.
    static const std::vector<LogLine>& lines();
    static void clear();
    // True when a line of exactly this level and text was written since the last clear.
    static bool contains(LogLevel level, std::string_view text);
    static void setEcho(bool on);
};

// Settings of the headless engine that the game branches on. Tests switch them freely;
// every flag is process-wide and survives scene loads.
struct EngineFlags {
    bool developmentBuild = true;  // also called the debug build
    bool editor = false;           // gizmo, reset and error-check hooks run only here
    bool runningGame = true;       // playing, as opposed to editing or previewing
    bool android = false;          // the build targets Android devices
};

EngineFlags& engineFlags();

}  // namespace kelo
