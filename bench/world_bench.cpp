// The engine's frame loop: what one frame costs with many live components and a deep
// transform hierarchy, and that a steady frame allocates nothing.

#include <benchmark/benchmark.h>

#include "platform/world.h"
#include "tests/support/allocation_counter.h"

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
    uint64_t before = testing::allocationCount();
    for (auto _ : state) world.step(1.0f / 60);
    state.counters["allocs/frame"] =
        benchmark::Counter(double(testing::allocationCount() - before), benchmark::Counter::kAvgIterations);
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_WorldStep)->Arg(100)->Arg(1000);

}  // namespace
}  // namespace kelo
