// AVX2 kernels: sixteen 16-bit pixels per step, then one step of eight and a
// scalar tail. Built with -mavx2 and only called after a run-time check of the
// processor. The arithmetic is that of the SSE2 kernels in wider registers.
#include <immintrin.h>

#include <cstddef>
#include <cstring>
#include <type_traits>

#include "draw/blit_internal.h"
#include "draw/glyph_mix_internal.h"

namespace blit {

namespace {

struct Masks {
  __m256i red;
  __m256i green;
  __m256i blue;
};

Masks LoadMasks(const Job& job) {
  return {_mm256_set1_epi16(static_cast<short>(job.redMask)),
          _mm256_set1_epi16(static_cast<short>(job.greenMask)),
          _mm256_set1_epi16(static_cast<short>(job.blueMask))};
}

inline __m256i Load16(const uint16_t* p) {
  return _mm256_loadu_si256(reinterpret_cast<const __m256i*>(p));
}
inline void Store16(uint16_t* p, __m256i v) {
  _mm256_storeu_si256(reinterpret_cast<__m256i*>(p), v);
}
inline __m128i Load8(const uint16_t* p) {
  return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
}
inline void Store8(uint16_t* p, __m128i v) {
  _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v);
}

// The 16-bit lane operations the shared glyph mix is written in.
struct Avx2Ops {
  using Vec = __m256i;
  static Vec Set1(uint16_t v) { return _mm256_set1_epi16(static_cast<short>(v)); }
  static Vec And(Vec a, Vec b) { return _mm256_and_si256(a, b); }
  static Vec Add(Vec a, Vec b) { return _mm256_add_epi16(a, b); }
  static Vec Sub(Vec a, Vec b) { return _mm256_sub_epi16(a, b); }
  static Vec MulHrs(Vec a, Vec b) { return _mm256_mulhrs_epi16(a, b); }
  template <int N>
  static Vec Srli(Vec a) {
    return _mm256_srli_epi16(a, N);
  }
  template <int N>
  static Vec Slli(Vec a) {
    return _mm256_slli_epi16(a, N);
  }
  static Vec Srl(Vec a, __m128i n) { return _mm256_srl_epi16(a, n); }
  static Vec Sll(Vec a, __m128i n) { return _mm256_sll_epi16(a, n); }
};

// Sixteen (eight) alpha bytes as 16-bit lanes holding A << 8.
inline __m256i LoadAlpha16(const uint8_t* p) {
  return _mm256_slli_epi16(
      _mm256_cvtepu8_epi16(_mm_loadu_si128(reinterpret_cast<const __m128i*>(p))), 8);
}
inline __m128i LoadAlpha8(const uint8_t* p) {
  return _mm_unpacklo_epi8(_mm_setzero_si128(),
                           _mm_loadl_epi64(reinterpret_cast<const __m128i*>(p)));
}

// The eight-lane helpers work on the low halves of the masks.
inline __m128i Lo(__m256i v) {
  return _mm256_castsi256_si128(v);
}

inline __m256i Masked16(__m256i d, __m256i s) {
  return _mm256_blendv_epi8(s, d, _mm256_cmpeq_epi16(s, _mm256_setzero_si256()));
}
inline __m128i Masked8(__m128i d, __m128i s) {
  return _mm_blendv_epi8(s, d, _mm_cmpeq_epi16(s, _mm_setzero_si128()));
}

inline __m256i Alpha16(__m256i d, __m256i s, __m256i a8, const Masks& m) {
  const __m256i blue = _mm256_mulhi_epu16(_mm256_and_si256(d, m.blue), a8);
  const __m256i green =
      _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, m.green), a8), m.green);
  const __m256i red = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, m.red), a8), m.red);
  const __m256i r = _mm256_add_epi16(_mm256_or_si256(blue, _mm256_or_si256(green, red)), s);
  const __m256i keep = _mm256_cmpeq_epi16(a8, _mm256_set1_epi16(static_cast<short>(0xFF00)));
  return _mm256_blendv_epi8(r, d, keep);
}
inline __m128i Alpha8(__m128i d, __m128i s, __m128i a8, const Masks& m) {
  const __m128i blue = _mm_mulhi_epu16(_mm_and_si128(d, Lo(m.blue)), a8);
  const __m128i green =
      _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, Lo(m.green)), a8), Lo(m.green));
  const __m128i red = _mm_and_si128(_mm_mulhi_epu16(_mm_and_si128(d, Lo(m.red)), a8), Lo(m.red));
  const __m128i r = _mm_add_epi16(_mm_or_si128(blue, _mm_or_si128(green, red)), s);
  const __m128i keep = _mm_cmpeq_epi16(a8, _mm_set1_epi16(static_cast<short>(0xFF00)));
  return _mm_blendv_epi8(r, d, keep);
}

