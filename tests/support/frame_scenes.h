#pragma once
// Scenes that repeat one piece of per-frame work at each step, shared by the allocation table
// (tests/allocations/) and the benchmarks: steady world frames, a DNA-only avatar update, a
// HUD frame, the cameras over a crowd, and the whole scene of a crowd with all of these at
// once. A subsystem with per-frame work adds its scene here and a row to the table.

#include <cmath>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "actions/android_vibrate_advance.h"
#include "actions/game_object_motion_fx.h"
#include "actions/look_at2.h"
#include "actions/touch_object_event2.h"
#include "camera/camera_track.h"
#include "camera/locomotion.h"
#include "camera/mouse_orbit_improved.h"
#include "camera/plotview_camera_controller.h"
#include "crowd/kelo_timeline_tracks.h"
#include "customisation/demo_helpers.h"
#include "hud/inventory.h"
#include "hud/menu_utilities.h"
#include "hud/panel_navigation.h"
#include "hud/phone.h"
#include "motion/global_force_applier.h"
#include "motion/jiggle_bone_diagnostic.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"
#include "platform/avatar/asset_index.h"
#include "platform/camera.h"
#include "platform/clock.h"
#include "platform/engine_flags.h"
#include "platform/fsm/graph.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "platform/screen.h"
#include "platform/timeline.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "tests/support/avatar_world.h"

namespace kelo::testing {

class FrameScene {
public:
    virtual ~FrameScene() = default;
    // One frame's (or one update's) work.
    virtual void step() = 0;
};

// A world of live components that each turn their transform every frame and run a routine,
// linked into chains eight deep.
class SpinningWorld final : public FrameScene {
public:
    class Spinner final : public Component {
        KELO_COMPONENT(Spinner)
    public:
        float angle = 0;
        Vector3 seen;

        Routine spin() {
            for (;;) {
                angle += world().deltaTime();
                co_await nextFrame();
            }
        }

    protected:
        void onStart() override { startRoutine(spin()); }
        void onUpdate() override { transform().setLocalRotation(Quaternion::euler(0, angle, 0)); }
        void onAfterAnimation() override { seen = transform().position(); }
    };

    explicit SpinningWorld(int links) {
        Transform* parent = nullptr;
        for (int i = 0; i < links; ++i) {
            SceneObject& o = world.createObject("link");
            if (parent && i % 8 != 0) o.transform().setParent(parent);
            o.addComponent<Spinner>();
            parent = &o.transform();
        }
        world.step(1.0f / 60);
    }
    void step() override { world.step(1.0f / 60); }

    World world;
};

// Trigger volumes with a visitor each walking in and out of it: the physics phase's overlap
// tests with their enter and exit events. Warmed up until every overlap has begun and ended.
class TriggerWorld final : public FrameScene {
public:
    class Walker final : public Component {
        KELO_COMPONENT(Walker)
    public:
        float phase = 0;

    protected:
        void onUpdate() override {
            phase += world().deltaTime();
            transform().setPosition({std::sin(phase * 3) * 3, 0, transform().position().z});
        }
    };

    explicit TriggerWorld(int volumes) {
        for (int i = 0; i < volumes; ++i) {
            SceneObject& volume = world.createObject("volume");
            volume.transform().setPosition({0, 0, float(i) * 4});
            volume.addComponent<BoxCollider>().isTrigger = true;
            SceneObject& visitor = world.createObject("visitor");
            visitor.transform().setPosition({0, 0, float(i) * 4});
            visitor.addComponent<SphereCollider>();
            visitor.addComponent<Walker>().phase = float(i);
        }
        for (int i = 0; i < 120; ++i) world.step(1.0f / 60);
    }
    void step() override { world.step(1.0f / 60); }

