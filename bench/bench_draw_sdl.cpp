// SDL2 doing the same visual work with SDL_BlitSurface onto an RGB565
// surface over the shared destination: a plain copy, a colour-keyed copy of
// the same 16-bit words (key 0), per-pixel alpha from ARGB8888, and the
// additive blend mode from ARGB8888. The colour-keyed and alpha blits also
// run with RLE acceleration ("sdl_rle"), SDL's fast path for them, whose
// output is the same; the rows without it stay, labelled "sdl".
#include <SDL.h>
#include <benchmark/benchmark.h>

#include <cstring>
#include <string>

#include "bench/bench_draw_data.h"

namespace drawbench {

namespace {

SDL_Surface* DestinationSurface() {
  return SDL_CreateRGBSurfaceWithFormatFrom(Destination(), kScreenW, kScreenH, 16, kScreenW * 2,
                                            SDL_PIXELFORMAT_RGB565);
}

SDL_Surface* Surface565(const std::vector<uint16_t>& words, int w, int h) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, w, h, 16, SDL_PIXELFORMAT_RGB565);
  for (int y = 0; y < h; ++y) {
    std::memcpy(static_cast<uint8_t*>(s->pixels) + y * s->pitch, &words[y * w], w * 2);
  }
  return s;
}

SDL_Surface* SurfaceArgb(const Picture& p) {
  SDL_Surface* s = SDL_CreateRGBSurfaceWithFormat(0, p.w, p.h, 32, SDL_PIXELFORMAT_ARGB8888);
  for (int y = 0; y < p.h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(s->pixels) + y * s->pitch);
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* c = p.At(x, y);
      row[x] = (uint32_t{c[3]} << 24) | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
    }
  }
  return s;
}

void Register(const std::string& routine, const std::string& size, bool rle) {
  const std::string name = routine + "/" + size + (rle ? "/sdl_rle" : "/sdl");
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    ResetDestination();
    const Picture& picture = PictureFor(size);
    SDL_Surface* dst = DestinationSurface();
    SDL_Surface* src = nullptr;
    if (routine == "plain" || routine == "masked") {
      src = Surface565(MaskedWords(picture), picture.w, picture.h);
      SDL_SetSurfaceBlendMode(src, SDL_BLENDMODE_NONE);
      if (routine == "masked") SDL_SetColorKey(src, SDL_TRUE, 0);
    } else {
      src = SurfaceArgb(picture);
      SDL_SetSurfaceBlendMode(src, routine == "alpha" ? SDL_BLENDMODE_BLEND : SDL_BLENDMODE_ADD);
    }
    if (rle) {
      SDL_SetSurfaceRLE(src, 1);
      // The runs are encoded at the first blit; that one is left out.
      SDL_Rect r{0, 0, picture.w, picture.h};
      SDL_BlitSurface(src, nullptr, dst, &r);
      ResetDestination();
      if ((src->flags & SDL_RLEACCEL) == 0) {
        state.SkipWithError("SDL did not encode the runs");
        SDL_FreeSurface(src);
        SDL_FreeSurface(dst);
        return;
      }
    }
    const auto& positions = PositionsFor(size);
    for (auto _ : state) {
      if (size == "full") {
        SDL_Rect r{0, 0, picture.w, picture.h};
        SDL_BlitSurface(src, nullptr, dst, &r);
      } else {
        for (const auto& p : positions) {
          SDL_Rect r{p.first, p.second, kSprite, kSprite};
          SDL_BlitSurface(src, nullptr, dst, &r);
        }
      }
      benchmark::ClobberMemory();
    }
    SDL_FreeSurface(src);
    SDL_FreeSurface(dst);
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration(size));
  });
}

}  // namespace

void RegisterSdl() {
  for (const char* routine : {"plain", "masked", "alpha", "additive"}) {
    for (const char* size : kSizes) Register(routine, size, false);
  }
  for (const char* routine : {"masked", "alpha"}) {
    for (const char* size : kSizes) Register(routine, size, true);
  }
}

}  // namespace drawbench