// min((S AND M) + (D AND M), M) in 16-bit lanes.
inline __m256i AddChannel16(__m256i d, __m256i s, __m256i mask) {
  return _mm256_min_epu16(_mm256_adds_epu16(_mm256_and_si256(s, mask), _mm256_and_si256(d, mask)),
                          mask);
}
inline __m128i AddChannel8(__m128i d, __m128i s, __m128i mask) {
  return _mm_min_epu16(_mm_adds_epu16(_mm_and_si128(s, mask), _mm_and_si128(d, mask)), mask);
}

inline __m256i Additive16(__m256i d, __m256i s, __m256i a8, const Masks& m) {
  const __m256i r =
      _mm256_or_si256(AddChannel16(d, s, m.blue),
                      _mm256_or_si256(AddChannel16(d, s, m.green), AddChannel16(d, s, m.red)));
  const __m256i keep =
      _mm256_or_si256(_mm256_cmpeq_epi16(a8, _mm256_set1_epi16(static_cast<short>(0xFF00))),
                      _mm256_cmpeq_epi16(s, _mm256_setzero_si256()));
  return _mm256_blendv_epi8(r, d, keep);
}
inline __m128i Additive8(__m128i d, __m128i s, __m128i a8, const Masks& m) {
  const __m128i r =
      _mm_or_si128(AddChannel8(d, s, Lo(m.blue)),
                   _mm_or_si128(AddChannel8(d, s, Lo(m.green)), AddChannel8(d, s, Lo(m.red))));
  const __m128i keep = _mm_or_si128(_mm_cmpeq_epi16(a8, _mm_set1_epi16(static_cast<short>(0xFF00))),
                                    _mm_cmpeq_epi16(s, _mm_setzero_si128()));
  return _mm_blendv_epi8(r, d, keep);
}

// Two overlapping moves of `Words` words cover a row of Words to 2 * Words
// words: both loaded before either is stored.
template <int Words>
inline void CopyTwoOverlapping(uint16_t* dst, const uint16_t* src, int32_t w) {
  if constexpr (Words == 8) {
    const __m128i a = Load8(src), b = Load8(src + w - 8);
    Store8(dst, a);
    Store8(dst + w - 8, b);
  } else {
    using Word = std::conditional_t<Words == 4, uint64_t, uint32_t>;
    static_assert(sizeof(Word) == 2 * Words);
    Word a, b;
    std::memcpy(&a, src, sizeof a);
    std::memcpy(&b, src + w - Words, sizeof b);
    std::memcpy(dst, &a, sizeof a);
    std::memcpy(dst + w - Words, &b, sizeof b);
  }
}

// One row copy: sixteen words per step and an overlapping last step; rows
// shorter than a step in two overlapping moves of the widest size that fits.
inline void CopyRow(uint16_t* dst, const uint16_t* src, int32_t w) {
  if (w >= 16) {
    int32_t x = 0;
    for (; x + 16 <= w; x += 16) Store16(dst + x, Load16(src + x));
    if (x < w) Store16(dst + w - 16, Load16(src + w - 16));
  } else if (w >= 8) {
    CopyTwoOverlapping<8>(dst, src, w);
  } else if (w >= 4) {
    CopyTwoOverlapping<4>(dst, src, w);
  } else if (w >= 2) {
    CopyTwoOverlapping<2>(dst, src, w);
  } else if (w == 1) {
    *dst = *src;
  }
}

