/*
 * Runs the menu helpers one by one in a headless world. A test sets public fields and scripted
 * input, steps the world and reads the result from the animator, material, object or service the
 * helper wrote to; some helpers act at once and are called without a step. The ambient light,
 * audio volume, build scenes, link launcher, engine flags and permissions live outside the world,
 * so tests that change them put them back. Scene tests share a fixture that registers two small
 * scenes and a loading template, and the radial menu tests build on it.
 */
#include "hud/menu_utilities.h"

#include <cmath>

#include "platform/camera.h"
#include "platform/engine_flags.h"
#include "platform/headless/emulated_android.h"
#include "platform/headless/links.h"
#include "platform/headless/recorded_log.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "tests/hud/hud_fixture.h"
#include "tests/support/expect_math.h"

namespace kelo::test {
namespace {

TEST_F(HudTest, BrightnessComesFromTheSliderNotTheArgument) {
    auto& o = world.createObject<RectTransform>("Brightness");
    auto& adjust = o.addComponent<LUI_BrightnessAdjustment>();
    auto& slider = o.addComponent<Slider>();
    adjust.Brightness = slider;
    slider.setValue(0.4f);
    adjust.bAdj(0.9f);
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.4f, 0.4f, 0.4f, 1));
    RenderSettings::reset();

    // Without a slider the light is left alone: it stays at the 0.2 grey that reset() restored,
    // and the 0.5 bound to the click is not used as a fallback.
    adjust.Brightness = nullptr;
    auto& button = o.addComponent<Button>();
    button.onClick.add(adjust, &LUI_BrightnessAdjustment::bAdj, 0.5f);
    button.press();
    EXPECT_TRUE(loggedError());
    EXPECT_EQ(RenderSettings::ambientLight(), Color(0.2f, 0.2f, 0.2f, 1));
}

// --- dissolve ---------------------------------------------------------------------------------

class DissolveTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        target = &world.createObject<RectTransform>("Curtain");
        dissolve = &world.createObject("Dissolve").addComponent<LUI_DissolveEdge>();
        dissolve->dissolveObject = *target;
        dissolve->dissolveMaterial = material;
        // Acts as a duration in seconds, not a rate: progress moves by step time divided by this
        // value, so with 1 a step of 0.3 moves it by 0.3.
        dissolve->animationSpeed = 1;
    }
    float progress() const { return material->getFloat("_Progress"); }

    MaterialRef material = std::make_shared<Material>("Dissolve edge");
    SceneObject* target = nullptr;
    LUI_DissolveEdge* dissolve = nullptr;
};

// The value runs 1, 0.7, 0.4, 0.1, -0.2 and is not clamped. The object is hidden in the step that
// passes the end, and fadingOut flips to false in that same step.
TEST_F(DissolveTest, FadingOutRunsFromOneToJustBelowZeroThenHides) {
    dissolve->fadingOut = true;
    dissolve->dissolveValue = 0.5f;  // reset to 1 before the first frame
    world.step(0.3f);
    EXPECT_FLOAT_EQ(progress(), 0.7f);
    for (int i = 0; i < 2; ++i) world.step(0.3f);
    EXPECT_TRUE(target->activeSelf());
    world.step(0.3f);  // 1 - 1.2: overshoots below 0
    EXPECT_LT(progress(), 0.0f);
    EXPECT_NEAR(progress(), -0.2f, 1e-5f);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_TRUE(dissolve->playedOnce);
    EXPECT_FALSE(dissolve->fadingOut);
    // Finished: the final value keeps being written.
    material->setFloat("_Progress", 42);
    // A component that went idle after finishing would leave the 42 planted above in the material.
    world.step(0.3f);
    EXPECT_NEAR(progress(), -0.2f, 1e-5f);
}

