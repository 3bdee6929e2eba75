// The back buffer's pixel layout: channel masks, shifts and widths, read once
// from the back buffer's pixel format when the surfaces are created and used
// by the image code and the draw routines to pack and unpack 16-bit pixels.
#pragma once

#include <cstdint>

extern int32_t RedMask, GreenMask, BlueMask;     // channel masks of the back buffer
extern int32_t RedShift, GreenShift, BlueShift;  // MaskShift of each mask
extern int32_t RedBits, GreenBits, BlueBits;     // MaskBits of each mask

// Number of zero bits below the lowest set bit; 0 for a zero mask.
int32_t MaskShift(int32_t mask);
// Width in bits from the lowest to the highest set bit; 0 for a zero mask.
int32_t MaskBits(int32_t mask);

// Sets all nine values from three masks (what surface creation does).
void SetPixelLayout(int32_t redMask, int32_t greenMask, int32_t blueMask);
