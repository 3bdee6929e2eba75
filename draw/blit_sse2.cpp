// SSE2 kernels: eight 16-bit pixels per step, computed for every pixel and
// then selected, so there is no branch per pixel. Scaling a channel by an
// alpha byte uses the high half of a 16 x 16-bit multiply:
// ((D AND M) x A) >> 8 equals the high 16 bits of (D AND M) x (A << 8).
#include <emmintrin.h>

#include <cstddef>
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

// Runs `step(dst, src, alpha, x)` over the whole 8-pixel steps of every row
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
  const int32_t whole = w & ~7;
  const bool hasAlpha = alpha != nullptr;
  for (int32_t y = 0; y < h; ++y) {
    for (int32_t x = 0; x < whole; x += 8) step(dst, src, alpha, x);
    if (whole != w) tail(dst, src, alpha, whole, w);
    dst += dstStride;
    src += srcStride;
    if (hasAlpha) alpha += srcStride;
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
  const int32_t w = job.w;
  const int32_t h = job.h;
  const ptrdiff_t dstStride = job.dstStride;
  const ptrdiff_t srcStride = job.srcStride;
  for (int32_t y = 0; y < h; ++y, dst += dstStride, src += srcStride) CopyRow(dst, src, w);
}

void masked_16_sse2(const Job& job) {
  ForEachRow(
      job,
      [](uint16_t* dst, const uint16_t* src, const uint8_t*, int32_t x) {
        // Whole steps that are all transparent or all opaque need no
        // destination read.
        const __m128i s = Load8(src + x);
        const int zero = _mm_movemask_epi8(_mm_cmpeq_epi16(s, _mm_setzero_si128()));
        if (zero == 0xFFFF) return;
        if (zero == 0) {
          Store8(dst + x, s);
          return;
        }
        Store8(dst + x, Masked8(Load8(dst + x), s));
      },
      [](uint16_t * dst, const uint16_t* src, const uint8_t*, int32_t x, int32_t w)
          __attribute__((noinline)) {
            for (; x < w; ++x) dst[x] = MaskedPixel(dst[x], src[x]);
          });
}

void alpha_16_sse2(const Job& job) {
  const Masks m = LoadMasks(job);
  const __m128i transparent = _mm_set1_epi16(static_cast<short>(0xFF00));
  ForEachRow(
      job,
      [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x) {
        // All transparent: nothing to do; all opaque: the source as it is.
        const __m128i a8 = LoadAlpha8(alpha + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a8, transparent)) == 0xFFFF) return;
        const __m128i s = Load8(src + x);
        if (_mm_movemask_epi8(_mm_cmpeq_epi16(a8, _mm_setzero_si128())) == 0xFFFF) {
          Store8(dst + x, s);
          return;
        }
        Store8(dst + x, Alpha8(Load8(dst + x), s, a8, m));
      },
      [&](uint16_t * dst, const uint16_t* src, const uint8_t* alpha, int32_t x, int32_t w)
          __attribute__((noinline)) {
            for (; x < w; ++x) dst[x] = AlphaPixel(dst[x], src[x], alpha[x], job);
          });
}

void additive_16_sse2(const Job& job) {
  const Masks m = LoadMasks(job);
  const __m128i transparent = _mm_set1_epi16(static_cast<short>(0xFF00));
  ForEachRow(
      job,
      [&](uint16_t* dst, const uint16_t* src, const uint8_t* alpha, int32_t x) {
        // Steps where no pixel can change the destination are skipped.
        const __m128i a8 = LoadAlpha8(alpha + x);
        const __m128i s = Load8(src + x);
        const __m128i keep =
            _mm_or_si128(_mm_cmpeq_epi16(a8, transparent), _mm_cmpeq_epi16(s, _mm_setzero_si128()));
        if (_mm_movemask_epi8(keep) == 0xFFFF) return;
        Store8(dst + x, Additive8(Load8(dst + x), s, a8, m));
      },
      [&](uint16_t * dst, const uint16_t* src, const uint8_t* alpha, int32_t x, int32_t w)
          __attribute__((noinline)) {
            for (; x < w; ++x) dst[x] = AdditivePixel(dst[x], src[x], alpha[x], job);
          });
}

// ---- shapes and text: a colour over the destination

namespace {

// One channel of the mix in MixChannel (blit_internal.h): `c` is the colour's
// channel value, `a` the level and `ia` 255 - level, all in 16-bit lanes.
struct MixChannelSse2 {
  __m128i mask;
  __m128i shift;  // count for the variable shifts
  __m128i c;
};

inline MixChannelSse2 MakeMixChannel(uint16_t mask, uint16_t colour) {
  const int shift = __builtin_ctz(static_cast<uint32_t>(mask) | 0x10000u);
  return {_mm_set1_epi16(static_cast<short>(mask)), _mm_cvtsi32_si128(shift),
          _mm_set1_epi16(static_cast<short>((colour & mask) >> shift))};
}

inline __m128i Mix8(__m128i d, const MixChannelSse2& ch, __m128i a, __m128i ia) {
  // (v + (v >> 8)) >> 8 equals the high half of v * 257 for every 16-bit v.
  const __m128i b = _mm_srl_epi16(_mm_and_si128(d, ch.mask), ch.shift);
  __m128i v = _mm_add_epi16(_mm_mullo_epi16(ch.c, a), _mm_mullo_epi16(b, ia));
  v = _mm_mulhi_epu16(_mm_add_epi16(v, _mm_set1_epi16(128)), _mm_set1_epi16(257));
  return _mm_and_si128(_mm_sll_epi16(v, ch.shift), ch.mask);
}

struct MixSse2 {
  MixChannelSse2 red, green, blue;
  __m128i rest;  // bits of no channel, kept from the destination