// `h` rows of `Steps` whole 16-pixel steps each, all loads of a row before
// its stores (the rows may overlap in neither direction, but this keeps the
// loop free of stack work).
template <int Steps>
inline void CopyWholeSteps(uint16_t* dst, const uint16_t* src, int32_t h, ptrdiff_t dstStride,
                           ptrdiff_t srcStride) {
  for (int32_t y = 0; y < h; ++y, dst += dstStride, src += srcStride) {
    if constexpr (Steps == 1) {
      Store16(dst, Load16(src));
    } else if constexpr (Steps == 2) {
      const __m256i a = Load16(src), b = Load16(src + 16);
      Store16(dst, a);
      Store16(dst + 16, b);
    } else {
      static_assert(Steps == 4);
      const __m256i a = Load16(src), b = Load16(src + 16), c = Load16(src + 32),
                    d = Load16(src + 48);
      Store16(dst, a);
      Store16(dst + 16, b);
      Store16(dst + 32, c);
      Store16(dst + 48, d);
    }
  }
}

// Runs `step(dst, src, alpha, x)` over the whole 16-pixel steps of every row
// and `tail(dst, src, alpha, from, w)` over what is left of each row (kept
// out of line, so that rows of whole steps pay nothing for it). The
// fields are read once into locals: vector stores may alias anything, so the
// compiler would otherwise reload them after every store.
template <typename Step, typename Tail>
inline void ForEachRow(const Job& job, Step step, Tail tail) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  const int32_t w = job.w;
  const int32_t h = job.h;
  const ptrdiff_t dstStride = job.dstStride;
  const ptrdiff_t srcStride = job.srcStride;
  const int32_t whole = w & ~15;
  const bool hasAlpha = alpha != nullptr;
  if (w == 32) {
    // The common sprite width: two whole steps a row, no loop within it.
    for (int32_t y = 0; y < h; ++y) {
      step(dst, src, alpha, 0);
      step(dst, src, alpha, 16);
      dst += dstStride;
      src += srcStride;
      if (hasAlpha) alpha += srcStride;
    }
    return;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < whole; x += 16) step(dst, src, alpha, x);
    if (whole != w) tail(dst, src, alpha, whole, w);
    dst += dstStride;
    src += srcStride;
    if (hasAlpha) alpha += srcStride;
  }
}

}  // namespace

namespace {

// Rows that follow each other on both sides: one block.
__attribute__((noinline)) void PlainBlock(const Job& job) {
  std::memcpy(job.dst, job.src, static_cast<size_t>(job.w) * job.h * 2);
}

__attribute__((noinline)) void PlainRows(const Job& job) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, src += job.srcStride) {
    CopyRow(dst, src, job.w);
  }
}

}  // namespace

void plain_16_avx2(const Job& job) {
  // Narrow sprites of whole steps (16, 32 or 64 pixels wide) get a row copy
  // without a loop inside it, which is most of a small sprite's cost; 32
  // pixels, the common sprite width, is looked for first (rows that follow
  // each other copy the same way). The other widths and the block copy are
  // out of line, so that these paths need no stack frame.
  const int32_t w = job.w;
  if (w == 32) {
    CopyWholeSteps<2>(job.dst, job.src, job.h, job.dstStride, job.srcStride);
    return;
  }
  if (w == job.dstStride && w == job.srcStride) {
    PlainBlock(job);
    return;
  }
  switch (w) {
    case 16:
      CopyWholeSteps<1>(job.dst, job.src, job.h, job.dstStride, job.srcStride);
      return;
    case 64:
      CopyWholeSteps<4>(job.dst, job.src, job.h, job.dstStride, job.srcStride);
      return;
    default:
      PlainRows(job);
  }
}

void masked_16_avx2(const Job& job) {
  ForEachRow(
      job,
      [](uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t x) {
        // Whole steps that are all transparent or all opaque need no
        // destination read.
        const __m256i s = Load16(src + x);
        const int zero = _mm256_movemask_epi8(_mm256_cmpeq_epi16(s, _mm256_setzero_si256()));
        if (zero == -1) return;
        if (zero == 0) {
          Store16(dst + x, s);
          return;
        }
        Store16(dst + x, Masked16(Load16(dst + x), s));
      },
      [](uint16_t * dst, const uint16_t* src, const uint8_t*, int32_t x, int32_t w)
          __attribute__((noinline)) {
            if (x + 8 <= w) {
              Store8(dst + x, Masked8(Load8(dst + x), Load8(src + x)));
              x += 8;
            }
            for (; x < w; ++x) dst[x] = MaskedPixel(dst[x], src[x]);
          });
}