    World world;
};

// A built avatar whose DNA-only update (bones back to rest, the converter, the updated event)
// runs at each step.
class DnaOnlyUpdate final : public FrameScene {
public:
    explicit DnaOnlyUpdate(const char* race = "HumanFemale") : avatar(scene.addAvatar(race)) { scene.frame(); }
    void step() override { avatar.forceUpdate(true, false, false); }

    AvatarWorld scene;
    AvatarComponent& avatar;
};

// Hangs a braid of `bones` links from the bone, each 6 cm below the one before, with a sway root
// at its top: the chain sets itself up before its first frame.
inline SwayRootBone& hangBraid(World& world, Transform& from, int bones) {
    SceneObject& top = world.createObject("Braid");
    top.transform().setParent(&from, false);
    top.transform().setLocalPosition({0, -0.05f, -0.1f});
    Transform* above = &top.transform();
    for (int i = 0; i < bones; ++i) {
        SceneObject& link = world.createObject("BraidLink");
        link.transform().setParent(above, false);
        link.transform().setLocalPosition({0, -0.06f, 0});
        above = &link.transform();
    }
    return top.addComponent<SwayRootBone>();
}

// A crowd member's secondary motion: breast, buttock and belly jiggle (five bones) and a braid
// of twelve bones swaying from its head.
inline constexpr int kBraidBones = 12;
inline void addSecondaryMotion(World& world, AvatarComponent& avatar, bool fixedRate = false) {
    SceneObject& o = avatar.sceneObject();
    o.addComponent<Kelo_JiggleBreasts>().simulationRate.fixedRate = fixedRate;
    o.addComponent<Kelo_JiggleButt>().simulationRate.fixedRate = fixedRate;
    o.addComponent<Kelo_JiggleBelly>().simulationRate.fixedRate = fixedRate;
    hangBraid(world, *avatar.transform().findDeep("Head"), kBraidBones);
}

// A crowd with its secondary motion: female avatars, human and o3n in turn, each with breast,
// buttock and belly jiggle (five bones) and a braid of twelve bones swaying from its head, in
// rows 2 m apart. Each step is one frame with one physics step. A standing crowd's frame is the
// jiggle and sway steps alone; a walking crowd moves every avatar first, so its frame also
// counts the avatars' hierarchies catching up (their bones' world poses worked out again).
class SecondaryMotionCrowd final : public FrameScene {
public:
    static constexpr int kBraidBones = testing::kBraidBones;

    SecondaryMotionCrowd(int avatars, bool walking, bool fixedRate = false) : walking_(walking) {
        for (int i = 0; i < avatars; ++i) crowd.push_back(&scene.addAvatar(i % 2 ? "o3n Female" : "HumanFemale"));
        scene.frame();
        for (AvatarComponent* avatar : crowd) addSecondaryMotion(scene.world, *avatar, fixedRate);
        place(0);
        for (int i = 0; i < 3; ++i) step();
    }
    void step() override {
        if (walking_) place(std::sin(float(++frame_) * 0.1f) * 0.2f);
        scene.world.step(1.0f / 60, 1);
    }

    AvatarWorld scene;
    std::vector<AvatarComponent*> crowd;

private:
    void place(float sway) {
        for (size_t i = 0; i < crowd.size(); ++i) crowd[i]->transform().setPosition({float(i % 32) * 2 + sway, 0, float(i / 32) * 2});
    }

