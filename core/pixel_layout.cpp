#include "core/pixel_layout.h"

int32_t RedMask, GreenMask, BlueMask;
int32_t RedShift, GreenShift, BlueShift;
int32_t RedBits, GreenBits, BlueBits;

// Masks are read as unsigned bit patterns, so a mask with the top bit set
// still ends (an arithmetic shift would fill it with ones).
int32_t MaskShift(int32_t mask) {
  uint32_t value = static_cast<uint32_t>(mask);
  if (value == 0) return 0;  // a zero mask has no lowest bit
  int32_t shift = 0;
  while ((value & 1u) == 0) {
    value >>= 1;
    ++shift;
  }
  return shift;
}

int32_t MaskBits(int32_t mask) {
  uint32_t value = static_cast<uint32_t>(mask);
  if (value == 0) return 0;
  while ((value & 1u) == 0) value >>= 1;
  int32_t bits = 0;
  while (value > 0) {
    value >>= 1;
    ++bits;
  }
  return bits;
}

void SetPixelLayout(int32_t redMask, int32_t greenMask, int32_t blueMask) {
  RedMask = redMask;
  GreenMask = greenMask;
  BlueMask = blueMask;
  RedShift = MaskShift(redMask);
  GreenShift = MaskShift(greenMask);
  BlueShift = MaskShift(blueMask);
  RedBits = MaskBits(redMask);
  GreenBits = MaskBits(greenMask);
  BlueBits = MaskBits(blueMask);
}
