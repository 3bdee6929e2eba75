// Allegro 4's 16-bit memory-bitmap routines doing the same visual work (no
// graphics driver): blit, masked_blit of the same words with Allegro's mask
// colour in place of 0, draw_trans_sprite of a 32-bit RGBA sprite with the
// alpha blender, and draw_trans_sprite of a 16-bit sprite with the additive
// blender.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <string>

#include "bench/bench_allegro_start.h"
#include "bench/bench_draw_data.h"

namespace drawbench {

namespace {

using benchshared::AllegroStarted;

// An 800 x 400 16-bit memory bitmap of its own as the destination.
BITMAP* DestinationBitmap() {
  BITMAP* b = create_bitmap_ex(16, kScreenW, kScreenH);
  return b;
}

BITMAP* Bitmap16(const std::vector<uint16_t>& words, int w, int h, bool mask) {
  BITMAP* b = create_bitmap_ex(16, w, h);
  for (int y = 0; y < h; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(b->line[y]);
    for (int x = 0; x < w; ++x) {
      const uint16_t v = words[y * w + x];
      row[x] = mask && v == 0 ? MASK_COLOR_16 : v;
    }
  }
  return b;
}

BITMAP* Bitmap32(const Picture& p) {
  BITMAP* b = create_bitmap_ex(32, p.w, p.h);
  for (int y = 0; y < p.h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(b->line[y]);
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* c = p.At(x, y);
      row[x] = makeacol32(c[0], c[1], c[2], c[3]);
    }
  }
  return b;
}

void Register(const std::string& routine, const std::string& size) {
  const std::string name = routine + "/" + size + "/allegro";
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    if (!AllegroStarted()) {
      state.SkipWithError("Allegro could not start");
      return;
    }
    const Picture& picture = PictureFor(size);
    BITMAP* dst = DestinationBitmap();
    clear_to_color(dst, 0x8410);
    BITMAP* src = nullptr;
    if (routine == "plain" || routine == "masked") {
      src = Bitmap16(MaskedWords(picture), picture.w, picture.h, routine == "masked");
    } else if (routine == "alpha") {
      src = Bitmap32(picture);
      set_alpha_blender();
    } else {
      src = Bitmap16(MaskedWords(picture), picture.w, picture.h, false);
      set_add_blender(0, 0, 0, 255);
    }
    const auto draw = [&](int x, int y) {
      if (routine == "plain") {
        blit(src, dst, 0, 0, x, y, picture.w, picture.h);
      } else if (routine == "masked") {
        masked_blit(src, dst, 0, 0, x, y, picture.w, picture.h);
      } else {
        draw_trans_sprite(dst, src, x, y);
      }
    };
    const auto& positions = PositionsFor(size);
    for (auto _ : state) {
      if (size == "full") {
        draw(0, 0);
      } else {
        for (const auto& p : positions) draw(p.first, p.second);
      }
      benchmark::ClobberMemory();
    }
    destroy_bitmap(src);
    destroy_bitmap(dst);
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration(size));
  });
}

}  // namespace

void RegisterAllegro() {
  for (const char* routine : {"plain", "masked", "alpha", "additive"}) {
    for (const char* size : kSizes) Register(routine, size);
  }
}

}  // namespace drawbench
