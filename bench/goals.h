#pragma once
// The performance goals a benchmark binary checks. Each goal compares runs of the same binary
// (a ratio of their CPU times, or a counter of one run), so a busy machine moves both sides
// alike. After the runs, the binary prints one line per goal: what it measured, the target and
// whether the goal is met.
//
//     KELO_GOAL_AT_MOST("DNA conversion / direct writes", "BM_Converter/Female", "BM_DirectWrites/Female", 2);
//     KELO_GOAL_COUNTER("Steady frame allocations", "BM_Frame/100", "allocs/frame", 0);

#include <string>

namespace kelo::bench {

enum class GoalKind {
    TimeAtMost,    // time(measured) / time(baseline) <= target
    SpeedAtLeast,  // time(baseline) / time(measured) >= target: measured is target times faster
    CounterAtMost, // counter of the measured run <= target
    Figure,        // counter of the measured run, reported without a target
};

struct Goal {
    std::string name;
    GoalKind kind;
    std::string measured;  // benchmark name
    std::string baseline;  // benchmark name (ratios) or counter name
    double target = 0;
};

// Registers a goal; returns true so that it can initialise a static.
bool addGoal(Goal goal);

}  // namespace kelo::bench

#define KELO_GOAL_CAT2(a, b) a##b
#define KELO_GOAL_CAT(a, b) KELO_GOAL_CAT2(a, b)
#define KELO_GOAL(kind, name, measured, other, target)                                             \
    [[maybe_unused]] static const bool KELO_GOAL_CAT(kelo_goal_, __LINE__) =                        \
        ::kelo::bench::addGoal({name, ::kelo::bench::GoalKind::kind, measured, other, double(target)})
#define KELO_GOAL_AT_MOST(name, measured, baseline, target) KELO_GOAL(TimeAtMost, name, measured, baseline, target)
#define KELO_GOAL_FASTER(name, measured, baseline, target) KELO_GOAL(SpeedAtLeast, name, measured, baseline, target)
#define KELO_GOAL_COUNTER(name, run, counter, target) KELO_GOAL(CounterAtMost, name, run, counter, target)
#define KELO_FIGURE(name, run, counter) KELO_GOAL(Figure, name, run, counter, 0)
