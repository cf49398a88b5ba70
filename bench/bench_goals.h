#pragma once
// A console reporter that keeps each benchmark's time per iteration (the fastest repetition),
// so a benchmark's main can end with its goals: each a figure (one row's time, a counter, or a
// ratio of two rows) against a bound, printed with "ok" or "OVER".

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace benchgoals {

class GoalReporter : public benchmark::ConsoleReporter {
  public:
    void ReportRuns(const std::vector<Run>& runs) override {
        ConsoleReporter::ReportRuns(runs);
        for (const Run& r : runs) {
            if (r.error_occurred || r.run_type != Run::RT_Iteration) continue;
            const std::string name = r.run_name.str();
            const double ns =
                r.GetAdjustedRealTime() * (r.time_unit == benchmark::kNanosecond    ? 1.0
                                           : r.time_unit == benchmark::kMicrosecond ? 1e3
                                           : r.time_unit == benchmark::kMillisecond ? 1e6
                                                                                    : 1e9);
            auto it = ns_.find(name);
            if (it == ns_.end() || ns < it->second) ns_[name] = ns;
            for (const auto& [key, counter] : r.counters)
                counters_[name + "/" + key] = counter.value;
        }
    }
    // A row's time per iteration in ns; negative when the row did not run.
    double Ns(const std::string& name) const {
        auto it = ns_.find(name);
        return it == ns_.end() ? -1 : it->second;
    }
    double Counter(const std::string& name, const std::string& key) const {
        auto it = counters_.find(name + "/" + key);
        return it == counters_.end() ? -1 : it->second;
    }

  private:
    std::map<std::string, double> ns_;
    std::map<std::string, double> counters_;
};

// One line of the closing table: "<what>  <figure><unit>  goal <= <goal><unit>  ok|OVER";
// a figure below 0 (a row filtered out) prints as not run.
inline void PrintGoal(const char* what, double figure, double goal, const char* unit) {
    if (figure < 0) {
        std::printf("%-58s %10s  goal <= %.2f%s\n", what, "not run", goal, unit);
        return;
    }
    std::printf("%-58s %9.2f%s  goal <= %.2f%s  %s\n", what, figure, unit, goal, unit,
                figure <= goal ? "ok" : "OVER");
}

}  // namespace benchgoals
