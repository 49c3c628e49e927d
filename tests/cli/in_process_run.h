// Runs kelo's command line in the test's own process, with its standard streams captured.
#pragma once

#include <sstream>
#include <string>
#include <vector>

#include "cli/command_line.h"

namespace kelo {

struct CommandRun {
    int status = -1;
    std::string out;
    std::string err;
};

// `args` are the words after "kelo", e.g. {"crowd", "--count", "3"}.
inline CommandRun runKelo(std::vector<std::string> args, const std::string& input = {}) {
    args.insert(args.begin(), "kelo");
    std::vector<const char*> argv;
    for (const std::string& a : args) argv.push_back(a.c_str());
    std::istringstream in(input);
    std::ostringstream out, err;
    CommandRun run;
    run.status = cli::runCommandLine(int(argv.size()), argv.data(), {in, out, err});
    run.out = out.str();
    run.err = err.str();
    return run;
}

}  // namespace kelo
