#pragma once
// Small components of the game's menus and screens: brightness, volume, quitting, links, scene
// changes through the loading screen, press-any-key screens, panel swaps, the dissolve
// transition, blur, the radial progress image, the model turntable, the radial-menu demo and
// its upright elements, one-shot destroy and hide, and the Android storage permission requests.

#include <memory>
#include <string>

#include "platform/animator.h"
#include "platform/application.h"
#include "platform/component.h"
#include "platform/rendering.h"
#include "platform/ui.h"

namespace kelo {

// Sets the ambient light from a slider.
class LUI_BrightnessAdjustment final : public Component {
    KELO_COMPONENT(LUI_BrightnessAdjustment)
public:
    Ref<Slider> Brightness;  // scene

    // Sets the ambient light to (v, v, v, 1) from the slider's value v; the argument is unused.
    void bAdj(float brightnessValue);
};

// A one-shot dissolve transition driven through the material parameter "_Progress".
class LUI_DissolveEdge final : public Component {
    KELO_COMPONENT(LUI_DissolveEdge)
public:
    Ref<SceneObject> dissolveObject;  // deactivated when the transition ends
    MaterialRef dissolveMaterial;     // has a "_Progress" parameter
    float dissolveValue = 1;          // 0..1
    float animationSpeed = 5;         // seconds a full transition takes (0.1 to 100)
    bool fadingOut = false;           // direction
    bool playedOnce = false;          // the transition has finished

protected:
    void onStart() override;
    void onUpdate() override;
};

// Quits the game.
class LUI_Exit final : public Component {
    KELO_COMPONENT(LUI_Exit)
public:
    void QuitGame();
};

// Keeps a blur material's "_Radius" at blurSize.
class LUI_ManageBlur final : public Component {
    KELO_COMPONENT(LUI_ManageBlur)
public:
    MaterialRef blurMaterial;  // has a "_Radius" parameter
    float blurSize = 1;        // 0 to 10

protected:
    void onUpdate() override;
};

// The press-any-key screen in front of the main menu.
class LUI_PAK final : public Component {
    KELO_COMPONENT(LUI_PAK)
public:
    Ref<SceneObject> mainCanvas;    // the main menu, shown on a key press
    Ref<SceneObject> scriptObject;  // destroyed on a key press
    Ref<Animator> animatorComponent;
    std::string animName;

protected:
    void onUpdate() override;
};

// A press-any-key screen without a menu to show.
class LUI_PressAnyKey final : public Component {
    KELO_COMPONENT(LUI_PressAnyKey)
public:
    Ref<SceneObject> scriptObject;  // destroyed on a key press
    Ref<Animator> animatorComponent;
    std::string outAnim;

protected:
    void onUpdate() override;
};

// A turntable: dragging the pointer over the object turns it about the world up axis.
class LUI_RotateObject final : public Component {
    KELO_COMPONENT(LUI_RotateObject)
public:
    float rotSpeed = 2;  // degrees per unit of horizontal pointer movement

protected:
    void onColliderDrag() override;
};

// Swaps two panels' animations when a button is clicked.
class LUI_UIAnimManager final : public Component {
    KELO_COMPONENT(LUI_UIAnimManager)
public:
    Ref<Animator> oldAnimator, newAnimator;
    Ref<Button> animButton;
    Ref<SceneObject> newPanel;
    std::string oldAnimText, newAnimText;

protected:
    void onStart() override;

private:
    void TaskOnClick();
};

// Sets the global audio volume.
class LUI_Volume final : public Component {
    KELO_COMPONENT(LUI_Volume)
public:
    void VolumeControl(float volumeControl);
};

// Opens a link with the system's handler.
class LO_LaunchURL final : public Component {
    KELO_COMPONENT(LO_LaunchURL)
public:
    void urlLinkOrWeb(const std::string& URL);
};

// Changes scene through the loading screen.
class LO_LoadScene final : public Component {
    KELO_COMPONENT(LO_LoadScene)
public:
    void ChangeToScene(const std::string& sceneName);
};

// The loading screen: one instance for the whole game, copied from a resource template the
// first time it is needed and kept across scene loads. A LoadingScreenProgress on it (added
// when the template has none) shows the load and lets the new scene in.
class LoadingScreen {
public:
    // The resource name of the loading screen's template; one setting for the whole game.
    static std::string& templateName();
    // Starts loading the named scene in the background with its activation held back and shows
    // the loading screen (creating it from the template when there is none). A scene name that
    // is not in the build is logged as an error and shows nothing.
    static void LoadScene(World& world, const std::string& sceneName);
    // The loading screen's object, or null before the first load.
    static SceneObject* instance();
    // The background load it is showing, or null when there is none.
    static const std::shared_ptr<SceneLoad>& operation();
};

// The loading screen's own per frame logic: shows the load's progress (0 to 1) on the optional
// bar, lets the scene activate on its first frame, and once the new scene is in, forgets the
// load and hides the screen.
class LoadingScreenProgress final : public Component {
    KELO_COMPONENT(LoadingScreenProgress)
public:
    Ref<Slider> progressBar;               // scene, optional: shows the progress
    float progress = 0;                    // the progress shown last
    std::shared_ptr<SceneLoad> operation;  // the load shown; set by the loading screen

protected:
    void onUpdate() override;
};

// The radial menu, as far as the demo uses it.
class Gyre_RadialMenu final : public Component {
    KELO_COMPONENT(Gyre_RadialMenu)
public:
    bool useLazySelection = true;
    bool useSelectionFollower = true;
    Ref<Transform> selectionFollowerContainer;
};

// Copies a slider's value into a radial fill image every frame.
class LO_RadialSlider final : public Component {
    KELO_COMPONENT(LO_RadialSlider)
public:
    Ref<Image> sliderImage;  // drawn as a radial fill
    Ref<Slider> baseSlider;
    float currentValue = 0;  // the last value copied

protected:
    void onUpdate() override;
};

// The radial-menu demo: S flips the selection follower, 1 and 2 load the scenes at build
// indices 0 and 1, and a button emits particles.
class Gyre_Demo final : public Component {
    KELO_COMPONENT(Gyre_Demo)
public:
    Ref<ParticleSystem> ps;
    Ref<Gyre_RadialMenu> rm;

    void emitButton(int count);

protected:
    void onUpdate() override;
};

// Keeps a UI element at the world rotation (0, 0, forcedZRotation) however its parents turn.
// Runs in the editor too.
class Gyre_ForceDirection final : public Component {
    KELO_COMPONENT(Gyre_ForceDirection)
public:
    Ref<RectTransform> rt;      // its own rectangle transform
    float forcedZRotation = 0;  // degrees about z; 0 is upright
    Vector3 rot;                // Euler angles held

protected:
    void onCreated() override;
    void onUpdate() override;
};

// Destroys an object before the first frame.
class DestroyObject final : public Component {
    KELO_COMPONENT(DestroyObject)
public:
    Ref<SceneObject> destroyObj;

protected:
    void onStart() override;
};

// Switches off the renderer on its own object before the first frame.
class DisableRenderer final : public Component {
    KELO_COMPONENT(DisableRenderer)

protected:
    void onStart() override;
};

// Requests "android.permission.READ_EXTERNAL_STORAGE" before the first frame unless granted.
class ReadStorage final : public Component {
    KELO_COMPONENT(ReadStorage)

protected:
    void onStart() override;
};

// Requests "android.permission.WRITE_EXTERNAL_STORAGE" before the first frame unless granted.
class WRITESTORAGE final : public Component {
    KELO_COMPONENT(WRITESTORAGE)

protected:
    void onStart() override;
};

}  // namespace kelo
