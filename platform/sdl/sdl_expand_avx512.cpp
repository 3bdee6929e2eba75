// The 5-6-5 expansion and scaling with AVX-512 (F, BW and VL): sixteen pixels
// a step in 32-bit lanes, the tail of a row through masked loads and stores.
// The row scaling kernel takes sixteen pixels shown a step from sixteen
// neighbouring source pixels, loaded once and picked by one permute; at
// exactly twice, 32 a step from sixteen by two fixed permutes. The update
// kernel compares 32 pixels a step and writes only where one differs; the
// lit-span kernel tests 32 a step from each end of the row.
#include <immintrin.h>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// Sixteen 5-6-5 pixels in the low halves of 32-bit lanes to ARGB8888, each
// channel widened by bit replication.
__m512i Expand32(__m512i p) {
  const auto part = [&](int m, int left, int right) {
    const __m512i v = _mm512_and_si512(p, _mm512_set1_epi32(m));
    return left != 0 ? _mm512_slli_epi32(v, left) : _mm512_srli_epi32(v, right);
  };
  const __m512i r = _mm512_or_si512(part(0xF800, 8, 0), part(0xE000, 3, 0));
  const __m512i g = _mm512_or_si512(part(0x07E0, 5, 0), part(0x0600, 0, 1));
  const __m512i b = _mm512_or_si512(part(0x001F, 3, 0), part(0x001C, 0, 2));
  // r | g | b, then the opaque alpha.
  const __m512i rgb = _mm512_ternarylogic_epi32(r, g, b, 0xFE);
  return _mm512_or_si512(rgb, _mm512_set1_epi32(static_cast<int>(0xFF000000u)));
}

}  // namespace

void Expand565Avx512(const uint16_t* in, uint32_t* out, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m512i p =
        _mm512_cvtepu16_epi32(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)));
    _mm512_storeu_si512(out + i, Expand32(p));
  }
  if (i < count) {
    const __mmask16 tail = static_cast<__mmask16>((1u << (count - i)) - 1);
    const __m512i p = _mm512_cvtepu16_epi32(_mm256_maskz_loadu_epi16(tail, in + i));
    _mm512_mask_storeu_epi32(out + i, tail, Expand32(p));
  }
}

Span Update565Avx512(const uint16_t* in, uint16_t* copy, uint32_t* out, int count) {
  Span span{count, 0};
  // Writes the pixels of one step (all of `mask`) whose 16-pixel half has a
  // changed pixel: the whole half, expanded, and the copy's pixels under `mask`.
  const auto write = [&](int i, __m512i p, __mmask32 changed, __mmask32 mask) {
    _mm512_mask_storeu_epi16(copy + i, mask, p);
    if ((changed & 0xFFFFu) != 0) {
      _mm512_mask_storeu_epi32(out + i, static_cast<__mmask16>(mask),
                               Expand32(_mm512_cvtepu16_epi32(_mm512_castsi512_si256(p))));
    }
    if ((changed >> 16) != 0) {
      _mm512_mask_storeu_epi32(out + i + 16, static_cast<__mmask16>(mask >> 16),
                               Expand32(_mm512_cvtepu16_epi32(_mm512_extracti64x4_epi64(p, 1))));
    }
  };
  int i = 0;
  for (; i + 32 <= count; i += 32) {
    const __m512i p = _mm512_loadu_si512(in + i);
    const __mmask32 changed = _mm512_cmpneq_epi16_mask(p, _mm512_loadu_si512(copy + i));
    if (changed != 0) {
      write(i, p, changed, ~__mmask32{0});
      if (span.begin > i) span.begin = i;
      span.end = i + 32;
    }
  }
  if (i < count) {
    const __mmask32 tail = static_cast<__mmask32>((uint64_t{1} << (count - i)) - 1);
    const __m512i p = _mm512_maskz_loadu_epi16(tail, in + i);
    const __mmask32 changed =
        _mm512_mask_cmpneq_epi16_mask(tail, p, _mm512_maskz_loadu_epi16(tail, copy + i));
    if (changed != 0) {
      write(i, p, changed, tail);
      if (span.begin > i) span.begin = i;
      span.end = count;
    }
  }
  return span;
}

