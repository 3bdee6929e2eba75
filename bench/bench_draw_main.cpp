// Draw benchmarks: the library's image routines and ClearScreen against
// memcpy/memset and against SDL2, pixman and Allegro 4 doing the same visual
// work on an 800 x 400 RGB565 destination, for 32 x 32 sprites at many
// positions and for one full-screen picture. Besides the usual output, a
// table of Mpixels/s and ratios measured in this run is printed at the end.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <map>
#include <random>

#include "bench/bench_best_rates.h"
#include "bench/bench_draw_data.h"

namespace drawbench {

namespace {

Picture MakeSprite() {
  Picture p;
  p.w = p.h = kSprite;
  p.rgba.resize(kSprite * kSprite * 4);
  const double c = (kSprite - 1) / 2.0;
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      const double d = std::sqrt((x - c) * (x - c) + (y - c) * (y - c));
      // Opaque inside radius 11.5, fading to nothing at 14.5.
      const double a = std::clamp((14.5 - d) / 3.0, 0.0, 1.0);
      uint8_t* px = &p.rgba[(y * kSprite + x) * 4];
      px[0] = static_cast<uint8_t>(96 + 5 * x);
      px[1] = static_cast<uint8_t>(64 + 6 * y);
      px[2] = static_cast<uint8_t>(220 - 3 * x - 2 * y);
      px[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return p;
}

Picture MakeBall() {
  Picture p;
  p.w = p.h = kSprite;
  p.rgba.resize(kSprite * kSprite * 4);
  const double c = (kSprite - 1) / 2.0;
  for (int y = 0; y < kSprite; ++y) {
    for (int x = 0; x < kSprite; ++x) {
      const double dx = (x - c) / 15.0, dy = (y - c) / 15.0;
      const double d = std::sqrt(dx * dx + dy * dy) * 15.0;
      // Opaque inside radius 12.8, fading to nothing at 15.1.
      const double a = std::clamp((15.1 - d) / 2.3, 0.0, 1.0);
      // A sphere lit from the upper left: diffuse light and a highlight.
      const double z = std::sqrt(std::max(0.0, 1.0 - dx * dx - dy * dy));
      const double light = std::max(0.0, (-dx - dy + z) / std::sqrt(3.0));
      const double shine = std::pow(light, 24.0);
      const double v = 0.15 + 0.75 * light;
      uint8_t* px = &p.rgba[(y * kSprite + x) * 4];
      px[0] = static_cast<uint8_t>(std::lround(std::min(255.0, 230 * v + 255 * shine)));
      px[1] = static_cast<uint8_t>(std::lround(std::min(255.0, 70 * v + 255 * shine)));
      px[2] = static_cast<uint8_t>(std::lround(std::min(255.0, 40 * v + 255 * shine)));
      px[3] = static_cast<uint8_t>(std::lround(a * 255));
    }
  }
  return p;
}

Picture MakeFull() {
  const Picture& s = SpritePicture();
  Picture p;
  p.w = kScreenW;
  p.h = kScreenH;
  p.rgba.resize(static_cast<size_t>(kScreenW) * kScreenH * 4);
  for (int y = 0; y < kScreenH; ++y) {
    for (int x = 0; x < kScreenW; ++x) {
      std::memcpy(&p.rgba[(static_cast<size_t>(y) * kScreenW + x) * 4],
                  s.At(x % kSprite, y % kSprite), 4);
    }
  }
  return p;
}

constexpr size_t kDestinationWords = static_cast<size_t>(kScreenW) * kScreenH;

uint16_t* DestinationStore() {
  // 640,000 bytes, a multiple of the alignment as aligned_alloc wants.
  static uint16_t* store =
      static_cast<uint16_t*>(std::aligned_alloc(64, kDestinationWords * sizeof(uint16_t)));
  return store;
}

// ---- the closing table

struct TableReporter : benchshared::BestRateReporter {
  double Get(const std::string& name) const { return Best(name) / 1e6; }  // Mpixels/s

  void PrintTable() const {
    std::printf(
        "\nMpixels/s, best of the repetitions (ratios: zorvo / reference, this run; \"avx2\" "
        "ratio: the AVX2 kernel / reference, where a wider kernel is chosen)\n");
    std::printf("%-15s %9s %9s %9s %9s %9s %9s %9s %9s  %-22s %7s %7s %7s\n", "routine/size",
                "zorvo", "scalar", "avx2", "limit", "SDL2", "SDL2-RLE", "pixman", "Allegro4",
                "reference", "ratio", "avx2", "target");
    struct Row {
      const char* routine;
      const char* size;
      const char* limit;      // the copy or fill that bounds the routine
      const char* reference;  // which peers the target is measured against
      double target;
    };
    const Row rows[] = {
        {"plain", "32x32", "rows", "sprite-shaped copy", 0.9},
        {"plain", "ball", "rows", "sprite-shaped copy", 0.95},
        {"plain", "full", "memcpy", "memcpy", 0.9},
        {"clear", "full", "memset", "memset", 0.9},
        {"masked", "32x32", "", "SDL2 RLE", 1.5},
        {"masked", "ball", "", "SDL2 RLE", 1.5},
        {"masked", "full", "", "SDL2 RLE", 1.5},
        {"alpha", "32x32", "", "SDL2 RLE", 4.0},
        {"alpha", "ball", "", "SDL2 RLE", 4.0},
        {"alpha", "full", "", "SDL2 RLE", 4.0},
        {"additive", "32x32", "", "max(SDL2, pixman)", 10.0},
        {"additive", "ball", "", "max(SDL2, pixman)", 10.0},
        {"additive", "full", "", "max(SDL2, pixman)", 10.0},
    };
    for (const Row& r : rows) {
      const std::string base = std::string(r.routine) + "/" + r.size + "/";
      const double zorvo = Get(base + "zorvo");
      const double limit = r.limit[0] != '\0' ? Get(base + r.limit) : 0.0;
      const double sdl = Get(base + "sdl"), rle = Get(base + "sdl_rle"),
                   pixman = Get(base + "pixman");
      const std::string ref = r.reference;
      double reference = 0;
      if (r.limit[0] != '\0') reference = limit;
      if (ref == "SDL2 RLE") reference = rle;
      if (ref == "max(SDL2, pixman)") reference = std::max(sdl, pixman);
      const auto cell = [](double v) {
        static char text[16][16];
        static int next = 0;
        char* t = text[next++ % 16];
        if (v > 0) {
          std::snprintf(t, 16, "%9.0f", v);
        } else {
          std::snprintf(t, 16, "%9s", "-");
        }
        return t;
      };
      const bool measured = zorvo > 0 && reference > 0;
      const double ratio = measured ? zorvo / reference : 0.0;
      const double avx2 = Get(base + "zorvo_avx2");
      char avx2Ratio[16];
      if (avx2 > 0 && reference > 0) {
        std::snprintf(avx2Ratio, sizeof avx2Ratio, "%7.2f", avx2 / reference);
      } else {
        std::snprintf(avx2Ratio, sizeof avx2Ratio, "%7s", "-");
      }
      const char* avx2Verdict = avx2 <= 0 || reference <= 0 ? ""
                                : avx2 / reference >= r.target ? ", avx2 met"
                                                               : ", avx2 NOT MET";
      std::printf("%-15s %s %s %s %s %s %s %s %s  %-22s %7.2f %s %7.2f %s%s\n",
                  base.substr(0, base.size() - 1).c_str(), cell(zorvo),
                  cell(Get(base + "zorvo_scalar")), cell(avx2), cell(limit), cell(sdl), cell(rle),
                  cell(pixman), cell(Get(base + "allegro")), r.reference, ratio, avx2Ratio,
                  r.target,
                  !measured           ? "not run"
                  : ratio >= r.target ? "met"
                                      : "NOT MET",
                  measured ? avx2Verdict : "");
    }
  }
};

}  // namespace

const Picture& SpritePicture() {
  static const Picture p = MakeSprite();
  return p;
}

const Picture& BallPicture() {
  static const Picture p = MakeBall();
  return p;
}

const Picture& FullPicture() {
  static const Picture p = MakeFull();
  return p;
}

const std::vector<std::pair<int, int>>& Positions() {
  static const std::vector<std::pair<int, int>> positions = [] {
    std::mt19937 engine(2026);
    std::uniform_int_distribution<int> x(0, kScreenW - kSprite), y(0, kScreenH - kSprite);
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < kDraws; ++i) p.emplace_back(x(engine), y(engine));
    return p;
  }();
  return positions;
}

const std::vector<std::pair<int, int>>& BallPositions() {
  static const std::vector<std::pair<int, int>> positions = [] {
    std::mt19937 engine(2027);
    std::uniform_int_distribution<int> x(0, (kScreenW - kSprite) / 16 - 1),
        y(0, kScreenH - kSprite);
    std::vector<std::pair<int, int>> p;
    for (int i = 0; i < kDraws; ++i) p.emplace_back(x(engine) * 16 + i % 16, y(engine));
    return p;
  }();
  return positions;
}

const Picture& PictureFor(const std::string& size) {
  if (size == "full") return FullPicture();
  return size == "ball" ? BallPicture() : SpritePicture();
}

const std::vector<std::pair<int, int>>& PositionsFor(const std::string& size) {
  return size == "ball" ? BallPositions() : Positions();
}

uint16_t* Destination() {
  return DestinationStore();
}

void ResetDestination() {
  uint16_t* d = DestinationStore();
  for (size_t i = 0; i < kDestinationWords; ++i)
    d[i] = static_cast<uint16_t>(0x8410 + (i % 7) * 0x0821);
}

int64_t PixelsPerIteration(const std::string& size) {
  return size == "full" ? int64_t{kScreenW} * kScreenH : int64_t{kDraws} * kSprite * kSprite;
}

}  // namespace drawbench

int main(int argc, char** argv) {
  benchshared::Initialize(argc, argv, "9");
  drawbench::RegisterBaselines();
  drawbench::RegisterZorvo();
  drawbench::RegisterSdl();
  drawbench::RegisterPixman();
  drawbench::RegisterAllegro();
  drawbench::TableReporter reporter;
  benchmark::RunSpecifiedBenchmarks(&reporter);
  reporter.PrintTable();
  benchmark::Shutdown();
  return 0;
}
