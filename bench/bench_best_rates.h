// Shared by the bench programs: a reporter that forwards the aggregate rows
// (or every row without repetitions) to the console and keeps, per
// benchmark, the best rate of its repetitions (other work on the machine only
// ever slows a run down, so the best of several interleaved repetitions is
// the steadiest figure for every implementation), and the flags they run with.
#pragma once

#include <benchmark/benchmark.h>

#include <algorithm>
#include <map>
#include <string>
#include <vector>

namespace benchshared {

struct BestRateReporter : benchmark::ConsoleReporter {
  std::map<std::string, double> best;  // name -> best items per second
  void ReportRuns(const std::vector<Run>& runs) override {
    std::vector<Run> shown;
    for (const Run& run : runs) {
      if (run.run_type == Run::RT_Aggregate || run.repetitions <= 1) shown.push_back(run);
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("items_per_second");
      if (it == run.counters.end()) continue;
      double& rate = best[run.benchmark_name()];
      rate = std::max(rate, it->second.value);
    }
    if (!shown.empty()) ConsoleReporter::ReportRuns(shown);
  }
  // The best items per second of the benchmark `name`; 0 when it did not run.
  double Best(const std::string& name) const {
    auto it = best.find(name);
    return it == best.end() ? 0.0 : it->second;
  }
};

// Initializes Google Benchmark with interleaved repetitions and a short
// minimum time, which the command line may override (the last setting wins).
inline void Initialize(int argc, char** argv, const char* repetitions) {
  static std::vector<std::string> defaults;
  defaults = {std::string("--benchmark_repetitions=") + repetitions,
              "--benchmark_enable_random_interleaving=true", "--benchmark_min_time=0.05"};
  static std::vector<char*> args;
  args = {argv[0]};
  for (std::string& d : defaults) args.push_back(d.data());
  for (int i = 1; i < argc; ++i) args.push_back(argv[i]);
  int count = static_cast<int>(args.size());
  args.push_back(nullptr);
  benchmark::Initialize(&count, args.data());
}

}  // namespace benchshared