namespace {

// Alpha16 where no pixel is transparent: the same result without the keep.
inline __m256i Cover16(__m256i d, __m256i s, __m256i a8, const Masks& m) {
  const __m256i blue = _mm256_mulhi_epu16(_mm256_and_si256(d, m.blue), a8);
  const __m256i green =
      _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, m.green), a8), m.green);
  const __m256i red = _mm256_and_si256(_mm256_mulhi_epu16(_mm256_and_si256(d, m.red), a8), m.red);
  return _mm256_add_epi16(_mm256_or_si256(blue, _mm256_or_si256(green, red)), s);
}

// The pixels of a row from `x` on, fewer than sixteen.
__attribute__((noinline)) void AlphaTail(uint16_t* dst, const uint16_t* src, const uint8_t* alpha,
                                         int32_t x, int32_t w, const Masks& m, const Job& job) {
  if (x + 8 <= w) {
    Store8(dst + x, Alpha8(Load8(dst + x), Load8(src + x), LoadAlpha8(alpha + x), m));
    x += 8;
  }
  for (; x < w; ++x) dst[x] = AlphaPixel(dst[x], src[x], alpha[x], job);
}

// One step as the image's step table describes it.
inline void AlphaStep(uint16_t* dst, const uint16_t* src, const uint8_t* alpha, uint8_t kind,
                      const Masks& m) {
  switch (kind) {
    case kStepClear:
      return;
    case kStepOpaque:
      Store16(dst, Load16(src));
      return;
    case kStepMixed:
      Store16(dst, Alpha16(Load16(dst), Load16(src), LoadAlpha16(alpha), m));
      return;
    default:
      Store16(dst, Cover16(Load16(dst), Load16(src), LoadAlpha16(alpha), m));
      return;
  }
}

// Whole image rows with their step table: what each step does is known
// without looking at its alpha.
void AlphaBySteps(const Job& job, const Masks& m) {
  uint16_t* dst = job.dst;
  const uint16_t* src = job.src;
  const uint8_t* alpha = job.alpha;
  const uint8_t* kinds = job.steps;
  const int32_t w = job.w;
  const int32_t h = job.h;
  const ptrdiff_t dstStride = job.dstStride;
  const ptrdiff_t srcStride = job.srcStride;
  const ptrdiff_t kindStride = job.stepStride;
  const int32_t steps = w / kStepPixels;
  const int32_t whole = steps * kStepPixels;
  if (w == 32) {
    for (int32_t y = 0; y < h; ++y) {
      AlphaStep(dst, src, alpha, kinds[0], m);
      AlphaStep(dst + 16, src + 16, alpha + 16, kinds[1], m);
      dst += dstStride;
      src += srcStride;
      alpha += srcStride;
      kinds += kindStride;
    }
    return;
  }
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t k = 0; k < steps; ++k) {
      AlphaStep(dst + k * 16, src + k * 16, alpha + k * 16, kinds[k], m);
    }
    if (whole != w) AlphaTail(dst, src, alpha, whole, w, m, job);
    dst += dstStride;
    src += srcStride;
    alpha += srcStride;
    kinds += kindStride;
  }
}

}  // namespace

void alpha_16_avx2(const Job& job) {
  const Masks m = LoadMasks(job);
  if (job.steps != nullptr) {
    AlphaBySteps(job, m);
    return;
  }
  const __m256i transparent = _mm256_set1_epi16(static_cast<short>(0xFF00));
  ForEachRow(
      job,
      [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x) {
        // All transparent: nothing to do; all opaque: the source as it is.
        const __m256i a8 = LoadAlpha16(alpha + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(a8, transparent)) == -1) return;
        const __m256i s = Load16(src + x);
        if (_mm256_movemask_epi8(_mm256_cmpeq_epi16(a8, _mm256_setzero_si256())) == -1) {
          Store16(dst + x, s);
          return;
        }
        Store16(dst + x, Alpha16(Load16(dst + x), s, a8, m));
      },
      [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x, int32_t w) {
        AlphaTail(dst, src, alpha, x, w, m, job);
      });
}

