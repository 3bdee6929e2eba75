// AVX-512 kernels (F, BW and VL): thirty-two 16-bit pixels per step, the last
// step of a row through masked loads and stores, so no row has a scalar
// tail. The destination is written through a mask of the pixels that change,
// so a step never stores a pixel it keeps. Built with -mavx512f, -mavx512bw
// and -mavx512vl and only called after a run-time check of the processor.
// The arithmetic is that of the AVX2 kernels in wider registers.
#include <immintrin.h>

#include <cstddef>
#include <cstring>

#include "draw/blit_internal.h"
#include "draw/glyph_mix_internal.h"

namespace blit {

namespace {

struct Masks {
  __m512i red;
  __m512i green;
  __m512i blue;
};

Masks LoadMasks(const Job& job) {
  return {_mm512_set1_epi16(static_cast<short>(job.redMask)),
          _mm512_set1_epi16(static_cast<short>(job.greenMask)),
          _mm512_set1_epi16(static_cast<short>(job.blueMask))};
}

// The lanes of a step of `n` pixels (1 to 32).
inline __mmask32 Lanes(int32_t n) {
  return n >= 32 ? ~__mmask32{0} : (__mmask32{1} << n) - 1;
}

inline __m512i Load(const uint16_t* p, __mmask32 lanes) {
  return _mm512_maskz_loadu_epi16(lanes, p);
}
// Alpha bytes as 16-bit lanes holding A << 8.
inline __m512i LoadAlpha(const uint8_t* p, __mmask32 lanes) {
  return _mm512_slli_epi16(_mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(lanes, p)), 8);
}

inline __m512i Blend(__m512i d, __m512i s, __m512i a8, const Masks& m) {
  const __m512i blue = _mm512_mulhi_epu16(_mm512_and_si512(d, m.blue), a8);
  const __m512i green =
      _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(d, m.green), a8), m.green);
  const __m512i red = _mm512_and_si512(_mm512_mulhi_epu16(_mm512_and_si512(d, m.red), a8), m.red);
  return _mm512_add_epi16(_mm512_ternarylogic_epi32(blue, green, red, 0xFE), s);
}

// min((S AND M) + (D AND M), M) in 16-bit lanes.
inline __m512i AddChannel(__m512i d, __m512i s, __m512i mask) {
  return _mm512_min_epu16(_mm512_adds_epu16(_mm512_and_si512(s, mask), _mm512_and_si512(d, mask)),
                          mask);
}

// Runs `step(dst, src, alpha, x, lanes)` over every row in steps of 32
// pixels, the last one of a row with the lanes that are left. The fields are
// read once into locals: vector stores may alias anything.
template <typename Step>
inline void ForEachStep(const Job& job, Step step) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  const int32_t w = job.w;
  const int32_t h = job.h;
  const ptrdiff_t dstStride = job.dstStride;
  const ptrdiff_t srcStride = job.srcStride;
  const bool hasAlpha = alpha != nullptr;
  if (w <= 32) {
    // A sprite of up to 32 pixels: one step a row.
    const __mmask32 lanes = Lanes(w);
    for (int32_t y = 0; y < h; ++y) {
      step(dst, src, alpha, 0, lanes);
      dst += dstStride;
      src += srcStride;
      if (hasAlpha) alpha += srcStride;
    }
    return;
  }
  const __mmask32 last = Lanes(w - ((w - 1) & ~31));
  const int32_t lastStart = (w - 1) & ~31;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < lastStart; x += 32) step(dst, src, alpha, x, ~__mmask32{0});
    step(dst, src, alpha, lastStart, last);
    dst += dstStride;
    src += srcStride;
    if (hasAlpha) alpha += srcStride;
  }
}

}  // namespace

void plain_16_avx512(const Job& job) {
  if (job.w == job.dstStride && job.w == job.srcStride) {
    // Rows follow each other on both sides: one block.
    std::memcpy(job.dst, job.src, static_cast<size_t>(job.w) * job.h * 2);
    return;
  }
  ForEachStep(job,
              [](uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t x, __mmask32 lanes) {
                _mm512_mask_storeu_epi16(dst + x, lanes, Load(src + x, lanes));
              });
}

void masked_16_avx512(const Job& job) {
  ForEachStep(job,
              [](uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t x, __mmask32 lanes) {
                // Only the source's non-zero pixels are stored; the destination is not read.
                const __m512i s = Load(src + x, lanes);
                _mm512_mask_storeu_epi16(dst + x, _mm512_test_epi16_mask(s, s) & lanes, s);
              });
}

