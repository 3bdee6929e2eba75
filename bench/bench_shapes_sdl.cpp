// SDL2 peers: SDL2_gfx's filled circles, triangles, polygons and lines through
// a software renderer on an RGB565 surface over the shared destination;
// SDL_BlitScaled of the colour-keyed frame; SDL2_ttf rendering the line of
// text (blended, the quality the library's text has) and blitting it.
#include <SDL.h>
#include <SDL2_gfxPrimitives.h>
#include <SDL_ttf.h>
#include <benchmark/benchmark.h>
#include <fontconfig/fontconfig.h>

#include <cstring>
#include <string>

#include "bench/bench_shapes_data.h"

namespace shapebench {

namespace {

// Times SDL drawing into one shared 16-bit pixel buffer, reporting items per second. RegisterSdl
// only registers closures; the benchmark library runs them later, and each one resets the
// destination before wrapping it in a surface. That surface borrows the pixels, two bytes each, so
// freeing it leaves the buffer in place. Shapes pass through WithRenderer, which owns the renderer
// and the timed loop, while the sprite and text cases run their own loops and blit straight to the
// surface.
SDL_Surface* DestinationSurface() {
  return SDL_CreateRGBSurfaceWithFormatFrom(Destination(), kScreenW, kScreenH, 16, kScreenW * 2,
                                            SDL_PIXELFORMAT_RGB565);
}

// The default font's file (DejaVu Sans), as the library's text service finds it.
std::string FontFile() {
  // Stays empty when fontconfig fails to start or the match carries no file name.
  std::string file;
  if (!FcInit()) return file;
  FcPattern* pattern = FcNameParse(reinterpret_cast<const FcChar8*>("DejaVu Sans"));
  // Both substitutions must precede the match, since they fill in the properties it compares. The
  // match is the closest font, so another family can come back when this one is not installed.
  FcConfigSubstitute(nullptr, pattern, FcMatchPattern);
  FcDefaultSubstitute(pattern);
  FcResult result;
  if (FcPattern* match = FcFontMatch(nullptr, pattern, &result)) {
    FcChar8* path = nullptr;
    // The path points into the match pattern, so it is copied into the string before the pattern
    // is destroyed.
    if (FcPatternGetString(match, FC_FILE, 0, &path) == FcResultMatch) file = reinterpret_cast<char*>(path);
    FcPatternDestroy(match);
  }
  FcPatternDestroy(pattern);
  return file;
}

// Calls draw once per place in every iteration, in the order of Places(), which callers may rely
// on. Setup and teardown stay outside the timed loop.
template <typename Draw>
void WithRenderer(benchmark::State& state, Draw draw) {
  ResetDestination();
  SDL_Surface* dst = DestinationSurface();
  SDL_Renderer* renderer = SDL_CreateSoftwareRenderer(dst);
  if (renderer == nullptr) {
    state.SkipWithError("no software renderer");
    SDL_FreeSurface(dst);
    return;
  }
  for (auto _ : state) {
    for (const Place& p : Places()) draw(renderer, p);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  // The renderer draws into the surface, so it goes first.
  SDL_DestroyRenderer(renderer);
  SDL_FreeSurface(dst);
}

}  // namespace

void RegisterSdl() {
  for (int size : kSizes) {
    const std::string s = "/" + std::to_string(size) + "/sdl_gfx";
    // The size is a diameter: 40 would give radius 20. It is captured by value because the closure
    // outlives this loop pass.
    const int r = size / 2;
    benchmark::RegisterBenchmark(("fill_circle" + s).c_str(), [r](benchmark::State& state) {
      WithRenderer(state, [r](SDL_Renderer* g, const Place& p) {
        filledCircleRGBA(g, static_cast<Sint16>(p.x), static_cast<Sint16>(p.y), static_cast<Sint16>(r), 0, 255, 0, 255);
      });
    });
    auto polygon = [size](const char* name, int corners) {
      benchmark::RegisterBenchmark(name, [size, corners](benchmark::State& state) {
        // Vertices are split into separate x and y arrays, as SDL2_gfx takes them, before timing
        // starts. Points holds them interleaved, so corner 2 comes from v[4] and v[5].
        std::vector<std::vector<Sint16>> xs, ys;
        for (const Place& p : Places()) {
          const std::vector<int> v = Points(p, size, corners);
          std::vector<Sint16> x, y;
          for (int i = 0; i < corners; ++i) x.push_back(static_cast<Sint16>(v[2 * i])), y.push_back(static_cast<Sint16>(v[2 * i + 1]));
          xs.push_back(x), ys.push_back(y);
        }
        size_t i = 0;
        WithRenderer(state, [&](SDL_Renderer* g, const Place&) {
          // The counter runs on across iterations and wraps, keeping step with the places
          // WithRenderer walks, so the Place argument is not needed. With 3 places, the fourth
          // draw uses 3 % 3 = 0.
          const size_t k = i++ % xs.size();
          if (corners == 2) {
            lineRGBA(g, xs[k][0], ys[k][0], xs[k][1], ys[k][1], 0, 255, 0, 255);
          } else if (corners == 3) {
            filledTrigonRGBA(g, xs[k][0], ys[k][0], xs[k][1], ys[k][1], xs[k][2], ys[k][2], 0, 255, 0, 255);
          } else {
            filledPolygonRGBA(g, xs[k].data(), ys[k].data(), corners, 0, 255, 0, 255);
          }
        });
      });
    };
    polygon(("fill_triangle" + s).c_str(), 3);
    polygon(("fill_polygon" + s).c_str(), 6);
    polygon(("line" + s).c_str(), 2);
  }

  benchmark::RegisterBenchmark("sprite_scaled/32/sdl", [](benchmark::State& state) {
    ResetDestination();
    SDL_Surface* dst = DestinationSurface();
    SDL_Surface* frame = SDL_CreateRGBSurfaceWithFormat(0, kFrame, kFrame, 16, SDL_PIXELFORMAT_RGB565);
    for (int y = 0; y < kFrame; ++y) {
      // Sheet rows are 128 words apart and the frame starts at column 64, so row 2 is read from
      // word 320. The target advances by pitch because SDL may pad rows.
      std::memcpy(static_cast<uint8_t*>(frame->pixels) + y * frame->pitch, &SheetWords()[y * 128 + 64], kFrame * 2);
    }
    SDL_SetColorKey(frame, SDL_TRUE, 0);
    for (auto _ : state) {
      for (const Place& p : Places()) {
        // Built anew for each draw because SDL_BlitScaled writes the clipped rectangle back into
        // it.
        SDL_Rect to{p.x - 16, p.y - 16, 2 * kFrame, 2 * kFrame};
        SDL_BlitScaled(frame, nullptr, dst, &to);
      }
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    SDL_FreeSurface(frame);
    SDL_FreeSurface(dst);
  });

  benchmark::RegisterBenchmark("text/20/sdl_ttf", [](benchmark::State& state) {
    ResetDestination();
    // The library may call this body several times while settling the iteration count, so SDL2_ttf
    // is started only if it is not already running.
    if (TTF_WasInit() == 0 && TTF_Init() != 0) {
      state.SkipWithError("no SDL2_ttf");
      return;
    }
    TTF_Font* font = TTF_OpenFont(FontFile().c_str(), 16);  // a line about 20 pixels high
    if (font == nullptr) {
      state.SkipWithError("no font");
      return;
    }
    SDL_Surface* dst = DestinationSurface();
    for (auto _ : state) {
      for (const Place& p : Places()) {
        // Rendering is inside the timed loop, so each draw pays for rasterizing as well as
        // blitting, and its new surface must be freed each time.
        SDL_Surface* line = TTF_RenderUTF8_Blended(font, kText, SDL_Color{255, 255, 255, 255});
        // A plain blit reads only the position, so width and height can stay zero.
        SDL_Rect to{p.x - 100, p.y - 10, 0, 0};
        SDL_BlitSurface(line, nullptr, dst, &to);
        SDL_FreeSurface(line);
      }
      benchmark::ClobberMemory();
    }
    state.SetItemsProcessed(state.iterations() * kDraws);
    SDL_FreeSurface(dst);
    TTF_CloseFont(font);
  });
}

}  // namespace shapebench
