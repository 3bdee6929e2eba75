// Presentation kernels of the sdl backend: the 16-to-32-bit expansion of an
// 800 x 400 frame and its scaling to full screen (1280 x 640 of a 1280 x 720
// screen, 2x and 3x: each source row expanded by the active expansion kernel,
// then scaled by the row kernel), each kernel this processor runs against the
// plain one.
// Counters: Mpx/s shown; a table at the end gives each kernel's speed as a
// ratio to the plain one measured in the same run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <map>
#include <random>
#include <string>
#include <vector>

#include "platform/sdl/sdl_internal.h"

namespace {

using namespace platform::sdl;

constexpr int kW = 800, kH = 400;

const std::vector<uint16_t>& Frame() {
  static const std::vector<uint16_t> frame = [] {
    std::vector<uint16_t> f(static_cast<size_t>(kW) * kH);
    std::mt19937 random(7);
    for (auto& p : f) p = static_cast<uint16_t>(random());
    return f;
  }();
  return frame;
}

void Report(benchmark::State& state, double pixels) {
  state.counters["Mpx/s"] =
      benchmark::Counter(pixels / 1e6, benchmark::Counter::kIsIterationInvariantRate);
}

// Prints the runs as usual, then each kernel's time as a ratio to the plain
// kernel of its family ("BM_Family/kernel"), measured in the same run.
struct RatioReporter : benchmark::ConsoleReporter {
  // family -> kernel -> time (the median where runs are repeated).
  std::map<std::string, std::map<std::string, double>> families;
  void ReportRuns(const std::vector<Run>& runs) override {
    ConsoleReporter::ReportRuns(runs);
    for (const Run& run : runs) {
      if (run.error_occurred) continue;
      const bool median = run.run_type == Run::RT_Aggregate && run.aggregate_name == "median";
      if (run.run_type != Run::RT_Iteration && !median) continue;
      const std::string name = run.run_name.function_name;
      const size_t slash = name.find('/');
      auto& time = families[name.substr(0, slash)][name.substr(slash + 1)];
      if (median || time == 0) time = run.GetAdjustedRealTime();
    }
  }
  void Finalize() override {
    ConsoleReporter::Finalize();
    std::printf("\n%-20s %-20s %10s %10s\n", "family", "kernel", "us", "x plain");
    for (const auto& [family, kernels] : families) {
      double plain = 0;
      for (const auto& [kernel, time] : kernels)
        if (kernel.find("scalar") != std::string::npos) plain = time;
      for (const auto& [kernel, time] : kernels) {
        std::printf("%-20s %-20s %10.1f %10.2f\n", family.c_str(), kernel.c_str(), time,
                    plain > 0 && time > 0 ? plain / time : 0.0);
      }
    }
  }
};

void Scale(benchmark::State& state, const ScaleRowKernel* kernel, int shownW, int shownH) {
  if (kernel->isa != nullptr && !CpuRuns(kernel->isa)) {
    state.SkipWithError("not run by this processor");
    return;
  }
  std::vector<int32_t> columns;
  NearestColumns(kW, shownW, &columns);
  std::vector<uint32_t> out(static_cast<size_t>(shownW) * shownH), expanded(kW);
  const uint16_t* frame = Frame().data();
  for (auto _ : state) {
    int64_t previous = -1;
    for (int y = 0; y < shownH; ++y) {
      const int64_t source = (2 * int64_t{y} + 1) * kH / (2 * int64_t{shownH});
      uint32_t* row = out.data() + static_cast<size_t>(y) * shownW;
      if (source == previous) {
        std::copy(row - shownW, row, row);
        continue;
      }
      previous = source;
      ActiveExpand565().run(frame + source * kW, expanded.data(), kW);
      kernel->run(expanded.data(), kW, columns.data(), row, shownW);
    }
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<double>(shownW) * shownH);
}

void Expand(benchmark::State& state, const Expand565Kernel* kernel) {
  if (kernel->isa != nullptr && !CpuRuns(kernel->isa)) {
    state.SkipWithError("not run by this processor");
    return;
  }
  std::vector<uint32_t> out(static_cast<size_t>(kW) * kH);
  for (auto _ : state) {
    kernel->run(Frame().data(), out.data(), kW * kH);
    benchmark::DoNotOptimize(out.data());
    benchmark::ClobberMemory();
  }
  Report(state, static_cast<double>(kW) * kH);
}

}  // namespace

int main(int argc, char** argv) {
  int count = 0;
  const ScaleRowKernel* scale = ScaleRowKernels(&count);
  for (int k = 0; k < count; ++k) {
    benchmark::RegisterBenchmark((std::string("BM_Scale1280x640/") + scale[k].name).c_str(), Scale,
                                 &scale[k], 1280, 640)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_Scale1600x800/") + scale[k].name).c_str(), Scale,
                                 &scale[k], 1600, 800)
        ->Unit(benchmark::kMicrosecond);
    benchmark::RegisterBenchmark((std::string("BM_Scale2400x1200/") + scale[k].name).c_str(), Scale,
                                 &scale[k], 2400, 1200)
        ->Unit(benchmark::kMicrosecond);
  }
  const Expand565Kernel* expand = Expand565Kernels(&count);
  for (int k = 0; k < count; ++k) {
    benchmark::RegisterBenchmark((std::string("BM_Expand800x400/") + expand[k].name).c_str(),
                                 Expand, &expand[k])
        ->Unit(benchmark::kMicrosecond);
  }
  benchmark::Initialize(&argc, argv);
  RatioReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  benchmark::Shutdown();
  return 0;
}