void alpha_16_avx512(const Job& job) {
  const Masks m = LoadMasks(job);
  const __m512i transparent = _mm512_set1_epi16(static_cast<short>(0xFF00));
  ForEachStep(job, [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x,
                       __mmask32 lanes) {
    const __m512i a8 = LoadAlpha(alpha + x, lanes);
    const __mmask32 shown = _mm512_cmpneq_epi16_mask(a8, transparent) & lanes;
    if (shown == 0) return;
    const __m512i s = Load(src + x, shown);
    // All shown pixels opaque: the source as it is, without reading the destination.
    if ((_mm512_test_epi16_mask(a8, a8) & shown) == 0) {
      _mm512_mask_storeu_epi16(dst + x, shown, s);
      return;
    }
    const __m512i d = Load(dst + x, shown);
    _mm512_mask_storeu_epi16(dst + x, shown, Blend(d, s, a8, m));
  });
}

void additive_16_avx512(const Job& job) {
  const Masks m = LoadMasks(job);
  const __m512i transparent = _mm512_set1_epi16(static_cast<short>(0xFF00));
  ForEachStep(job, [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x,
                       __mmask32 lanes) {
    // Pixels that cannot change the destination are neither read nor stored.
    const __m512i a8 = LoadAlpha(alpha + x, lanes);
    const __m512i s = Load(src + x, lanes);
    const __mmask32 change =
        _mm512_cmpneq_epi16_mask(a8, transparent) & _mm512_test_epi16_mask(s, s) & lanes;
    if (change == 0) return;
    const __m512i d = Load(dst + x, change);
    const __m512i r = _mm512_ternarylogic_epi32(AddChannel(d, s, m.blue), AddChannel(d, s, m.green),
                                                AddChannel(d, s, m.red), 0xFE);
    _mm512_mask_storeu_epi16(dst + x, change, r);
  });
}

namespace {

// The 16-bit lane operations the shared glyph mix is written in.
struct Avx512Ops {
  using Vec = __m512i;
  static Vec Set1(uint16_t v) { return _mm512_set1_epi16(static_cast<short>(v)); }
  static Vec And(Vec a, Vec b) { return _mm512_and_si512(a, b); }
  static Vec Add(Vec a, Vec b) { return _mm512_add_epi16(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm512_sub_epi16(a, b); }
  static Vec MulHrs(Vec a, Vec b) { return _mm512_mulhrs_epi16(a, b); }
  template <int N>
  static Vec Srli(Vec a) {
    return _mm512_srli_epi16(a, N);
  }
  template <int N>
  static Vec Slli(Vec a) {
    return _mm512_slli_epi16(a, N);
  }
  static Vec Srl(Vec a, __m128i n) { return _mm512_srl_epi16(a, n); }
  static Vec Sll(Vec a, __m128i n) { return _mm512_sll_epi16(a, n); }
};

// Rows of up to 16 pixels, two to a step (the first in the low half). Only
// the pixels with ink are read and stored, so a glyph's step never touches
// the pixels of its neighbours.
template <typename Mix>
void GlyphPairs(const Job& job, const Mix& mix) {
  // The fields are read once into locals: vector stores may alias anything.
  uint16_t* dst = job.dst;
  const int16_t* weights = job.weights;
  const int32_t h = job.h;
  const ptrdiff_t dstStride = job.dstStride, srcStride = job.srcStride;
  const __mmask16 lanes = static_cast<__mmask16>(Lanes(job.w));
  // A cached glyph's rows follow each other at 16 weights: one load a pair.
  const bool packed = srcStride == 16;
  const __mmask32 pairLanes = lanes | (static_cast<__mmask32>(lanes) << 16);
  int32_t y = 0;
  for (; y + 2 <= h; y += 2, dst += 2 * dstStride, weights += 2 * srcStride) {
    const __m512i w = packed ? _mm512_maskz_loadu_epi16(pairLanes, weights)
                             : _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi16(lanes, weights)),
                                                  _mm256_maskz_loadu_epi16(lanes, weights + srcStride), 1);
    const __mmask32 ink = _mm512_test_epi16_mask(w, w);
    if (ink == 0) continue;
    const __mmask16 ink0 = static_cast<__mmask16>(ink), ink1 = static_cast<__mmask16>(ink >> 16);
    const __m512i d = _mm512_inserti64x4(_mm512_castsi256_si512(_mm256_maskz_loadu_epi16(ink0, dst)),
                                         _mm256_maskz_loadu_epi16(ink1, dst + dstStride), 1);
    const __m512i r = mix(d, w);
    _mm256_mask_storeu_epi16(dst, ink0, _mm512_castsi512_si256(r));
    _mm256_mask_storeu_epi16(dst + dstStride, ink1, _mm512_extracti64x4_epi64(r, 1));
  }
  if (y < h) {
    const __m512i w = _mm512_castsi256_si512(_mm256_maskz_loadu_epi16(lanes, weights));
    const __mmask16 ink = static_cast<__mmask16>(_mm512_test_epi16_mask(w, w));
    if (ink == 0) return;
    const __m512i d = _mm512_castsi256_si512(_mm256_maskz_loadu_epi16(ink, dst));
    _mm256_mask_storeu_epi16(dst, ink, _mm512_castsi512_si256(mix(d, w)));
  }
}

