// Shape, sprite and text benchmarks: the library's draw/ routines against
// SDL2_gfx, SDL2 and Allegro 4 drawing the same shapes, sprites and text into
// an 800 x 400 RGB565 destination. The closing table gives shapes (sprites,
// lines of text) per second, best of the repetitions, and the ratio to the
// best peer measured in this run.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <memory>
#include <random>

#include "bench/bench_best_rates.h"
#include "bench/bench_shapes_data.h"
#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/glyph_cache.h"
#include "draw/image.h"
#include "draw/shapes.h"
#include "draw/sprites.h"

namespace shapebench {

// ---- shared data

const std::vector<Place>& Places() {
  static const std::vector<Place> places = [] {
    std::mt19937 engine(2026);
    std::uniform_real_distribution<double> x(0, kScreenW), y(0, kScreenH), a(0, 6.283);
    std::vector<Place> p;
    for (int i = 0; i < kDraws; ++i) {
      p.push_back({static_cast<int>(x(engine)), static_cast<int>(y(engine)), a(engine)});
    }
    return p;
  }();
  return places;
}

std::vector<int> Points(const Place& p, int size, int corners) {
  std::vector<int> xy;
  const double r = size / 2.0;
  for (int i = 0; i < corners; ++i) {
    const double a = p.angle + i * 6.283185307 / corners;
    xy.push_back(p.x + static_cast<int>(std::lround(r * std::cos(a))));
    xy.push_back(p.y + static_cast<int>(std::lround(r * std::sin(a))));
  }
  return xy;
}

uint16_t* Destination() {
  static uint16_t* store = static_cast<uint16_t*>(
      std::aligned_alloc(64, size_t{kScreenW} * kScreenH * sizeof(uint16_t)));
  return store;
}

void ResetDestination() {
  uint16_t* d = Destination();
  for (size_t i = 0; i < size_t{kScreenW} * kScreenH; ++i) d[i] = static_cast<uint16_t>(0x8410 + (i % 7) * 0x0821);
}

const std::vector<uint16_t>& SheetWords() {
  static const std::vector<uint16_t> words = [] {
    std::vector<uint16_t> w(128 * 32);
    for (int y = 0; y < 32; ++y) {
      for (int x = 0; x < 128; ++x) {
        const double d = std::hypot(x % 32 - 15.5, y - 15.5);
        w[y * 128 + x] = d < 14.5 ? static_cast<uint16_t>(0x0841 * (1 + (x + y) % 30)) : 0;
      }
    }
    return w;
  }();
  return words;
}

namespace {

// ---- the library

DrawTarget Target() {
  DrawTarget t;
  t.pixels = Destination();
  t.stride = t.width = kScreenW;
  t.height = kScreenH;
  t.clipRight = kScreenW - 1;
  t.clipBottom = kScreenH - 1;
  return t;
}

// The sheet (and one frame of it cut out) prepared for masked drawing.
Image& Sheet(bool frameOnly) {
  static Image sheet, frame;
  static const bool made = [] {
    sheet.Create(128, 32, IMAGE_16 | IMAGE_ALPHA);
    std::memcpy(sheet.pixels, SheetWords().data(), 128 * 32 * 2);
    sheet.purpose = DRAW_MASKED;
    frame.Create(kFrame, kFrame, IMAGE_16 | IMAGE_ALPHA);
    for (int y = 0; y < kFrame; ++y) std::memcpy(frame.pixels + y * kFrame * 2, &SheetWords()[y * 128 + 64], kFrame * 2);
    frame.purpose = DRAW_MASKED;
    return true;
  }();
  (void)made;
  return frameOnly ? frame : sheet;
}

// The display context's fields over the destination, for DrawMasked.
void UseZorvoScreen() {
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  Zorvo.screen = reinterpret_cast<uint8_t*>(Destination());
  Zorvo.width = kScreenW;
  Zorvo.height = kScreenH;
  Zorvo.pitch = kScreenW * 2;
  Zorvo.rowOffset.resize(kScreenH + 1);  // a locked screen has its row table
  for (int i = 0; i <= kScreenH; ++i) Zorvo.rowOffset[i] = i * kScreenW * 2;
  Zorvo.SetClip(0, 0, kScreenW - 1, kScreenH - 1);
}

// Zorvo.DrawSprite, like every shape call, asks whether the back buffer
// exists before it draws into the locked screen's fields set above; it makes
// no call on the surface. A stand-in answers that for the time a benchmark
// runs and is taken away after it.
class StandInBackSurface {
 public:
  StandInBackSurface() { Zorvo.backSurface = reinterpret_cast<platform::IDirectDrawSurface*>(&storage_); }
  ~StandInBackSurface() { Zorvo.backSurface = nullptr; }
  StandInBackSurface(const StandInBackSurface&) = delete;
  StandInBackSurface& operator=(const StandInBackSurface&) = delete;

