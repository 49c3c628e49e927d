#pragma once
// The application: quitting, opening links, the build's scenes and scene loading, resources,
// and Android runtime permissions. All of it is process-wide.
//
// Safety: a URL is handed to the system's handler (xdg-open) as one argument of a directly
// started process, never through a shell; and a scene is only ever loaded from the build's
// list of scenes, a name being looked up in that list and never used as a path.

#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "platform/world.h"

namespace kelo {

// One scene of the build: its name and what builds its objects in a world.
struct BuildScene {
    std::string name;
    std::function<void(World&)> build;
};

// A scene loading in the background. It stays at progress 0.9 with its activation held back
// until allowActivation; the switch then happens at the end of that frame. It belongs to the
// world it was started in and must not outlive it; it is always held by shared pointer.
class SceneLoad : public std::enable_shared_from_this<SceneLoad> {
public:
    SceneLoad(World& world, int buildIndex) : world_(&world), buildIndex_(buildIndex) {}

    int buildIndex() const { return buildIndex_; }
    bool activationAllowed() const { return allowed_; }
    // Lets the scene activate; the switch happens at the end of the current frame.
    void allowActivation();
    // 0.9 while activation is held back, 1 once the scene is active.
    float progress() const { return done_ ? 1.0f : 0.9f; }
    bool isDone() const { return done_; }

private:
    friend class Application;
    World* world_;
    int buildIndex_;
    bool allowed_ = false;
    bool done_ = false;
};

class Application {
public:
    // Forgets the quit request, the recorded requests and the build's scenes.
    static void reset();

    // --- quitting --------------------------------------------------------------------------
    // Asks the application to end; the host loop (the `kelo` command, a game) sees the request.
    static void quit();
    static bool quitRequested();

    // --- links -----------------------------------------------------------------------------
    // Opens the URL with the system's default handler: xdg-open is started directly (no shell)
    // with the URL as its one argument. An empty URL, or one beginning with "-" (which the
    // handler would read as an option), is refused with a logged error, as is a failed start.
    // (The headless host's launcher can be replaced: platform/headless/links.h.)
    static void openUrl(std::string_view url);

    // --- scenes ----------------------------------------------------------------------------
    // The build's scenes, by build index.
    static void setBuildScenes(std::vector<BuildScene> scenes);
    static int sceneCount();
    // The build index of a scene name (exact match), or -1.
    static int buildIndexOf(std::string_view name);
    // The build index of the scene loaded last, -1 before any.
    static int loadedScene();
    // Build indices of every load requested, in order, since the last reset (tests).
    static const std::vector<int>& sceneRequests();

    // Loads the scene at once: at the end of the current frame the world unloads its scene and
    // builds this one. Every request is made; when several fall in one frame the last wins.
    // An index outside the build is logged as an error and changes nothing.
    static void loadScene(World& world, int buildIndex);
    // Starts loading the named scene in the background with its activation held back. A name
    // that is not in the build's list is logged as an error and gives null.
    static std::shared_ptr<SceneLoad> loadSceneInBackground(World& world, std::string_view name);

    // --- resources -------------------------------------------------------------------------
    // Registers a template object under a resource name (it should be kept across loads).
    static void addResource(std::string name, SceneObject& object);
    // The resource object with that name; null, with a logged warning, when there is none.
    static SceneObject* loadResource(std::string_view name);

private:
    friend class SceneLoad;
    static void requestSwitch(World& world, int buildIndex, std::shared_ptr<SceneLoad> load);
    static void performSwitch(World& world);
};

// Android runtime permissions. A request shows the system's dialog and returns at once: the
// answer is not awaited. The headless host answers from its emulated device
// (platform/headless/emulated_android.h), which records every check and request.
class AndroidPermissions {
public:
    static bool hasUserAuthorizedPermission(std::string_view permission);
    static void requestUserPermission(std::string_view permission);
};

inline constexpr std::string_view kReadExternalStorage = "android.permission.READ_EXTERNAL_STORAGE";
inline constexpr std::string_view kWriteExternalStorage = "android.permission.WRITE_EXTERNAL_STORAGE";

}  // namespace kelo
