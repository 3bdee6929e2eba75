#include "display/pixel_layout.h"

int32_t RedMask, GreenMask, BlueMask;
int32_t RedShift, GreenShift, BlueShift;
int32_t RedBits, GreenBits, BlueBits;

int32_t MaskShift(int32_t mask) {
  if (mask == 0) return 0;  // a zero mask has no lowest bit
  int32_t shift = 0;
  while ((mask & 1) == 0) {
    mask >>= 1;
    ++shift;
  }
  return shift;
}

int32_t MaskBits(int32_t mask) {
  if (mask == 0) return 0;
  while ((mask & 1) == 0) mask >>= 1;
  // Count shifts until the value is no longer positive; a mask with the sign
  // bit set is taken as unsigned so that the count ends.
  uint32_t value = static_cast<uint32_t>(mask);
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
