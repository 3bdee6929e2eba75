// DrawTarget: what the shape, sprite and text routines draw into. It knows
// nothing of windows or surfaces: whoever owns the pixels (the display context
// for the back buffer, a test for a buffer of its own) describes them here.
#pragma once

#include <cstdint>

struct DrawTarget {
  uint16_t* pixels = nullptr;  // first pixel of row 0; null: nothing is drawn
  int32_t stride = 0;          // pixels from one row to the next
  int32_t width = 0;           // pixels per row that may be written
  int32_t height = 0;          // rows
  // Inclusive clip rectangle. Anything, also beyond the buffer: the routines
  // draw only where it and the buffer overlap.
  int32_t clipLeft = 0, clipTop = 0, clipRight = -1, clipBottom = -1;
  uint16_t redMask = 0xF800, greenMask = 0x07E0, blueMask = 0x001F;  // the pixel layout
};

namespace draw {

// The part of a target that may be written: its clip rectangle cut down to
// the buffer. Empty (left > right) when nothing may be.
struct Bounds {
  int32_t left;    // first column that may be written
  int32_t top;     // first row
  int32_t right;   // last column
  int32_t bottom;  // last row
  // True when no pixel may be written.
  bool Empty() const { return left > right || top > bottom; }
};

// The writable part of `t`.
inline Bounds WritableBounds(const DrawTarget& t) {
  Bounds b{t.clipLeft > 0 ? t.clipLeft : 0, t.clipTop > 0 ? t.clipTop : 0,
           t.clipRight < t.width - 1 ? t.clipRight : t.width - 1,
           t.clipBottom < t.height - 1 ? t.clipBottom : t.height - 1};
  if (t.pixels == nullptr || t.stride < t.width) b.right = b.left - 1;
  return b;
}

}  // namespace draw
