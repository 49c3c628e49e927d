/*
 * Holds the process-wide application state in one static object and carries scene loads from
 * request to switch. A request is recorded first, then stored as the single pending switch, which
 * the world runs at the end of its frame. A background load joins the same path only once its
 * activation is allowed.
 */
#include "platform/application.h"

#include <algorithm>

#include "platform/log.h"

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

}  // namespace

void Application::reset() {
    AppState& s = app();
    s.quitRequested = false;
    s.scenes.clear();
    s.requests.clear();
    s.loaded = -1;
    // With the pending switch cleared, an end-of-frame callback already registered finds no
    // matching world and does nothing.
    s.pending = {};
    s.resources.clear();
}

void Application::quit() { app().quitRequested = true; }
bool Application::quitRequested() { return app().quitRequested; }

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
    // The pending switch is taken out and cleared before anything is built, so a builder that
    // itself requests a load files a new switch that is not wiped afterwards.
    PendingSwitch pending = std::move(s.pending);
    s.pending = {};
    // The index is checked again because the scene list can be replaced between the request and
    // the end of the frame.
    if (pending.world != &world || pending.buildIndex < 0 || pending.buildIndex >= int(s.scenes.size())) return;
    world.unloadScene();
    s.loaded = pending.buildIndex;
    // The load counts as done before the builder runs, so code called from the builder already
    // sees progress 1.
    if (pending.load) pending.load->done_ = true;
    // Copy the builder: building may change the build list.
    auto build = s.scenes[size_t(pending.buildIndex)].build;
    if (build) build(world);
}

void Application::requestSwitch(World& world, int buildIndex, std::shared_ptr<SceneLoad> load) {
    AppState& s = app();
    // A later request in the same world replaces the pending one without registering a second
    // callback. Loading 1 and then 2 in one frame records both requests, but only scene 2 is
    // built.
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
    // An unknown name is recorded as -1, so failed requests show up in sceneRequests too.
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
    // The pending switch shares ownership of the load, keeping it alive until the switch even if
    // the caller drops its pointer. Repeated calls return above and request nothing more.
    Application::requestSwitch(*world_, buildIndex_, shared_from_this());
}

void Application::addResource(std::string name, SceneObject& object) {
    auto& resources = app().resources;
    for (Resource& r : resources) {
        if (r.name == name) {
            // Registering a name again swaps the object in place, so each name has one entry.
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

}  // namespace kelo