void additive_16_avx2(const Job& job) {
  const Masks m = LoadMasks(job);
  const __m256i transparent = _mm256_set1_epi16(static_cast<short>(0xFF00));
  ForEachRow(
      job,
      [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x) {
        // Steps where no pixel can change the destination are skipped.
        const __m256i a8 = LoadAlpha16(alpha + x);
        const __m256i s = Load16(src + x);
        const __m256i keep = _mm256_or_si256(_mm256_cmpeq_epi16(a8, transparent),
                                             _mm256_cmpeq_epi16(s, _mm256_setzero_si256()));
        if (_mm256_movemask_epi8(keep) == -1) return;
        Store16(dst + x, Additive16(Load16(dst + x), s, a8, m));
      },
      [&](uint16_t * dst, const uint16_t* src, const uint8_t* alpha, int32_t x, int32_t w)
          __attribute__((noinline)) {
            if (x + 8 <= w) {
              Store8(dst + x, Additive8(Load8(dst + x), Load8(src + x), LoadAlpha8(alpha + x), m));
              x += 8;
            }
            for (; x < w; ++x) dst[x] = AdditivePixel(dst[x], src[x], alpha[x], job);
          });
}

// ---- shapes and text: a colour over the destination, as the SSE2 kernels
// mix it; the columns beyond the last whole step of sixteen go to the SSE2
// kernel in one job for all rows.

namespace {

struct MixChannelAvx2 {
  __m256i mask;
  __m128i shift;
  __m256i c;
};

inline MixChannelAvx2 MakeMixChannel(uint16_t mask, uint16_t colour) {
  const int shift = __builtin_ctz(static_cast<uint32_t>(mask) | 0x10000u);
  return {_mm256_set1_epi16(static_cast<short>(mask)), _mm_cvtsi32_si128(shift),
          _mm256_set1_epi16(static_cast<short>((colour & mask) >> shift))};
}

inline __m256i Mix16(__m256i d, const MixChannelAvx2& ch, __m256i a, __m256i ia) {
  // (v + (v >> 8)) >> 8 equals the high half of v * 257 for every 16-bit v.
  const __m256i b = _mm256_srl_epi16(_mm256_and_si256(d, ch.mask), ch.shift);
  __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(ch.c, a), _mm256_mullo_epi16(b, ia));
  v = _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
  return _mm256_and_si256(_mm256_sll_epi16(v, ch.shift), ch.mask);
}

struct MixAvx2 {
  MixChannelAvx2 red, green, blue;
  __m256i rest;

  explicit MixAvx2(const Job& job)
      : red(MakeMixChannel(job.redMask, job.color)),
        green(MakeMixChannel(job.greenMask, job.color)),
        blue(MakeMixChannel(job.blueMask, job.color)),
        rest(_mm256_set1_epi16(
            static_cast<short>(~(job.redMask | job.greenMask | job.blueMask) & 0xFFFF))) {}

  __m256i operator()(__m256i d, __m256i a, __m256i ia) const {
    return _mm256_or_si256(
        _mm256_and_si256(d, rest),
        _mm256_or_si256(Mix16(d, red, a, ia),
                        _mm256_or_si256(Mix16(d, green, a, ia), Mix16(d, blue, a, ia))));
  }
};

// MixAvx2 for a layout known when compiling, with contiguous channels: the
// top channel needs no mask before its shift, the bottom one no shift, and
// none a mask after it (a mix of two channel values never exceeds the
// channel). The same results as MixAvx2, in fewer steps.
template <uint16_t R, uint16_t G, uint16_t B>
struct MixFixedAvx2 {
  __m256i red, green, blue;

  template <uint16_t M>
  static __m256i Value(uint16_t colour) {
    return _mm256_set1_epi16(static_cast<short>((colour & M) >> __builtin_ctz(M)));
  }
  explicit MixFixedAvx2(const Job& job)
      : red(Value<R>(job.color)), green(Value<G>(job.color)), blue(Value<B>(job.color)) {}

