#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <map>
#include <new>
#include <ostream>

#include "avatar/record_format_error.h"
#include "platform/log.h"

namespace kelo::cli {

namespace {

std::map<std::string, CommandGroup>& groups() {
    static std::map<std::string, CommandGroup> registered;
    return registered;
}

// The longest error line kelo prints; messages quote only short excerpts, so this only guards
// against a message that quotes outside text whole.
constexpr size_t kMaxErrorLine = 512;

// The command's contract is one short, printable line: line breaks (CLI11's messages may span
// lines) become spaces, other control characters and bytes beyond ASCII (a file name is outside
// text too) are escaped as \xNN, and the line is cut at kMaxErrorLine bytes.
std::string oneLine(std::string_view text) {
    std::string line;
    for (char c : text) {
        auto byte = static_cast<unsigned char>(c);
        if (c == '\n' || c == '\r') {
            line += ' ';
        } else if (byte < 0x20 || byte >= 0x7F) {
            const char* digits = "0123456789ABCDEF";
            line += "\\x";
            line += digits[byte >> 4];
            line += digits[byte & 15];
        } else {
            line += c;
        }
        if (line.size() >= kMaxErrorLine) {
            line += "...";
            break;
        }
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    return line;
}

// Parses and runs the command; its exit status.
int parseAndRun(CLI::App& app, int argc, const char* const* argv, Io io) {
    try {
        app.parse(argc, argv);
        if (app.get_subcommands().empty()) io.out << app.help();
        return kExitSuccess;
    } catch (const CLI::CallForHelp&) {
        io.out << app.help();
        return kExitSuccess;
    } catch (const CLI::CallForAllHelp&) {
        io.out << app.help("", CLI::AppFormatMode::All);
        return kExitSuccess;
    } catch (const CLI::ParseError& e) {
        io.err << "kelo: " << oneLine(e.what()) << "\n";
        return kExitUsage;
    } catch (const UsageError& e) {
        io.err << "kelo: " << oneLine(e.what()) << "\n";
        return kExitUsage;
    } catch (const InvalidInputError& e) {
        io.err << "kelo: " << oneLine(e.what()) << "\n";
        return kExitInvalidInput;
    } catch (const RecordFormatError& e) {
        io.err << "kelo: " << oneLine(e.what()) << "\n";
        return kExitInvalidInput;
    } catch (const std::bad_alloc&) {
        // Readers keep their memory in proportion to their input; this is the last line of defence.
        io.err << "kelo: out of memory\n";
        return kExitInvalidInput;
    }
}

}  // namespace

bool registerCommandGroup(const char* name, CommandGroup group) {
    groups()[name] = group;
    return true;
}

int runCommandLine(int argc, const char* const* argv, Io io) {
    CLI::App app("kelo runs the game's own code headless: avatar records, body shape, crowds, demo.", "kelo");
    app.require_subcommand(0, 1);
    app.add_flag_callback("-v,--verbose", [] { Log::setEcho(true); }, "Echo the engine's log to standard error");
    app.add_option("--max-input", io.maxInput,
                   "Refuse input larger than this, before reading it whole (bytes, or with a unit: 64KiB, 16MiB)")
        ->transform(CLI::AsSizeValue(true))
        ->capture_default_str();
    // Options of the whole command may also follow the subcommand: kelo avatar show --max-input 1MiB.
    app.fallthrough();
    for (const auto& [name, group] : groups()) group(app, io);

    int status = parseAndRun(app, argc, argv, io);
    // Bytes that standard output refused are lost: that is a failure, whatever the command did.
    io.out.flush();
    if (!io.out) {
        io.err << "kelo: cannot write to standard output\n";
        return kExitUsage;
    }
    return status;
}

}  // namespace kelo::cli
