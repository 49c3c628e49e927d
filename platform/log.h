#pragma once
// The engine's log.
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

}  // namespace kelo
