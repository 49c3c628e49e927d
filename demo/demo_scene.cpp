/*
 * Builds a world with one dressed player, a HUD, two cameras and a crowd, then plays a scripted
 * session in it and records what happens. The constructor sets everything up, steps the world once
 * so that the avatar exists, and writes the script as steps sorted by frame. After that each
 * step() runs the actions due, sets the touch and mouse input, advances the world and records the
 * frame. Set-up, script and recording share the Scene struct, while results go to recording_ and
 * report_; the last frame also writes the summary.
 */
#include "demo/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <memory>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "assets/asset_loader.h"
#include "avatar/avatar_definition_io.h"
#include "avatar/binary_definition.h"
#include "avatar/kelo_global_context.h"
#include "avatar/save_and_load_sample.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "camera/locomotion.h"
#include "camera/mouse_orbit_improved.h"
#include "camera/plotview_camera_controller.h"
#include "crowd/crowd_set_json.h"
#include "customisation/dna_panel.h"
#include "customisation/wardrobe_panels.h"
#include "demo/motion_probe.h"
#include "demo/scripted_walk.h"
#include "hud/panel_navigation.h"
#include "hud/phone.h"
#include "motion/jiggle_regions.h"
#include "motion/sway_bone.h"
#include "platform/animator.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/crowd.h"
#include "platform/avatar/customisation.h"
#include "platform/camera.h"
#include "platform/headless/scripted_input.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo::demo {

