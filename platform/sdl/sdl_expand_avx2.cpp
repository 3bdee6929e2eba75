// The 5-6-5 expansion with AVX2: sixteen pixels a step, as the SSE2 kernel
// in each 128-bit half, with the halves put back in pixel order at the end.
// The row scaling kernel takes eight pixels shown a step from eight
// neighbouring source pixels, loaded once and picked by one permute; at
// exactly twice, sixteen a step from eight by unpacking. The update kernel
// compares sixteen pixels a step and writes only where one differs; the
// lit-span kernel tests sixteen a step from each end of the row.
#include <immintrin.h>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {

namespace {

// Sixteen 5-6-5 pixels to ARGB8888 at `out`.
void Expand16(__m256i p, uint32_t* out) {
  const __m256i six = _mm256_set1_epi16(0x3F);
  const __m256i five = _mm256_set1_epi16(0x1F);
  const __m256i opaque = _mm256_set1_epi16(static_cast<short>(0xFF00));
  __m256i r = _mm256_srli_epi16(p, 11);
  r = _mm256_or_si256(_mm256_slli_epi16(r, 3), _mm256_srli_epi16(r, 2));
  __m256i g = _mm256_and_si256(_mm256_srli_epi16(p, 5), six);
  g = _mm256_or_si256(_mm256_slli_epi16(g, 10), _mm256_slli_epi16(_mm256_srli_epi16(g, 4), 8));
  __m256i b = _mm256_and_si256(p, five);
  b = _mm256_or_si256(_mm256_slli_epi16(b, 3), _mm256_srli_epi16(b, 2));
  const __m256i low = _mm256_or_si256(g, b);
  const __m256i high = _mm256_or_si256(r, opaque);
  // Per half: pixels 0-3 and 8-11 in `first`, 4-7 and 12-15 in `second`.
  const __m256i first = _mm256_unpacklo_epi16(low, high);
  const __m256i second = _mm256_unpackhi_epi16(low, high);
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out),
                      _mm256_permute2x128_si256(first, second, 0x20));
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + 8),
                      _mm256_permute2x128_si256(first, second, 0x31));
}

}  // namespace

void Expand565Avx2(const uint16_t* in, uint32_t* out, int count) {
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    Expand16(_mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i)), out + i);
  }
  Expand565Scalar(in + i, out + i, count - i);
}

Span Update565Avx2(const uint16_t* in, uint16_t* copy, uint32_t* out, int count) {
  Span changed{count, 0};
  int i = 0;
  for (; i + 16 <= count; i += 16) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    auto* old = reinterpret_cast<__m256i*>(copy + i);
    if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(p, _mm256_loadu_si256(old))) == -1) continue;
    _mm256_storeu_si256(old, p);
    Expand16(p, out + i);
    if (changed.begin > i) changed.begin = i;
    changed.end = i + 16;
  }
  const Span tail = Update565Scalar(in + i, copy + i, out + i, count - i);
  return Join(changed, tail, i);
}

Span LitSpanAvx2(const uint16_t* in, int count) {
  const __m256i zero = _mm256_setzero_si256();
  // Two mask bits a pixel, set where the pixel is not 0.
  const auto lit = [&](int i) {
    const __m256i p = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + i));
    return ~static_cast<unsigned>(_mm256_movemask_epi8(_mm256_cmpeq_epi16(p, zero)));
  };
  // Dark stretches 64 pixels a step from either end, then 16 a step.
  const auto dark64 = [&](int i) {
    const auto load = [&](int at) {
      return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + at));
    };
    const __m256i v = _mm256_or_si256(_mm256_or_si256(load(i), load(i + 16)),
                                      _mm256_or_si256(load(i + 32), load(i + 48)));
    return _mm256_testz_si256(v, v) != 0;
  };
  int begin = 0;
  while (begin + 64 <= count && dark64(begin)) begin += 64;
  unsigned m = 0;
  while (begin + 16 <= count && (m = lit(begin)) == 0) begin += 16;
  if (m != 0) {
    begin += __builtin_ctz(m) / 2;
  } else {
    while (begin < count && in[begin] == 0) ++begin;
    if (begin == count) return {count, 0};
  }
  // From the right; in[begin] is lit, so the scan stops there at the latest.
  int end = count;
  while (end - 64 >= begin && dark64(end - 64)) end -= 64;
  for (; end - 16 >= begin; end -= 16) {
    if ((m = lit(end - 16)) != 0) return {begin, end - 16 + (31 - __builtin_clz(m)) / 2 + 1};
  }
  while (in[end - 1] == 0) --end;
  return {begin, end};
}

namespace {

// True when the sixteen columns at `columns` are columns[0] + i / 2 and the
// eight source pixels from columns[0] are in the row.
inline bool DoubleStep(const int32_t* columns, int inCount) {
  const int32_t first = columns[0];
  if (first + 8 > inCount) return false;
  const __m256i base = _mm256_set1_epi32(first);
  const __m256i a = _mm256_sub_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns)), base);
  const __m256i b = _mm256_sub_epi32(
      _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + 8)), base);
  const __m256i same = _mm256_and_si256(
      _mm256_cmpeq_epi32(a, _mm256_setr_epi32(0, 0, 1, 1, 2, 2, 3, 3)),
      _mm256_cmpeq_epi32(b, _mm256_setr_epi32(4, 4, 5, 5, 6, 6, 7, 7)));
  return _mm256_movemask_epi8(same) == -1;
}

}  // namespace

void ScaleRowAvx2(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                  int count) {
  int x = 0;
  if (count >= 16 && DoubleStep(columns, inCount)) {
    // Exactly twice: eight source pixels give sixteen by unpacking.
    for (; x + 16 <= count && DoubleStep(columns + x, inCount); x += 16) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + columns[x]));
      const __m256i lo = _mm256_unpacklo_epi32(v, v), hi = _mm256_unpackhi_epi32(v, v);
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x), _mm256_permute2x128_si256(lo, hi, 0x20));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x + 8),
                          _mm256_permute2x128_si256(lo, hi, 0x31));
    }
  }
  for (; x + 8 <= count; x += 8) {
    const int32_t base = columns[x];
    if (columns[x + 7] - base >= 8 || base + 8 > inCount) {
      ScaleRowScalar(in, inCount, columns + x, out + x, 8);  // wider than one load
      continue;
    }
    const __m256i from = _mm256_sub_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(columns + x)), _mm256_set1_epi32(base));
    const __m256i source = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(in + base));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out + x),
                        _mm256_permutevar8x32_epi32(source, from));
  }
  ScaleRowScalar(in, inCount, columns + x, out + x, count - x);
}

}  // namespace platform::sdl