// Mirror of the fade-out: 0.4, 0.8, 1.2, hidden at the third step, with fadingOut flipped to true.
// The configured 0.5 is replaced by 0 at the start, or the first step would show 0.9.
TEST_F(DissolveTest, FadingInRunsFromZeroToJustAboveOneThenHides) {
    dissolve->dissolveValue = 0.5f;
    world.step(0.4f);
    EXPECT_FLOAT_EQ(progress(), 0.4f);
    world.step(0.4f);
    EXPECT_TRUE(target->activeSelf());
    world.step(0.4f);
    EXPECT_NEAR(progress(), 1.2f, 1e-5f);
    EXPECT_FALSE(target->activeSelf());
    EXPECT_TRUE(dissolve->fadingOut);
    EXPECT_TRUE(dissolve->playedOnce);
}

TEST_F(DissolveTest, PausedGameHoldsTheDissolve) {
    world.setTimeScale(0);
    for (int i = 0; i < 5; ++i) world.step(0.5f);
    EXPECT_EQ(progress(), 0.0f);
    EXPECT_TRUE(target->activeSelf());
}

// Dividing by a zero duration would give 0 / 0 while time stands still. The start value has to
// hold until time moves, and the first running step lands exactly on the end value, with no
// overshoot.
TEST_F(DissolveTest, ZeroSpeedHoldsWhilePausedThenEndsAtOnce) {
    for (bool out : {false, true}) {
        SCOPED_TRACE(out ? "fading out" : "fading in");
        World scene;
        auto& curtain = scene.createObject<RectTransform>("Curtain");
        auto& edge = scene.createObject("Dissolve").addComponent<LUI_DissolveEdge>();
        edge.dissolveObject = curtain;
        // Both directions share one material. That works because the paused steps write each
        // direction's start value, 0 or 1, before anything is compared.
        edge.dissolveMaterial = material;
        edge.animationSpeed = 0;
        edge.fadingOut = out;
        scene.setTimeScale(0);
        for (int i = 0; i < 3; ++i) scene.step(0.1f);
        EXPECT_EQ(progress(), out ? 1.0f : 0.0f);
        EXPECT_TRUE(curtain.activeSelf());
        scene.setTimeScale(1);
        scene.step(0.1f);
        EXPECT_EQ(progress(), out ? 0.0f : 1.0f);
        EXPECT_TRUE(edge.playedOnce);
        EXPECT_FALSE(curtain.activeSelf());
    }
}

TEST_F(DissolveTest, DefaultSpeedTakesFiveSeconds) {
    dissolve->animationSpeed = 5;
    // Each step adds 0.5 / 5 = 0.1, so nine steps reach about 0.9 and the tenth reaches the end.
    for (int i = 0; i < 9; ++i) world.step(0.5f);
    EXPECT_TRUE(target->activeSelf());
    world.step(0.5f);
    EXPECT_FALSE(target->activeSelf());
}

TEST_F(HudTest, BlurRadiusIsWrittenEveryFrame) {
    auto blur = std::make_shared<Material>("Blur");
    auto& manage = world.createObject("Blur").addComponent<LUI_ManageBlur>();
    world.step(0.1f);
    EXPECT_TRUE(loggedError());  // no material yet
    manage.blurMaterial = blur;
    manage.blurSize = 3.5f;
    world.step(0.1f);
    EXPECT_EQ(blur->getFloat("_Radius"), 3.5f);
}

TEST_F(HudTest, ExitLogsThenQuits) {
    // The quit request is kept outside the world, so it is cleared before the check and again
    // after it, for the tests that follow.
    Application::reset();
    world.createObject("Exit").addComponent<LUI_Exit>().QuitGame();
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Info, "As you wish! :)"));
    EXPECT_TRUE(Application::quitRequested());
    Application::reset();
}

