#include "platform/application.h"

#include <spawn.h>
#include <sys/wait.h>

#include <algorithm>

#include "platform/log.h"

extern char** environ;

namespace kelo {
namespace {

struct PendingSwitch {
    World* world = nullptr;  // compared only, never followed: the switch runs inside that world
    int buildIndex = -1;
    std::shared_ptr<SceneLoad> load;
    bool scheduled = false;
};

struct Resource {
    std::string name;
    Ref<SceneObject> object;
};

struct AppState {
    bool quitRequested = false;
    Application::UrlLauncher launcher;
    std::vector<pid_t> launched;  // handler processes not yet reaped
    std::vector<BuildScene> scenes;
    std::vector<int> requests;
    int loaded = -1;
    PendingSwitch pending;
    std::vector<Resource> resources;
};

AppState& app() {
    static AppState s;
    return s;
}

struct PermissionState {
    std::vector<std::string> granted, checks, requests;
};

PermissionState& permissions() {
    static PermissionState s;
    return s;
}

// Starts xdg-open with the URL as its only argument; the child is reaped on a later call.
bool spawnSystemHandler(const std::string& url) {
    AppState& s = app();
    std::erase_if(s.launched, [](pid_t pid) { return waitpid(pid, nullptr, WNOHANG) != 0; });
    char program[] = "xdg-open";
    std::string argument = url;
    char* argv[] = {program, argument.data(), nullptr};
    pid_t pid = 0;
    if (posix_spawnp(&pid, program, nullptr, nullptr, argv, environ) != 0) return false;
    s.launched.push_back(pid);
    return true;
}

}  // namespace

void Application::reset() {
    AppState& s = app();
    s.quitRequested = false;
    s.launcher = nullptr;
    s.scenes.clear();
    s.requests.clear();
    s.loaded = -1;
    s.pending = {};
    s.resources.clear();
}

void Application::quit() { app().quitRequested = true; }
bool Application::quitRequested() { return app().quitRequested; }

void Application::openUrl(std::string_view url) {
    if (url.empty() || url.front() == '-') {
        Log::error("Refused to open the link '" + std::string(url) + "'.");
        return;
    }
    const std::string text(url);
    AppState& s = app();
    const bool started = s.launcher ? s.launcher(text) : spawnSystemHandler(text);
    if (!started) Log::error("Could not open the link '" + text + "': the system's handler did not start.");
}

void Application::setUrlLauncher(UrlLauncher launcher) { app().launcher = std::move(launcher); }

void Application::setBuildScenes(std::vector<BuildScene> scenes) { app().scenes = std::move(scenes); }
int Application::sceneCount() { return int(app().scenes.size()); }
int Application::loadedScene() { return app().loaded; }
const std::vector<int>& Application::sceneRequests() { return app().requests; }

int Application::buildIndexOf(std::string_view name) {
    const auto& scenes = app().scenes;
    for (size_t i = 0; i < scenes.size(); ++i)
        if (scenes[i].name == name) return int(i);
    return -1;
}

void Application::performSwitch(World& world) {
    AppState& s = app();
    PendingSwitch pending = std::move(s.pending);
    s.pending = {};
    if (pending.world != &world || pending.buildIndex < 0 || pending.buildIndex >= int(s.scenes.size())) return;
    world.unloadScene();
    s.loaded = pending.buildIndex;
    if (pending.load) pending.load->done_ = true;
    // Copy the builder: building may change the build list.
    auto build = s.scenes[size_t(pending.buildIndex)].build;
    if (build) build(world);
}

void Application::requestSwitch(World& world, int buildIndex, std::shared_ptr<SceneLoad> load) {
    AppState& s = app();
    const bool scheduled = s.pending.scheduled && s.pending.world == &world;
    s.pending = {&world, buildIndex, std::move(load), true};
    if (!scheduled) world.atEndOfFrame(&Application::performSwitch);
}

void Application::loadScene(World& world, int buildIndex) {
    AppState& s = app();
    s.requests.push_back(buildIndex);
    if (buildIndex < 0 || buildIndex >= int(s.scenes.size())) {
        Log::error("Scene with build index " + std::to_string(buildIndex) +
                   " couldn't be loaded because it is not in the build's scene list.");
        return;
    }
    requestSwitch(world, buildIndex, nullptr);
}

std::shared_ptr<SceneLoad> Application::loadSceneInBackground(World& world, std::string_view name) {
    const int index = buildIndexOf(name);
    app().requests.push_back(index);
    if (index < 0) {
        Log::error("Scene '" + std::string(name) + "' couldn't be loaded because it is not in the build's scene list.");
        return nullptr;
    }
    return std::make_shared<SceneLoad>(world, index);
}

void SceneLoad::allowActivation() {
    if (allowed_) return;
    allowed_ = true;
    Application::requestSwitch(*world_, buildIndex_, shared_from_this());
}

void Application::addResource(std::string name, SceneObject& object) {
    auto& resources = app().resources;
    for (Resource& r : resources) {
        if (r.name == name) {
            r.object = object;
            return;
        }
    }
    resources.push_back({std::move(name), object});
}

SceneObject* Application::loadResource(std::string_view name) {
    for (const Resource& r : app().resources)
        if (r.name == name && r.object) return r.object.get();
    Log::warning("The resource '" + std::string(name) + "' could not be found.");
    return nullptr;
}

// --- permissions ------------------------------------------------------------------------------

bool AndroidPermissions::hasUserAuthorizedPermission(std::string_view permission) {
    PermissionState& s = permissions();
    s.checks.emplace_back(permission);
    return std::find(s.granted.begin(), s.granted.end(), permission) != s.granted.end();
}

void AndroidPermissions::requestUserPermission(std::string_view permission) {
    permissions().requests.emplace_back(permission);
}

void AndroidPermissions::grant(std::string_view permission) { permissions().granted.emplace_back(permission); }

void AndroidPermissions::reset() { permissions() = {}; }
const std::vector<std::string>& AndroidPermissions::checks() { return permissions().checks; }
const std::vector<std::string>& AndroidPermissions::requests() { return permissions().requests; }

}  // namespace kelo
