// Dotfield's frame, headless on the sim backend: the whole frame and its
// parts (the camera's orbit step, projection of the 343 dots, the fixed-count
// sort, drawing the dots, and clearing plus presenting the back buffer), each
// in microseconds per frame and frames per second. The sort, against its
// pair-swapping form, and the frame without presentation also run on larger
// lattices (8^3 to 14^3 dots), over a fixed set of camera angles; each form
// of the sort's table the processor runs is timed on the demo's lattice
// (BM_SortForm/NAME). memset of one back buffer and the copy the present
// makes are the floor of the clear and the present.
//   bench_dotfield [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dotfield.h"
#include "app/dotfield_sort_internal.h"
#include "display/app.h"
#include "display/windx.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

// Reports iterations per second as frames per second (the time columns are
// microseconds per frame).
void Report(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Handles every waiting window message, as the entry point does between
// frames (focus and activation arrive this way after start-up).
void PumpMessages() {
  platform::MSG message{};
  while (platform::PeekMessageA(&message, nullptr, 0, 0, platform::PM_REMOVE) != 0) {
    if (message.message == platform::WM_QUIT) break;
    platform::TranslateMessage(&message);
    platform::DispatchMessageA(&message);
  }
}

void BM_Frame(benchmark::State& state) {
  for (auto _ : state) {
    frame();
    benchmark::ClobberMemory();
  }
  PumpMessages();
  Report(state);
}
BENCHMARK(BM_Frame)->Unit(benchmark::kMicrosecond);

void BM_Orbit(benchmark::State& state) {
  for (auto _ : state) {
    camera.SetOrbit(Vec3F(frameCount, 30.0, 100.0));
    ++frameCount;
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_Orbit)->Unit(benchmark::kMicrosecond);

void BM_Projection(benchmark::State& state) {
  int order[kDotCapacity];
  for (auto _ : state) {
    ProjectDots(order);
    benchmark::DoNotOptimize(order);
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_Projection)->Unit(benchmark::kMicrosecond);

// The sort's cost depends on the angle (how far each entry moves), so it is
// timed over a fixed set of camera yaws: one whole orbit in steps of
// kSortYawStep degrees, one yaw per iteration and whole orbits only, so every
// run averages the same frames.
constexpr int kSortYawStep = 5;
constexpr int kSortYaws = 360 / kSortYawStep;

// The dots of an n x n x n lattice spaced 4 apart around the origin, as the
// demo places its 7 x 7 x 7.
std::vector<Vec3F> Lattice(int n) {
  std::vector<Vec3F> out;
  const int half = 2 * (n - 1);
  for (int x = -half; x <= half; x += 4)
    for (int y = -half; y <= half; y += 4)
      for (int z = -half; z <= half; z += 4) out.emplace_back(x, y, z);
  return out;
}

// The depths of `points` seen from each yaw of the fixed set, in dot order.
std::vector<std::vector<double>> DepthsOverOrbit(const std::vector<Vec3F>& points) {
  Camera view;
  view.SetViewport(0, 0, 800, 400);
  std::vector<std::vector<double>> out(kSortYaws, std::vector<double>(points.size()));
  for (int a = 0; a < kSortYaws; ++a) {
    view.SetOrbit(Vec3F(a * kSortYawStep, 30.0, 100.0));
    for (size_t i = 0; i < points.size(); ++i) {
      int32_t x = 0, y = 0;
      view.Project(points[i], x, y, out[a][i]);
    }
  }
  return out;
}

// The sort as first written: every comparison that swaps exchanges the depth
// pair and the order pair in memory. Kept as the baseline of the sort's rows.
void PairwiseSortByDepth(double* depth, int* order, int count) {
  for (int i = 0; i <= count - 2; ++i) {
    for (int j = i; j >= 0; --j) {
      if (depth[j + 1] > depth[j]) {
        const double d = depth[j];
        depth[j] = depth[j + 1];
        depth[j + 1] = d;
        const int t = order[j];
        order[j] = order[j + 1];
        order[j + 1] = t;
      }
    }
  }
}

// One sort per iteration of the lattice of side state.range(0), cycling
// through the fixed yaws.
void SortOverOrbitWith(benchmark::State& state, void (*sort)(double*, int*, int)) {
  const auto depths = DepthsOverOrbit(Lattice(static_cast<int>(state.range(0))));
  const int count = static_cast<int>(depths[0].size());
  std::vector<double> depth(count);
  std::vector<int> order(count);
  int yaw = 0;
  for (auto _ : state) {
    std::copy(depths[yaw].begin(), depths[yaw].end(), depth.begin());
    for (int i = 0; i < count; ++i) order[i] = i;
    sort(depth.data(), order.data(), count);
    benchmark::DoNotOptimize(order.data());
    benchmark::ClobberMemory();
    yaw = yaw + 1 == kSortYaws ? 0 : yaw + 1;
  }
  state.counters["dots"] = count;
  Report(state);
}

template <void (*Sort)(double*, int*, int)>
void SortOverOrbit(benchmark::State& state) {
  SortOverOrbitWith(state, Sort);
}

void BM_Sort(benchmark::State& state) {
  SortOverOrbit<SortByDepth>(state);
}
void BM_SortPairwise(benchmark::State& state) {
  SortOverOrbit<PairwiseSortByDepth>(state);
}

// One form of the sort's table (the argument: its index in SortForms()),
// registered in main for every form the processor runs.
void BM_SortForm(benchmark::State& state) {
  SortOverOrbitWith(state, dotfield::SortForms().entries[state.range(1)].run);
}

// Iteration counts are whole orbits (a multiple of kSortYaws).
BENCHMARK(BM_Sort)->Arg(7)->Unit(benchmark::kMicrosecond)->Iterations(kSortYaws * 100);
BENCHMARK(BM_SortPairwise)->Arg(7)->Unit(benchmark::kMicrosecond)->Iterations(kSortYaws * 20);
BENCHMARK(BM_Sort)->DenseRange(8, 14)->Unit(benchmark::kMicrosecond)->Iterations(kSortYaws * 2);
BENCHMARK(BM_SortPairwise)->DenseRange(8, 14)->Unit(benchmark::kMicrosecond)->Iterations(kSortYaws);

// A frame of the lattice of side state.range(0) without the camera step and
// presentation: projection, the sort and drawing each dot masked into the back
// buffer after clearing it, cycling through the fixed yaws.
void BM_LatticeFrame(benchmark::State& state) {
  const auto points = Lattice(static_cast<int>(state.range(0)));
  const int count = static_cast<int>(points.size());
  std::vector<int32_t> sx(count), sy(count);
  std::vector<double> depth(count);
  std::vector<int> order(count);
  Camera view;
  view.SetViewport(0, 0, 800, 400);
  std::vector<Camera> views(kSortYaws, view);
  for (int a = 0; a < kSortYaws; ++a) views[a].SetOrbit(Vec3F(a * kSortYawStep, 30.0, 100.0));
  if (!Zorvo.LockScreen()) {
    state.SkipWithError("the back buffer cannot be locked");
    return;
  }
  int yaw = 0;
  for (auto _ : state) {
    Zorvo.ClearScreen();
    for (int i = 0; i < count; ++i) {
      views[yaw].Project(points[i], sx[i], sy[i], depth[i]);
      order[i] = i;
    }
    SortByDepth(depth.data(), order.data(), count);
    for (int i = 0; i < count; ++i) Zorvo.maskedRoutine(sx[order[i]], sy[order[i]], &dotImage);
    benchmark::ClobberMemory();
    yaw = yaw + 1 == kSortYaws ? 0 : yaw + 1;
  }
  Zorvo.UnlockScreen();
  state.counters["dots"] = count;
  Report(state);
}
BENCHMARK(BM_LatticeFrame)
    ->DenseRange(7, 14)
    ->Unit(benchmark::kMicrosecond)
    ->Iterations(kSortYaws * 2);

void BM_Drawing(benchmark::State& state) {
  int order[kDotCapacity];
  ProjectDots(order);
  SortDots(order);
  if (!Zorvo.LockScreen()) {
    state.SkipWithError("the back buffer cannot be locked");
    return;
  }
  for (auto _ : state) {
    DrawSortedDots(order);
    benchmark::ClobberMemory();
  }
  Zorvo.UnlockScreen();
  Report(state);
}
BENCHMARK(BM_Drawing)->Unit(benchmark::kMicrosecond);

// The floor of clearing and presenting: what BM_ClearAndPresent cannot do
// without, one back buffer's bytes set and then one copy of them, in one
// block (the sim backend keeps a present's copy aside until the desktop is
// read, and its record of the desktop copies only when it is read, which a
// frame here never does).
struct CeilingCopies {
  static constexpr size_t kRow = 800 * 2, kRows = 400;
  std::vector<uint8_t> back = std::vector<uint8_t>(kRow * kRows);
  std::vector<uint8_t> copy = std::vector<uint8_t>(kRow * kRows);
  void Run() {
    std::memset(back.data(), 0, back.size());
    benchmark::ClobberMemory();
    std::memcpy(copy.data(), back.data(), back.size());
    benchmark::ClobberMemory();
  }
};

// Counter x_ceiling: the time of a cleared and presented frame over that of
// the ceiling's copies, timed right after in the same run for as many frames.
void BM_ClearAndPresent(benchmark::State& state) {
  const int presented = platform::sim::PresentCount();
  for (auto _ : state) {
    if (Zorvo.LockScreen()) {
      Zorvo.ClearScreen();
      Zorvo.UnlockScreen();
    }
    Zorvo.ViewUpdate();
    benchmark::ClobberMemory();
  }
  if (platform::sim::PresentCount() - presented != static_cast<int>(state.iterations())) {
    state.SkipWithError("frames were not presented");
    return;
  }
  // Both timed once more here, interleaved in rounds, so that a busy moment
  // of the machine falls on both alike.
  CeilingCopies ceiling;
  double frameSeconds = 0, ceilingSeconds = 0;
  const int64_t frames = std::max<int64_t>(state.iterations(), 50);
  using Clock = std::chrono::steady_clock;
  for (int round = 0; round < 5; ++round) {
    const auto t0 = Clock::now();
    for (int64_t i = 0; i < frames / 5; ++i) {
      if (Zorvo.LockScreen()) {
        Zorvo.ClearScreen();
        Zorvo.UnlockScreen();
      }
      Zorvo.ViewUpdate();
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int64_t i = 0; i < frames / 5; ++i) ceiling.Run();
    const auto t2 = Clock::now();
    frameSeconds += std::chrono::duration<double>(t1 - t0).count();
    ceilingSeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["x_ceiling"] = ceilingSeconds > 0 ? frameSeconds / ceilingSeconds : 0;
  Report(state);
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

void BM_CeilingClearAndPresentCopies(benchmark::State& state) {
  CeilingCopies ceiling;
  for (auto _ : state) ceiling.Run();
  Report(state);
}
BENCHMARK(BM_CeilingClearAndPresentCopies)->Unit(benchmark::kMicrosecond);

}  // namespace

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  // The demo reads its dot image from the current directory: run where the
  // build put it (debug.txt is written there too, as by the demo itself).
  const std::string dir = DOTFIELD_APP_DIR;
  if (chdir(dir.c_str()) != 0) {
    std::fprintf(stderr, "bench_dotfield: cannot enter %s\n", dir.c_str());
    return 1;
  }
  if (!platform::sim::Select()) {
    std::fprintf(stderr, "bench_dotfield: the sim backend cannot be selected\n");
    return 1;
  }
  platform::sim::Reset();
  // What the entry point does before it starts the application.
  Zorvo.showCommand = platform::SW_SHOWNORMAL;
  initialize();
  if (Zorvo.status != READY || !platform::sim::MessageBoxes().empty() ||
      dotImage.pixels == nullptr) {
    std::fprintf(stderr, "bench_dotfield: the demo did not start (status %d)\n", Zorvo.status);
    return 1;
  }
  PumpMessages();
  // Presentation needs the window active and in front.
  if (Zorvo.active != 1 || platform::GetForegroundWindow() != Zorvo.window) {
    std::fprintf(stderr, "bench_dotfield: the window is not active\n");
    return 1;
  }
  const dotfield::SortList forms = dotfield::SortForms();
  for (int f = 0; f < forms.count; ++f) {
    const dotfield::SortEntry& form = forms.entries[f];
    if (form.requires_ != blit::Isa::None && !blit::CpuHas(form.requires_)) continue;
    benchmark::RegisterBenchmark((std::string("BM_SortForm/") + form.name).c_str(), BM_SortForm)
        ->Args({7, f})
        ->Unit(benchmark::kMicrosecond)
        ->Iterations(kSortYaws * 100);
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