    bool walking_;
    int frame_ = 0;
};

// An avatar in motion with all its secondary motion: breast, buttock and belly jiggle (one step
// per frame, or a fixed rate through frames of 1/144 s and 1/30 s, which run no step, one or
// two), a tuned breast bone drawing its debug lines, a swaying ponytail and a twelve-bone braid
// at 0 to 2 physics steps a frame, and a loose body pushed against the avatar's movement.
class SecondaryMotionFrame final : public FrameScene {
public:
    explicit SecondaryMotionFrame(bool fixedRate) : avatar(scene.addAvatar()) {
        avatar.setSlot(AssetIndex::instance().get<WardrobeRecipe>("FemaleLongHair01"));
        scene.frame();
        SceneObject& o = avatar.sceneObject();
        o.addComponent<Kelo_JiggleBreasts>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleButt>().simulationRate.fixedRate = fixedRate;
        o.addComponent<Kelo_JiggleBelly>().simulationRate.fixedRate = fixedRate;
        auto& tuned = avatar.transform().findDeep("LeftOuterBreast")->sceneObject().addComponent<Kelo_JiggleBoneDiagnostic>();
        tuned.boneAxis = {0, 0, 1};
        tuned.upDirection = {-1, 0, 0};
        tuned.simulationRate.fixedRate = fixedRate;
        avatar.transform().findDeep("PonytailRoot")->sceneObject().addComponent<SwayRootBone>();
        hangBraid(scene.world, *avatar.transform().findDeep("Head"), kBraidBones);
        auto& forces = o.addComponent<KeloGlobalForceApplier>();
        forces.MovementTracker = &avatar.transform();
        forces.AttachedRigidBody = &scene.world.createObject("Loose").addComponent<PhysicsBody>();
        scene.frame();
    }
    void step() override {
        ++frame_;
        avatar.transform().setPosition({0.01f * float(frame_ % 50), 0, 0});
        scene.world.step(frame_ % 2 ? 1 / 144.0f : 1 / 30.0f, frame_ % 3);
    }

    AvatarWorld scene;
    AvatarComponent& avatar;

private:
    int frame_ = 0;
};

// A DNA-only update of an avatar with breast, buttock and belly jiggle (which re-initialise on
// it), then its frame: what a DNA clip costs every frame.
class JigglingDnaUpdate final : public FrameScene {
public:
    explicit JigglingDnaUpdate(const char* race) : avatar(scene.addAvatar(race)) {
        scene.frame();
        SceneObject& o = avatar.sceneObject();
        o.addComponent<Kelo_JiggleBreasts>();
        o.addComponent<Kelo_JiggleButt>();
        o.addComponent<Kelo_JiggleBelly>();
        belly = avatar.getDna().at("belly");
    }
    void step() override {
        belly.set(belly.get() > 0.9f ? 0.1f : belly.get() + 0.01f);
        avatar.forceUpdate(true, false, false);
        scene.frame();
    }

    AvatarWorld scene;
    AvatarComponent& avatar;
    DnaSetter belly;
};

// The HUD's per-frame work, set up in any world: a phone clock whose minute changes, the
// home-page indicator following its scroll bar, a pie menu on a held key, a radial fill and
// upright radial-menu elements on a turning wheel. The pie key is one of the touch-input
// package's on-screen controls, known to the input from set-up on, as in the game.
class GameHud {
public:
    static constexpr std::string_view kPieKey = "Pie";

    GameHud(World& world, int wheelElements) : world_(world) {
        Culture::setCurrent("en-US");
        Clock::setSource([this] { return LocalDateTime{2026, 12, 23, 13, (minute_++ / 3) % 60, 0}; });

        auto& clock = world.createObject<RectTransform>("Clock").addComponent<UIDateTime>();
        clock.timeText = world.createObject<RectTransform>("Time").addComponent<Text>();
        clock.dateText = world.createObject<RectTransform>("Date").addComponent<Text>();
        clock.amPmText = world.createObject<RectTransform>("AmPm").addComponent<Text>();
        clock.amPmFormat = false;
        clock.dontSeperate = true;
        clock.seperateAmPm = true;

        home_ = &world.createObject<RectTransform>("Home").addComponent<PhoneHomePage>();
        home_->indicatorAnimator = animatorWith({"PPI 2 to 1", "PPI 1 to 2"});
        home_->homeScroll = world.createObject<RectTransform>("Scroll").addComponent<ScrollBar>();

        auto& pie = world.createObject<RectTransform>("Pie").addComponent<PieMenuAnim>();
        pie.panelAnimator = animatorWith({"Pie Hide", "Pie Show"});
        pie.fadeInAnim = "Pie Show";
        pie.fadeOutAnim = "Pie Hide";
        pie.shortcutKey = std::string(kPieKey);
        ScriptedInput(world).setKey(kPieKey, false);

        auto& radial = world.createObject<RectTransform>("Radial").addComponent<LO_RadialSlider>();
        radial.baseSlider = radial.sceneObject().addComponent<Slider>();
        radial.sliderImage = radial.sceneObject().addComponent<Image>();

        wheel_ = &world.createObject<RectTransform>("Wheel");
        for (int i = 0; i < wheelElements; ++i) {
            auto& element = world.createObject<RectTransform>("Element");
            element.transform().setParent(&wheel_->transform());
            element.addComponent<Gyre_ForceDirection>();
        }
    }
    ~GameHud() { Clock::useSystemClock(); }
    GameHud(const GameHud&) = delete;
    GameHud& operator=(const GameHud&) = delete;

