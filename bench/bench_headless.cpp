// A small game's frame on the sim backend, as an application's own test run
// pays it frame after frame: a 320 x 200 back buffer covered by tiles, with
// masked and alpha sprites and a bar on top, then presented. Measured against
// the same drawing followed by one copy of the back buffer (what any
// headless present must at least do), timed in interleaved rounds in the
// same run; the counter x_drawing_and_copy is the ratio. The frame is timed
// as the game calls it and as one pass of the entry point's loop (messages,
// frame start, frame).
//   bench_headless [benchmark flags]
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <vector>

#include "display/app.h"
#include "display/loop.h"
#include "display/windx.h"
#include "draw/image.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

constexpr int kW = 320, kH = 200;
constexpr int kCoins = 24, kBalls = 8;

Image tile, coin, ball;
int frameNumber = 0;

void PumpMessages() {
  platform::MSG message{};
  while (platform::PeekMessageA(&message, nullptr, 0, 0, platform::PM_REMOVE) != 0) {
    if (message.message == platform::WM_QUIT) break;
    platform::TranslateMessage(&message);
    platform::DispatchMessageA(&message);
  }
}

// A size x size picture (24-bit with alpha) from `paint(x, y, rgb, alpha)`,
// prepared for `purpose`.
template <typename Paint>
void Make(Image& image, int size, int purpose, Paint paint) {
  image.Create(size, size, IMAGE_24 | IMAGE_ALPHA);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const int i = y * size + x;
      paint(x, y, image.pixels + 3 * i, image.alpha[i]);
    }
  }
  image.Prepare(purpose);
}

void MakeImages() {
  Make(tile, 32, DRAW_PLAIN, [](int x, int y, uint8_t* rgb, uint8_t& a) {
    rgb[0] = static_cast<uint8_t>(40 + 3 * x);
    rgb[1] = static_cast<uint8_t>(90 + ((x ^ y) & 8) * 4);
    rgb[2] = static_cast<uint8_t>(60 + 2 * y);
    a = 255;
  });
  Make(coin, 16, DRAW_MASKED, [](int x, int y, uint8_t* rgb, uint8_t& a) {
    const double d = std::hypot(x - 7.5, y - 7.5);
    rgb[0] = 250;
    rgb[1] = static_cast<uint8_t>(200 - 6 * y);
    rgb[2] = 40;
    a = d < 7.5 ? 255 : 0;
  });
  Make(ball, 32, DRAW_ALPHA, [](int x, int y, uint8_t* rgb, uint8_t& a) {
    const double d = std::hypot(x - 15.5, y - 15.5);
    const double light = std::clamp(1.0 - std::hypot(x - 10.0, y - 10.0) / 22.0, 0.1, 1.0);
    rgb[0] = static_cast<uint8_t>(230 * light);
    rgb[1] = static_cast<uint8_t>(80 * light);
    rgb[2] = static_cast<uint8_t>(60 * light);
    a = static_cast<uint8_t>(std::lround(std::clamp((15.1 - d) / 2.3, 0.0, 1.0) * 255));
  });
}

// The game's drawing of one frame into the locked back buffer.
void DrawScene() {
  const int f = frameNumber++;
  Zorvo.DrawTiled(-(f % 32), 0, &tile);
  for (int i = 0; i < kCoins; ++i) {
    Zorvo.DrawMasked((i * 37 + f) % (kW - 16), (i * 53 + 2 * f) % (kH - 16), &coin);
  }
  for (int i = 0; i < kBalls; ++i) {
    Zorvo.DrawAlpha((i * 71 + 3 * f) % (kW - 32), (i * 29 + f) % (kH - 32), &ball);
  }
  Zorvo.FillBox(0, 0, kW - 1, 9, 0, 0, 0);
}

// The frame as the game runs it: drawing, then the present.
bool GameFrame() {
  if (!Zorvo.LockScreen()) return false;
  DrawScene();
  Zorvo.UnlockScreen();
  Zorvo.ViewUpdate();
  return true;
}