TEST_F(HudTest, VolumeAndRadialSlider) {
    auto& volume = world.createObject("Volume").addComponent<LUI_Volume>();
    volume.VolumeControl(0.25f);
    EXPECT_EQ(AudioListener::volume(), 0.25f);
    volume.VolumeControl(std::nanf(""));  // refused: the volume stays
    EXPECT_EQ(AudioListener::volume(), 0.25f);
    EXPECT_TRUE(loggedError());
    // A finite value past the range is clamped to 1, whereas the NaN above was refused.
    volume.VolumeControl(3);
    EXPECT_EQ(AudioListener::volume(), 1.0f);
    AudioListener::setVolume(1);

    auto& o = world.createObject<RectTransform>("Radial");
    auto& radial = o.addComponent<LO_RadialSlider>();
    radial.baseSlider = o.addComponent<Slider>();
    radial.sliderImage = o.addComponent<Image>();
    radial.baseSlider->setValue(0.6f);
    world.step(0.1f);
    EXPECT_EQ(radial.currentValue, 0.6f);
    EXPECT_EQ(radial.sliderImage->fillAmount(), 0.6f);
}

// --- press any key ----------------------------------------------------------------------------

TEST_F(HudTest, PressAnyKeyOnItsOwnObjectReactsOnce) {
    auto& animator = animated("Title", {"Idle", "Out"});
    auto& screen = world.createObject<RectTransform>("Press any key");
    auto& pak = screen.addComponent<LUI_PAK>();
    auto& menu = world.createObject<RectTransform>("Main menu");
    menu.setActive(false);
    pak.mainCanvas = menu;
    // The object to destroy is the one that carries the component, so the first key also removes
    // the listener and the second tap below plays nothing.
    pak.scriptObject = screen;
    pak.animatorComponent = animator;
    pak.animName = "Out";
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_TRUE(played(animator).empty());
    ScriptedInput(world).tapKey(32);
    world.step(0.1f);
    EXPECT_EQ(played(animator), Names{"Out"});
    EXPECT_TRUE(menu.activeSelf());
    EXPECT_EQ(world.findObject("Press any key"), nullptr);
    ScriptedInput(world).tapKey(32);
    world.step(0.1f);
    EXPECT_TRUE(played(animator).empty());
}

TEST_F(HudTest, PressAnyKeyForAnotherObjectReactsToEveryPress) {
    auto& animator = animated("Title", {"Idle", "Out"});
    auto& press = world.createObject<RectTransform>("Screen").addComponent<LUI_PressAnyKey>();
    // A separate object this time, so the component outlives its own reaction. It plays again on
    // the second press, when Intro is already gone, and logs no error.
    press.scriptObject = world.createObject("Intro");
    press.animatorComponent = animator;
    press.outAnim = "Out";
    world.step(0.1f);
    for (int i = 0; i < 2; ++i) {
        ScriptedInput(world).tapKey("Jump");
        world.step(0.1f);
    }
    EXPECT_EQ(played(animator), (Names{"Out", "Out"}));
    EXPECT_EQ(world.findObject("Intro"), nullptr);
    EXPECT_FALSE(loggedError());
}

TEST_F(HudTest, TurntableTurnsWhileThePointerDragsOverIt) {
    // The main camera at the origin looks along +z at the model 10 units away.
    auto& eye = world.createObject("Eye");
    eye.setTag("MainCamera");
    eye.addComponent<Camera>();
    auto& model = world.createObject("Model");
    model.transform().setPosition({0, 0, 10});
    model.addComponent<SphereCollider>();
    model.addComponent<LUI_RotateObject>();
    ScriptedInput input(world);
    // Held at 10 for the whole test, so whether the model turns depends on the press and what it
    // hit.
    input.setAxis("Mouse X", 10);
    const Vector2 centre{float(screen().width) / 2, float(screen().height) / 2};

    // The pressing frame itself turns nothing; rotation begins with the next step while the button
    // is held. Release the button before calling this again, or there is no new press to pick
    // with.
    auto pressAt = [&](Vector2 position) {
        input.setMousePosition(position);
        input.setMouseButton(0, true);
        world.step(0.1f);  // the press picks the collider
    };
    pressAt({0, 0});  // beside the model: dragging turns nothing
    world.step(0.1f);
    input.setMouseButton(0, false);
    world.step(0.1f);
    EXPECT_NEAR(model.transform().eulerAngles().y, 0, 1e-3f);

    pressAt(centre);
    EXPECT_NEAR(model.transform().eulerAngles().y, 0, 1e-3f);
    world.step(0.1f);
    EXPECT_NEAR(model.transform().eulerAngles().y, 340, 1e-3f);  // −(10 × 2) degrees
    world.step(0.1f);
    EXPECT_NEAR(model.transform().eulerAngles().y, 320, 1e-3f);
    input.setMouseButton(0, false);
    // The axis still reads 10 after the release, so two more steps that stay at 320 show that the
    // button ends the drag.
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_NEAR(model.transform().eulerAngles().y, 320, 1e-3f);
    expectNear(model.transform().position(), {0, 0, 10});
}

