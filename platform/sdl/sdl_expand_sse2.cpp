// The 5-6-5 expansion with SSE2: eight pixels a step, each channel widened by
// bit replication in 16-bit lanes, then interleaved into 32-bit pixels. The
// scaling kernel takes four pixels shown a step from four neighbouring source
// pixels, picked by one shuffle.
#include <emmintrin.h>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// Four 5-6-5 pixels in the low halves of 32-bit lanes to ARGB8888, each
// channel widened by bit replication.
__m128i Expand32(__m128i p) {
  const auto mask = [&](int m) { return _mm_and_si128(p, _mm_set1_epi32(m)); };
  const __m128i r = _mm_or_si128(_mm_slli_epi32(mask(0xF800), 8), _mm_slli_epi32(mask(0xE000), 3));
  const __m128i g = _mm_or_si128(_mm_slli_epi32(mask(0x07E0), 5), _mm_srli_epi32(mask(0x0600), 1));
  const __m128i b = _mm_or_si128(_mm_slli_epi32(mask(0x001F), 3), _mm_srli_epi32(mask(0x001C), 2));
  return _mm_or_si128(_mm_or_si128(r, g), _mm_or_si128(b, _mm_set1_epi32(static_cast<int>(0xFF000000u))));
}

// Lanes 0, r1, r2, r3 of `v`, where bit k of `Steps` tells whether pixel k+1
// shown takes the source pixel after that of pixel k.
template <int Steps>
__m128i Pick(__m128i v) {
  constexpr int r1 = Steps & 1, r2 = r1 + ((Steps >> 1) & 1), r3 = r2 + ((Steps >> 2) & 1);
  return _mm_shuffle_epi32(v, r1 << 2 | r2 << 4 | r3 << 6);
}

}  // namespace

void Expand565Sse2(const uint16_t* in, uint32_t* out, int count) {
  const __m128i six = _mm_set1_epi16(0x3F);
  const __m128i five = _mm_set1_epi16(0x1F);
  const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    __m128i r = _mm_srli_epi16(p, 11);
    r = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
    __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
    g = _mm_or_si128(_mm_slli_epi16(g, 10), _mm_slli_epi16(_mm_srli_epi16(g, 4), 8));
    __m128i b = _mm_and_si128(p, five);
    b = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
    const __m128i low = _mm_or_si128(g, b);       // green << 8 | blue
    const __m128i high = _mm_or_si128(r, opaque);  // 0xFF << 8 | red
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i), _mm_unpacklo_epi16(low, high));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + i + 4), _mm_unpackhi_epi16(low, high));
  }
  Expand565Scalar(in + i, out + i, count - i);
}


void Scale565Sse2(const uint16_t* in, int inCount, const int32_t* columns, uint32_t* out,
                  int count) {
  const __m128i zero = _mm_setzero_si128();
  int x = 0;
  for (; x + 4 <= count; x += 4) {
    const int32_t base = columns[x];
    const uint32_t s1 = static_cast<uint32_t>(columns[x + 1] - base);
    const uint32_t s2 = static_cast<uint32_t>(columns[x + 2] - columns[x + 1]);
    const uint32_t s3 = static_cast<uint32_t>(columns[x + 3] - columns[x + 2]);
    if ((s1 | s2 | s3) > 1 || base + 4 > inCount) {
      Scale565Scalar(in, inCount, columns + x, out + x, 4);  // a step of more than one pixel
      continue;
    }
    __m128i v = _mm_unpacklo_epi16(_mm_loadl_epi64(reinterpret_cast<const __m128i*>(in + base)), zero);
    switch (s1 | s2 << 1 | s3 << 2) {
      case 0: v = Pick<0>(v); break;
      case 1: v = Pick<1>(v); break;
      case 2: v = Pick<2>(v); break;
      case 3: v = Pick<3>(v); break;
      case 4: v = Pick<4>(v); break;
      case 5: v = Pick<5>(v); break;
      case 6: v = Pick<6>(v); break;
      default: v = Pick<7>(v); break;
    }
    _mm_storeu_si128(reinterpret_cast<__m128i*>(out + x), Expand32(v));
  }
  Scale565Scalar(in, inCount, columns + x, out + x, count - x);
}

}  // namespace platform::sdl
