#pragma once
// Where the headless host sends the links the game opens (Application::openUrl): by default to
// the system's handler, xdg-open, started directly with the URL as its one argument, never
// through a shell. Tests put a launcher of their own in its place.

#include <functional>
#include <string>

namespace kelo {

class LinkLauncher {
public:
    // Opens a URL: returns false when the handler could not be started.
    using Launch = std::function<bool(const std::string& url)>;

    // Replaces the launcher; an empty one restores xdg-open.
    static void replace(Launch launch);
};

}  // namespace kelo
