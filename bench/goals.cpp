// The benchmark binaries' entry point: runs the selected benchmarks with the usual console output,
// remembering every run, then prints the goals of this binary with their verdicts.

#include "bench/goals.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <cstdio>
#include <map>
#include <optional>
#include <utility>
#include <vector>

namespace kelo::bench {
namespace {

std::vector<Goal>& goals() {
    static std::vector<Goal> all;
    return all;
}

struct Measured {
    double cpuTime = 0;  // per iteration, in the run's time unit scaled to nanoseconds
    std::map<std::string, double> counters;
};

double nanosecondsPer(benchmark::TimeUnit unit) {
    switch (unit) {
        case benchmark::kNanosecond: return 1;
        case benchmark::kMicrosecond: return 1e3;
        case benchmark::kMillisecond: return 1e6;
        case benchmark::kSecond: return 1e9;
    }
    return 1;
}

// The console output, keeping each plain (non-aggregate) run that did not fail.
class RememberingReporter final : public benchmark::ConsoleReporter {
public:
    RememberingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        for (const Run& run : runs) {
            if (run.error_occurred || run.run_type != Run::RT_Iteration) continue;
            Measured& m = runs_[run.benchmark_name()];
            m.cpuTime = run.GetAdjustedCPUTime() * nanosecondsPer(run.time_unit);
            for (const auto& [name, counter] : run.counters) m.counters[name] = counter.value;
        }
        ConsoleReporter::ReportRuns(runs);
    }

    const Measured* find(const std::string& name) const {
        auto it = runs_.find(name);
        return it == runs_.end() ? nullptr : &it->second;
    }

private:
    std::map<std::string, Measured> runs_;
};

std::optional<double> counterOf(const Measured* run, const std::string& counter) {
    if (!run) return std::nullopt;
    auto it = run->counters.find(counter);
    if (it == run->counters.end()) return std::nullopt;
    return it->second;
}

void printGoals(const RememberingReporter& reporter) {
    if (goals().empty()) return;
    std::printf("\n%-72s %12s %11s  %s\n", "Goal", "Measured", "Target", "Verdict");
    for (const Goal& goal : goals()) {
        const Measured* measured = reporter.find(goal.measured);
        std::optional<double> value;
        char target[32] = "";
        switch (goal.kind) {
            case GoalKind::TimeAtMost:
            case GoalKind::SpeedAtLeast:
                if (const Measured* baseline = reporter.find(goal.baseline); measured && baseline && measured->cpuTime > 0) {
                    value = goal.kind == GoalKind::TimeAtMost ? measured->cpuTime / baseline->cpuTime
                                                              : baseline->cpuTime / measured->cpuTime;
                }
                std::snprintf(target, sizeof target, "%s %.2fx", goal.kind == GoalKind::TimeAtMost ? "<=" : ">=", goal.target);
                break;
            case GoalKind::CounterAtMost:
                value = counterOf(measured, goal.baseline);
                std::snprintf(target, sizeof target, "<= %g", goal.target);
                break;
            case GoalKind::Figure:
                value = counterOf(measured, goal.baseline);
                std::snprintf(target, sizeof target, "-");
                break;
        }
        const char* verdict = "not run";
        if (value) {
            switch (goal.kind) {
                case GoalKind::TimeAtMost:
                case GoalKind::CounterAtMost: verdict = *value <= goal.target ? "MET" : "MISSED"; break;
                case GoalKind::SpeedAtLeast: verdict = *value >= goal.target ? "MET" : "MISSED"; break;
                case GoalKind::Figure: verdict = "reported"; break;
            }
        }
        char shown[32] = "-";
        if (value) {
            if (goal.kind == GoalKind::TimeAtMost || goal.kind == GoalKind::SpeedAtLeast)
                std::snprintf(shown, sizeof shown, "%.2fx", *value);
            else
                std::snprintf(shown, sizeof shown, "%.6g", *value);
        }
        std::printf("%-72s %12s %11s  %s\n", goal.name.c_str(), shown, target, verdict);
    }
    std::fflush(stdout);
}

}  // namespace

bool addGoal(Goal goal) {
    goals().push_back(std::move(goal));
    return true;
}

}  // namespace kelo::bench

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    if (benchmark::ReportUnrecognizedArguments(argc, argv)) return 1;
    kelo::bench::RememberingReporter reporter;
    benchmark::RunSpecifiedBenchmarks(&reporter);
    benchmark::Shutdown();
    kelo::bench::printGoals(reporter);
    return 0;
}
