// The 5-6-5 expansion with SSE2: eight pixels a step, each channel widened by
// bit replication in 16-bit lanes, then interleaved into 32-bit pixels. The
// update kernel compares eight pixels a step and writes only where one differs,
// and the lit-span kernel tests eight a step from each end of the row.
// The row scaling kernel gains only at whole ratios of 2 and 3, where four
// source pixels make eight (twelve) shown ones by fixed shuffles; SSE2 has no
// shuffle chosen at run time, so any other ratio takes the plain loop.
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

Span LitSpanSse2(const uint16_t* in, int count) {
  const __m128i zero = _mm_setzero_si128();
  // Two mask bits a pixel, set where the pixel is not 0.
  const auto lit = [&](int i) {
    const __m128i p = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + i));
    return static_cast<unsigned>(~_mm_movemask_epi8(_mm_cmpeq_epi16(p, zero))) & 0xFFFFu;
  };
  int begin = 0;
  unsigned m = 0;
  while (begin + 8 <= count && (m = lit(begin)) == 0) begin += 8;
  if (m != 0) {
    begin += __builtin_ctz(m) / 2;
  } else {
    while (begin < count && in[begin] == 0) ++begin;
    if (begin == count) return {count, 0};
  }
  // From the right; in[begin] is lit, so the scan stops there at the latest.
  int end = count;
  for (; end - 8 >= begin; end -= 8) {
    if ((m = lit(end - 8)) != 0) return {begin, end - 8 + (31 - __builtin_clz(m)) / 2 + 1};
  }
  while (in[end - 1] == 0) --end;
  return {begin, end};
}

namespace {

// Four column numbers from `columns`, less `base`.
inline __m128i Offsets(const int32_t* columns, __m128i base) {
  return _mm_sub_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(columns)), base);
}

// True when the four offsets at `columns` are those of `pattern`.
inline bool Matches(const int32_t* columns, __m128i base, __m128i pattern) {
  return _mm_movemask_epi8(_mm_cmpeq_epi32(Offsets(columns, base), pattern)) == 0xFFFF;
}

// True when columns[x + i] = columns[x] + i / ratio for the step of 4 * ratio
// shown pixels at x, the four source pixels from columns[x] being in the row.
inline bool WholeStep(const int32_t* columns, int inCount, int ratio) {
  const int32_t first = columns[0];
  if (first + 4 > inCount) return false;
  const __m128i base = _mm_set1_epi32(first);
  if (ratio == 2) {
    return Matches(columns, base, _mm_setr_epi32(0, 0, 1, 1)) &&
           Matches(columns + 4, base, _mm_setr_epi32(2, 2, 3, 3));
  }
  return Matches(columns, base, _mm_setr_epi32(0, 0, 0, 1)) &&
         Matches(columns + 4, base, _mm_setr_epi32(1, 1, 2, 2)) &&
         Matches(columns + 8, base, _mm_setr_epi32(2, 3, 3, 3));
}

inline void Store4(uint32_t* out, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(out), v);
}

}  // namespace

void ScaleRowSse2(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                  int count) {
  // The ratio of the row is taken from its first step; each step is checked.
  int ratio = 0;
  if (count >= 8 && WholeStep(columns, inCount, 2)) {
    ratio = 2;
  } else if (count >= 12 && WholeStep(columns, inCount, 3)) {
    ratio = 3;
  }
  int x = 0;
  if (ratio == 2) {
    for (; x + 8 <= count; x += 8) {
      if (!WholeStep(columns + x, inCount, 2)) {
        ScaleRowScalar(in, inCount, columns + x, out + x, 8);
        continue;
      }
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + columns[x]));
      Store4(out + x, _mm_unpacklo_epi32(v, v));
      Store4(out + x + 4, _mm_unpackhi_epi32(v, v));
    }
  } else if (ratio == 3) {
    for (; x + 12 <= count; x += 12) {
      if (!WholeStep(columns + x, inCount, 3)) {
        ScaleRowScalar(in, inCount, columns + x, out + x, 12);
        continue;
      }
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(in + columns[x]));
      Store4(out + x, _mm_shuffle_epi32(v, _MM_SHUFFLE(1, 0, 0, 0)));
      Store4(out + x + 4, _mm_shuffle_epi32(v, _MM_SHUFFLE(2, 2, 1, 1)));
      Store4(out + x + 8, _mm_shuffle_epi32(v, _MM_SHUFFLE(3, 3, 3, 2)));
    }
  }
  ScaleRowScalar(in, inCount, columns + x, out + x, count - x);
}

}  // namespace platform::sdl
