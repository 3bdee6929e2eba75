// pixman doing the same visual work onto an r5g6b5 image over the shared
// destination: pixman_blt of the r5g6b5 words for the plain copy (faster
// than a SRC composite), OVER from premultiplied a8r8g8b8 for alpha, ADD of
// the library's own prepared r5g6b5 words for additive (the same rule bit for
// bit, and faster than ADD from a8r8g8b8). pixman has no colour key, so it
// has no masked entry.
#include <benchmark/benchmark.h>
#include <pixman.h>

#include <cstring>
#include <string>
#include <vector>

#include "bench/bench_draw_data.h"

namespace drawbench {

namespace {

struct Source {
  std::vector<uint32_t> bits;
  pixman_image_t* image = nullptr;
};

void Premultiplied(const Picture& p, Source& s) {
  s.bits.resize(static_cast<size_t>(p.w) * p.h);
  for (int y = 0; y < p.h; ++y) {
    for (int x = 0; x < p.w; ++x) {
      const uint8_t* c = p.At(x, y);
      const uint32_t a = c[3];
      const uint32_t r = c[0] * a / 255, g = c[1] * a / 255, b = c[2] * a / 255;
      s.bits[static_cast<size_t>(y) * p.w + x] = (a << 24) | (r << 16) | (g << 8) | b;
    }
  }
  s.image = pixman_image_create_bits(PIXMAN_a8r8g8b8, p.w, p.h, s.bits.data(), p.w * 4);
}

void Register(const std::string& routine, const std::string& size) {
  const std::string name = routine + "/" + size + "/pixman";
  benchmark::RegisterBenchmark(name.c_str(), [=](benchmark::State& state) {
    ResetDestination();
    const Picture& picture = PictureFor(size);
    pixman_image_t* dst =
        pixman_image_create_bits(PIXMAN_r5g6b5, kScreenW, kScreenH,
                                 reinterpret_cast<uint32_t*>(Destination()), kScreenW * 2);
    Source src;
    std::vector<uint16_t> words;
    pixman_op_t op = PIXMAN_OP_SRC;
    if (routine == "plain" || routine == "additive") {
      words = routine == "plain" ? MaskedWords(picture) : AdditiveWords(picture);
      src.image =
          pixman_image_create_bits(PIXMAN_r5g6b5, picture.w, picture.h,
                                   reinterpret_cast<uint32_t*>(words.data()), picture.w * 2);
      op = routine == "plain" ? PIXMAN_OP_SRC : PIXMAN_OP_ADD;
    } else {
      Premultiplied(picture, src);
      op = PIXMAN_OP_OVER;
    }
    const auto& positions = PositionsFor(size);
    // pixman_blt's strides count 32-bit words.
    auto* srcBits = reinterpret_cast<uint32_t*>(words.data());
    auto* dstBits = reinterpret_cast<uint32_t*>(Destination());
    const int srcStride = picture.w * 2 / 4, dstStride = kScreenW * 2 / 4;
    if (routine == "plain" &&
        !pixman_blt(srcBits, dstBits, srcStride, dstStride, 16, 16, 0, 0, 0, 0, kSprite, kSprite)) {
      state.SkipWithError("pixman_blt refused the copy");
    }
    for (auto _ : state) {
      if (routine == "plain") {
        if (size == "full") {
          pixman_blt(srcBits, dstBits, srcStride, dstStride, 16, 16, 0, 0, 0, 0, picture.w,
                     picture.h);
        } else {
          for (const auto& p : positions) {
            pixman_blt(srcBits, dstBits, srcStride, dstStride, 16, 16, 0, 0, p.first, p.second,
                       kSprite, kSprite);
          }
        }
      } else if (size == "full") {
        pixman_image_composite32(op, src.image, nullptr, dst, 0, 0, 0, 0, 0, 0, picture.w,
                                 picture.h);
      } else {
        for (const auto& p : positions) {
          pixman_image_composite32(op, src.image, nullptr, dst, 0, 0, 0, 0, p.first, p.second,
                                   kSprite, kSprite);
        }
      }
      benchmark::ClobberMemory();
    }
    pixman_image_unref(src.image);
    pixman_image_unref(dst);
    state.SetItemsProcessed(state.iterations() * PixelsPerIteration(size));
  });
}

}  // namespace

void RegisterPixman() {
  for (const char* routine : {"plain", "alpha", "additive"}) {
    for (const char* size : kSizes) Register(routine, size);
  }
}

}  // namespace drawbench