TEST_F(HudTest, PanelSwapRunsOnTheButtonsClick) {
    auto& oldPanel = animated("Old", {"Idle", "Panel Out"});
    auto& newPanel = animated("New", {"Idle", "Panel In"});
    newPanel.sceneObject().setActive(false);
    auto& button = world.createObject<RectTransform>("Go").addComponent<Button>();
    auto& swap = world.createObject("Swap").addComponent<LUI_UIAnimManager>();
    swap.oldAnimator = oldPanel;
    swap.newAnimator = newPanel;
    swap.animButton = button;
    swap.newPanel = newPanel.sceneObject();
    swap.oldAnimText = "Panel Out";
    swap.newAnimText = "Panel In";
    // The click listener is added when the component starts, in the first step; a press before
    // that reaches nobody.
    button.press();  // not yet registered
    EXPECT_TRUE(played(oldPanel).empty());
    world.step(0.1f);
    events->click(button.sceneObject());
    world.step(0.1f);
    EXPECT_TRUE(newPanel.sceneObject().activeSelf());
    EXPECT_EQ(played(oldPanel), Names{"Panel Out"});
    EXPECT_EQ(newPanel.currentState(0), "Panel In");
}

// --- links, scenes and the loading screen -----------------------------------------------------

class SceneChangeTest : public HudTest {
protected:
    void SetUp() override {
        HudTest::SetUp();
        Application::reset();
        // Records the address instead of opening it. The lambda holds a pointer to this fixture,
        // so TearDown has to replace it before the fixture is destroyed.
        LinkLauncher::replace([this](const std::string& url) {
            opened.push_back(url);
            return true;
        });
        // List order gives the build index: Menu is 0 and Arena is 1, the numbers the later checks
        // use.
        Application::setBuildScenes({{"Menu", [](World& w) { w.createObject("Menu root"); }},
                                     {"Arena", [](World& w) { w.createObject("Arena root"); }}});
        auto& templ = world.createObject<RectTransform>("Loading template");
        templ.setActive(false);
        // A load clears the scene's objects; this keeps the registered template from going with
        // them.
        templ.keepAcrossLoads();
        Application::addResource(LoadingScreen::templateName(), templ);
    }
    void TearDown() override {
        Application::reset();
        LinkLauncher::replace({});
    }
    std::vector<std::string> opened;
};

TEST_F(SceneChangeTest, LinkOpensWithTheSystemHandler) {
    world.createObject("Link").addComponent<LO_LaunchURL>().urlLinkOrWeb("https://example.com/?q=a&b");
    EXPECT_EQ(opened, Names{"https://example.com/?q=a&b"});
}

