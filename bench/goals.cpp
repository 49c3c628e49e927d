// The benchmark binaries' entry point: runs the selected benchmarks with the usual console output,
// remembering every run, then prints the goals of this binary with their verdicts. With
// --benchmark_repetitions=N each goal reads each benchmark's fastest repetition (and its counters'
// largest values).

#include "bench/goals.h"

#include <benchmark/benchmark.h>

#include <unistd.h>

#include <algorithm>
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

// What the goals read of one benchmark: over its repetitions, the least CPU time per iteration
// (the run least disturbed by the rest of the machine) and the largest value of each counter (so
// that one repetition that allocated is not hidden by the others).
struct Measured {
    double cpuTime = 0;  // nanoseconds per iteration
    double slowestCpuTime = 0;
    int repetitions = 0;
    std::map<std::string, double> counters;
    benchmark::BenchmarkReporter::Run fastest;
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

// The console output and the memory of the goals. Google Benchmark hands over a benchmark's
// repetitions together, followed by its aggregate rows (mean, median ...), which the goals do not
// read. The console shows one row per benchmark: its fastest repetition, with each counter's
// largest value, labelled with the number of repetitions and how much slower the slowest was.
class RememberingReporter final : public benchmark::ConsoleReporter {
public:
    RememberingReporter() : ConsoleReporter(isatty(STDOUT_FILENO) ? OO_Color : OO_None) {}

    void ReportRuns(const std::vector<Run>& runs) override {
        std::vector<std::string> reported;  // the benchmarks of this report, in order
        std::vector<Run> failed;
        for (const Run& run : runs) {
            if (run.run_type != Run::RT_Iteration) continue;
            if (run.error_occurred) {
                failed.push_back(run);
                continue;
            }
            const std::string name = run.benchmark_name();
            const double cpuTime = run.GetAdjustedCPUTime() * nanosecondsPer(run.time_unit);
            Measured& m = runs_[name];
            if (m.repetitions == 0 || cpuTime < m.cpuTime) {
                m.cpuTime = cpuTime;
                m.fastest = run;
            }
            m.slowestCpuTime = std::max(m.slowestCpuTime, cpuTime);
            for (const auto& [counter, value] : run.counters) {
                auto [it, fresh] = m.counters.try_emplace(counter, value.value);
                if (!fresh) it->second = std::max(it->second, double(value.value));
            }
            ++m.repetitions;
            if (std::find(reported.begin(), reported.end(), name) == reported.end()) reported.push_back(name);
        }
        std::vector<Run> rows;
        for (const std::string& name : reported) rows.push_back(row(runs_[name]));
        rows.insert(rows.end(), failed.begin(), failed.end());
        if (!rows.empty()) ConsoleReporter::ReportRuns(rows);
    }

    const Measured* find(const std::string& name) const {
        auto it = runs_.find(name);
        return it == runs_.end() ? nullptr : &it->second;
    }

private:
    static Run row(const Measured& m) {
        Run shown = m.fastest;
        for (auto& [counter, value] : shown.counters) value.value = m.counters.at(counter);
        if (m.repetitions > 1) {
            char label[64];
            std::snprintf(label, sizeof label, "fastest of %d, slowest +%.0f%%", m.repetitions,
                          m.cpuTime > 0 ? 100 * (m.slowestCpuTime / m.cpuTime - 1) : 0.0);
            shown.report_label = shown.report_label.empty() ? label : shown.report_label + " (" + label + ")";
        }
        return shown;
    }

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