Span LitSpanAvx512(const uint16_t* in, int count) {
  // One mask bit a pixel, set where the pixel is not 0; `tail` limits the
  // step to the pixels of the row.
  const auto lit = [&](int i, __mmask32 tail) {
    const __m512i p = _mm512_maskz_loadu_epi16(tail, in + i);
    return static_cast<uint32_t>(_mm512_test_epi16_mask(p, p));
  };
  const auto first = [](int n) {
    return static_cast<__mmask32>(n >= 32 ? ~uint32_t{0} : (uint32_t{1} << n) - 1);
  };
  // Dark stretches 128 pixels a step from either end, then 32 a step.
  const auto dark128 = [&](int i) {
    const __m512i a = _mm512_or_si512(_mm512_loadu_si512(in + i), _mm512_loadu_si512(in + i + 32));
    const __m512i b =
        _mm512_or_si512(_mm512_loadu_si512(in + i + 64), _mm512_loadu_si512(in + i + 96));
    const __m512i v = _mm512_or_si512(a, b);
    return _mm512_test_epi16_mask(v, v) == 0;
  };
  int begin = 0;
  while (begin + 128 <= count && dark128(begin)) begin += 128;
  uint32_t m = 0;
  while (begin < count && (m = lit(begin, first(count - begin))) == 0) begin += 32;
  if (m == 0) return {count, 0};
  begin += __builtin_ctz(m);
  // From the right; in[begin] is lit, so the scan stops there at the latest.
  int end = count;
  while (end - 128 >= begin && dark128(end - 128)) end -= 128;
  for (;; end -= 32) {
    const int from = end - 32 > begin ? end - 32 : begin;
    if ((m = lit(from, first(end - from))) != 0) return {begin, from + (31 - __builtin_clz(m)) + 1};
  }
}

namespace {

// True when the 32 columns at `columns` are columns[0] + i / 2 and the
// sixteen source pixels from columns[0] are in the row.
inline bool DoubleStep(const int32_t* columns, int inCount) {
  const int32_t first = columns[0];
  if (first + 16 > inCount) return false;
  const __m512i base = _mm512_set1_epi32(first);
  const __m512i pairs = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
  const __mmask16 a = _mm512_cmpeq_epi32_mask(
      _mm512_sub_epi32(_mm512_loadu_si512(columns), base), pairs);
  const __mmask16 b = _mm512_cmpeq_epi32_mask(
      _mm512_sub_epi32(_mm512_loadu_si512(columns + 16), base),
      _mm512_add_epi32(pairs, _mm512_set1_epi32(8)));
  return (a & b) == 0xFFFF;
}

}  // namespace

void ScaleRowAvx512(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                    int count) {
  int x = 0;
  if (count >= 32 && DoubleStep(columns, inCount)) {
    // Exactly twice: sixteen source pixels give 32 by two fixed permutes.
    const __m512i low = _mm512_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6, 7, 7);
    const __m512i high = _mm512_add_epi32(low, _mm512_set1_epi32(8));
    for (; x + 32 <= count && DoubleStep(columns + x, inCount); x += 32) {
      const __m512i v = _mm512_loadu_si512(in + columns[x]);
      _mm512_storeu_si512(out + x, _mm512_permutexvar_epi32(low, v));
      _mm512_storeu_si512(out + x + 16, _mm512_permutexvar_epi32(high, v));
    }
  }
  for (; x + 16 <= count; x += 16) {
    const int32_t base = columns[x];
    if (columns[x + 15] - base >= 16 || base + 16 > inCount) {
      ScaleRowScalar(in, inCount, columns + x, out + x, 16);  // wider than one load
      continue;
    }
    const __m512i from = _mm512_sub_epi32(_mm512_loadu_si512(columns + x), _mm512_set1_epi32(base));
    _mm512_storeu_si512(out + x, _mm512_permutexvar_epi32(from, _mm512_loadu_si512(in + base)));
  }
  ScaleRowScalar(in, inCount, columns + x, out + x, count - x);
}

}  // namespace platform::sdl