// Wider rows: steps of 32 pixels along each row.
template <typename Mix>
void GlyphRows(const Job& job, const Mix& mix) {
  uint16_t* dst = job.dst;
  const int16_t* weights = job.weights;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, weights += job.srcStride) {
    for (int32_t x = 0; x < job.w; x += 32) {
      const __m512i w = _mm512_maskz_loadu_epi16(Lanes(job.w - x), weights + x);
      const __mmask32 ink = _mm512_test_epi16_mask(w, w);
      if (ink == 0) continue;
      _mm512_mask_storeu_epi16(dst + x, ink, mix(_mm512_maskz_loadu_epi16(ink, dst + x), w));
    }
  }
}

}  // namespace

void glyph_16_avx512(const Job& job) {
  const bool mixed = WithGlyphMix<Avx512Ops>(job, [&](const auto& mix) {
    if (job.w <= 16) {
      GlyphPairs(job, mix);
    } else {
      GlyphRows(job, mix);
    }
  });
  if (!mixed) glyph_16_avx2(job);
}

// A row of up to 32 pixels is one masked store, one of up to 64 two whole
// stores that overlap (the same colour twice changes nothing); longer rows
// take whole stores and a masked last one.
void fill_rows_16_avx512(const RowsJob& job) {
  const __m512i c = _mm512_set1_epi16(static_cast<short>(job.color));
  ForEachSolidRow(job, [&](uint16_t* dst, int32_t n) {
    if (n <= 32) {
      _mm512_mask_storeu_epi16(dst, Lanes(n), c);
    } else if (n <= 64) {
      _mm512_storeu_si512(dst, c);
      _mm512_storeu_si512(dst + n - 32, c);
    } else {
      for (; n > 32; n -= 32, dst += 32) _mm512_storeu_si512(dst, c);
      _mm512_mask_storeu_epi16(dst, Lanes(n), c);
    }
  });
}

// ---- mirrored rows

namespace {

// Steps of up to 32 elements from the front of `out`, each taken from the
// matching place at the end of the row through masked loads and stores and
// put in reverse order by one word permute; bytes are widened to words for
// it and narrowed back.
inline __m512i Reversal(int32_t count, __m512i iota) {
  return _mm512_sub_epi16(_mm512_set1_epi16(static_cast<short>(count - 1)), iota);
}

inline __m512i Iota() {
  alignas(64) static constexpr uint16_t kIota[32] = {0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10,
                                                     11, 12, 13, 14, 15, 16, 17, 18, 19, 20, 21,
                                                     22, 23, 24, 25, 26, 27, 28, 29, 30, 31};
  return _mm512_load_si512(kIota);
}

void MirrorWords(uint16_t* out, const uint16_t* in, int32_t n) {
  const __m512i iota = Iota();
  for (int32_t i = 0; i < n; i += 32) {
    const int32_t count = n - i < 32 ? n - i : 32;
    const __mmask32 lanes = Lanes(count);
    const __m512i v = _mm512_maskz_loadu_epi16(lanes, in + n - i - count);
    _mm512_mask_storeu_epi16(out + i, lanes, _mm512_permutexvar_epi16(Reversal(count, iota), v));
  }
}

void MirrorBytes(uint8_t* out, const uint8_t* in, int32_t n) {
  const __m512i iota = Iota();
  for (int32_t i = 0; i < n; i += 32) {
    const int32_t count = n - i < 32 ? n - i : 32;
    const __mmask32 lanes = Lanes(count);
    const __m512i v = _mm512_cvtepu8_epi16(_mm256_maskz_loadu_epi8(lanes, in + n - i - count));
    const __m512i r = _mm512_permutexvar_epi16(Reversal(count, iota), v);
    _mm256_mask_storeu_epi8(out + i, lanes, _mm512_cvtepi16_epi8(r));
  }
}

}  // namespace

void mirror_16_avx512(const MirrorJob& job) {
  ForEachMirroredRow(job, MirrorWords, MirrorBytes);
}

}  // namespace blit