  template <uint16_t M>
  static __m256i Channel(__m256i d, __m256i c, __m256i a, __m256i ia) {
    constexpr int shift = __builtin_ctz(M);
    const __m256i b = FixedChannelValue<Avx2Ops, M>(d);
    __m256i v = _mm256_add_epi16(_mm256_mullo_epi16(c, a), _mm256_mullo_epi16(b, ia));
    v = _mm256_mulhi_epu16(_mm256_add_epi16(v, _mm256_set1_epi16(128)), _mm256_set1_epi16(257));
    if constexpr (shift == 0) {
      return v;
    } else {
      return _mm256_slli_epi16(v, shift);
    }
  }

  __m256i operator()(__m256i d, __m256i a, __m256i ia) const {
    const __m256i mixed = _mm256_or_si256(Channel<R>(d, red, a, ia),
                                          _mm256_or_si256(Channel<G>(d, green, a, ia), Channel<B>(d, blue, a, ia)));
    constexpr uint16_t rest = static_cast<uint16_t>(~(R | G | B));
    if constexpr (rest == 0) {
      return mixed;
    } else {
      return _mm256_or_si256(mixed, _mm256_and_si256(d, _mm256_set1_epi16(static_cast<short>(rest))));
    }
  }
};

// `run(mix)` with the mix of the job's layout: the fixed forms for 5-6-5 and
// 5-5-5, the general one otherwise.
template <typename Run>
inline void WithMix(const Job& job, Run run) {
  if (job.redMask == 0xF800 && job.greenMask == 0x07E0 && job.blueMask == 0x001F) {
    run(MixFixedAvx2<0xF800, 0x07E0, 0x001F>(job));
  } else if (job.redMask == 0x7C00 && job.greenMask == 0x03E0 && job.blueMask == 0x001F) {
    run(MixFixedAvx2<0x7C00, 0x03E0, 0x001F>(job));
  } else {
    run(MixAvx2(job));
  }
}

// The columns from `whole` on, for every row, through `tail`.
inline void Rest(const Job& job, int32_t whole, Kernel tail) {
  if (whole == job.w) return;
  Job rest = job;
  rest.dst += whole;
  if (rest.alpha != nullptr) rest.alpha += whole;
  rest.w = job.w - whole;
  tail(rest);
}

}  // namespace

void fill_16_avx2(const Job& job) {
  // Writing the colour twice changes nothing, so a row's last step may
  // overlap the one before instead of leaving a tail.
  if (job.w < 16) {
    fill_16_sse2(job);
    return;
  }
  const __m256i c = _mm256_set1_epi16(static_cast<short>(job.color));
  const int32_t w = job.w;
  uint16_t* dst = job.dst;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
    for (int32_t x = 0; x + 16 < w; x += 16) Store16(dst + x, c);
    Store16(dst + w - 16, c);
  }
}

// Rows of sixteen pixels and more in stores of sixteen, the last one
// overlapping; shorter rows as the SSE2 kernel writes them.
void fill_rows_16_avx2(const RowsJob& job) {
  const __m256i c = _mm256_set1_epi16(static_cast<short>(job.color));
  const __m128i c8 = _mm256_castsi256_si128(c);
  const uint16_t color = job.color;
  const uint64_t four = 0x0001000100010001ull * color;
  ForEachSolidRow(job, [&](uint16_t* dst, int32_t n) {
    if (n >= 16) {
      uint16_t* const last = dst + n - 16;
      for (; dst < last; dst += 16) Store16(dst, c);
      Store16(last, c);
    } else if (n >= 8) {
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst), c8);
      _mm_storeu_si128(reinterpret_cast<__m128i*>(dst + n - 8), c8);
    } else {
      ShortSolidRow(dst, n, four, color);
    }
  });
}

void blend_16_avx2(const Job& job) {
  const __m256i a = _mm256_set1_epi16(job.level);
  const __m256i ia = _mm256_set1_epi16(static_cast<short>(255 - job.level));
  const int32_t whole = job.w & ~15;
  WithMix(job, [&](const auto& mix) {
    uint16_t* dst = job.dst;
    for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
      for (int32_t x = 0; x < whole; x += 16) Store16(dst + x, mix(Load16(dst + x), a, ia));
    }
  });
  Rest(job, whole, blend_16_sse2);
}

