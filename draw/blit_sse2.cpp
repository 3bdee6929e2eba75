// SSE2 kernels: eight 16-bit pixels per step, computed for every pixel and
// then selected, so there is no branch per pixel. Scaling a channel by an
// alpha byte uses the high half of a 16 x 16-bit multiply:
// ((D AND M) x A) >> 8 equals the high 16 bits of (D AND M) x (A << 8).
#include <emmintrin.h>

#include <cstring>

#include "draw/blit_internal.h"

namespace blit {

namespace {

struct Masks {
  __m128i red;
  __m128i green;
  __m128i blue;
};

Masks LoadMasks(const Job& job) {
  return {_mm_set1_epi16(static_cast<short>(job.redMask)),
          _mm_set1_epi16(static_cast<short>(job.greenMask)),
          _mm_set1_epi16(static_cast<short>(job.blueMask))};
}

inline __m128i Load8(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store8(uint16_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// Eight alpha bytes as 16-bit lanes holding A << 8.
inline __m128i LoadAlpha8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_setzero_si128(),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// keep ? d : r, lane by lane (keep is all ones or all zeros).
inline __m128i Select(__m128i keep, __m128i d, __m128i r) {
  return _mm_or_si128(_mm_and_si128(keep, d), _mm_andnot_si128(keep, r));
}

inline __m128i Masked8(__m128i d, __m128i s) {
  return Select(_mm_cmpeq_epi16(s, _mm_setzero_si128()), d, s);
}

inline __m128i Alpha8(__m128i d, __m128i s, __m128i a8, const Masks& m) {
  const __m128i blue = _mm_mulhi_epu16(_mm_and_si128(d, m.blue), a8);
  const __m128i green = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, m.green), a8), m.green);
  const __m128i red = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, m.red), a8), m.red);
  const __m128i r = _mm_add_epi16(_mm_or_si128(blue, _mm_or_si128(green, red)), s);
  const __m128i keep = _mm_cmpeq_epi16(a8, _mm_set1_epi16(static_cast<short>(0xFF00)));
  return Select(keep, d, r);
}

// min((S AND M) + (D AND M), M) without leaving 16 bits: the saturating add
// can only saturate when the true sum is above M anyway.
inline __m128i AddChannel8(__m128i d, __m128i s, __m128i mask) {
  const __m128i t = _mm_adds_epu16(_mm_and_si128(s, mask), _mm_and_si128(d, mask));
  return _mm_sub_epi16(t, _mm_subs_epu16(t, mask));
}

inline __m128i Additive8(__m128i d, __m128i s, __m128i a8, const Masks& m) {
  const __m128i r = _mm_or_si128(AddChannel8(d, s, m.blue), _mm_or_si128(AddChannel8(d, s, m.green),
                                                                         AddChannel8(d, s, m.red)));
  const __m128i keep = _mm_or_si128(_mm_cmpeq_epi16(a8, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                    _mm_cmpeq_epi16(s, _mm_setzero_si128()));
  return Select(keep, d, r);
}

// One row copy: eight words per step and an overlapping last step.
inline void CopyRow(uint16_t* dst, const uint16_t* src, int32_t w) {
  if (w >= 8) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) Store8(dst + x, Load8(src + x));
    if (x < w) Store8(dst + w - 8, Load8(src + w - 8));
  } else {
    std::memcpy(dst, src, static_cast<size_t>(w) * 2);
  }
}

}  // namespace

void plain_16_sse2(const Job& job) {
  if (job.w == job.dstStride && job.w == job.srcStride) {
    // Rows follow each other on both sides: one block.
    std::memcpy(job.dst, job.src, static_cast<size_t>(job.w) * job.h * 2);
    return;
  }
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, src += job.srcStride) {
    CopyRow(dst, src, job.w);
  }
}

void masked_16_sse2(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, src += job.srcStride) {
    int32_t x = 0;
    for (; x + 8 <= job.w; x += 8) Store8(dst + x, Masked8(Load8(dst + x), Load8(src + x)));
    for (; x < job.w; ++x) dst[x] = MaskedPixel(dst[x], src[x]);
  }
}

void alpha_16_sse2(const Job& job) {
  const Masks m = LoadMasks(job);
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  for (int32_t y = 0; y < job.h;
       ++y, dst += job.dstStride, src += job.srcStride, alpha += job.srcStride) {
    int32_t x = 0;
    for (; x + 8 <= job.w; x += 8) {
      Store8(dst + x, Alpha8(Load8(dst + x), Load8(src + x), LoadAlpha8(alpha + x), m));
    }
    for (; x < job.w; ++x) dst[x] = AlphaPixel(dst[x], src[x], alpha[x], job);
  }
}

void additive_16_sse2(const Job& job) {
  const Masks m = LoadMasks(job);
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  for (int32_t y = 0; y < job.h;
       ++y, dst += job.dstStride, src += job.srcStride, alpha += job.srcStride) {
    int32_t x = 0;
    for (; x + 8 <= job.w; x += 8) {
      Store8(dst + x, Additive8(Load8(dst + x), Load8(src + x), LoadAlpha8(alpha + x), m));
    }
    for (; x < job.w; ++x) dst[x] = AdditivePixel(dst[x], src[x], alpha[x], job);
  }
}

}  // namespace blit
