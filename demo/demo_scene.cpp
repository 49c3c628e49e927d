#include "demo/demo_scene.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <functional>
#include <stdexcept>

#include "assets/asset_loader.h"
#include "avatar/avatar_definition_io.h"
#include "avatar/binary_definition.h"
#include "avatar/kelo_global_context.h"
#include "avatar/save_and_load_sample.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "demo/scripted_walk.h"
#include "hud/panel_navigation.h"
#include "hud/phone.h"
#include "platform/animator.h"
#include "platform/avatar/avatar_component.h"
#include "platform/avatar/customisation.h"
#include "platform/camera.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "startup/start_up.h"

namespace kelo::demo {

namespace {

// The HUD's pages, by page index.
constexpr const char* kPageNames[] = {"Body", "Wardrobe", "Phone"};
constexpr int kPhonePage = 2;

// The body-shape changes the player makes, in order.
struct DnaStep {
    const char* name;
    float value;
};
constexpr DnaStep kDnaSteps[] = {
    {"height", 0.65f}, {"breastSize", 0.9f}, {"belly", 0.8f}, {"gluteusSize", 0.85f}, {"headSize", 0.35f},
};

BodyMeasures measures(const AvatarComponent& avatar) {
    const AvatarData* data = avatar.data();
    if (!data) return {};
    return {data->characterHeight, data->characterRadius, data->characterMass};
}

std::string hexColor(Color c) {
    auto byte = [](float v) { return int(std::lround(clamp01(v) * 255)); };
    char text[8];
    std::snprintf(text, sizeof text, "#%02x%02x%02x", byte(c.r), byte(c.g), byte(c.b));
    return text;
}

// Whether the recipe's slots bring bones of their own (hair with a ponytail, a hood).
bool bringsBones(const TextRecipe& recipe) {
    const auto* wardrobe = dynamic_cast<const WardrobeRecipe*>(&recipe);
    if (!wardrobe) return false;
    for (const RecipeSlot& slot : wardrobe->slots)
        if (auto asset = AssetIndex::instance().get<SlotAsset>(slot.slot); asset && !asset->bones.empty()) return true;
    return false;
}

SkeletonPose snapshot(const AvatarComponent& avatar, const SkeletonLayout& layout, std::string label) {
    return poseOf(*avatar.data()->skeleton, layout, avatar.transform(), std::move(label));
}

}  // namespace

// Everything in the scene. Plain pointers are safe here: the scene owns the world, nothing in
// the script destroys these objects, and they die with the world.
struct DemoScene::Scene {
    World world;
    AvatarComponent* avatar = nullptr;
    RandomAvatarGenerator* randomizer = nullptr;
    SaveAndLoadSample* saver = nullptr;
    CustomisationController* customiser = nullptr;
    ScriptedWalk* walk = nullptr;
    Animator* animator = nullptr;
    Camera* camera = nullptr;
    PanelAnim* pages = nullptr;
    Text* clockTime = nullptr;
    Text* clockDate = nullptr;

    struct Step {
        int frame;
        std::string label;
        std::function<void()> action;
        int order = 0;
    };
    std::vector<Step> script;

    // Bones recorded every frame, looked up again by name whenever a rebuild replaced them.
    std::vector<NameHash> recordedHashes;
    std::vector<Ref<Transform>> recordedBones;
    std::vector<Vector3> lastPositions;

