// Internal: the glyph mix of the glyph kernels, written once over the vector
// operations of an instruction set. Included by the kernel translation units
// (blit_avx2.cpp, blit_avx512.cpp), each with a `V` of its own registers:
//
//   struct V {
//     using Vec = ...;                      // 16-bit lanes
//     static Vec Set1(uint16_t);
//     static Vec And(Vec, Vec), Add(Vec, Vec), Sub(Vec, Vec);
//     static Vec MulHrs(Vec, Vec);          // round(a * b / 32768), signed
//     template <int N> static Vec Srli(Vec), Slli(Vec);
//     static Vec Srl(Vec, __m128i), Sll(Vec, __m128i);  // by a count in a register
//   };
//
// Each channel of a pixel gains round((c - d) * w / 32768) with w the
// CoverageWeight of its level, added in place: that is MixChannel's result
// for channels of up to 6 bits, and a sum that stays inside its channel
// leaves the other channels and the rest bits alone. Everything here is
// static or takes a `V` from one translation unit, so no copy built for one
// instruction set is shared with another.
#pragma once

#include <immintrin.h>

#include <cstdint>
#include <initializer_list>

#include "draw/blit_internal.h"

namespace blit {

// The value of the channel `M` (a layout known when compiling) at bit 0: the
// top channel needs no mask, the bottom one no shift.
template <typename V, uint16_t M>
static inline typename V::Vec FixedChannelValue(typename V::Vec d) {
  constexpr int shift = __builtin_ctz(M);
  if constexpr (shift == 0) {
    return V::And(d, V::Set1(M));
  } else if constexpr ((M >> shift) << shift == (0xFFFF & (0xFFFF << shift))) {
    return V::template Srli<shift>(d);
  } else {
    return V::And(V::template Srli<shift>(d), V::Set1(static_cast<uint16_t>(M >> shift)));
  }
}

// The mix for a layout known when compiling (5-6-5, 5-5-5).
template <typename V, uint16_t R, uint16_t G, uint16_t B>
struct GlyphMixFixed {
  using Vec = typename V::Vec;
  Vec red, green, blue;  // the colour's channels at bit 0

  explicit GlyphMixFixed(const Job& job)
      : red(V::Set1(static_cast<uint16_t>((job.color & R) >> __builtin_ctz(R)))),
        green(V::Set1(static_cast<uint16_t>((job.color & G) >> __builtin_ctz(G)))),
        blue(V::Set1(static_cast<uint16_t>((job.color & B) >> __builtin_ctz(B)))) {}

  template <uint16_t M>
  static Vec Gain(Vec d, Vec w, Vec c) {
    const Vec gain = V::MulHrs(V::Sub(c, FixedChannelValue<V, M>(d)), w);
    constexpr int shift = __builtin_ctz(M);
    if constexpr (shift == 0) {
      return gain;
    } else {
      return V::template Slli<shift>(gain);
    }
  }
  Vec operator()(Vec d, Vec w) const {
    return V::Add(V::Add(d, Gain<R>(d, w, red)), V::Add(Gain<G>(d, w, green), Gain<B>(d, w, blue)));
  }
};

// The mix for any layout of narrow channels, shifts read from the job.
template <typename V>
struct GlyphMix {
  using Vec = typename V::Vec;
  struct Channel {
    __m128i shift;  // as a count for the shifts by register
    Vec low;        // the channel's largest value, at bit 0
    Vec colour;     // the colour's value of the channel, at bit 0
  };
  Channel red, green, blue;

  static Channel Make(uint16_t mask, uint16_t colour) {
    const int shift = __builtin_ctz(static_cast<uint32_t>(mask) | 0x10000u);
    return {_mm_cvtsi32_si128(shift), V::Set1(static_cast<uint16_t>(mask >> shift)),
            V::Set1(static_cast<uint16_t>((colour & mask) >> shift))};
  }
  explicit GlyphMix(const Job& job)
      : red(Make(job.redMask, job.color)),
        green(Make(job.greenMask, job.color)),
        blue(Make(job.blueMask, job.color)) {}

  static Vec Gain(Vec d, Vec w, const Channel& c) {
    const Vec value = V::And(V::Srl(d, c.shift), c.low);
    return V::Sll(V::MulHrs(V::Sub(c.colour, value), w), c.shift);
  }
  Vec operator()(Vec d, Vec w) const {
    return V::Add(V::Add(d, Gain(d, w, red)), V::Add(Gain(d, w, green), Gain(d, w, blue)));
  }
};

// `run(mix)` with the glyph mix of the job's layout; false, without calling
// it, for a layout with a channel wider than 6 bits, which the weights do not
// mix exactly.
template <typename V, typename Run>
static inline bool WithGlyphMix(const Job& job, Run run) {
  if (job.redMask == 0xF800 && job.greenMask == 0x07E0 && job.blueMask == 0x001F) {
    run(GlyphMixFixed<V, 0xF800, 0x07E0, 0x001F>(job));
    return true;
  }
  if (job.redMask == 0x7C00 && job.greenMask == 0x03E0 && job.blueMask == 0x001F) {
    run(GlyphMixFixed<V, 0x7C00, 0x03E0, 0x001F>(job));
    return true;
  }
  for (const uint16_t mask : {job.redMask, job.greenMask, job.blueMask}) {
    if ((mask >> __builtin_ctz(static_cast<uint32_t>(mask) | 0x10000u)) > 63) return false;
  }
  run(GlyphMix<V>(job));
  return true;
}

}  // namespace blit