  explicit MixSse2(const Job& job)
      : red(MakeMixChannel(job.redMask, job.color)),
        green(MakeMixChannel(job.greenMask, job.color)),
        blue(MakeMixChannel(job.blueMask, job.color)),
        rest(_mm_set1_epi16(
            static_cast<short>(~(job.redMask | job.greenMask | job.blueMask) & 0xFFFF))) {}

  __m128i operator()(__m128i d, __m128i a, __m128i ia) const {
    return _mm_or_si128(_mm_and_si128(d, rest),
                        _mm_or_si128(Mix8(d, red, a, ia),
                                     _mm_or_si128(Mix8(d, green, a, ia), Mix8(d, blue, a, ia))));
  }
};

}  // namespace

// Each row in stores of eight pixels, the last one overlapping the one
// before (the same colour twice changes nothing); short rows in two
// overlapping stores of four, or their ends and middle.
void fill_rows_16_sse2(const RowsJob& job) {
  const __m128i c = _mm_set1_epi16(static_cast<short>(job.color));
  const uint16_t color = job.color;
  const uint64_t four = 0x0001000100010001ull * color;
  ForEachSolidRow(job, [&](uint16_t* dst, int32_t n) {
    if (n >= 8) {
      uint16_t* const last = dst + n - 8;
      for (; dst < last; dst += 8) Store8(dst, c);
      Store8(last, c);
    } else {
      ShortSolidRow(dst, n, four, color);
    }
  });
}

void fill_16_sse2(const Job& job) {
  // Writing the colour twice changes nothing, so a row's last step may
  // overlap the one before instead of leaving a tail.
  const __m128i c = _mm_set1_epi16(static_cast<short>(job.color));
  uint16_t* dst = job.dst;
  const int32_t w = job.w;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
    if (w < 8) {
      for (int32_t x = 0; x < w; ++x) dst[x] = job.color;
      continue;
    }
    for (int32_t x = 0; x + 8 < w; x += 8) Store8(dst + x, c);
    Store8(dst + w - 8, c);
  }
}

void blend_16_sse2(const Job& job) {
  const MixSse2 mix(job);
  const __m128i a = _mm_set1_epi16(job.level);
  const __m128i ia = _mm_set1_epi16(static_cast<short>(255 - job.level));
  uint16_t* dst = job.dst;
  const int32_t w = job.w;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) Store8(dst + x, mix(Load8(dst + x), a, ia));
    for (; x < w; ++x) dst[x] = MixPixel(dst[x], job.color, job.level, job);
  }
}

void coverage_16_sse2(const Job& job) {
  const MixSse2 mix(job);
  const __m128i full = _mm_set1_epi16(255);
  uint16_t* dst = job.dst;
  const uint8_t* alpha = job.alpha;
  const int32_t w = job.w;
  for (int32_t y = 0; y < job.h; ++y, dst += job.dstStride, alpha += job.srcStride) {
    int32_t x = 0;
    for (; x + 8 <= w; x += 8) {
      const __m128i a8 = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(alpha + x));
      // Steps without ink (the space around glyphs) leave the destination alone.
      if (_mm_movemask_epi8(_mm_cmpeq_epi8(a8, _mm_setzero_si128())) == 0xFFFF) continue;
      const __m128i a = _mm_unpacklo_epi8(a8, _mm_setzero_si128());
      Store8(dst + x, mix(Load8(dst + x), a, _mm_sub_epi16(full, a)));
    }
    for (; x < w; ++x) {
      if (alpha[x] != 0) dst[x] = MixPixel(dst[x], job.color, alpha[x], job);
    }
  }
}

// ---- mirrored rows

namespace {

// Eight words in reverse order.
inline __m128i ReverseWords(__m128i v) {
  v = _mm_shufflehi_epi16(_mm_shufflelo_epi16(v, 0x1B), 0x1B);
  return _mm_shuffle_epi32(v, 0x4E);
}

// Sixteen bytes in reverse order: the two bytes of each word swapped, then
// the words reversed.
inline __m128i ReverseBytes(__m128i v) {
  return ReverseWords(_mm_or_si128(_mm_slli_epi16(v, 8), _mm_srli_epi16(v, 8)));
}

// Whole steps from the front of `out`; the last one overlaps the one before
// it rather than leaving a tail, which is safe as `out` is not the source.
void MirrorWords(uint16_t* out, const uint16_t* in, int32_t n) {
  if (n < 8) return MirrorRun(out, in, n);
  for (int32_t i = 0; i + 8 < n; i += 8) Store8(out + i, ReverseWords(Load8(in + n - i - 8)));
  Store8(out + n - 8, ReverseWords(Load8(in)));
}

void MirrorBytes(uint8_t* out, const uint8_t* in, int32_t n) {
  if (n < 16) return MirrorRun(out, in, n);
  auto load = [](const uint8_t* p) { return _mm_loadu_si128(reinterpret_cast<const __m128i*>(p)); };
  auto store = [](uint8_t* p, __m128i v) { _mm_storeu_si128(reinterpret_cast<__m128i*>(p), v); };
  for (int32_t i = 0; i + 16 < n; i += 16) store(out + i, ReverseBytes(load(in + n - i - 16)));
  store(out + n - 16, ReverseBytes(load(in)));
}

}  // namespace

void mirror_16_sse2(const MirrorJob& job) {
  ForEachMirroredRow(job, MirrorWords, MirrorBytes);
}

}  // namespace blit
