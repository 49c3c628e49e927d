/*
 * Passes links to a replaceable launcher or, when none is set, to a spawned xdg-open process, and
 * logs an error when the launch fails.
 */
#include "platform/headless/links.h"

#include <spawn.h>
#include <sys/wait.h>

#include <vector>

#include "platform/application.h"
#include "platform/log.h"

extern char** environ;

namespace kelo {
namespace {

struct Links {
    LinkLauncher::Launch launch;
    std::vector<pid_t> launched;  // handler processes not yet reaped
};

Links& links() {
    static Links s;
    return s;
}

// Starts xdg-open with the URL as its only argument; the child is reaped on a later call.
bool spawnSystemHandler(const std::string& url) {
    Links& s = links();
    // waitpid returns 0 while a child still runs, which keeps it listed; finished children are
    // collected here and would otherwise remain as zombies.
    std::erase_if(s.launched, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    // Success means only that the process started; its exit status is not looked at.
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    s.launched.push_back(pid);
    return true;
}

}  // namespace

void LinkLauncher::replace(Launch launch) { links().launch = std::move(launch); }

void Application::openUrl(std::string_view url) {
    // xdg-open would read a leading dash as an option. The test applies to a replaced launcher
    // too.
    if (url.empty() || url.front() == '-') {
        Log::error("Refused to open the link '" + std::string(url) + "'.");
        return;
    }
    const std::string text(url);
    Links& s = links();
    const bool started = s.launch ? s.launch(text) : spawnSystemHandler(text);
    if (!started) Log::error("Could not open the link '" + text + "': the system's handler did not start.");
}

}  // namespace kelo
