// Internal to the platform layer: widening a colour channel of a 16-bit pixel
// to 8 bits, as every backend's presentation does it.
#pragma once

#include <bit>
#include <cstdint>

namespace platform {

// The 8-bit value of the `mask` field of `pixel`, by bit replication: the
// field's bits repeated from the top down until 8 bits are filled, so that a
// field's largest value becomes 255 and zero stays zero. 0 for an empty mask.
inline uint32_t WidenChannel(uint32_t pixel, uint32_t mask) {
  if (mask == 0) return 0;
  const int shift = std::countr_zero(mask);
  const int bits = std::bit_width(mask >> shift);
  const uint32_t v = (pixel & mask) >> shift;
  if (bits >= 8) return (v >> (bits - 8)) & 0xFF;
  uint32_t out = 0;
  int filled = 0;
  for (; filled < 8; filled += bits) out = (out << bits) | v;
  return (out >> (filled - 8)) & 0xFF;
}

}  // namespace platform