    // What the player does before a frame: the wheel turns a degree, the home screen scrolls
    // and the pie key is held for ten frames in twenty.
    void beforeFrame() {
        angle_ += 1;
        wheel_->transform().setEulerAngles({0, 0, angle_});
        home_->homeScroll->setValue(angle_ / 360 - float(int(angle_ / 360)));
        ScriptedInput(world_).setKey(kPieKey, int(angle_) % 20 < 10);
    }

private:
    Animator& animatorWith(std::initializer_list<std::string> states) {
        auto controller = std::make_shared<AnimatorController>();
        controller->layers.push_back({"Base Layer", std::vector<std::string>(states)});
        auto& animator = world_.createObject<RectTransform>("Animated").addComponent<Animator>();
        animator.setController(controller);
        return animator;
    }

    World& world_;
    int minute_ = 0;
    float angle_ = 0;
    PhoneHomePage* home_ = nullptr;
    SceneObject* wheel_ = nullptr;
};

// The HUD alone, stepped in a world of its own.
class HudFrame final : public FrameScene {
public:
    explicit HudFrame(int wheelElements) : hud(world, wheelElements) { world.step(1.0f / 60); }

    void step() override {
        hud.beforeFrame();
        world.step(1.0f / 60);
    }

    World world;
    GameHud hud;
};

// The walk of a crowd member: an animator (idle and walk, an upper-body hold layer) fed from the
// movement axes, and floating at the water line.
inline AnimatorControllerRef walkController() {
    auto controller = std::make_shared<AnimatorController>();
    controller->layers = {{"Base", {"Idle", "Walk"}}, {"Upper", {"Hold"}}};
    return controller;
}
inline void addWalkAnimation(AvatarComponent& avatar, const AnimatorControllerRef& controller) {
    avatar.sceneObject().addComponent<Animator>().setController(controller);
    avatar.sceneObject().addComponent<Locomotion>();
    avatar.sceneObject().addComponent<WaterFloat>().WaterHeight = 0;
}

// The game's cameras over a crowd, around one avatar (the hero): an orbit camera dragged and
// zoomed around the hero's head with a wall in the way, a second orbit camera that can glide
// to another avatar, a follow camera that scrolls in, and a minimap that follows, turns and
// zooms by key. From set-up on the player holds the right mouse button, drags, scrolls and
// pushes the movement stick.
class CrowdCameras {
public:
    static constexpr int kZoomInKey = 109;
    static constexpr int kZoomOutKey = 110;

