// Dotfield's frame, headless on the sim backend: the whole frame and its
// parts (the camera's orbit step, projection of the 343 dots, the fixed-count
// sort, drawing the dots, and clearing plus presenting the back buffer), each
// in microseconds per frame and frames per second. memset and memcpy of one
// back buffer are the ceilings for the clear and the present.
//   bench_dotfield [benchmark flags]
#include <benchmark/benchmark.h>
#include <unistd.h>

#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "app/dotfield.h"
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

void BM_Sort(benchmark::State& state) {
  int projected[kDotCapacity], order[kDotCapacity];
  ProjectDots(projected);
  for (auto _ : state) {
    std::memcpy(order, projected, sizeof order);
    SortDots(order);
    benchmark::DoNotOptimize(order);
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_Sort)->Unit(benchmark::kMicrosecond);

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
  }
  Report(state);
}
BENCHMARK(BM_ClearAndPresent)->Unit(benchmark::kMicrosecond);

// Ceilings: one back buffer's bytes set, and copied.
void BM_CeilingMemsetAndMemcpy(benchmark::State& state) {
  const size_t bytes = 800 * 400 * 2;
  std::vector<uint8_t> a(bytes), b(bytes);
  for (auto _ : state) {
    std::memset(a.data(), 0, bytes);
    benchmark::ClobberMemory();
    std::memcpy(b.data(), a.data(), bytes);
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_CeilingMemsetAndMemcpy)->Unit(benchmark::kMicrosecond);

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
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
