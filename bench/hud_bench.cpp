// The HUD's per-frame work: a phone clock, the home-page indicator, a pie menu, a radial fill
// and upright radial-menu elements, stepped together; a steady frame should allocate nothing.

#include <benchmark/benchmark.h>

#include <memory>

#include "bench/allocation_counter.h"
#include "hud/menu_utilities.h"
#include "hud/panel_navigation.h"
#include "hud/phone.h"
#include "platform/clock.h"
#include "platform/headless/scripted_input.h"
#include "platform/world.h"

namespace kelo {
namespace {

Animator& animatorWith(World& world, std::initializer_list<std::string> states) {
    auto controller = std::make_shared<AnimatorController>();
    controller->layers.push_back({"Base Layer", std::vector<std::string>(states)});
    auto& animator = world.createObject<RectTransform>("Animated").addComponent<Animator>();
    animator.setController(controller);
    return animator;
}

void BM_HudFrame(benchmark::State& state) {
    Culture::setCurrent("en-US");
    int minute = 0;
    Clock::setSource([&] { return LocalDateTime{2026, 12, 23, 13, (minute++ / 3) % 60, 0}; });

    World world;
    auto& clock = world.createObject<RectTransform>("Clock").addComponent<UIDateTime>();
    clock.timeText = world.createObject<RectTransform>("Time").addComponent<Text>();
    clock.dateText = world.createObject<RectTransform>("Date").addComponent<Text>();
    clock.amPmText = world.createObject<RectTransform>("AmPm").addComponent<Text>();
    clock.amPmFormat = false;
    clock.dontSeperate = true;
    clock.seperateAmPm = true;

    auto& home = world.createObject<RectTransform>("Home").addComponent<PhoneHomePage>();
    home.indicatorAnimator = animatorWith(world, {"PPI 2 to 1", "PPI 1 to 2"});
    home.homeScroll = world.createObject<RectTransform>("Scroll").addComponent<ScrollBar>();

    auto& pie = world.createObject<RectTransform>("Pie").addComponent<PieMenuAnim>();
    pie.panelAnimator = animatorWith(world, {"Pie Hide", "Pie Show"});
    pie.fadeInAnim = "Pie Show";
    pie.fadeOutAnim = "Pie Hide";
    pie.shortcutKey = "Pie";

    auto& radial = world.createObject<RectTransform>("Radial").addComponent<LO_RadialSlider>();
    radial.baseSlider = radial.sceneObject().addComponent<Slider>();
    radial.sliderImage = radial.sceneObject().addComponent<Image>();

    auto& wheel = world.createObject<RectTransform>("Wheel");
    for (int i = 0; i < state.range(0); ++i) {
        auto& element = world.createObject<RectTransform>("Element");
        element.transform().setParent(&wheel.transform());
        element.addComponent<Gyre_ForceDirection>();
    }

    world.step(1.0f / 60);
    float angle = 0;
    uint64_t before = bench::allocationCount();
    for (auto _ : state) {
        angle += 1;
        wheel.transform().setEulerAngles({0, 0, angle});
        home.homeScroll->setValue(angle / 360 - float(int(angle / 360)));
        ScriptedInput(world).setKey("Pie", int(angle) % 20 < 10);
        world.step(1.0f / 60);
    }
    state.counters["allocs/frame"] =
        benchmark::Counter(double(bench::allocationCount() - before), benchmark::Counter::kAvgIterations);
    Clock::useSystemClock();
}
BENCHMARK(BM_HudFrame)->Arg(8)->Arg(64);

}  // namespace
}  // namespace kelo