 private:
  alignas(64) static inline unsigned char storage_[64];
};

template <typename Draw>
void Shapes(benchmark::State& state, Draw draw) {
  ResetDestination();
  const DrawTarget t = Target();
  for (auto _ : state) {
    for (const Place& p : Places()) draw(t, p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
}

// A masked image of w x h filled by `fill`, its pixel plane starting
// `offset` bytes past a 64-byte boundary (0, 16, 32 or 48; planes are only
// 16-byte aligned, and a row load that crosses a cache line costs more).
// Images are made, and kept, until one lands there; null if none does.
Image* MaskedImageAt(uintptr_t offset, int32_t w, int32_t h, const uint16_t* words, int32_t stride) {
  static std::vector<std::unique_ptr<Image>> made;  // the misses too, so the heap moves on
  static std::vector<std::unique_ptr<uint8_t[]>> spacers;
  for (int attempt = 0; attempt < 64; ++attempt) {
    made.push_back(std::make_unique<Image>(w, h, IMAGE_16 | IMAGE_ALPHA));
    Image& image = *made.back();
    if (reinterpret_cast<uintptr_t>(image.pixels) % 64 == offset) {
      for (int32_t y = 0; y < h; ++y) std::memcpy(image.pixels + 2 * y * w, words + y * stride, 2 * w);
      image.purpose = DRAW_MASKED;
      return &image;
    }
    spacers.emplace_back(new uint8_t[16 * (1 + attempt % 3)]);
  }
  return nullptr;
}

// The frame of the sheet through Zorvo.DrawSprite, the call a game makes, and
// the cut-out frame through
// DrawMasked, in alternating timed batches of kDraws at the same places (the
// one first in even iterations, the other in odd ones), so that load coming
// and going on the machine meets both alike. The sheet and the frame are
// made at each of the four 16-byte offsets from a cache line, and each sheet
// is paired with the frame of the same offset (the frame's rows lie 128
// bytes into the sheet's rows, so they start at that offset too), in turn.
// "frame_per_whole" is the median of the batches' time ratios: DrawSprite's
// rate over DrawMasked's.
void RegisterSpritePair(const SpriteDraw& how) {
  benchmark::RegisterBenchmark("sprite_pair/32/zorvo", [how](benchmark::State& state) {
    UseZorvoScreen();
    const StandInBackSurface surface;
    ResetDestination();
    struct Pair {
      Image* sheet;
      Image* frame;
    };
    static const std::vector<Pair> pairs = [] {
      std::vector<Pair> p;
      for (uintptr_t offset = 0; offset < 64; offset += 16) {
        Image* sheet = MaskedImageAt(offset, 128, kFrame, SheetWords().data(), 128);
        Image* frame = MaskedImageAt(offset, kFrame, kFrame, SheetWords().data() + 64, 128);
        if (sheet != nullptr && frame != nullptr) p.push_back({sheet, frame});
      }
      if (p.empty()) p.push_back({&Sheet(false), &Sheet(true)});  // the heap would not oblige
      return p;
    }();
    using Clock = std::chrono::steady_clock;
    auto wholes = [&](Image* frame) {
      const Clock::time_point start = Clock::now();
      for (const Place& p : Places()) DrawMasked(p.x - 16, p.y - 16, frame);
      benchmark::ClobberMemory();
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    auto frames = [&](Image* sheet) {
      const Clock::time_point start = Clock::now();
      for (const Place& p : Places()) Zorvo.DrawSprite(p.x - 16, p.y - 16, sheet, how);
      benchmark::ClobberMemory();
      return std::chrono::duration<double>(Clock::now() - start).count();
    };
    std::vector<double> ratios;
    size_t turn = 0;
    for (auto _ : state) {
      const Pair& pair = pairs[(turn / 2) % pairs.size()];
      double whole, cut;
      if (turn % 2 == 0) {
        whole = wholes(pair.frame);
        cut = frames(pair.sheet);
      } else {
        cut = frames(pair.sheet);
        whole = wholes(pair.frame);
      }
      ++turn;
      ratios.push_back(whole / cut);
    }
    state.SetItemsProcessed(state.iterations() * 2 * kDraws);
    std::nth_element(ratios.begin(), ratios.begin() + ratios.size() / 2, ratios.end());
    state.counters["frame_per_whole"] = ratios.empty() ? 0.0 : ratios[ratios.size() / 2];
    state.counters["offsets"] = static_cast<double>(pairs.size());
  });
}

}  // namespace

void RegisterZorvo() {
  for (int size : kSizes) {
    const std::string s = "/" + std::to_string(size) + "/zorvo";
    benchmark::RegisterBenchmark(("fill_circle" + s).c_str(), [size](benchmark::State& state) {
      Shapes(state, [size](const DrawTarget& t, const Place& p) {
        draw::FillEllipse(t, p.x, p.y, size / 2, size / 2, 0x07E0);
      });
    });
    benchmark::RegisterBenchmark(("fill_triangle" + s).c_str(), [size](benchmark::State& state) {
      std::vector<std::vector<int>> points;
      for (const Place& p : Places()) points.push_back(Points(p, size, 3));
      size_t i = 0;
      Shapes(state, [&](const DrawTarget& t, const Place&) {
        const int* v = points[i++ % points.size()].data();
        draw::FillTriangle(t, v[0], v[1], v[2], v[3], v[4], v[5], 0x07E0);
      });
    });
    benchmark::RegisterBenchmark(("fill_polygon" + s).c_str(), [size](benchmark::State& state) {
      std::vector<std::vector<int>> points;
      for (const Place& p : Places()) points.push_back(Points(p, size, 6));
      size_t i = 0;
      Shapes(state, [&](const DrawTarget& t, const Place&) {
        draw::FillPolygon(t, points[i++ % points.size()].data(), 6, 0x07E0);
      });
    });
    benchmark::RegisterBenchmark(("line" + s).c_str(), [size](benchmark::State& state) {
      std::vector<std::vector<int>> points;
      for (const Place& p : Places()) points.push_back(Points(p, size, 2));
      size_t i = 0;
      Shapes(state, [&](const DrawTarget& t, const Place&) {
        const int* v = points[i++ % points.size()].data();
        draw::Line(t, v[0], v[1], v[2], v[3], 0x07E0);
      });
    });
  }
  auto sprite = [](const char* name, SpriteDraw how, bool whole) {
    benchmark::RegisterBenchmark(name, [how, whole](benchmark::State& state) {
      UseZorvoScreen();
      const StandInBackSurface surface;
      Image& sheet = Sheet(false);
      Image& frame = Sheet(true);
      Shapes(state, [&](const DrawTarget&, const Place& p) {
        if (whole) {
          DrawMasked(p.x - 16, p.y - 16, &frame);
        } else {
          Zorvo.DrawSprite(p.x - 16, p.y - 16, &sheet, how);
        }
      });
    });
  };
  SpriteDraw frame;
  frame.sx = 64, frame.sw = kFrame, frame.sh = kFrame;
  sprite("sprite_whole/32/zorvo", frame, true);
  sprite("sprite_frame/32/zorvo", frame, false);
  RegisterSpritePair(frame);
  SpriteDraw flipped = frame;
  flipped.flipX = true;
  sprite("sprite_flip/32/zorvo", flipped, false);
  SpriteDraw scaled = frame;
  scaled.width = scaled.height = 2 * kFrame;
  sprite("sprite_scaled/32/zorvo", scaled, false);
  benchmark::RegisterBenchmark("text/20/zorvo", [](benchmark::State& state) {
    Shapes(state, [](const DrawTarget& t, const Place& p) {
      draw::Text(t, p.x - 100, p.y - 10, kText, kTextSize, 0xFFFF, nullptr);
    });
  });
}

namespace {

// ---- the closing table

struct TableReporter : benchshared::BestRateReporter {
  std::vector<double> framePerWhole;  // the paired sprite ratio of each repetition

  void ReportRuns(const std::vector<Run>& runs) override {
    for (const Run& run : runs) {
      if (run.run_type != Run::RT_Iteration) continue;
      auto it = run.counters.find("frame_per_whole");
      if (it != run.counters.end()) framePerWhole.push_back(it->second.value);
    }
    BestRateReporter::ReportRuns(runs);
  }
  // The median over the repetitions of the paired ratio; 0 when it did not run.
  double FramePerWhole() const {
    if (framePerWhole.empty()) return 0;
    std::vector<double> v = framePerWhole;
    std::sort(v.begin(), v.end());
    return v[v.size() / 2];
  }

  double Get(const std::string& name) const { return Best(name); }

  void PrintTable() const {
    std::printf("\nthousands per second, best of the repetitions (ratio: zorvo / best reference)\n");
    std::printf("%-18s %9s %9s %9s %9s %9s  %-16s %6s %6s\n", "case/size", "zorvo", "SDL2_gfx",
                "SDL2", "SDL2_ttf", "Allegro4", "reference", "ratio", "target");
    struct Row {
      std::string name;
      const char* reference;  // "peers" (the best of them) or another zorvo case
      double target;
    };
    std::vector<Row> rows;
    for (int size : kSizes) {
      const std::string s = "/" + std::to_string(size);
      rows.push_back({"fill_circle" + s, "peers", 2.0});
      rows.push_back({"fill_triangle" + s, "peers", 2.0});
      rows.push_back({"fill_polygon" + s, "peers", 2.0});
      rows.push_back({"line" + s, "peers", 1.0});
    }
    // The best rates of the two on their own, for reference only: which of
    // them meets row loads that cross a cache line is up to where the heap
    // put the images. The paired batches below are the figure to judge.
    rows.push_back({"sprite_frame/32", "sprite_whole", 0});
    rows.push_back({"sprite_pair/32", "pair", 0.9});
    rows.push_back({"sprite_flip/32", "peers", 2.0});
    rows.push_back({"sprite_scaled/32", "peers", 2.0});
    rows.push_back({"text/20", "peers", 10.0});
    for (const Row& r : rows) {
      const std::string base = r.name + "/";
      const double zorvo = Get(base + "zorvo"), gfx = Get(base + "sdl_gfx"), sdl = Get(base + "sdl");
      const double ttf = Get(base + "sdl_ttf"), allegro = Get(base + "allegro");
      double reference = std::max({gfx, sdl, ttf, allegro});
      std::string label = "best peer";
      const bool paired = std::string(r.reference) == "pair";
      if (paired) {
        label = "paired batches";  // the median ratio of the batches, not of the rates
      } else if (std::string(r.reference) != "peers") {
        label = std::string("zorvo ") + r.reference;
        reference = Get(std::string(r.reference) + "/32/zorvo");
      }
      auto cell = [](double v) {
        static char text[8][16];
        static int next = 0;
        char* t = text[next++ % 8];
        if (v > 0) {
          std::snprintf(t, 16, "%9.0f", v / 1e3);
        } else {
          std::snprintf(t, 16, "%9s", "-");
        }
        return t;
      };
      const bool measured = paired ? FramePerWhole() > 0 : zorvo > 0 && reference > 0;
      const double ratio = paired ? FramePerWhole() : measured ? zorvo / reference : 0;
      std::printf("%-18s %s %s %s %s %s  %-16s %6.2f %6.1f %s\n", r.name.c_str(), cell(zorvo),
                  cell(gfx), cell(sdl), cell(ttf), cell(allegro), label.c_str(), ratio, r.target,
                  !measured        ? "not run"
                  : r.target == 0  ? "(reference only)"
                  : ratio >= r.target ? "met"
                                      : "NOT MET");
    }
  }
};

}  // namespace

}  // namespace shapebench

int main(int argc, char** argv) {
  benchshared::Initialize(argc, argv, "5");
  shapebench::RegisterZorvo();
  shapebench::RegisterSdl();
  shapebench::RegisterAllegro();
  shapebench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