TEST_F(SceneChangeTest, LoadingScreenShowsTheLoadLetsTheSceneInAndHides) {
    auto& loader = world.createObject("Loader").addComponent<LO_LoadScene>();
    // The screen and its load exist as soon as this returns, before any step, which lets the test
    // attach a progress bar.
    loader.ChangeToScene("Arena");
    SceneObject* screen = LoadingScreen::instance();
    ASSERT_NE(screen, nullptr);
    EXPECT_TRUE(screen->activeSelf());
    ASSERT_NE(LoadingScreen::operation(), nullptr);
    auto* display = screen->getComponent<LoadingScreenProgress>();
    ASSERT_NE(display, nullptr);
    display->progressBar = screen->addComponent<Slider>();

    world.step(0.1f);  // shows the held-back load, lets it in; the switch ends the frame
    EXPECT_NE(world.findObject("Arena root"), nullptr);
    EXPECT_EQ(world.findObject("Loader"), nullptr);
    // While held back, the load reports 0.9; the bar shows the last value written before the
    // switch and reaches 1 one step later.
    EXPECT_NEAR(display->progressBar->value(), 0.9f, 1e-6f);
    EXPECT_TRUE(screen->activeSelf());
    world.step(0.1f);  // the new scene is in: the screen goes away
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_EQ(display->progressBar->value(), 1.0f);
    EXPECT_EQ(LoadingScreen::operation(), nullptr);
    EXPECT_EQ(Application::loadedScene(), 1);

    // The first loader went with the old scene, so a new one is needed; the screen outlived the
    // switch and is the same object.
    world.createObject("Loader").addComponent<LO_LoadScene>().ChangeToScene("Menu");
    EXPECT_EQ(LoadingScreen::instance(), screen);  // reused
    EXPECT_TRUE(screen->activeSelf());
    world.step(0.1f);
    world.step(0.1f);
    EXPECT_NE(world.findObject("Menu root"), nullptr);
    EXPECT_FALSE(screen->activeSelf());
    EXPECT_FALSE(loggedError());
}

// The name is checked against the build list as it stands, so a path ending in a known name does
// not match. Since the check comes first, neither a screen nor an operation is left to clear up.
TEST_F(SceneChangeTest, SceneNotInTheBuildIsRefusedBeforeTheScreenShows) {
    world.createObject("Loader").addComponent<LO_LoadScene>().ChangeToScene("../Arena");
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Scene '../Arena' couldn't be loaded because it is not in the build's scene list."));
    EXPECT_EQ(LoadingScreen::operation(), nullptr);
    EXPECT_EQ(LoadingScreen::instance(), nullptr);
}

// --- radial menu demo -------------------------------------------------------------------------

class GyreDemoTest : public SceneChangeTest {
protected:
    void SetUp() override {
        SceneChangeTest::SetUp();
        auto& menuObject = world.createObject<RectTransform>("Radial menu");
        menu = &menuObject.addComponent<Gyre_RadialMenu>();
        follower = &world.createObject<RectTransform>("Follower");
        menu->selectionFollowerContainer = follower->transform();
        demo = &world.createObject("Demo").addComponent<Gyre_Demo>();
        demo->rm = *menu;
        demo->ps = world.createObject("Sparks").addComponent<ParticleSystem>();
        world.step(0.1f);
    }
    void pressS() {
        ScriptedInput(world).tapKey(115);
        world.step(0.1f);
    }
    Gyre_RadialMenu* menu = nullptr;
    SceneObject* follower = nullptr;
    Gyre_Demo* demo = nullptr;
};

// Both options start on: the first press turns the follower off, flag and object together, and the
// second turns it on again. With lazy selection off the third press changes neither.
TEST_F(GyreDemoTest, SFlipsTheFollowerOnlyWithLazySelection) {
    pressS();
    EXPECT_FALSE(menu->useSelectionFollower);
    EXPECT_FALSE(follower->activeSelf());
    pressS();
    EXPECT_TRUE(menu->useSelectionFollower);
    EXPECT_TRUE(follower->activeSelf());

    menu->useLazySelection = false;
    pressS();
    EXPECT_TRUE(menu->useSelectionFollower);
    EXPECT_TRUE(follower->activeSelf());
}

// Key 1 requests scene 0 and key 2 scene 1. Both are recorded, but the later request decides, so
// Arena is in and Menu is not.
TEST_F(GyreDemoTest, OneAndTwoInOneFrameRequestBothScenesInOrder) {
    ScriptedInput(world).tapKey(49);
    ScriptedInput(world).tapKey(50);
    world.step(0.1f);
    EXPECT_EQ(Application::sceneRequests(), (std::vector<int>{0, 1}));
    EXPECT_NE(world.findObject("Arena root"), nullptr);
    EXPECT_EQ(world.findObject("Menu root"), nullptr);
}