    CrowdCameras(World& world, Transform& hero) : world_(world) {
        world.createObject("EventSystem").addComponent<EventSystem>();
        camera = &world.createObject("Camera");
        camera->addComponent<Camera>();
        orbit = &camera->addComponent<MouseOrbitImproved>();
        orbit->target = hero;
        orbit->Clip = true;
        SceneObject& wall = world.createObject("Wall");
        wall.transform().setPosition({0, 1.6f, -3});
        wall.addComponent<BoxCollider>().size = {4, 4, 0.2f};

        gliding = &world.createObject("SecondCamera").addComponent<MouseOrbitImproved>();
        gliding->target = hero;
        auto& track = world.createObject("FollowCamera").addComponent<CameraTrack>();
        track.target = hero;
        track.transform().setPosition({0, 3, -20});

        auto& minimap = world.createObject("Minimap").addComponent<PlotviewCameraController>();
        minimap.target = hero;
        minimap.offset = {0, 40, 0};
        minimap.followRotation = true;
        minimap.ZoomInKey = kZoomInKey;
        minimap.ZoomOutKey = kZoomOutKey;

        ScriptedInput input(world);
        input.setMouseButton(1, true);
        const std::pair<const char*, float> held[] = {{"Mouse X", 0.2f},    {"Mouse Y", 0.05f},
                                                      {"Mouse ScrollWheel", -0.02f}, {"Horizontal", 0.5f},
                                                      {"Vertical", 1}};
        for (const auto& [axis, value] : held) input.setAxis(axis, value);
        for (int key : {kZoomInKey, kZoomOutKey}) input.setKey(key, false);
    }
    CrowdCameras(const CrowdCameras&) = delete;
    CrowdCameras& operator=(const CrowdCameras&) = delete;

    // What the player does before a frame: taps the minimap's zoom in and out keys in turn.
    void beforeFrame() { ScriptedInput(world_).tapKey(frame_++ % 2 ? kZoomInKey : kZoomOutKey); }

    SceneObject* camera = nullptr;  // the orbit camera's object
    MouseOrbitImproved* orbit = nullptr;
    MouseOrbitImproved* gliding = nullptr;

private:
    World& world_;
    int frame_ = 0;
};

// The cameras and movers over a crowd: every avatar walks (its animator fed from the movement
// axes) and floats; the crowd's cameras follow the first avatar, which turns a degree a frame;
// the second orbit camera glides toward a generic avatar, its switch begun during warm-up.
class CameraFrame final : public FrameScene {
public:
    explicit CameraFrame(int avatars) {
        const AnimatorControllerRef controller = walkController();
        for (int i = 0; i < avatars; ++i) {
            AvatarComponent& avatar = scene.addAvatar(i % 2 ? "HumanMale" : "HumanFemale");
            avatar.transform().setPosition({float(i % 10) * 2, 0, float(i / 10) * 2});
            addWalkAnimation(avatar, controller);
            if (!hero) hero = &avatar.transform();
        }
        Transform& generic = scene.addAvatar("Capsule").transform();
        generic.setPosition({6, 0, -4});
        cameras = std::make_unique<CrowdCameras>(scene.world, *hero);
        for (int i = 0; i < 3; ++i) step();
        cameras->gliding->SwitchTarget(generic);
        step();
    }
    void step() override {
        cameras->beforeFrame();
        hero->setEulerAngles({0, float(++frame_), 0});
        scene.world.step(1.0f / 60);
    }

    AvatarWorld scene;
    Transform* hero = nullptr;
    std::unique_ptr<CrowdCameras> cameras;

private:
    int frame_ = 0;
};

// Avatars with floating level-of-detail labels while the main camera circles them: levels
// change, labels are rewritten and every label turns away from the camera each frame.
class LodLabelFrame final : public FrameScene {
public:
    explicit LodLabelFrame(int avatars) {
        SceneObject& camera = world.createObject("Camera");
        camera.setTag("MainCamera");
        camera.addComponent<Camera>();
        camera_ = &camera.transform();
        SceneObject& label = world.createObject("LODLabel");
        label.addComponent<Text3D>();
        for (int i = 0; i < avatars; ++i) {
            SceneObject& avatar = world.createObject("Avatar");
            avatar.transform().setPosition({float(i % 8) * 2, 0, float(i / 8) * 2});
            avatar.addComponent<SimpleLod>();
            avatar.addComponent<LODDisplay>().LODDisplayPrefab = label;
        }
        world.step(1.0f / 60);
    }

