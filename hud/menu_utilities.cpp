/*
 * Gives menu and screen objects their behaviour: most components here stand alone and answer a
 * frame, a click or a drag by writing to a material, an animator, a transform or an engine
 * service. The loading screen is the part that works across calls. LoadScene starts a background
 * load and hands it to the LoadingScreenProgress on one screen object shared by the whole game.
 * That component's frame update then reports progress, lets the scene activate, and at the end
 * drops the load and hides the screen.
 */
#include "hud/menu_utilities.h"

#include <cmath>

#include "platform/engine_flags.h"
#include "platform/log.h"
#include "platform/world.h"

namespace kelo {
namespace {

constexpr int kKeyOne = 49;
constexpr int kKeyTwo = 50;
constexpr int kKeyS = 115;

// Throws an error that names the unset field, so a material forgotten in the scene can be traced
// to its component.
Material& materialOf(const MaterialRef& material, std::string_view field) {
    if (!material) throw MissingReferenceError("No material is set in " + std::string(field) + ".");
    return *material;
}

struct LoadingScreenState {
    std::string templateName = "Loading Screen";
    Ref<SceneObject> instance;
};

// LoadingScreen::operation returns a reference, so its "no load" answer needs a null pointer that
// outlives the call; a temporary would dangle.
const std::shared_ptr<SceneLoad> kNoLoad;

// Built on first use, so code that runs during static initialisation can already reach the
// template name.
LoadingScreenState& loadingScreen() {
    static LoadingScreenState s;
    return s;
}

// The player's answer is not waited for or reported back to the caller.
void requestPermissionUnlessGranted(std::string_view permission) {
    if (!AndroidPermissions::hasUserAuthorizedPermission(permission)) AndroidPermissions::requestUserPermission(permission);
}

}  // namespace

void LUI_BrightnessAdjustment::bAdj(float) {
    const float v = Brightness->value();
    RenderSettings::setAmbientLight({v, v, v, 1});
}

// --- LUI_DissolveEdge -------------------------------------------------------------------------

void LUI_DissolveEdge::onStart() {
    playedOnce = false;
    // Replaces any dissolveValue set in the scene: fading out counts down from 1, fading in counts
    // up from 0.
    dissolveValue = fadingOut ? 1.0f : 0.0f;
}

void LUI_DissolveEdge::onUpdate() {
    if (!playedOnce) {
        // A speed of zero (or below, or not a number) ends the transition at the first frame
        // that time passes, on its end value; a paused frame never advances it.
        const float dt = world().deltaTime();
        // With animationSpeed 5 and a frame of 0.02 s the step is 0.004, so the whole range takes
        // about 250 frames, or 5 seconds.
        const float step = dt == 0 ? 0.0f : animationSpeed > 0 ? dt / animationSpeed : 1.0f;
        if (fadingOut) {
            dissolveValue -= step;
            if (dissolveValue <= 0) {
                // The direction flips at the end, so if playedOnce is cleared later the next run
                // goes back from the value reached here.
                fadingOut = false;
                playedOnce = true;
                dissolveObject->setActive(false);
            }
        } else {
            dissolveValue += step;
            if (dissolveValue >= 1) {
                fadingOut = true;
                playedOnce = true;
                dissolveObject->setActive(false);
            }
        }
    }
    // Written on every update, even after the transition has ended, so a dissolveValue set from
    // elsewhere still reaches the material.
    materialOf(dissolveMaterial, "dissolveMaterial").setFloat("_Progress", dissolveValue);
}

// --- small ones -------------------------------------------------------------------------------

void LUI_Exit::QuitGame() {
    Log::info("As you wish! :)");
    Application::quit();
}

void LUI_ManageBlur::onUpdate() { materialOf(blurMaterial, "blurMaterial").setFloat("_Radius", blurSize); }

void LUI_PAK::onUpdate() {
    if (!world().input().anyKeyDown()) return;
    animatorComponent->play(animName);
    mainCanvas->setActive(true);
    // Once destroyed there is nothing left to destroy on later presses.
    if (SceneObject* o = scriptObject.get()) o->destroy();
}

void LUI_PressAnyKey::onUpdate() {
    if (!world().input().anyKeyDown()) return;
    animatorComponent->play(outAnim);
    if (SceneObject* o = scriptObject.get()) o->destroy();
}

void LUI_RotateObject::onColliderDrag() {
    // The turn is given in radians, with the sign folded into the conversion factor.
    const float radians = world().input().axis("Mouse X") * rotSpeed * -0.017453292f;
    Transform& t = transform();
    // Multiplying from the left turns the object about the world's up axis, even when it is
    // tilted. With rotSpeed 2, a pointer movement of 1 gives about -0.035 radians, which is -2
    // degrees.
    t.setRotation(Quaternion::angleAxisRadians(radians, Vector3::up()) * t.rotation());
}

void LUI_UIAnimManager::onStart() { animButton->onClick.add(*this, &LUI_UIAnimManager::TaskOnClick); }

void LUI_UIAnimManager::TaskOnClick() {
    // Activated before the play calls, so an animator sitting on this panel is already active when
    // it is told to play.
    newPanel->setActive(true);
    oldAnimator->play(oldAnimText);
    newAnimator->play(newAnimText);
}

void LUI_Volume::VolumeControl(float volumeControl) {
    if (std::isnan(volumeControl)) {
        Log::error("The volume must be a number from 0 to 1; it stays at " + std::to_string(AudioListener::volume()) + ".");
        return;
    }
    AudioListener::setVolume(volumeControl);
}

void LO_LaunchURL::urlLinkOrWeb(const std::string& URL) { Application::openUrl(URL); }

void LO_LoadScene::ChangeToScene(const std::string& sceneName) { LoadingScreen::LoadScene(world(), sceneName); }

// --- loading screen ---------------------------------------------------------------------------

std::string& LoadingScreen::templateName() { return loadingScreen().templateName; }
SceneObject* LoadingScreen::instance() { return loadingScreen().instance.get(); }

// The result refers to the progress component's own member, so it turns null once the load
// finishes. Copy the pointer to hold on to the load for longer.
const std::shared_ptr<SceneLoad>& LoadingScreen::operation() {
    SceneObject* screen = instance();
    LoadingScreenProgress* progress = screen ? screen->getComponent<LoadingScreenProgress>() : nullptr;
    return progress ? progress->operation : kNoLoad;
}

void LoadingScreen::LoadScene(World& world, const std::string& sceneName) {
    // A name the build does not hold is refused (and logged) before the screen is shown: the
    // screen would otherwise wait for a scene that never comes.
    std::shared_ptr<SceneLoad> load = Application::loadSceneInBackground(world, sceneName);
    // Leaving here touches no shared state, so a screen already showing an earlier load carries on
    // with it.
    if (!load) return;
    LoadingScreenState& s = loadingScreen();
    if (!s.instance) {
        SceneObject* templ = Application::loadResource(s.templateName);
        if (!templ) throw ConfigurationError("The loading screen '" + s.templateName + "' could not be loaded.");
        SceneObject& copy = world.instantiate(*templ);
        // The screen must survive the scene change it covers: if it went with the old scene, no
        // update would be left to finish the load and hide it.
        copy.keepAcrossLoads();
        s.instance = copy;
    }
    SceneObject& screen = *s.instance;
    LoadingScreenProgress* progress = screen.getComponent<LoadingScreenProgress>();
    // A component added here has no progressBar, so the load runs the same way but its progress is
    // only stored, not drawn.
    if (!progress) progress = &screen.addComponent<LoadingScreenProgress>();
    progress->operation = std::move(load);
    progress->progress = 0;
    screen.setActive(true);
}

// Runs once per frame while the screen is active. A typical load passes through here several times
// with isDone false, each time storing the progress and allowing activation, and then once with
// isDone true, which ends the cycle.
void LoadingScreenProgress::onUpdate() {
    if (!operation) return;
    progress = operation->progress();
    if (progressBar) progressBar->setValue(progress);
    if (operation->isDone()) {
        // The new scene is in: the screen has done its work until the next change.
        operation.reset();
        sceneObject().setActive(false);
        // The return is required: operation is null by now, and the call below would dereference
        // it.
        return;
    }
    operation->allowActivation();
}

// --- radial menu ------------------------------------------------------------------------------

void LO_RadialSlider::onUpdate() {
    currentValue = baseSlider->value();
    sliderImage->setFillAmount(currentValue);
}

void Gyre_Demo::onUpdate() {
    const Input& input = world().input();
    if (input.keyDown(kKeyS) && rm->useLazySelection) {
        rm->useSelectionFollower = !rm->useSelectionFollower;
        // The container's active state follows the flag, so both must change together.
        rm->selectionFollowerContainer->sceneObject().setActive(rm->useSelectionFollower);
    }
    if (input.keyDown(kKeyOne)) Application::loadScene(world(), 0);
    if (input.keyDown(kKeyTwo)) Application::loadScene(world(), 1);
}

void Gyre_Demo::emitButton(int count) { ps->emit(count); }

void Gyre_ForceDirection::onCreated() {
    rot.z = forcedZRotation;
    // The object must carry a RectTransform: for another kind of transform the cast gives null,
    // and onUpdate dereferences rt on each call.
    rt = dynamic_cast<RectTransform*>(&transform());
}

void Gyre_ForceDirection::onUpdate() {
    // Outside a running game the angle follows edits to forcedZRotation; in the game the value
    // taken in onCreated stays in force.
    if (!engineFlags().runningGame) rot.z = forcedZRotation;
    // The rotation is written only when it has drifted, which spares the transform needless
    // changes.
    if (!approximatelyEqual(rt->eulerAngles(), rot)) rt->setEulerAngles(rot);
}

// --- one-shot ---------------------------------------------------------------------------------

void DestroyObject::onStart() { destroyObj->destroy(); }

void DisableRenderer::onStart() {
    Renderer* renderer = sceneObject().getComponent<Renderer>();
    if (!renderer) throw ConfigurationError(sceneObject().name() + " has no renderer to disable.");
    renderer->rendererEnabled = false;
}

void ReadStorage::onStart() { requestPermissionUnlessGranted(kReadExternalStorage); }
void WRITESTORAGE::onStart() { requestPermissionUnlessGranted(kWriteExternalStorage); }

}  // namespace kelo