void coverage_16_avx2(const Job& job) {
  const __m256i full = _mm256_set1_epi16(255);
  const int32_t whole = job.w & ~15;
  WithMix(job, [&](const auto& mix) {
    uint16_t* dst = job.dst;
    const uint8_t* alpha = job.alpha;
    for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, alpha += job.srcStride) {
      for (int32_t x = 0; x < whole; x += 16) {
        const __m128i a8 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(alpha + x));
        if (_mm_testz_si128(a8, a8)) continue;  // no ink in this step
        const __m256i a = _mm256_cvtepu8_epi16(a8);
        Store16(dst + x, mix(Load16(dst + x), a, _mm256_sub_epi16(full, a)));
      }
    }
  });
  Rest(job, whole, coverage_16_sse2);
}

void glyph_16_avx2(const Job& job) {
  // Whole steps through the padding where it reaches that far.
  const int32_t steps = (job.w + 15) & ~15;
  const int32_t whole = steps <= job.reach ? steps : job.w & ~15;
  auto run = [&](const auto& mix) {
    uint16_t* dst = job.dst;
    const int16_t* weights = job.weights;
    const int32_t h = job.h;
    const ptrdiff_t dstStride = job.dstStride, srcStride = job.srcStride;
    for (int32_t y = 0; y < h; ++y, dst += dstStride, weights += srcStride) {
      for (int32_t x = 0; x < whole; x += 16) {
        const __m256i w = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(weights + x));
        if (_mm256_testz_si256(w, w)) continue;  // no ink in this step
        Store16(dst + x, mix(Load16(dst + x), w));
      }
    }
  };
  if (!WithGlyphMix<Avx2Ops>(job, run)) {
    coverage_16_avx2(job);
    return;
  }
  if (whole < job.w) Rest(job, whole, coverage_16_sse2);
}

// ---- mirrored rows

namespace {

// Words (bytes) reversed inside each 128-bit half by a byte shuffle; the
// halves are then swapped.
inline __m128i WordOrder() {
  return _mm_setr_epi8(14, 15, 12, 13, 10, 11, 8, 9, 6, 7, 4, 5, 2, 3, 0, 1);
}
inline __m128i ByteOrder() {
  return _mm_setr_epi8(15, 14, 13, 12, 11, 10, 9, 8, 7, 6, 5, 4, 3, 2, 1, 0);
}
inline __m256i Reverse32(__m256i v, __m128i order) {
  return _mm256_permute4x64_epi64(_mm256_shuffle_epi8(v, _mm256_broadcastsi128_si256(order)), 0x4E);
}

// Steps of 32 bytes, or of 16 for rows of 16 to 31 bytes, from the front of
// `out`; the last step overlaps the one before it rather than leaving a tail
// (`out` is not the source). Shorter rows go one element at a time.
template <typename T>
void MirrorSteps(T* out, const T* in, int32_t n, __m128i order) {
  constexpr int32_t kWide = 32 / sizeof(T), kNarrow = 16 / sizeof(T);
  auto* o = reinterpret_cast<uint8_t*>(out);
  const auto* s = reinterpret_cast<const uint8_t*>(in);
  const int32_t bytes = n * static_cast<int32_t>(sizeof(T));
  if (n >= kWide) {
    auto step = [&](int32_t at, int32_t from) {
      const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(s + from));
      _mm256_storeu_si256(reinterpret_cast<__m256i*>(o + at), Reverse32(v, order));
    };
    for (int32_t i = 0; i + 32 < bytes; i += 32) step(i, bytes - i - 32);
    step(bytes - 32, 0);
  } else if (n >= kNarrow) {
    auto step = [&](int32_t at, int32_t from) {
      const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + from));
      _mm_storeu_si128(reinterpret_cast<__m128i*>(o + at), _mm_shuffle_epi8(v, order));
    };
    step(0, bytes - 16);
    step(bytes - 16, 0);
  } else {
    MirrorRun(out, in, n);
  }
}

}  // namespace

void mirror_16_avx2(const MirrorJob& job) {
  ForEachMirroredRow(
      job, [](uint16_t* out, const uint16_t* in, int32_t n) { MirrorSteps(out, in, n, WordOrder()); },
      [](uint8_t* out, const uint8_t* in, int32_t n) { MirrorSteps(out, in, n, ByteOrder()); });
}

}  // namespace blit