    void step() override {
        phase_ += 0.05f;
        camera_->setPosition({std::sin(phase_) * 20, 2, std::cos(phase_) * 20 - 10});
        world.step(1.0f / 60);
    }

    World world;

private:
    Transform* camera_ = nullptr;
    float phase_ = 0;
};

// A crowd member's walk: round a circle about where it was placed, facing the way it goes.
class CrowdWalker final : public Component {
    KELO_COMPONENT(CrowdWalker)
public:
    Vector3 centre;
    float radius = 1.5f;  // metres
    float speed = 1.2f;   // metres a second
    float angle = 0;      // radians round the circle

protected:
    void onUpdate() override {
        angle += speed / radius * world().deltaTime();
        transform().setPosition(centre + Vector3{std::sin(angle), 0, std::cos(angle)} * radius);
        transform().setEulerAngles({0, angle * kDegreesPerRadian + 90, 0});
    }
};

// The whole game scene over a crowd, every part of it at work each frame: avatars of the
// built-in female races, alternating, in long hair, each walking its own circle with breast,
// buttock and belly jiggle, a twelve-bone braid swaying from its head, a timeline whose DNA track
// fills its belly out, and a body that the shop doorways on the walks notice (each shows its
// prompt); the crowd's cameras on the first avatar (the hero); the HUD; and one state-machine
// graph whose state keeps the device vibrating, bobs a beacon over the crowd, turns a spotlight
// toward the hero and watches a finger resting on the hero's head in the middle of the main
// camera's view, storing where it touches.
class CrowdScene final : public FrameScene {
public:
    static constexpr int kTouchLayer = 8;
    static constexpr float kFrameTime = 1.0f / 60;

    explicit CrowdScene(int avatars) : flags_(engineFlags()) {
        engineFlags().android = true;  // the device the graph vibrates
        World& world = scene.world;
        buildCrowd(avatars);
        cameras = std::make_unique<CrowdCameras>(world, hero->transform());
        cameras->camera->setTag(std::string(Camera::kMainCameraTag));
        hud = std::make_unique<GameHud>(world, 64);
        buildGraph();
        ScriptedInput(world).setTouches(
            {Touch{1, int(TouchPhase::Stationary), {float(screen().width) / 2, float(screen().height) / 2}, {}}});
        for (int i = 0; i < 3; ++i) step();
    }
    ~CrowdScene() override { engineFlags() = flags_; }

    void step() override {
        cameras->beforeFrame();
        hud->beforeFrame();
        scene.world.step(kFrameTime, 1);
    }

