#pragma once
// The `kelo` command line: groups of subcommands ("avatar", ...) that register themselves, and
// the one place that turns their failures into a message and an exit status.
//
// Adding a group is one file: define `void addXCommands(CLI::App&, Io&)` and register it with
//   static const bool registered = registerCommandGroup("x", addXCommands);

#include <cstddef>
#include <iosfwd>
#include <stdexcept>
#include <string>

namespace CLI {
class App;
}

namespace kelo::cli {

// The largest input a command reads unless --max-input says otherwise: an avatar record is a few
// kilobytes.
inline constexpr size_t kDefaultMaxInput = size_t(16) << 20;

// The streams a run reads and writes, and its limits. Commands write to `out` only once their work
// succeeded.
struct Io {
    std::istream& in;
    std::ostream& out;
    std::ostream& err;
    // The descriptor behind `in` when it is the process's standard input, else -1. Reading through
    // it tells a folder or a failing device on standard input apart from empty input.
    int inDescriptor = -1;
    // Input beyond this many bytes is refused before it is read whole (--max-input).
    size_t maxInput = kDefaultMaxInput;
};

// Exit statuses of every command.
inline constexpr int kExitSuccess = 0;
inline constexpr int kExitInvalidInput = 1;  // the input was read but is not a valid record
inline constexpr int kExitUsage = 2;         // a wrong command line, or a file that cannot be opened

// A wrong command line or a file that cannot be opened or written: exit 2.
class UsageError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Input that was read but is not valid: exit 1.
class InvalidInputError : public std::runtime_error {
public:
    using std::runtime_error::runtime_error;
};

// Adds a group's subcommands to the application; callbacks may throw the errors above or the
// records' own RecordFormatError (exit 1).
using CommandGroup = void (*)(CLI::App& app, Io& io);

// Registers a group under its name (groups are added in name order); returns true.
bool registerCommandGroup(const char* name, CommandGroup group);

// Parses and runs one command line. Help goes to `out` (exit 0); any failure is one line on
// `err` beginning with "kelo: ", with exit status 1 or 2. An `out` that refuses the bytes is a
// failure too ("kelo: cannot write to standard output", exit 2).
int runCommandLine(int argc, const char* const* argv, Io io);

}  // namespace kelo::cli