// The same drawing, then one copy of the back buffer (in one block) instead
// of the present.
std::vector<uint8_t> copyOut;
bool DrawingAndCopy() {
  if (!Zorvo.LockScreen()) return false;
  DrawScene();
  const size_t bytes = static_cast<size_t>(Zorvo.pitch) * kH;
  copyOut.resize(bytes);
  std::memcpy(copyOut.data(), Zorvo.screen, bytes);
  Zorvo.UnlockScreen();
  return true;
}

void Report(benchmark::State& state) {
  state.counters["fps"] =
      benchmark::Counter(static_cast<double>(state.iterations()), benchmark::Counter::kIsRate);
}

// Runs `frame` (false: it could not run, `why`) as the timed loop, checks
// that each presented once, and sets counter x_drawing_and_copy: its time
// over that of the drawing plus one copy, both timed once more in
// interleaved rounds for as many frames.
template <typename Frame>
void MeasureFrames(benchmark::State& state, Frame frame, const char* why) {
  const int presented = platform::sim::PresentCount();
  for (auto _ : state) {
    if (!frame()) {
      state.SkipWithError(why);
      return;
    }
    benchmark::ClobberMemory();
  }
  if (platform::sim::PresentCount() - presented != static_cast<int>(state.iterations())) {
    state.SkipWithError("frames were not presented");
    return;
  }
  using Clock = std::chrono::steady_clock;
  const int64_t frames = std::max<int64_t>(state.iterations(), 200);
  double frameSeconds = 0, copySeconds = 0;
  for (int round = 0; round < 10; ++round) {
    const auto t0 = Clock::now();
    for (int64_t i = 0; i < frames / 10; ++i) {
      frame();
      benchmark::ClobberMemory();
    }
    const auto t1 = Clock::now();
    for (int64_t i = 0; i < frames / 10; ++i) {
      DrawingAndCopy();
      benchmark::ClobberMemory();
    }
    const auto t2 = Clock::now();
    frameSeconds += std::chrono::duration<double>(t1 - t0).count();
    copySeconds += std::chrono::duration<double>(t2 - t1).count();
  }
  state.counters["x_drawing_and_copy"] = copySeconds > 0 ? frameSeconds / copySeconds : 0;
  Report(state);
}

void BM_HeadlessFrame320x200(benchmark::State& state) {
  MeasureFrames(state, GameFrame, "the back buffer could not be locked");
}
BENCHMARK(BM_HeadlessFrame320x200)->Unit(benchmark::kMicrosecond);

// The same frame as the entry point's loop runs it: one pass takes the
// waiting messages (none wait here), starts the frame (input edges, the
// clock) and calls frame().
void BM_HeadlessLoopPass320x200(benchmark::State& state) {
  int exitCode = 0;
  MeasureFrames(
      state, [&exitCode] { return RunLoopPass(&exitCode); }, "the loop ended");
}
BENCHMARK(BM_HeadlessLoopPass320x200)->Unit(benchmark::kMicrosecond);

void BM_DrawingAndCopy320x200(benchmark::State& state) {
  for (auto _ : state) {
    DrawingAndCopy();
    benchmark::ClobberMemory();
  }
  Report(state);
}
BENCHMARK(BM_DrawingAndCopy320x200)->Unit(benchmark::kMicrosecond);

}  // namespace

// The game as the entry point starts it (the benchmark starts it itself, on
// the sim backend; the loop passes call frame()).
void initialize() {
  Zorvo.Initialize(0, kW, kH);
  MakeImages();
}
void frame() {
  GameFrame();
}

int main(int argc, char** argv) {
  benchmark::Initialize(&argc, argv);
  if (!platform::sim::Select()) {
    std::fprintf(stderr, "bench_headless: the sim backend cannot be selected\n");
    return 1;
  }
  platform::sim::Reset();
  Zorvo.showCommand = platform::SW_SHOWNORMAL;
  initialize();
  PumpMessages();
  if (Zorvo.status != READY || Zorvo.active != 1 || !GameFrame() ||
      platform::sim::LastDesktop().empty()) {
    std::fprintf(stderr, "bench_headless: the game did not start or present (status %d)\n",
                 Zorvo.status);
    return 1;
  }
  benchmark::RunSpecifiedBenchmarks();
  benchmark::Shutdown();
  return 0;
}
