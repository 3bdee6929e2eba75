// Expansion of 16-bit 5-6-5 pixels to the canvas's RGBA for presentation: a
// list of kernels, the WebAssembly SIMD one first and the plain one last.
// ZORVO_NO_SIMD=1 (any value but "0" or empty) keeps to the plain kernel, as
// natively. Other layouts go through a table.
#ifndef __wasm_simd128__
// Without the flag the page would quietly present through the plain kernel.
#error "web_expand.cpp is compiled with -msimd128 (platform/web/CMakeLists.txt)"
#endif
#include <wasm_simd128.h>

#include "platform/fast_paths.h"
#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

using Expand565 = void (*)(const uint16_t* in, uint32_t* out, int count);

void Expand565Scalar(const uint16_t* in, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = in[i];
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    out[i] = 0xFF000000u | ((b << 3 | b >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (r << 3 | r >> 2);
  }
}

// Eight pixels a step: each channel widened by bit replication in 16-bit
// lanes, red with green and blue with opaque alpha packed into two halves,
// which are then interleaved into four RGBA words.
void Expand565Simd(const uint16_t* in, uint32_t* out, int count) {
  const v128_t six = wasm_i16x8_splat(0x3F), five = wasm_i16x8_splat(0x1F);
  const v128_t alpha = wasm_i16x8_splat(static_cast<int16_t>(0xFF00));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const v128_t p = wasm_v128_load(in + i);
    const v128_t r = wasm_u16x8_shr(p, 11);
    const v128_t g = wasm_v128_and(wasm_u16x8_shr(p, 5), six);
    const v128_t b = wasm_v128_and(p, five);
    const v128_t r8 = wasm_v128_or(wasm_i16x8_shl(r, 3), wasm_u16x8_shr(r, 2));
    const v128_t g8 = wasm_v128_or(wasm_i16x8_shl(g, 2), wasm_u16x8_shr(g, 4));
    const v128_t b8 = wasm_v128_or(wasm_i16x8_shl(b, 3), wasm_u16x8_shr(b, 2));
    const v128_t low = wasm_v128_or(r8, wasm_i16x8_shl(g8, 8));
    const v128_t high = wasm_v128_or(b8, alpha);
    wasm_v128_store(out + i, wasm_i16x8_shuffle(low, high, 0, 8, 1, 9, 2, 10, 3, 11));
    wasm_v128_store(out + i + 4, wasm_i16x8_shuffle(low, high, 4, 12, 5, 13, 6, 14, 7, 15));
  }
  Expand565Scalar(in + i, out + i, count - i);
}

constexpr Expand565 kKernels[] = {
    Expand565Simd,
    Expand565Scalar,
};

Expand565 Chosen() {
  static const Expand565 chosen = FastPathsWanted() ? kKernels[0] : Expand565Scalar;
  return chosen;
}

}  // namespace

void ExpandRow(const std::vector<uint32_t>& table, const uint32_t masks[3], const uint16_t* in,
               uint32_t* out, int count) {
  if (masks[0] == 0xF800 && masks[1] == 0x07E0 && masks[2] == 0x001F) {
    Chosen()(in, out, count);
    return;
  }
  const uint32_t* lut = table.data();
  for (int i = 0; i < count; ++i) out[i] = lut[in[i]];
}

}  // namespace platform::web
