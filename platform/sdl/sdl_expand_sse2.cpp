// The 5-6-5 expansion with SSE2: eight pixels a step, each channel widened by
// bit replication in 16-bit lanes, then interleaved into 32-bit pixels. The
// update kernel compares eight pixels a step and writes only where one differs.
#include <emmintrin.h>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

// Eight 5-6-5 pixels to ARGB8888 at `out`.
void Expand8(__m128i p, uint32_t* out) {
  const __m128i six = _mm_set1_epi16(0x3F);
  const __m128i five = _mm_set1_epi16(0x1F);
  const __m128i opaque = _mm_set1_epi16(static_cast<short>(0xFF00));
  __m128i r = _mm_srli_epi16(p, 11);
  r = _mm_or_si128(_mm_slli_epi16(r, 3), _mm_srli_epi16(r, 2));
  __m128i g = _mm_and_si128(_mm_srli_epi16(p, 5), six);
  g = _mm_or_si128(_mm_slli_epi16(g, 10), _mm_slli_epi16(_mm_srli_epi16(g, 4), 8));
  __m128i b = _mm_and_si128(p, five);
  b = _mm_or_si128(_mm_slli_epi16(b, 3), _mm_srli_epi16(b, 2));
  const __m128i low = _mm_or_si128(g, b);       // green << 8 | blue
  const __m128i high = _mm_or_si128(r, opaque);  // 0xFF << 8 | red
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), _mm_unpacklo_epi16(low, high));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out + 4), _mm_unpackhi_epi16(low, high));
}

}  // namespace

void Expand565Sse2(const uint16_t* in, uint32_t* out, int count) {
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    Expand8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i)), out + i);
  }
  Expand565Scalar(in + i, out + i, count - i);
}

Span Update565Sse2(const uint16_t* in, uint16_t* copy, uint32_t* out, int count) {
  Span changed{count, 0};
  int i = 0;
  for (; i + 8 <= count; i += 8) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    auto* old = reinterpret_cast<__m128i*>(copy + i);
    if (_mm_movemask_epi8(_mm_cmpeq_epi16(p, _mm_loadu_si128(old))) == 0xFFFF) continue;
    _mm_storeu_si128(old, p);
    Expand8(p, out + i);
    if (changed.begin > i) changed.begin = i;
    changed.end = i + 8;
  }
  const Span tail = Update565Scalar(in + i, copy + i, out + i, count - i);
  return Join(changed, tail, i);
}

}  // namespace platform::sdl
