#include "cli/command_line.h"

#include <CLI/CLI.hpp>
#include <map>
#include <ostream>

#include "avatar/record_format_error.h"
#include "platform/log.h"

namespace kelo::cli {

namespace {

std::map<std::string, CommandGroup>& groups() {
    static std::map<std::string, CommandGroup> registered;
    return registered;
}

// CLI11's messages may span lines; the command's contract is one line.
std::string oneLine(std::string text) {
    for (char& c : text) {
        if (c == '\n' || c == '\r') c = ' ';
    }
    while (!text.empty() && text.back() == ' ') text.pop_back();
    return text;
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