    AvatarWorld scene;
    std::vector<AvatarComponent*> crowd;
    AvatarComponent* hero = nullptr;
    std::unique_ptr<CrowdCameras> cameras;
    std::unique_ptr<GameHud> hud;
    FsmGraph* graph = nullptr;
    SceneObject* beacon = nullptr;
    SceneObject* spotlight = nullptr;
    std::vector<SceneObject*> shopPrompts;

private:
    void buildCrowd(int avatars) {
        auto hair = AssetIndex::instance().get<WardrobeRecipe>("FemaleLongHair01");
        crowd.reserve(size_t(avatars));
        for (int i = 0; i < avatars; ++i) {
            AvatarComponent& avatar = scene.addAvatar(i % 2 ? "o3n Female" : "HumanFemale");
            avatar.setSlot(hair);
            crowd.push_back(&avatar);
        }
        hero = crowd.front();
        scene.frame();

        // Breathing the belly out over four seconds, then holding it, for the rest of the hour.
        auto timeline = std::make_shared<TimelineAsset>();
        auto track = std::make_shared<KeloDnaTrack>();
        auto belly = std::make_shared<KeloDnaClip>();
        belly->template_.dnaValues = {{"belly", 0.8f}};
        track->clips.push_back({.start = 0, .duration = 3600, .asset = belly, .easeInDuration = 4});
        timeline->tracks.push_back(track);

        const AnimatorControllerRef walk = walkController();
        for (size_t i = 0; i < crowd.size(); ++i) {
            AvatarComponent& avatar = *crowd[i];
            SceneObject& o = avatar.sceneObject();
            addSecondaryMotion(scene.world, avatar);
            addWalkAnimation(avatar, walk);
            auto& walker = o.addComponent<CrowdWalker>();
            walker.centre = {float(i % 32) * 4, 0, float(i / 32) * 4};
            walker.angle = float(i);
            auto& player = o.addComponent<TimelinePlayer>();
            player.timeline = timeline;
            player.bindings = {Ref<Object>(avatar)};
            player.play();
            auto& body = o.addComponent<SphereCollider>();
            body.center = {0, 0.9f, 0};
            body.radius = 0.35f;
        }
        // Shop doorways on the walks, one for every 25 avatars a little ahead of where its
        // walker starts, each showing its prompt on the HUD when someone walks in.
        for (size_t i = 0; i < crowd.size(); i += 25) {
            const CrowdWalker& walker = *crowd[i]->sceneObject().getComponent<CrowdWalker>();
            const float ahead = walker.angle + 0.3f;
            SceneObject& door = scene.world.createObject("ShopDoor");
            door.transform().setPosition(walker.centre + Vector3{std::sin(ahead), 0, std::cos(ahead)} * walker.radius +
                                         Vector3{0, 1, 0});
            door.addComponent<BoxCollider>().isTrigger = true;
            SceneObject& prompt = scene.world.createObject<RectTransform>("ShopPrompt");
            prompt.setActive(false);
            door.addComponent<TriggerUI>().setActiveObj = prompt;
            shopPrompts.push_back(&prompt);
        }
        // The finger picks the hero's head on a layer of its own, so the wall never hides it.
        Transform& heroRoot = hero->transform();
        hero->sceneObject().setLayer(kTouchLayer);
        auto& head = hero->sceneObject().addComponent<SphereCollider>();
        head.center = heroRoot.inverseTransformPoint(heroRoot.findDeep("Head")->position());
        head.radius = 0.3f;
    }

    void buildGraph() {
        World& world = scene.world;
        beacon = &world.createObject("Beacon");
        beacon->transform().setPosition({60, 8, 8});
        spotlight = &world.createObject("Spotlight");
        spotlight->transform().setPosition({-6, 6, -6});

        graph = &world.createObject("Director").addComponent<FsmHost>().graph;
        graph->variables().define("finger", -1);
        graph->variables().define("touchPoint", Vector3());
        graph->variables().define("touchNormal", Vector3());
        FsmState& state = graph->addState("Crowd");

        auto& vibrate = state.addAction<AndroidVibrateAdvance>();
        vibrate.milliseconds = 40;

        auto& bob = state.addAction<GameObjectMotionFx>();
        bob.gameObject = FsmOwnerDefault::object(Ref<SceneObject>(*beacon));
        bob.amplitude = 0.5f;

        auto& look = state.addAction<LookAt2>();
        look.gameObject = FsmOwnerDefault::object(Ref<SceneObject>(*spotlight));
        look.targetObject = Ref<SceneObject>(hero->sceneObject());

        auto& touch = state.addAction<TouchObjectEvent2>();
        touch.gameObject = FsmOwnerDefault::object(Ref<SceneObject>(hero->sceneObject()));
        touch.storeFingerId = FsmInt::variable("finger");
        touch.storeHitPoint = FsmVector3::variable("touchPoint");
        touch.storeHitNormal = FsmVector3::variable("touchNormal");
    }

    EngineFlags flags_;
};

}  // namespace kelo::testing
