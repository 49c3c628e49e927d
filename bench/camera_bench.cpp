// The cameras and movers over a crowd: every avatar walks (animator fed from the movement axes)
// and floats, an orbit camera is dragged and zoomed around the first avatar's head with a wall
// in the way, and a minimap follows it. A steady frame should allocate nothing.

#include <benchmark/benchmark.h>

#include <memory>
#include <utility>

#include "assets/asset_loader.h"
#include "bench/goals.h"
#include "bodyshape/humanoid_dna_converter.h"
#include "camera/locomotion.h"
#include "camera/mouse_orbit_improved.h"
#include "camera/plotview_camera_controller.h"
#include "platform/avatar/avatar_component.h"
#include "platform/headless/scripted_input.h"
#include "platform/physics.h"
#include "platform/ui.h"
#include "platform/world.h"
#include "startup/start_up.h"
#include "tests/support/allocation_counter.h"

namespace kelo {
namespace {

void BM_CameraFrame(benchmark::State& state) {
    startUp();
    World world;
    world.createObject("EventSystem").addComponent<EventSystem>();

    auto controller = std::make_shared<AnimatorController>();
    controller->layers = {{"Base", {"Idle", "Walk"}}, {"Upper", {"Hold"}}};
    AvatarComponent* first = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        AvatarComponent& avatar = world.createObject("Avatar").addComponent<AvatarComponent>();
        avatar.racePreset = i % 2 ? "HumanMale" : "HumanFemale";
        avatar.transform().setPosition({float(i % 10) * 2, 10, float(i / 10) * 2});
        if (!avatar.sceneObject().getComponent<Animator>()) avatar.sceneObject().addComponent<Animator>().setController(controller);
        avatar.sceneObject().addComponent<Locomotion>();
        avatar.sceneObject().addComponent<WaterFloat>().WaterHeight = 0;
        if (!first) first = &avatar;
    }

    SceneObject& camera = world.createObject("Camera");
    auto& orbit = camera.addComponent<MouseOrbitImproved>();
    orbit.target = first->transform();
    orbit.Clip = true;
    SceneObject& wall = world.createObject("Wall");
    wall.transform().setPosition({0, 11.6f, -3});
    wall.addComponent<BoxCollider>().size = {4, 4, 0.2f};

    auto& minimap = world.createObject("Minimap").addComponent<PlotviewCameraController>();
    minimap.target = first->transform();
    minimap.offset = {0, 60, 0};
    minimap.followRotation = true;

    ScriptedInput input(world);
    input.setMouseButton(1, true);
    const std::pair<const char*, float> held[] = {
        {"Mouse X", 0.2f}, {"Mouse Y", 0.05f}, {"Mouse ScrollWheel", -0.02f}, {"Horizontal", 0.5f}, {"Vertical", 1}};
    for (const auto& [axis, value] : held) input.setAxis(axis, value);
    for (int i = 0; i < 3; ++i) world.step(1.0f / 60);

    uint64_t before = testing::allocationCount();
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing::allocationCount() - before), benchmark::Counter::kAvgIterations);
    benchmark::DoNotOptimize(camera.transform().position());
}
BENCHMARK(BM_CameraFrame)->Arg(10)->Arg(100);

KELO_GOAL_COUNTER("4. Camera frame (orbit, minimap, 100 walking avatars), allocations", "BM_CameraFrame/100", "allocs/frame", 0);

}  // namespace
}  // namespace kelo