namespace {

// The HUD's pages, by page index.
constexpr const char* kPageNames[] = {"Body", "Wardrobe", "Phone"};
constexpr int kPhonePage = 2;
constexpr int kCrowdSize = 8;
constexpr std::string_view kHeadRowValue = "headSize";
constexpr int kDragFrames = 12;  // frames a slider drag takes

// The body-shape changes the player makes, in order.
struct DnaStep {
    // Must match a DNA value of the avatar by name: it binds the slider and finds the value the
    // drag starts from.
    const char* name;
    float value;
};
// The last is a row of the head's DNA panel; the others have sliders of their own.
constexpr DnaStep kDnaSteps[] = {
    {"height", 0.65f}, {"breastSize", 0.9f}, {"belly", 0.8f}, {"gluteusSize", 0.85f}, {"headSize", 0.35f},
};

// Gives zeros while the avatar has no built data, so it can be called before the first build.
BodyMeasures measures(const AvatarComponent& avatar) {
    const AvatarData* data = avatar.data();
    if (!data) return {};
    return {data->characterHeight, data->characterRadius, data->characterMass};
}

std::string hexColor(Color c) {
    // Clamping first keeps each channel to two hex digits, which is what the 8-byte buffer has
    // room for: '#', six digits and the final zero. A channel of 0.5 becomes 127.5, rounds to 128
    // and prints as 80.
    auto byte = [](float v) { return int(std::lround(clamp01(v) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

// The format must take exactly one double, as in "%.2f m"; text beyond 47 characters is cut.
std::string decimal(const char* format, double v) {
    char text[48];
    std::snprintf(text, sizeof text, format, v);
    return text;
}

// Whether the recipe's slots bring bones of their own (hair with a ponytail, a hood).
bool bringsBones(const TextRecipe& recipe) {
    // Slots are read from wardrobe recipes alone; another kind of recipe fails the cast and counts
    // as bringing no bones.
    const auto* wardrobe = dynamic_cast<const WardrobeRecipe*>(&recipe);
    if (!wardrobe) return false;
    for (const RecipeSlot& slot : wardrobe->slots)
        if (auto asset = AssetIndex::instance().get<SlotAsset>(slot.slot); asset && !asset->bones.empty()) return true;
    return false;
}

// Needs a built avatar, since data() is used without a test.
SkeletonPose snapshot(const AvatarComponent& avatar, const SkeletonLayout& layout, std::string label) {
    return poseOf(*avatar.data()->skeleton, layout, avatar.transform(), std::move(label));
}

// The first bone a worn slot brings that has bones below it: the top of a hair strand or hood.
const Skeleton::Bone* looseBoneChain(const AvatarComponent& avatar) {
    const Race& race = *avatar.activeRace();
    for (const Skeleton::Bone& bone : avatar.data()->skeleton->bones()) {
        // A bone counts as the body's own when the race's rig has one of the same name, so what
        // remains came with a worn slot.
        const bool inRig = std::any_of(race.rig->bones.begin(), race.rig->bones.end(),
                                       [&](const RigBone& b) { return b.name == bone.name; });
        if (!inRig && bone.transform && !bone.transform->children().empty()) return &bone;
    }
    return nullptr;
}

}  // namespace

// Everything in the scene. Plain pointers are safe here: the scene owns the world, nothing in
// the script destroys these objects, and they die with the world.
struct DemoScene::Scene {
    World world;
    // Holds on to the world, so it must stay declared after it: members are built in order and
    // destroyed in reverse.
    ScriptedInput input{world};
    AvatarComponent* avatar = nullptr;
    RandomAvatarGenerator* randomizer = nullptr;
    SaveAndLoadSample* saver = nullptr;
    ScriptedWalk* walk = nullptr;
    Animator* animator = nullptr;
    Camera* camera = nullptr;
    MouseOrbitImproved* orbit = nullptr;
    PlotviewCameraController* minimap = nullptr;
    PanelAnim* pages = nullptr;
    Text* clockTime = nullptr;
    Text* clockDate = nullptr;
    SceneObject* templates = nullptr;  // inactive: the rows and buttons the panels copy
    std::vector<Slider*> dnaSliders;  // the body page's sliders, one per DnaGUI
    DNAPanel* headPanel = nullptr;
    SlotHandler* chestSlot = nullptr;
    AvailableColorsHandler* hairColors = nullptr;
    SceneObject* wardrobePanel = nullptr;
    SceneObject* colorPanel = nullptr;
    Kelo_JiggleBreasts* breasts = nullptr;
    Kelo_JiggleButt* butt = nullptr;
    Kelo_JiggleBelly* belly = nullptr;
    MotionProbe motion;
    NameHash looseBone = 0;  // the top of the hair's sway chain, 0 when the player wears none

    struct Step {
        int frame;
        std::string label;
        std::function<void()> action;
        // Position in which the step was written; it settles the order of steps that share a
        // frame.
        int order = 0;
    };
    std::vector<Step> script;

    // The player's fingers and mouse on the screen, over a stretch of frames.
    struct Gesture {
        enum Kind { Drag, Pinch, MouseDrag } kind;
        int from, to;  // frames, both included
        float amount;  // pixels a frame (drag, pinch spread) or the mouse axis
    };
    std::vector<Gesture> gestures;
    // True while input set by a gesture is still in force and has to be released once no gesture
    // is active.
    bool gestureHeld = false;
    // Distance in pixels between the two fingers, carried from frame to frame during a pinch.
    float pinchGap = 0;

    // Bones recorded every frame, looked up again by name whenever a rebuild replaced them.
    std::vector<NameHash> recordedHashes;
    // Runs parallel to recordedHashes and lastPositions, one entry per bone of the layout; an
    // empty entry asks record() to look the bone up.
    std::vector<Ref<Transform>> recordedBones;
    // Repeated in the recording for a frame in which the bone cannot be found.
    std::vector<Vector3> lastPositions;

    AvatarDefinition saved;     // the record the save wrote (race defaults left out)
    AvatarDefinition savedFull; // the saved avatar with every DNA value, to compare loads with
    // Frame in which the script asked for the phone page, -1 before that.
    int pageRequestFrame = -1;
    float startDistance = 0;
    // The huge start value lets the first recorded distance become the closest.
    float closestDistance = 1e9f, farthestDistance = 0;
};

World& DemoScene::world() { return scene_->world; }

DemoScene::DemoScene(const DemoSettings& settings) : settings_(settings), scene_(std::make_unique<Scene>()) {
    if (settings.frames < 1 || settings.frames > DemoSettings::kMaxFrames)
        throw std::invalid_argument("frames must be 1 to " + std::to_string(DemoSettings::kMaxFrames));
    // Written as a negated range test so that NaN, which fails every comparison, is rejected too.
    if (!(settings.fps >= DemoSettings::kMinFps && settings.fps <= DemoSettings::kMaxFps))
        throw std::invalid_argument("fps must be " + std::to_string(int(DemoSettings::kMinFps)) + " to " +
                                    std::to_string(int(DemoSettings::kMaxFps)));
    startUp();

    World& world = scene_->world;
    // The sway chains step with a constant sixtieth of a second.
    world.setFixedDeltaTime(1.0f / 60);
    world.createObject("Asset Context").addComponent<KeloGlobalContext>();
    // The order of these calls matters: the customisation panels go on the HUD's pages and bind to
    // the player's avatar, and both cameras target that avatar.
    buildHud();
    buildPlayer();
    buildCustomisationPanels();
    buildCameras();

    // The first frame builds the dressed random avatar; then its soft parts and hair start to move.
    dressPlayer();
    // Goes to the world directly, so this frame is neither counted in framesRun_ nor recorded. The
    // calls below read the avatar's built data and skeleton and cannot come before it.
    world.step(1.0f / settings.fps);
    describePlayer();
    addSecondaryMotion();
    buildCrowd();
    prepareRecording();
    writeScript();
}

void DemoScene::buildHud() {
    Scene& s = *scene_;
    World& world = s.world;
    // Three pages that cross-fade, the phone's clock on the last, and the save's load button.
    world.createObject<RectTransform>("Event System").addComponent<EventSystem>();
    SceneObject& hud = world.createObject<RectTransform>("HUD");
    s.pages = &hud.addComponent<PanelAnim>();
    for (int i = 0; i < 3; ++i) {
        SceneObject& page = world.createObject<RectTransform>(kPageNames[i]);
        page.transform().setParent(&hud.transform());
        page.addComponent<CanvasGroup>();
        // Only the first page starts active, in agreement with currentPanel below.
        page.setActive(i == 0);
        s.pages->panels.push_back(page);
    }
    s.pages->currentPanel = s.pages->panels[0];
    SceneObject& phone = *s.pages->panels[kPhonePage];
    auto text = [&](const char* name) -> Text& {
        SceneObject& o = world.createObject<RectTransform>(name);
        o.transform().setParent(&phone.transform());
        return o.addComponent<Text>();
    };
    s.clockTime = &text("Clock Time");
    s.clockDate = &text("Clock Date");
    auto& clock = phone.addComponent<UIDateTime>();
    clock.timeText = *s.clockTime;
    clock.dateText = *s.clockDate;
    clock.amPmText = text("Clock AM PM");
}

void DemoScene::buildPlayer() {
    Scene& s = *scene_;
    World& world = s.world;
    Button& loadButton = world.createObject<RectTransform>("Load Button").addComponent<Button>();
    loadButton.setInteractable(false);

    // The avatar with its generator, save component, locomotion and walk.
    SceneObject& player = world.createObject("Player");
    s.avatar = &player.addComponent<AvatarComponent>();
    s.avatar->racePreset = "HumanFemale";
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "Player Locomotion";
    // The script plays "Idle", "Walk" and "Jump" by name, so renaming a state here means changing
    // the script as well.
    controller->layers = {{"Base Layer", {"Idle", "Walk", "Jump"}}, {"Upper Body", {"Idle"}}};
    s.avatar->defaultAnimationController = controller;
    s.animator = &player.addComponent<Animator>();
    s.animator->setController(controller);
    s.randomizer = &player.addComponent<RandomAvatarGenerator>();
    // The crowd's generator gets the same seed, so one number in the settings steers both the
    // player's look and the crowd's.
    s.randomizer->setSeed(settings_.seed);
    s.saver = &player.addComponent<SaveAndLoadSample>();
    s.saver->Avatar = *s.avatar;
    s.saver->Randomizer = *s.randomizer;
    s.saver->LoadButton = loadButton;
    player.addComponent<Locomotion>();
    s.walk = &player.addComponent<ScriptedWalk>();
    s.walk->animator = *s.animator;
}

void DemoScene::buildCustomisationPanels() {
    Scene& s = *scene_;
    World& world = s.world;
    SceneObject& body = *s.pages->panels[0];
    SceneObject& wardrobe = *s.pages->panels[1];
    auto uiObject = [&](const std::string& name, SceneObject& parent) -> SceneObject& {
        SceneObject& o = world.createObject<RectTransform>(name);
        o.transform().setParent(&parent.transform());
        return o;
    };
    // The templates the panels copy live under an inactive object, so they never run.
    s.templates = &world.createObject<RectTransform>("Templates");
    s.templates->setActive(false);
    SceneObject& row = uiObject("DNA Row", *s.templates);
    row.addComponent<DnaEditorRow>();
    uiObject("Slider", row).addComponent<Slider>();
    uiObject("Label", row).addComponent<Text>();
    SceneObject& label = uiObject("Label", *s.templates);
    label.addComponent<Text>();
    SceneObject& wardrobeButton = uiObject("Wardrobe Button", *s.templates);
    wardrobeButton.addComponent<Button>();
    wardrobeButton.addComponent<WardrobeButton>();
    uiObject("Text", wardrobeButton).addComponent<Text>();
    SceneObject& colorButton = uiObject("Colour Button", *s.templates);
    colorButton.addComponent<Button>();
    colorButton.addComponent<Image>();
    colorButton.addComponent<ColorButton>();
    uiObject("Text", colorButton).addComponent<Text>();

    // The body page: a slider per body value the player drags, and the head's panel of rows.
    for (const DnaStep& step : kDnaSteps) {
        // The head value gets a row in the head panel instead. The sliders therefore follow
        // kDnaSteps with that entry skipped, and dnaSlider() counts on this order.
        if (std::string_view(step.name) == kHeadRowValue) continue;
        SceneObject& o = uiObject(std::string(step.name) + " Slider", body);
        s.dnaSliders.push_back(&o.addComponent<Slider>());
        DnaGUI& gui = o.addComponent<DnaGUI>();
        gui.avatar = *s.avatar;
        gui.dnaName = step.name;
    }
    SceneObject& head = uiObject("Head Panel", body);
    s.headPanel = &head.addComponent<DNAPanel>();
    s.headPanel->Markers = {"head"};
    s.headPanel->DnaEditor = row;
    // The cast is valid because uiObject creates its objects with a RectTransform.
    s.headPanel->ContentArea = static_cast<RectTransform&>(uiObject("Head Rows", head).transform());

    // The wardrobe page: a chest slot button and a hair colour button, each with its panel.
    s.wardrobePanel = &uiObject("Wardrobe Panel", wardrobe);
    s.colorPanel = &uiObject("Colour Panel", wardrobe);
    s.chestSlot = &uiObject("Chest Button", wardrobe).addComponent<SlotHandler>();
    // Setup takes no templates. They are assigned right after it and must be in place before the
    // first OnClick, which throws when one is missing.
    s.chestSlot->Setup(*s.avatar, "Chest", *s.wardrobePanel);
    s.chestSlot->WardrobeButtonPrefab = wardrobeButton;
    s.chestSlot->LabelPrefab = label;
    s.hairColors = &uiObject("Hair Colour Button", wardrobe).addComponent<AvailableColorsHandler>();
    s.hairColors->Setup(*s.avatar, "Hair", *s.colorPanel, AssetIndex::instance().get<SharedColorTable>("Hair"));
    s.hairColors->ColorButtonPrefab = colorButton;
    s.hairColors->LabelPrefab = label;
}

void DemoScene::buildCameras() {
    Scene& s = *scene_;
    World& world = s.world;
    // The orbit camera frames the player's head from in front and a little above.
    SceneObject& main = world.createObject("Main Camera");
    main.setTag(std::string(Camera::kMainCameraTag));
    s.camera = &main.addComponent<Camera>();
    main.transform().setEulerAngles({12, 200, 0});
    s.orbit = &main.addComponent<MouseOrbitImproved>();
    s.orbit->target = s.avatar->transform();
    s.orbit->distance = 2.4f;
    s.orbit->distanceMin = 0.6f;
    s.orbit->distanceMax = 6;
    // Kept for the summary, because pinching changes the orbit's distance during the run.
    s.startDistance = s.orbit->distance;

    // The minimap looks down on the player from 30 m, turning with it.
    SceneObject& minimap = world.createObject("Minimap Camera");
    s.minimap = &minimap.addComponent<PlotviewCameraController>();
    s.minimap->target = s.avatar->transform();
    s.minimap->offset = {0, 30, 0};
    s.minimap->followRotation = true;
}

void DemoScene::dressPlayer() {
    Scene& s = *scene_;
    // Before its first build the player takes a random look from the save component's generator
    // and is dressed, so the sliders bind to the avatar as it is created.
    AvatarComponent& avatar = *s.avatar;
    // Comes before the race is looked up, so the slots below belong to the race the avatar has
    // once its look is chosen.
    s.randomizer->randomise(avatar);
    const auto race = AssetIndex::instance().get<Race>(avatar.activeRaceName());
    // Every slot gets a recipe of the built-in wardrobe; hair with a strand of its own is chosen
    // where there is one, so the sway chain has something to swing.
    for (const std::string& slot : race->wardrobeSlots) {
        // This slot stands for whole collections rather than one garment, so it is not filled
        // here.
        if (slot == WardrobeCollection::kWardrobeSlot) continue;
        const auto recipes = AssetIndex::instance().recipesForRaceSlot(race->raceName, slot);
        if (recipes.empty()) continue;
        std::shared_ptr<const TextRecipe> choice;
        // The loop does not stop at a match, so the last recipe with bones wins. It also replaces
        // a recipe the random look already put in the slot.
        for (const auto& r : recipes)
            if (bringsBones(*r)) choice = r;
        // An ordinary recipe fills an empty slot only; what the random look chose stays on.
        if (!choice && !avatar.recipeInSlot(slot)) choice = recipes.front();
        if (choice) avatar.setSlot(choice);
    }
}

void DemoScene::describePlayer() {
    Scene& s = *scene_;
    AvatarComponent& avatar = *s.avatar;
    // The rows made here are the ones dnaSlider() searches for the head value, so this has to
    // happen before the script runs.
    s.headPanel->Initialize(avatar);
    report_.seed = settings_.seed;
    report_.race = avatar.activeRaceName();
    for (const auto& [slot, recipe] : avatar.wardrobe()) report_.wardrobe.push_back(slot + ": " + recipe->name);
    for (const OverlayColor& c : avatar.currentSharedColors()) report_.colors.push_back(c.name + " " + hexColor(c.color()));
    report_.start = measures(avatar);
    report_.fps = settings_.fps;
    report_.pageBefore = kPageNames[s.pages->currentPanelIndex];
    // Seeds the list with the starting page; record() compares against its last entry and needs it
    // not to be empty.
    report_.pagesShown.push_back(report_.pageBefore);
}

void DemoScene::addSecondaryMotion() {
    Scene& s = *scene_;
    SceneObject& player = s.avatar->sceneObject();
    s.breasts = &player.addComponent<Kelo_JiggleBreasts>();
    s.butt = &player.addComponent<Kelo_JiggleButt>();
    s.belly = &player.addComponent<Kelo_JiggleBelly>();
    SwayRootBone* sway = nullptr;
    if (const Skeleton::Bone* loose = looseBoneChain(*s.avatar)) {
        // Remembers the name hash and not the bone, because a rebuild can replace the transform.
        // keepSwayChain() uses it to find the new one.
        s.looseBone = loose->hash;
        sway = &loose->transform->sceneObject().addComponent<SwayRootBone>();
        sway->SetupBoneChains();
    }
    // A null sway is passed on when the player wears nothing with loose bones; the run then goes
    // on without a sway chain.
    s.motion.watch(s.breasts, s.butt, s.belly, sway, settings_.frames);
    // The recording receives the series as they stand after watch(), and record() later hands the
    // same series to sample() to be filled.
    recording_.jiggle = s.motion.jiggleSeries();
    recording_.sway = s.motion.swaySeries();
}

void DemoScene::buildCrowd() {
    Scene& s = *scene_;
    // A crowd from the built-in sets stands in a row beside the player.
    SceneObject& crowdObject = s.world.createObject("Crowd");
    auto& generator = crowdObject.addComponent<CrowdGenerator>();
    const CrowdSets sets = builtInCrowdSets();
    generator.randomSets.assign(sets.begin(), sets.end());
    generator.setSeed(settings_.seed);
    for (int i = 0; i < kCrowdSize; ++i) {
        SceneObject& member = s.world.createObject("Crowd Member " + std::to_string(i + 1));
        // Members stand 1.5 m apart along x, from 1.8 m for the first to 1.8 + 1.5 * 7 = 12.3 m
        // for the eighth.
        member.transform().setPosition({1.8f + 1.5f * float(i), 0, 0});
        AvatarComponent& avatar = member.addComponent<AvatarComponent>();
        generator.generate(avatar);
        const Race& race = *avatar.activeRace();
        const Skeleton& skeleton = *avatar.data()->skeleton;
        SkeletonPose pose = snapshot(avatar, SkeletonLayout::of(skeleton, *race.rig, std::string(race.tPoseBone("Head"))),
                                     race.raceName);
        // The snapshot is relative to the member's own object. Adding the position is enough to
        // reach world space because the member was only moved, not turned or scaled.
        for (Vector3& p : pose.positions) p += member.transform().position();
        // lastLook() belongs to the latest generate() call, so the colours must be read before the
        // next member is made.
        pose.color = generator.lastLook().skinColor;
        recording_.crowd.push_back(std::move(pose));
        int slots = 0;
        // The recipe's slot list can hold null entries, and these are left out of the count.
        for (const auto& slot : avatar.data()->activeRecipe()->slots) slots += slot != nullptr;
        char line[160];
        std::snprintf(line, sizeof line, "%d  %-20s skin %s  hair %s  %2d slots  height %.2f m", i + 1,
                      race.raceName.c_str(), hexColor(generator.lastLook().skinColor).c_str(),
                      hexColor(generator.lastLook().hairColor).c_str(), slots, double(avatar.data()->characterHeight));
        report_.crowd.push_back(line);
    }
}

void DemoScene::prepareRecording() {
    Scene& s = *scene_;
    AvatarComponent& avatar = *s.avatar;
    const Race& race = *avatar.activeRace();
    // Chosen once and kept for the whole run: every recorded frame and both DNA poses index bones
    // through this layout, even when later loads change what the player wears.
    recording_.layout = SkeletonLayout::of(*avatar.data()->skeleton, *race.rig, std::string(race.tPoseBone("Head")));
    recording_.beforeDna = snapshot(avatar, recording_.layout, "before");
    recording_.fps = settings_.fps;
    // Adds one entry to each of the three parallel lists. The references start empty and are
    // filled by record() in the first frame that finds the bone.
    for (const std::string& name : recording_.layout.names) {
        s.recordedHashes.push_back(nameHash(name));
        s.recordedBones.emplace_back();
        s.lastPositions.emplace_back();
    }
    const size_t frames = size_t(settings_.frames);
    // One row of bones per frame: 600 frames of 40 bones take 24000 positions, and bone 5 of frame
    // 2 sits at 2 * 40 + 5 = 85.
    recording_.bonePositions.resize(frames * s.recordedHashes.size());
    recording_.cameraPositions.resize(frames);
    recording_.cameraRotations.resize(frames);
    recording_.playerPositions.resize(frames);
    recording_.playerRotations.resize(frames);
    recording_.minimapPositions.resize(frames);
    recording_.cameraFieldOfView = s.camera->fieldOfView;
}

void DemoScene::writeScript() {
    Scene& s = *scene_;
    const int last = settings_.frames - 1;
    // Turns a share of the run into a frame index, rounding down. With 600 frames the last index
    // is 599, so 0.05 gives 29.95 and lands on frame 29. Shares keep the script's shape at other
    // lengths; a very short run puts many steps on the same frame.
    auto frameAt = [last](float share) { return int(share * float(last)); };
    auto at = [&](float share, std::string label, std::function<void()> action) {
        s.script.push_back({frameAt(share), std::move(label), std::move(action)});
    };
    auto gesture = [&](Scene::Gesture::Kind kind, float from, float to, float amount, std::string label) {
        s.gestures.push_back({kind, frameAt(from), std::max(frameAt(from), frameAt(to)), amount});
        // The step does nothing by itself; it exists so that the gesture's label appears among the
        // marks. applyGestures() does the work.
        at(from, std::move(label), [] {});
    };
    // The player's stick: forward, and to the side for a turn.
    auto stick = [&s](float horizontal, float vertical) {
        // Capturing the scene by reference is fine because the script is stored in that scene and
        // cannot outlive it. Axis values stay set until the next stick step changes them.
        return [&s, horizontal, vertical] {
            s.input.setAxis("Horizontal", horizontal);
            s.input.setAxis("Vertical", vertical);
            s.animator->play(horizontal != 0 || vertical != 0 ? "Walk" : "Idle");
        };
    };
    at(0.05f, "walk", stick(0, 1));
    for (size_t i = 0; i < std::size(kDnaSteps); ++i) {
        const DnaStep step = kDnaSteps[i];
        // Drags start 0.06 of the run apart. With 600 frames the fifth begins at frame 203 and
        // ends at 214, one frame before the wardrobe page is requested at 215.
        const int first = frameAt(0.1f + 0.06f * float(i));
        // The player drags the slider over a few frames; the avatar reshapes at each.
        auto from = std::make_shared<float>(0.5f);
        // In a short run the later steps pile up on the last frame. Their written order still
        // holds there, so the slider ends on its target value.
        for (int k = 0; k < kDragFrames; ++k)
            s.script.push_back({std::min(first + k, last), k == 0 ? std::string(step.name) + " slider" : std::string(),
                                [this, step, i, k, from] {
                                    AvatarComponent& a = *scene_->avatar;
                                    if (k == 0) {
                                        // The copy is named so that it outlives the setter pointer
                                        // taken from it.
                                        const DnaMap dna = a.getDna();
                                        const DnaSetter* setter = dna.find(step.name);
                                        *from = setter ? setter->get() : 0.5f;
                                    }
                                    // Runs from 1/12 to 1. Height dragged from 0.5 to 0.65 is set
                                    // to 0.5125 in the first frame and reaches 0.65 in the
                                    // twelfth.
                                    const float t = float(k + 1) / kDragFrames;
                                    // The slider is looked up again at each step and may be
                                    // absent; the value is then left alone.
                                    if (Slider* slider = dnaSlider(i)) slider->setValue(*from + (step.value - *from) * t);
                                    if (k + 1 < kDragFrames) return;
                                    report_.dnaChanges.push_back({framesRun_, step.name, *from, step.value, measures(a)});
                                    // Overwritten by each finished drag, so the pose that remains
                                    // shows the changes of the whole series.
                                    recording_.afterDna = snapshot(a, recording_.layout, "after");
                                }});
    }
    at(0.36f, "wardrobe page", [this] { scene_->pages->newPanel(1); });
    at(0.38f, "chest slot", [this] { pressWardrobe("Chest"); });
    at(0.4f, "hair colour", [this] { pressColor("Hair", 2); });
    recording_.movingFrom = frameAt(0.4f);  // the last slider's rebuild has settled
    // Stops one frame before the save and the loads that follow it, which rebuild the avatar. With
    // 600 frames the range is 239 to 478; with a single frame it is 0 to -1, which counts as
    // empty.
    recording_.movingTo = frameAt(0.8f) - 1;
    // Written after later steps, yet it runs in its place because the script is sorted by frame
    // below.
    at(0.3f, "turn", stick(0.6f, 0.8f));
    gesture(Scene::Gesture::Drag, 0.33f, 0.4f, 4, "drag to orbit");
    at(0.43f, "phone page", [this] {
        scene_->pages->newPanel(kPhonePage);
        // Actions run before the world is stepped, so the fade's first frame is this one.
        scene_->pageRequestFrame = framesRun_;
    });
    at(0.45f, "stop", stick(0, 0));
    gesture(Scene::Gesture::Pinch, 0.46f, 0.5f, 3, "pinch closer");
    at(0.52f, "jump", [this] {
        scene_->animator->play("Jump");
        scene_->walk->jump();
    });
    at(0.6f, "walk", stick(-0.5f, 0.85f));
    // A negative amount brings the fingers together, 2 pixels a frame.
    gesture(Scene::Gesture::Pinch, 0.62f, 0.66f, -2, "pinch away");
    gesture(Scene::Gesture::MouseDrag, 0.68f, 0.74f, -0.6f, "mouse orbit");
    at(0.7f, "minimap zoom in", [this] { scene_->minimap->ZoomIn(); });
    at(0.75f, "stop", stick(0, 0));
    at(0.8f, "save", [this] {
        scene_->saver->SaveKelo();
        // Every DNA value, in the record's ten-thousandths: a value within half of one of the
        // race's default is saved, but after loading it equals the default and is left out of
        // the shorter record.
        scene_->saved = getDefinition(*scene_->avatar, true);
        // Taken at the moment of saving, before the first load gives the avatar a new look; each
        // load is compared with this record.
        scene_->savedFull = getDefinition(*scene_->avatar, false);
        const SaveAndLoadSample& saver = *scene_->saver;
        // These rows must stay in the same order as kLoads, because each load writes its result to
        // the row with its own index.
        report_.saves = {{"recipe text", saver.saveStringSize},
                         {"JSON", saver.avatarStringSize},
                         {"compressed text", saver.compressedStringSize},
                         {"ASCII", saver.asciiStringSize},
                         {"binary", saver.binarySize}};
    });
    // Each form is loaded into an avatar that first takes a new random look, so a load that
    // restored nothing would show.
    struct Load {
        const char* form;
        void (*load)(Scene&);
    };
    static constexpr Load kLoads[] = {
        {"recipe text",
         [](Scene& sc) {
             // The flags keep their values from one load to the next, so a load sets those it
             // depends on before calling LoadKelo().
             sc.saver->useCompressedString = sc.saver->useAvatarDefinition = false;
             sc.saver->LoadKelo();
         }},
        {"JSON",
         [](Scene& sc) {
             sc.saver->useCompressedString = false;
             sc.saver->useAvatarDefinition = true;
             sc.saver->LoadKelo();
         }},
        {"compressed text",
         [](Scene& sc) {
             sc.saver->useCompressedString = true;
             sc.saver->LoadKelo();
         }},
        {"ASCII",
         [](Scene& sc) {
             // This form and the binary one bypass the save component: the saved record is
             // encoded, decoded again and applied to the avatar, followed by an explicit build.
             const std::vector<uint8_t> ascii = sc.saved.ToASCIIString();
             loadDefinition(*sc.avatar, AvatarDefinition::FromASCIIString(ascii), false, true);
             sc.avatar->build();
         }},
        {"binary",
         [](Scene& sc) {
             BinarySerializer serializer;
             const std::vector<uint8_t> bytes = BinaryDefinition::ToBinary(serializer, sc.saved);
             // The decoder gets the same serializer that wrote the bytes.
             loadDefinition(*sc.avatar, BinaryDefinition().FromBinary(bytes, serializer), false, true);
             sc.avatar->build();
         }},
    };
    // The loads fall at 0.82, 0.84, 0.86, 0.88 and 0.90 of the run, after the save at 0.8. kLoads
    // is static, so the lambda can use it when it runs, long after this method has returned.
    for (size_t form = 0; form < std::size(kLoads); ++form)
        at(0.82f + 0.02f * float(form), std::string("load ") + kLoads[form].form, [this, form] {
            scene_->saver->GenerateANewKelo();
            kLoads[form].load(*scene_);
            // Relies on the save step having filled the rows; at() throws if it has not.
            SavedForm& f = report_.saves.at(form);
            f.loaded = true;
            // Compares the definitions with every DNA value included, so a value lost in a load
            // shows even when it would be left out of the shorter record.
            f.equal = getDefinition(*scene_->avatar, false) == scene_->savedFull;
        });

    // Steps due in the same frame run in the order they were written.
    for (size_t i = 0; i < s.script.size(); ++i) s.script[i].order = int(i);
    // std::sort may swap equal elements, so the written order is part of the comparison. The
    // twelve steps of a drag, or a save and its loads on one frame, depend on it.
    std::sort(s.script.begin(), s.script.end(), [](const Scene::Step& a, const Scene::Step& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    // Collected after the sort, so the marks come out in frame order. The unlabelled steps of a
    // drag add none, which leaves one mark per drag.
    for (const Scene::Step& step : s.script)
        if (!step.label.empty()) recording_.marks.push_back({step.frame, step.label});
    s.script.shrink_to_fit();
}

Slider* DemoScene::dnaSlider(size_t step) {
    Scene& s = *scene_;
    if (std::string_view(kDnaSteps[step].name) != kHeadRowValue) {
        size_t slider = 0;
        // Counts the steps before this one that have a slider of their own. Step 3, "gluteusSize",
        // has three before it and gets slider 3; a head value placed earlier in the list would be
        // skipped in the count.
        for (size_t i = 0; i < step; ++i) slider += std::string_view(kDnaSteps[i].name) != kHeadRowValue;
        return slider < s.dnaSliders.size() ? s.dnaSliders[slider] : nullptr;
    }
    // The head's panel has a row per head value, labelled in words.
    const std::string label = camelCaseToWords(kHeadRowValue);
    // A row can be gone by now, so each reference is tested before it is used.
    for (const Ref<SceneObject>& row : s.headPanel->CreatedObjects)
        if (SceneObject* object = row.get())
            if (auto* editor = object->getComponentInChildren<DnaEditorRow>(true); editor && editor->labelText() == label)
                return editor->slider.get();
    // No row carries the label; the drag step then leaves the value unset.
    return nullptr;
}

// The slot must be the one chestSlot was set up for, since that button fills the panel whatever
// name is passed.
void DemoScene::pressWardrobe(const std::string& slot) {
    Scene& s = *scene_;
    // The slot's button fills the panel; the player presses the first recipe not worn yet.
    s.chestSlot->OnClick();
    const std::optional<std::string> worn = s.avatar->recipeInSlot(slot);
    for (Transform* child : s.wardrobePanel->transform().children()) {
        WardrobeButton* button = child->sceneObject().getComponent<WardrobeButton>();
        // Passes over the label, buttons without a recipe and the recipe already worn, so that the
        // press makes a visible change.
        if (!button || !button->recipe() || (worn && button->recipe()->name == *worn)) continue;
        button->press();
        report_.panels.push_back("wardrobe panel " + slot + ": pressed \"" + button->text() + "\", now wearing " +
                                 button->recipe()->name);
        // Stops after one press; the report gets a single line per visit to the panel.
        return;
    }
    report_.panels.push_back("wardrobe panel " + slot + ": no other recipe to press");
}

void DemoScene::pressColor(const std::string& color, int swatch) {
    Scene& s = *scene_;
    s.hairColors->OnClick();
    int seen = 0;
    for (Transform* child : s.colorPanel->transform().children()) {
        ColorButton* button = child->sceneObject().getComponent<ColorButton>();
        // The order of the tests matters: seen is raised only for real swatches, not for the label
        // or the default button. With swatch 2 the first two raise it to 2 and the third is
        // pressed, reported as swatch 3.
        if (!button || button->isRemover || seen++ != swatch) continue;
        button->press();
        // Null when the avatar has no shared colour of that name, which the report words as the
        // overlays' own.
        const OverlayColor* now = s.avatar->getColor(color);
        report_.panels.push_back("colour panel " + color + ": pressed swatch " + std::to_string(swatch + 1) +
                                 ", now " + (now ? hexColor(now->color()) : std::string("the overlays' own")));
        return;
    }
    report_.panels.push_back("colour panel " + color + ": no swatch " + std::to_string(swatch + 1));
}

// The body runs before the members are destroyed, so the current asset context is cleared while
// the scene that made one still exists.
DemoScene::~DemoScene() { AssetContext::setCurrent(nullptr); }

// The position in the script only moves forward, so a step runs once. The test is "at or before"
// the frame, which also picks up a step whose frame has passed.
void DemoScene::runScriptFor(int frame) {
    auto& script = scene_->script;
    while (nextScriptStep_ < script.size() && script[nextScriptStep_].frame <= frame) script[nextScriptStep_++].action();
}

void DemoScene::applyGestures(int frame) {
    Scene& s = *scene_;
    const Scene::Gesture* active = nullptr;
    // When two gestures overlap, the one written later is used.
    for (const Scene::Gesture& g : s.gestures)
        if (frame >= g.from && frame <= g.to) active = &g;
    if (!active) {
        // Releases the input once, in the first frame without a gesture; otherwise the finger or
        // mouse button would stay down.
        if (s.gestureHeld) {
            s.input.clearTouches();
            s.input.setMouseButton(1, false);
            s.input.setAxis("Mouse X", 0);
            s.gestureHeld = false;
        }
        return;
    }
    const Vector2 centre{540, 960};
    switch (active->kind) {
        case Scene::Gesture::Drag:
            s.input.setTouches({Touch{0, int(TouchPhase::Moved), centre, {active->amount, 0}}});
            break;
        case Scene::Gesture::Pinch: {
            // Each pinch starts afresh from 300 pixels. Spreading by 3 a frame over frames 275 to
            // 299 of a 600-frame run is 25 frames and ends at 375.
            if (frame == active->from) s.pinchGap = 300;
            s.pinchGap += active->amount;
            // Each finger takes half the change: with an amount of 3 both move 1.5 pixels in
            // opposite directions, so the gap grows by 3 and its centre stays put.
            const Vector2 half{s.pinchGap / 2, 0}, step{active->amount / 2, 0};
            s.input.setTouches({Touch{0, int(TouchPhase::Moved), centre - half, step * -1},
                                Touch{1, int(TouchPhase::Moved), centre + half, step}});
            break;
        }
        case Scene::Gesture::MouseDrag:
            // Lifts fingers left by an earlier touch gesture, so the drag is seen as the mouse's
            // alone.
            s.input.clearTouches();
            s.input.setMouseButton(1, true);
            s.input.setAxis("Mouse X", active->amount);
            break;
    }
    s.gestureHeld = true;
}

void DemoScene::step() {
    if (finished()) return;
    // Script and gestures come before the world step so that this frame's update sees them, and
    // recording comes after it so that it sees their effect. The counter rises last because the
    // actions and record() use it as the index of the current frame.
    runScriptFor(framesRun_);
    applyGestures(framesRun_);
    scene_->world.step(1.0f / settings_.fps);
    record();
    ++framesRun_;
}

void DemoScene::run() {
    while (!finished()) step();
}

void DemoScene::keepSwayChain() {
    Scene& s = *scene_;
    // Nothing to do when the player started without loose hair, when the probe still has a chain,
    // or while the avatar has no data. If the bone is missing, the next recorded frame tries
    // again.
    if (!s.looseBone || s.motion.sway() || !s.avatar->data()) return;
    // A new look took the hair off and the load put it back: the new strand gets a chain.
    if (Transform* bone = s.avatar->data()->skeleton->boneTransform(s.looseBone)) {
        auto& sway = bone->sceneObject().addComponent<SwayRootBone>();
        sway.SetupBoneChains();
        // Points the probe at the new chain, so the sway series goes on where it was.
        s.motion.followSway(sway);
    }
}

void DemoScene::record() {
    Scene& s = *scene_;
    const int f = framesRun_;
    const size_t frame = size_t(f);
    const Skeleton* skeleton = s.avatar->data() ? s.avatar->data()->skeleton.get() : nullptr;
    // Start of this frame's row in the array; its length is the number of recorded bones.
    Vector3* out = recording_.bonePositions.data() + frame * s.recordedHashes.size();
    for (size_t i = 0; i < s.recordedHashes.size(); ++i) {
        if (!s.recordedBones[i] && skeleton)
            if (Transform* bone = skeleton->boneTransform(s.recordedHashes[i])) s.recordedBones[i] = *bone;
        // A bone that is absent for the moment, such as hair taken off by a new look, keeps its
        // last known position instead of jumping to zero.
        if (s.recordedBones[i]) s.lastPositions[i] = s.recordedBones[i]->position();
        out[i] = s.lastPositions[i];
    }
    recording_.cameraPositions[frame] = s.camera->transform().position();
    recording_.cameraRotations[frame] = s.camera->transform().rotation();
    recording_.playerPositions[frame] = s.avatar->transform().position();
    recording_.playerRotations[frame] = s.avatar->transform().rotation();
    recording_.minimapPositions[frame] = s.minimap->transform().position();
    // Comes before the sample so that a strand that has just returned is measured in this same
    // frame.
    keepSwayChain();
    s.motion.sample(f, recording_.jiggle, recording_.sway);
    s.closestDistance = std::min(s.closestDistance, s.orbit->distance);
    s.farthestDistance = std::max(s.farthestDistance, s.orbit->distance);
    recording_.frames = f + 1;

    // Adds a page only when it differs from the last one listed, so a page that stays up for many
    // frames appears once.
    if (const char* shown = kPageNames[s.pages->currentPanelIndex]; report_.pagesShown.back() != shown)
        report_.pagesShown.push_back(shown);
    // Sets the count once, in the first frame with neither fade running. Both ends are included: a
    // request in frame 257 that settles in frame 286 took 30 frames. It stays zero if the run ends
    // first, and the report then says the change had not finished.
    if (s.pageRequestFrame >= 0 && report_.pageChangeFrames == 0 && !s.pages->fadeOut && !s.pages->fadeIn)
        report_.pageChangeFrames = f - s.pageRequestFrame + 1;
    if (f + 1 == settings_.frames) summarise();
}

void DemoScene::summarise() {
    Scene& s = *scene_;
    report_.frames = settings_.frames;
    report_.pageAfter = kPageNames[s.pages->currentPanelIndex];
    report_.phoneClock = s.clockTime->text() + ", " + s.clockDate->text();
    auto peak = [](const TimeSeries& series) {
        // Starting at zero gives an empty series a peak of 0; the samples are distances, which are
        // not negative.
        float top = 0;
        for (float v : series.values) top = std::max(top, v);
        return top;
    };
    std::string jiggle, sway;
    // Peaks are recorded in metres and printed in millimetres: 0.012 becomes "12 mm".
    for (const TimeSeries& t : recording_.jiggle)
        jiggle += (jiggle.empty() ? "" : ", ") + t.name + decimal(" %.0f mm", 1000.0 * peak(t));
    for (const TimeSeries& t : recording_.sway)
        sway += (sway.empty() ? "" : ", ") + t.name + decimal(" %.0f mm", 1000.0 * peak(t));
    report_.motion.push_back("jiggle, largest swing from rest: " + (jiggle.empty() ? std::string("no jiggle bones") : jiggle));
    report_.motion.push_back("sway, farthest from rest: " + (sway.empty() ? std::string("no sway chain") : sway));
    report_.motion.push_back("orbit camera: around the head at " + decimal("%.2f m", s.startDistance) +
                             ", pinched to " + decimal("%.2f m", s.closestDistance) + " and out to " +
                             decimal("%.2f m", s.farthestDistance) + ", ends at " + decimal("%.2f m", s.orbit->distance) +
                             decimal(", yaw %.0f degrees", s.orbit->x));
    // May be null, in which case the line reports 0 m shown.
    const Camera* minimapCamera = s.minimap->miniMapCamera.get();
    // An orthographic size is half the height of the view, hence the doubling: a size of 15 shows
    // 30 m from top to bottom.
    report_.motion.push_back("minimap camera: " + decimal("%.0f m", s.minimap->offset.y) + " above the player, zoom level " +
                             std::to_string(s.minimap->currentZoomLevel) + ", showing " +
                             decimal("%.0f m", minimapCamera ? 2.0 * minimapCamera->orthographicSize : 0.0) + " top to bottom");
}

}  // namespace kelo::demo
