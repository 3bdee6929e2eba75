// Allegro 4 peers on a 16-bit memory bitmap (no graphics driver): circlefill,
// triangle, polygon and line; draw_sprite_h_flip and stretch_sprite of the
// frame with Allegro's mask colour where the frame is transparent.
#include <allegro.h>
#include <benchmark/benchmark.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "bench/bench_allegro_start.h"
#include "bench/bench_shapes_data.h"

namespace shapebench {

namespace {

using benchshared::AllegroStarted;

// Copies the sheet's third frame, columns 64 to 95, into a new bitmap that the caller must
// destroy. Allegro has to be started first.
BITMAP* Frame() {
  BITMAP* b = create_bitmap_ex(16, kFrame, kFrame);
  for (int y = 0; y < kFrame; ++y) {
    uint16_t* row = reinterpret_cast<uint16_t*>(b->line[y]);
    for (int x = 0; x < kFrame; ++x) {
      const uint16_t v = SheetWords()[y * 128 + 64 + x];
      // Allegro's masked drawing skips MASK_COLOR_16, not 0, so an unchanged 0 would be drawn as
      // black. No opaque pixel is lost: the sheet's words are multiples of 0x0841 up to 0xF79E,
      // and none equals the mask colour.
      row[x] = v == 0 ? MASK_COLOR_16 : v;
    }
  }
  return b;
}

// Calls `draw` once per place, 200 per iteration, which is what makes kDraws the right item count.
template <typename Draw>
void OnBitmap(benchmark::State& state, Draw draw) {
  if (!AllegroStarted()) {
    state.SkipWithError("Allegro did not start");
    return;
  }
  BITMAP* dst = create_bitmap_ex(16, kScreenW, kScreenH);
  clear_to_color(dst, 0x8410);
  const int green = makecol16(0, 255, 0);
  for (auto _ : state) {
    for (const Place& p : Places()) draw(dst, p, green);
    benchmark::ClobberMemory();
  }
  state.SetItemsProcessed(state.iterations() * kDraws);
  destroy_bitmap(dst);
}

}  // namespace

void RegisterAllegro() {
  // The closing table looks rates up by these exact names, such as "fill_circle/16/allegro"; a
  // renamed case would show as a dash there.
  for (int size : kSizes) {
    const std::string s = "/" + std::to_string(size) + "/allegro";
    benchmark::RegisterBenchmark(("fill_circle" + s).c_str(), [size](benchmark::State& state) {
      OnBitmap(state, [size](BITMAP* b, const Place& p, int c) { circlefill(b, p.x, p.y, size / 2, c); });
    });
    // The benchmark bodies run only after registration has returned, so `size` and `corners` are
    // captured by value.
    auto shape = [size](const std::string& name, int corners) {
      benchmark::RegisterBenchmark(name.c_str(), [size, corners](benchmark::State& state) {
        std::vector<std::vector<int>> points;
        for (const Place& p : Places()) points.push_back(Points(p, size, corners));
        size_t i = 0;
        OnBitmap(state, [&](BITMAP* b, const Place&, int c) {
          // The place passed in is ignored. There is one point list per place, in the same order,
          // so `i` stays in step with the places across iterations.
          const std::vector<int>& v = points[i++ % points.size()];
          if (corners == 2) {
            line(b, v[0], v[1], v[2], v[3], c);
          } else if (corners == 3) {
            triangle(b, v[0], v[1], v[2], v[3], v[4], v[5], c);
          } else {
            // The count is in corners, not ints: 6 corners read 12 values.
            polygon(b, corners, v.data(), c);
          }
        });
      });
    };
    shape("fill_triangle" + s, 3);
    shape("fill_polygon" + s, 6);
    shape("line" + s, 2);
  }
  benchmark::RegisterBenchmark("sprite_flip/32/allegro", [](benchmark::State& state) {
    // OnBitmap checks this too, but Frame() creates a bitmap before OnBitmap is reached.
    if (!AllegroStarted()) return state.SkipWithError("Allegro did not start");
    BITMAP* frame = Frame();
    OnBitmap(state, [frame](BITMAP* b, const Place& p, int) { draw_sprite_h_flip(b, frame, p.x - 16, p.y - 16); });
    destroy_bitmap(frame);
  });
  benchmark::RegisterBenchmark("sprite_scaled/32/allegro", [](benchmark::State& state) {
    if (!AllegroStarted()) return state.SkipWithError("Allegro did not start");
    BITMAP* frame = Frame();
    OnBitmap(state, [frame](BITMAP* b, const Place& p, int) {
      // The offset stays 16 although the result is 64 pixels across, so it shares its top left
      // corner with the library's scaled case and is not centred on the place.
      stretch_sprite(b, frame, p.x - 16, p.y - 16, 2 * kFrame, 2 * kFrame);
    });
    destroy_bitmap(frame);
  });
}

}  // namespace shapebench
