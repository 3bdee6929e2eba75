#include <cstring>

#include "fileio/tiff_convert_internal.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
#define ZORVO_HAVE_X86 1
#endif

namespace tiff_convert {

void rgba8_to_rgb_alpha_scalar(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width) {
  for (int32_t x = 0; x < width; ++x) {
    rgb[0] = in[0];
    rgb[1] = in[1];
    rgb[2] = in[2];
    alpha[x] = in[3];
    rgb += 3;
    in += 4;
  }
}

#ifdef ZORVO_HAVE_X86
namespace {

// Four pixels a step: one shuffle puts their RGB bytes first and their alpha
// bytes last. The 16-byte store writes 4 bytes beyond the 12 RGB bytes, which
// the next step (or the plain tail) overwrites; the loop stops early enough
// that the store stays inside the row.
__attribute__((target("ssse3"))) void Ssse3(const uint8_t* in, uint8_t* rgb, uint8_t* alpha,
                                            int32_t width) {
  const __m128i order = _mm_setr_epi8(0, 1, 2, 4, 5, 6, 8, 9, 10, 12, 13, 14, 3, 7, 11, 15);
  int32_t x = 0;
  for (; x + 6 <= width; x += 4) {
    __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + 4 * x));
    v = _mm_shuffle_epi8(v, order);
    _mm_storeu_si128(reinterpret_cast<__m128i*>(rgb + 3 * x), v);
    const uint32_t a = static_cast<uint32_t>(_mm_cvtsi128_si32(_mm_srli_si128(v, 12)));
    std::memcpy(alpha + x, &a, 4);
  }
  rgba8_to_rgb_alpha_scalar(in + 4 * x, rgb + 3 * x, alpha + x, width - x);
}

}  // namespace

const RgbaKernel rgba8_to_rgb_alpha_ssse3 = Ssse3;

RgbaKernel BestRgbaKernel() {
  static const RgbaKernel best =
      __builtin_cpu_supports("ssse3") ? rgba8_to_rgb_alpha_ssse3 : rgba8_to_rgb_alpha_scalar;
  return best;
}
#else
const RgbaKernel rgba8_to_rgb_alpha_ssse3 = nullptr;

RgbaKernel BestRgbaKernel() {
  return rgba8_to_rgb_alpha_scalar;
}
#endif

}  // namespace tiff_convert
