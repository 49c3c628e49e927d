// The engine's frame loop: what one frame costs with many live components and a deep
// transform hierarchy, and that a steady frame allocates nothing.

#include <benchmark/benchmark.h>

#include <cmath>

#include "bench/allocation_counter.h"
#include "platform/physics.h"
#include "platform/world.h"

namespace kelo {
namespace {

class Spinner final : public Component {
    KELO_COMPONENT(Spinner)
public:
    float angle = 0;

    Routine spin() {
        for (;;) {
            angle += world().deltaTime();
            co_await nextFrame();
        }
    }

protected:
    void onStart() override { startRoutine(spin()); }
    void onUpdate() override { transform().setLocalRotation(Quaternion::euler(0, angle, 0)); }
    void onAfterAnimation() override { benchmark::DoNotOptimize(transform().position()); }
};

void BM_WorldStep(benchmark::State& state) {
    World world;
    Transform* parent = nullptr;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SceneObject& o = world.createObject("link");
        if (parent && i % 8 != 0) o.transform().setParent(parent);
        o.addComponent<Spinner>();
        parent = &o.transform();
    }
    world.step(1.0f / 60);
    uint64_t before = bench::allocationCount();
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000);

// Trigger volumes with visitors walking through them: the physics phase's overlap tests, and
// that a steady frame of enters and exits allocates nothing.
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

void BM_WorldStepWithTriggers(benchmark::State& state) {
    World world;
    for (int64_t i = 0; i < state.range(0); ++i) {
        SceneObject& volume = world.createObject("volume");
        volume.transform().setPosition({0, 0, float(i) * 4});
        volume.addComponent<BoxCollider>().isTrigger = true;
        SceneObject& visitor = world.createObject("visitor");
        visitor.transform().setPosition({0, 0, float(i) * 4});
        visitor.addComponent<SphereCollider>();
        visitor.addComponent<Walker>().phase = float(i);
    }
    for (int i = 0; i < 120; ++i) world.step(1.0f / 60);  // every overlap has begun and ended once
    uint64_t before = bench::allocationCount();
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStepWithTriggers)->Arg(10)->Arg(100);

}  // namespace
}  // namespace kelo