    AvatarDefinition saved;     // the record the save wrote (race defaults left out)
    AvatarDefinition savedFull; // the saved avatar with every DNA value, to compare loads with
    int pageRequestFrame = -1;
    float orbitAngle = 20;  // degrees about the player, stands in for the orbit camera's drags
};

World& DemoScene::world() { return scene_->world; }

DemoScene::DemoScene(const DemoSettings& settings) : settings_(settings), scene_(std::make_unique<Scene>()) {
    if (settings.frames < 1 || settings.frames > DemoSettings::kMaxFrames)
        throw std::invalid_argument("frames must be 1 to " + std::to_string(DemoSettings::kMaxFrames));
    if (!(settings.fps >= DemoSettings::kMinFps && settings.fps <= DemoSettings::kMaxFps))
        throw std::invalid_argument("fps must be " + std::to_string(int(DemoSettings::kMinFps)) + " to " +
                                    std::to_string(int(DemoSettings::kMaxFps)));
    startUp();

    Scene& s = *scene_;
    World& world = s.world;
    // The sway chains step with a constant sixtieth of a second.
    world.setFixedDeltaTime(1.0f / 60);
    world.createObject("Asset Context").addComponent<KeloGlobalContext>();

    // The HUD: three pages that cross-fade, the phone's clock on the last, the load button.
    world.createObject<RectTransform>("Event System").addComponent<EventSystem>();
    SceneObject& hud = world.createObject<RectTransform>("HUD");
    s.pages = &hud.addComponent<PanelAnim>();
    for (int i = 0; i < 3; ++i) {
        SceneObject& page = world.createObject<RectTransform>(kPageNames[i]);
        page.transform().setParent(&hud.transform());
        page.addComponent<CanvasGroup>();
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
    Button& loadButton = world.createObject<RectTransform>("Load Button").addComponent<Button>();
    loadButton.setInteractable(false);

    // The player: the avatar with its generator, save component, customiser and walk.
    SceneObject& player = world.createObject("Player");
    s.avatar = &player.addComponent<AvatarComponent>();
    s.avatar->racePreset = "HumanFemale";
    auto controller = std::make_shared<AnimatorController>();
    controller->name = "Player Locomotion";
    controller->layers = {{"Base Layer", {"Idle", "Walk", "Jump"}}, {"Upper Body", {"Idle"}}};
    s.avatar->defaultAnimationController = controller;
    s.animator = &player.addComponent<Animator>();
    s.animator->setController(controller);
    s.randomizer = &player.addComponent<RandomAvatarGenerator>();
    s.randomizer->setSeed(settings.seed);
    s.saver = &player.addComponent<SaveAndLoadSample>();
    s.saver->Avatar = *s.avatar;
    s.saver->Randomizer = *s.randomizer;
    s.saver->LoadButton = loadButton;
    s.customiser = &player.addComponent<CustomisationController>();
    s.customiser->selectedAvatar = *s.avatar;
    s.walk = &player.addComponent<ScriptedWalk>();
    s.walk->animator = *s.animator;

    SceneObject& cameraObject = world.createObject("Main Camera");
    cameraObject.setTag(std::string(Camera::kMainCameraTag));
    s.camera = &cameraObject.addComponent<Camera>();

    // The first frame builds the avatar; then the player gets a random look and is dressed.
    world.step(1.0f / settings.fps);
    s.saver->GenerateANewKelo();
    AvatarComponent& avatar = *s.avatar;
    for (const std::string& slot : avatar.activeRace()->wardrobeSlots) {
        if (slot == WardrobeCollection::kWardrobeSlot) continue;
        const auto recipes = AssetIndex::instance().recipesForRaceSlot(avatar.activeRaceName(), slot);
        if (recipes.empty()) continue;
        std::shared_ptr<const TextRecipe> choice;
        for (const auto& r : recipes)
            if (bringsBones(*r)) choice = r;
        if (!choice && !avatar.recipeInSlot(slot)) choice = recipes.front();
        if (choice) avatar.setSlot(choice);
    }
    avatar.build();

    report_.seed = settings.seed;
    report_.race = avatar.activeRaceName();
    for (const auto& [slot, recipe] : avatar.wardrobe()) report_.wardrobe.push_back(slot + ": " + recipe->name);
    for (const OverlayColor& c : avatar.currentSharedColors()) report_.colors.push_back(c.name + " " + hexColor(c.color()));
    report_.start = measures(avatar);
    report_.fps = settings.fps;
    report_.pageBefore = kPageNames[s.pages->currentPanelIndex];

    const Race& race = *avatar.activeRace();
    recording_.layout = SkeletonLayout::of(*avatar.data()->skeleton, *race.rig, std::string(race.tPoseBone("Head")));
    recording_.beforeDna = snapshot(avatar, recording_.layout, "before");
    recording_.fps = settings.fps;
    for (const std::string& name : recording_.layout.names) {
        s.recordedHashes.push_back(nameHash(name));
        s.recordedBones.emplace_back();
        s.lastPositions.emplace_back();
    }
    const size_t frames = size_t(settings.frames);
    recording_.bonePositions.resize(frames * s.recordedHashes.size());
    recording_.cameraPositions.resize(frames);
    recording_.cameraRotations.resize(frames);
    recording_.playerPositions.resize(frames);
    recording_.playerRotations.resize(frames);
    recording_.cameraFieldOfView = s.camera->fieldOfView;

    // The script, as shares of the run.
    auto at = [&](float share, std::string label, std::function<void()> action) {
        s.script.push_back({int(share * float(settings.frames - 1)), std::move(label), std::move(action)});
    };
    auto walkWith = [&s](float speed, float direction) {
        return [&s, speed, direction] {
            s.animator->setFloat("Speed", speed);
            s.animator->setFloat("Direction", direction);
            s.animator->play(speed > 0 ? "Walk" : "Idle");
        };
    };
    at(0.05f, "walk", walkWith(1, 0));
    for (size_t i = 0; i < std::size(kDnaSteps); ++i) {
        const DnaStep step = kDnaSteps[i];
        at(0.1f + 0.06f * float(i), std::string(step.name) + " slider", [this, step] {
            AvatarComponent& a = *scene_->avatar;
            const DnaMap dna = a.getDna();
            const DnaSetter* setter = dna.find(step.name);
            const float from = setter ? setter->get() : 0.5f;
            scene_->customiser->setDna(step.name, step.value);
            report_.dnaChanges.push_back({framesRun_, step.name, from, step.value, measures(a)});
            recording_.afterDna = snapshot(a, recording_.layout, "after");
        });
    }
    at(0.3f, "turn", walkWith(1, 0.8f));
    at(0.42f, "phone page", [this] {
        scene_->pages->newPanel(kPhonePage);
        scene_->pageRequestFrame = framesRun_;
    });
    at(0.45f, "stop", walkWith(0, 0));
    at(0.52f, "jump", [this] {
        scene_->animator->play("Jump");
        scene_->walk->jump();
    });
    at(0.6f, "walk", walkWith(1, -0.6f));
    at(0.75f, "stop", walkWith(0, 0));
    at(0.8f, "save", [this] {
        scene_->saver->SaveKelo();
        // Every DNA value, in the record's ten-thousandths: a value within half of one of the
        // race's default is saved, but after loading it equals the default and is left out of
        // the shorter record.
        scene_->saved = getDefinition(*scene_->avatar, true);
        scene_->savedFull = getDefinition(*scene_->avatar, false);
        const SaveAndLoadSample& saver = *scene_->saver;
        report_.saves = {{"recipe text", saver.saveStringSize},
                         {"JSON", saver.avatarStringSize},
                         {"compressed text", saver.compressedStringSize},
                         {"ASCII", saver.asciiStringSize},
                         {"binary", saver.binarySize}};
    });
    // Each form is loaded into an avatar that first takes a new random look, so a load that
    // restored nothing would show.
    auto loadThrough = [&](float share, size_t form, std::function<void(Scene&)> load) {
        at(share, "load " + std::string(form == 0 ? "recipe text" : form == 1 ? "JSON" : form == 2 ? "compressed text"
                                                                 : form == 3 ? "ASCII" : "binary"),
           [this, form, load] {
               scene_->saver->GenerateANewKelo();
               load(*scene_);
               SavedForm& f = report_.saves.at(form);
               f.loaded = true;
               f.equal = getDefinition(*scene_->avatar, false) == scene_->savedFull;
           });
    };
    loadThrough(0.82f, 0, [](Scene& sc) {
        sc.saver->useCompressedString = sc.saver->useAvatarDefinition = false;
        sc.saver->LoadKelo();
    });
    loadThrough(0.84f, 1, [](Scene& sc) {
        sc.saver->useCompressedString = false;
        sc.saver->useAvatarDefinition = true;
        sc.saver->LoadKelo();
    });
    loadThrough(0.86f, 2, [](Scene& sc) {
        sc.saver->useCompressedString = true;
        sc.saver->LoadKelo();
    });
    loadThrough(0.88f, 3, [](Scene& sc) {
        const std::vector<uint8_t> ascii = sc.saved.ToASCIIString();
        loadDefinition(*sc.avatar, AvatarDefinition::FromASCIIString(ascii), false, true);
        sc.avatar->build();
    });
    loadThrough(0.9f, 4, [](Scene& sc) {
        BinarySerializer serializer;
        const std::vector<uint8_t> bytes = BinaryDefinition::ToBinary(serializer, sc.saved);
        loadDefinition(*sc.avatar, BinaryDefinition().FromBinary(bytes, serializer), false, true);
        sc.avatar->build();
    });
    // Steps due in the same frame run in the order they were written.
    for (size_t i = 0; i < s.script.size(); ++i) s.script[i].order = int(i);
    std::sort(s.script.begin(), s.script.end(), [](const Scene::Step& a, const Scene::Step& b) {
        return a.frame != b.frame ? a.frame < b.frame : a.order < b.order;
    });
    for (const Scene::Step& step : s.script) recording_.marks.push_back({step.frame, step.label});
    s.script.shrink_to_fit();
}

DemoScene::~DemoScene() { AssetContext::setCurrent(nullptr); }

void DemoScene::runScriptFor(int frame) {
    auto& script = scene_->script;
    while (nextScriptStep_ < script.size() && script[nextScriptStep_].frame <= frame) script[nextScriptStep_++].action();
}

void DemoScene::step() {
    if (finished()) return;
    runScriptFor(framesRun_);
    Scene& s = *scene_;
    // The camera circles the player's head at a steady distance.
    const float dt = 1.0f / settings_.fps;
    s.orbitAngle += 12 * dt;
    const Vector3 head = s.avatar->transform().position() + Vector3{0, 1.45f, 0};
    const Vector3 offset = Quaternion::euler(10, s.orbitAngle, 0) * Vector3{0, 0, 2.6f};
    s.camera->transform().setPosition(head + offset);
    s.camera->transform().lookAt(head);

    s.world.step(dt);
    record();
    ++framesRun_;
}

void DemoScene::run() {
    while (!finished()) step();
}

void DemoScene::record() {
    Scene& s = *scene_;
    const size_t frame = size_t(framesRun_);
    const Skeleton* skeleton = s.avatar->data() ? s.avatar->data()->skeleton.get() : nullptr;
    Vector3* out = recording_.bonePositions.data() + frame * s.recordedHashes.size();
    for (size_t i = 0; i < s.recordedHashes.size(); ++i) {
        if (!s.recordedBones[i] && skeleton)
            if (Transform* bone = skeleton->boneTransform(s.recordedHashes[i])) s.recordedBones[i] = *bone;
        if (s.recordedBones[i]) s.lastPositions[i] = s.recordedBones[i]->position();
        out[i] = s.lastPositions[i];
    }
    recording_.cameraPositions[frame] = s.camera->transform().position();
    recording_.cameraRotations[frame] = s.camera->transform().rotation();
    recording_.playerPositions[frame] = s.avatar->transform().position();
    recording_.playerRotations[frame] = s.avatar->transform().rotation();
    recording_.frames = framesRun_ + 1;

    if (s.pageRequestFrame >= 0 && report_.pageChangeFrames == 0 && !s.pages->fadeOut && !s.pages->fadeIn)
        report_.pageChangeFrames = framesRun_ - s.pageRequestFrame + 1;
    if (finished() || framesRun_ + 1 == settings_.frames) {
        report_.pageAfter = kPageNames[s.pages->currentPanelIndex];
        report_.phoneClock = s.clockTime->text() + ", " + s.clockDate->text();
        report_.frames = framesRun_ + 1;
    }
}

}  // namespace kelo::demo
