// Internal: what draw::Sprite (sprites.cpp) and the display context's
// DrawSprite (display/draw_calls.cpp) share for a frame as it stands (not
// turned, mirrored or given a size): the option test, the kernel of a mode,
// the cut and clip of a frame and the one job that draws it. The display
// context's entry hands a whole frame to the kernel itself and leaves frames
// that are cut or clipped to draw::Sprite, so both cut and clip by one set
// of rules.
#pragma once

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "draw/blit_internal.h"
#include "draw/draw_target.h"
#include "draw/image.h"
#include "draw/sprites.h"

namespace draw::sprite {

// True for the modes that read the alpha plane.
inline bool UsesAlpha(uint8_t purpose) {
  return purpose == DRAW_ALPHA || purpose == DRAW_ADDITIVE;
}

// The kernel of the image's mode (purpose 1..4): the first four kernels of
// `blit::active` are those of the four modes, in the order of the purposes.
[[gnu::always_inline]] inline blit::Kernel KernelFor(uint8_t purpose) {
  static_assert(offsetof(blit::Active, masked) == offsetof(blit::Active, plain) + sizeof(blit::Kernel) &&
                offsetof(blit::Active, alpha) == offsetof(blit::Active, plain) + 2 * sizeof(blit::Kernel) &&
                offsetof(blit::Active, additive) == offsetof(blit::Active, plain) + 3 * sizeof(blit::Kernel));
  blit::Kernel kernel;
  std::memcpy(&kernel,
              reinterpret_cast<const char*>(&blit::active.plain) + ((purpose - DRAW_PLAIN) & 3) * sizeof kernel,
              sizeof kernel);
  return kernel;
}

// True when the image is prepared for one of the four modes and has the
// planes its mode needs.
[[gnu::always_inline]] inline bool Drawable(const Image& image) {
  const uint8_t purpose = image.purpose;
  if (purpose < DRAW_PLAIN || purpose > DRAW_ADDITIVE) return false;
  return image.HasWords() && (!UsesAlpha(purpose) || image.HasAlphaBytes());
}

// Not turned (angle +-0), not given a size, not mirrored, with finite
// pivots. Tested on the bits, eight bytes at a time. (Source sizes below -1,
// which are refused, leave nothing to draw; the straight path tells them apart
// only then.)
[[gnu::always_inline]] inline bool IsStraight(const SpriteDraw& how) {
  static_assert(offsetof(SpriteDraw, height) == offsetof(SpriteDraw, width) + 4 &&
                offsetof(SpriteDraw, flipX) == offsetof(SpriteDraw, width) + 8 &&
                offsetof(SpriteDraw, flipY) == offsetof(SpriteDraw, width) + 9 &&
                offsetof(SpriteDraw, angle) == offsetof(SpriteDraw, width) + 12 &&
                offsetof(SpriteDraw, pivotY) == offsetof(SpriteDraw, pivotX) + 4);
  uint64_t size;  // width and height: all bits set only when both are -1
  std::memcpy(&size, &how.width, sizeof size);
  // flipX, flipY, two bytes of padding (not looked at) and the angle without
  // its sign: all zero when neither flag is set and the angle is +-0.
  uint64_t turn;
  std::memcpy(&turn, &how.flipX, sizeof turn);
  constexpr uint64_t kFlipsAndAngle = 0x7FFFFFFF0000FFFF;
  // Each pivot's exponent plus one step carries into the sign bit only when
  // it is all ones (infinite or not a number); the two do not touch.
  uint64_t pivots;
  std::memcpy(&pivots, &how.pivotX, sizeof pivots);
  constexpr uint64_t kExponents = 0x7F8000007F800000, kStep = 0x0080000000800000;
  constexpr uint64_t kSigns = 0x8000000080000000;
  return size == ~uint64_t{0} && (turn & kFlipsAndAngle) == 0 &&
         (((pivots & kExponents) + kStep) & kSigns) == 0;
}

// One axis of a frame as it stands: the source range `from`, `size` (size -1:
// to the image's edge; below -1: nothing) cut to the image's `length`, drawn
// from `at` and clipped to `lo`..`hi`. In 64 bits: from + size may pass 2^31.
struct Span {
  int64_t cut, cutSize;  // the source range cut to the image; cutSize may be 0 or less
  int64_t first, count;  // the part drawn, on the target; count 0 or less: nothing
};

[[gnu::always_inline]] inline Span Cut(int64_t at, int64_t from, int64_t size, int64_t length,
                                       int64_t lo, int64_t hi) {
  Span s;
  s.cut = from > 0 ? from : 0;
  const int64_t end = size == -1 ? length : std::min(from + size, length);
  s.cutSize = end - s.cut;
  s.first = std::max(at, lo);
  s.count = std::min(at + s.cutSize, hi + 1) - s.first;
  return s;
}

// A frame as it stands, cut to the image and clipped: the visible rectangle
// on the target and where its source starts.
struct Standing {
  int64_t left, top, right, bottom;  // on the target, inclusive
  int64_t sx, sy, sw, sh;            // the source rectangle cut to the image
};

// Cuts the source rectangle of `how` (sizes -1 or more) to the image and
// clips the frame drawn at (x, y) to `b`. False when nothing is left.
inline bool Stand(const Bounds& b, int32_t x, int32_t y, const Image& image, const SpriteDraw& how,
                  Standing& s) {
  const Span across = Cut(x, how.sx, how.sw, image.width, b.left, b.right);
  const Span down = Cut(y, how.sy, how.sh, image.height, b.top, b.bottom);
  s = {across.first, down.first, across.first + across.count - 1, down.first + down.count - 1,
       across.cut, down.cut, across.cutSize, down.cutSize};
  return across.count > 0 && down.count > 0;
}

// The mode's kernel over w x h pixels of `image` from its pixel index
// `from`, onto `dst` (dstStride words a row) in the given pixel layout: a
// frame as it stands drawn as one job.
[[gnu::always_inline]] inline void RunKernel(const Image& image, ptrdiff_t from, uint16_t* dst,
                                             int32_t dstStride, int32_t w, int32_t h, uint16_t red,
                                             uint16_t green, uint16_t blue) {
  blit::Job job;
  job.dst = dst;
  job.src = reinterpret_cast<const uint16_t*>(image.pixels) + from;
  job.alpha = UsesAlpha(image.purpose) ? image.alpha + from : nullptr;
  job.dstStride = dstStride;
  job.srcStride = image.width;
  job.w = w;
  job.h = h;
  job.redMask = red;
  job.greenMask = green;
  job.blueMask = blue;
  KernelFor(image.purpose)(job);
}

}  // namespace draw::sprite
