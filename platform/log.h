#pragma once
// The engine's log.
//
// Every line has a level and a text. The headless host keeps every line so that tests can
// assert the exact texts the game writes (platform/headless/recorded_log.h), and echoes them to
// standard error when echo is on (off by default, `kelo` turns it on for its verbose mode).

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
    // Whether lines are also shown on standard error.
    static void setEcho(bool on);
};

}  // namespace kelo
