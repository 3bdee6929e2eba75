// The library's side of the draw benchmarks, and the memcpy/memset ceilings.
#include <benchmark/benchmark.h>

#include <cstring>
#include <memory>
#include <string>

#include "bench/bench_draw_data.h"
#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/blit.h"
#include "draw/blit_internal.h"
#include "draw/image.h"

namespace drawbench {

namespace {

void UseDestination() {
  Zorvo.screen = reinterpret_cast<uint8_t*>(Destination());
  Zorvo.width = kScreenW;
  Zorvo.height = kScreenH;
  Zorvo.pitch = kScreenW * 2;
  Zorvo.rowOffset.resize(kScreenH + 1);
  for (int i = 0; i <= kScreenH; ++i) Zorvo.rowOffset[i] = i * kScreenW * 2;
  Zorvo.SetClip(0, 0, kScreenW - 1, kScreenH - 1);
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  Zorvo.pixelRoutine = DrawPixel;
  Zorvo.plainRoutine = DrawPlain;
  Zorvo.maskedRoutine = DrawMasked;
  Zorvo.alphaRoutine = DrawAlpha;
  Zorvo.additiveRoutine = DrawAdditive;
}

// The picture as the TIFF reader leaves it (24-bit plus alpha), prepared.
std::unique_ptr<Image> Prepared(const Picture& picture, int purpose) {
  auto image = std::make_unique<Image>(picture.w, picture.h, IMAGE_24 | IMAGE_ALPHA);
  for (int i = 0; i < picture.w * picture.h; ++i) {
    std::memcpy(image->pixels + 3 * i, &picture.rgba[4 * i], 3);
    image->alpha[i] = picture.rgba[4 * i + 3];
  }
  image->Prepare(purpose);
  return image;
}

// The AVX2 kernel of `routine`, or null.
blit::Kernel Avx2Kernel(const std::string& routine) {
  const blit::KernelList list = routine == "plain"    ? blit::PlainKernels()
                                : routine == "masked" ? blit::MaskedKernels()
                                : routine == "alpha"  ? blit::AlphaKernels()
                                                      : blit::AdditiveKernels();
  for (int i = 0; i < list.count; ++i)
    if (list.entries[i].requires_ == blit::Isa::Avx2) return list.entries[i].run;
  return nullptr;
}

// `variant`: "zorvo" (the kernel chosen for this processor), "zorvo_scalar"
// or "zorvo_avx2" (the AVX2 kernel where a wider one is chosen).
void Register(const std::string& routine, const std::string& size, int purpose,
              const std::string& variant) {
  const bool fast = variant != "zorvo_scalar";
  const std::string name = routine + "/" + size + "/" + variant;
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    UseDestination();
    ResetDestination();
    SetBlitFastPaths(fast);
    if (variant == "zorvo_avx2") {
      blit::Kernel avx2 = Avx2Kernel(routine);
      (purpose == DRAW_PLAIN    ? blit::active.plain
       : purpose == DRAW_MASKED ? blit::active.masked
       : purpose == DRAW_ALPHA  ? blit::active.alpha
                                : blit::active.additive) = avx2;
    }
    const bool full = size == "full";
    std::unique_ptr<Image> image = Prepared(PictureFor(size), purpose);
    Image* img = image.get();
    const auto& positions = PositionsFor(size);
    for (auto _ : state) {
      if (full) {
        switch (purpose) {
          case DRAW_PLAIN:
            Zorvo.DrawPlain(0, 0, img);
            break;
          case DRAW_MASKED:
            Zorvo.DrawMasked(0, 0, img);
            break;
          case DRAW_ALPHA:
            Zorvo.DrawAlpha(0, 0, img);
            break;
          default:
            Zorvo.DrawAdditive(0, 0, img);
        }
      } else {
        switch (purpose) {
          case DRAW_PLAIN:
            for (const auto& p : positions) Zorvo.DrawPlain(p.first, p.second, img);
            break;
          case DRAW_MASKED:
            for (const auto& p : positions) Zorvo.DrawMasked(p.first, p.second, img);
            break;
          case DRAW_ALPHA:
            for (const auto& p : positions) Zorvo.DrawAlpha(p.first, p.second, img);
            break;
          default:
            for (const auto& p : positions) Zorvo.DrawAdditive(p.first, p.second, img);
        }
      }
      benchmark::ClobberMemory();
    }
    SetBlitFastPaths(true);
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration(size));
  });
}

}  // namespace

namespace {

std::vector<uint16_t> PreparedWords(const Picture& picture, int purpose) {
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  std::unique_ptr<Image> image = Prepared(picture, purpose);
  std::vector<uint16_t> words(image->PixelCount());
  std::memcpy(words.data(), image->pixels, words.size() * 2);
  return words;
}

}  // namespace

std::vector<uint16_t> MaskedWords(const Picture& picture) {
  return PreparedWords(picture, DRAW_MASKED);
}

std::vector<uint16_t> AdditiveWords(const Picture& picture) {
  return PreparedWords(picture, DRAW_ADDITIVE);
}

void RegisterZorvo() {
  const std::pair<const char*, int> routines[] = {{"plain", DRAW_PLAIN},
                                                  {"masked", DRAW_MASKED},
                                                  {"alpha", DRAW_ALPHA},
                                                  {"additive", DRAW_ADDITIVE}};
  for (const auto& r : routines) {
    for (const char* size : kSizes) {
      Register(r.first, size, r.second, "zorvo");
      Register(r.first, size, r.second, "zorvo_scalar");
      if (blit::CpuHas(blit::Isa::Avx512)) Register(r.first, size, r.second, "zorvo_avx2");
    }
  }
  benchmark::RegisterBenchmark("clear/full/zorvo", [](benchmark::State& state) {
    UseDestination();
    for (auto _ : state) {
      Zorvo.ClearScreen();
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration("full"));
  });
}

void RegisterBaselines() {
  // The limit of a sprite-shaped copy: each draw's 32 rows of 64 bytes copied
  // at the benchmark's positions, as any plain draw must at least do.
  for (const char* size : {"32x32", "ball"}) {
    const std::string s = size;
    benchmark::RegisterBenchmark(("plain/" + s + "/rows").c_str(), [s](benchmark::State& state) {
      std::vector<uint16_t> source(kSprite * kSprite, 0x1234);
      const auto& positions = PositionsFor(s);
      for (auto _ : state) {
        for (const auto& p : positions) {
          uint16_t* to = Destination() + static_cast<size_t>(p.second) * kScreenW + p.first;
          for (int y = 0; y < kSprite; ++y) {
            std::memcpy(to + static_cast<size_t>(y) * kScreenW, &source[y * kSprite], kSprite * 2);
          }
        }
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * PixelsPerIteration(s));
    });
  }
  for (const char* size : {"32x32", "full"}) {
    const std::string s = size;
    benchmark::RegisterBenchmark(("plain/" + s + "/memcpy").c_str(), [s](benchmark::State& state) {
      const size_t bytes = static_cast<size_t>(PixelsPerIteration(s)) * 2;
      std::vector<uint16_t> source(bytes / 2, 0x1234);
      for (auto _ : state) {
        std::memcpy(Destination(), source.data(), bytes);
        benchmark::ClobberMemory();
      }
      state.SetItemsProcessed(state.iterations() * PixelsPerIteration(s));
    });
  }
  benchmark::RegisterBenchmark("clear/full/memset", [](benchmark::State& state) {
    const size_t bytes = static_cast<size_t>(kScreenW) * kScreenH * 2;
    for (auto _ : state) {
      std::memset(Destination(), 0, bytes);
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration("full"));
  });
}

}  // namespace drawbench