TEST_F(GyreDemoTest, EmitButtonEmitsAtOnce) {
    demo->emitButton(12);
    EXPECT_EQ(demo->ps->emittedCount(), 12);
}

// --- upright elements, one-shots and permissions ----------------------------------------------

TEST_F(HudTest, ForcedDirectionKeepsTheElementUprightWhileItsParentTurns) {
    auto& wheel = world.createObject<RectTransform>("Wheel");
    auto& element = world.createObject<RectTransform>("Element");
    element.transform().setParent(&wheel.transform());
    auto& force = element.addComponent<Gyre_ForceDirection>();
    EXPECT_EQ(force.rt.get(), &element.transform());
    for (int degrees = 0; degrees <= 360; degrees += 30) {
        SCOPED_TRACE(degrees);
        // Turning the parent carries the child along; the step then has to set the child's world
        // angle back to 0.
        wheel.transform().setEulerAngles({0, 0, float(degrees)});
        world.step(0.1f);
        const Vector3 e = element.transform().eulerAngles();
        // Folds angles above 180 to negatives, so a rounding result such as 359.9999 becomes
        // -0.0001 and still passes as near 0.
        const float z = e.z > 180 ? e.z - 360 : e.z;
        EXPECT_NEAR(z, 0, 1e-3f);
    }
}

TEST_F(HudTest, ForcedDirectionFollowsEditsOnlyOutsideTheRunningGame) {
    auto& element = world.createObject<RectTransform>("Element");
    auto& force = element.addComponent<Gyre_ForceDirection>();
    force.forcedZRotation = 45;
    world.step(0.1f);
    EXPECT_NEAR(element.transform().eulerAngles().z, 0, 1e-3f);  // taken at creation
    // Outside the running game the step reads forcedZRotation again, so 45 now applies. The flag
    // is shared with later tests and is set back before the check.
    engineFlags().runningGame = false;
    world.step(0.1f);
    engineFlags().runningGame = true;
    EXPECT_NEAR(element.transform().eulerAngles().z, 45, 1e-3f);
}

TEST_F(HudTest, OneShotsRunBeforeTheFirstFrame) {
    auto& doomed = world.createObject("Doomed");
    auto& killer = world.createObject("Killer").addComponent<DestroyObject>();
    killer.destroyObj = doomed;
    auto& shown = world.createObject("Shown");
    auto& renderer = shown.addComponent<SkinnedMeshRenderer>();
    shown.addComponent<DisableRenderer>();
    world.step(0.1f);
    EXPECT_EQ(world.findObject("Doomed"), nullptr);
    EXPECT_FALSE(renderer.rendererEnabled);
    EXPECT_TRUE(shown.activeSelf());

    // With no renderer the component logs an error naming its object.
    world.createObject("Bare").addComponent<DisableRenderer>();
    world.step(0.1f);
    EXPECT_TRUE(RecordedLog::contains(LogLevel::Error, "Bare has no renderer to disable."));
}

TEST_F(HudTest, StoragePermissionsAreRequestedUnlessGranted) {
    EmulatedPermissions::reset();
    // One of the two is granted beforehand: both are checked, in the order the objects were
    // created, and the request goes out just for the other.
    EmulatedPermissions::grant(kReadExternalStorage);
    world.createObject("Read").addComponent<ReadStorage>();
    world.createObject("Write").addComponent<WRITESTORAGE>();
    world.step(0.1f);
    EXPECT_EQ(EmulatedPermissions::checks(),
              (Names{"android.permission.READ_EXTERNAL_STORAGE", "android.permission.WRITE_EXTERNAL_STORAGE"}));
    EXPECT_EQ(EmulatedPermissions::requests(), Names{"android.permission.WRITE_EXTERNAL_STORAGE"});
    EmulatedPermissions::reset();
}

}  // namespace
}  // namespace kelo::test
