/*
 * Packs bytes into run-length packets, unpacks them, and separately spreads packed bits into one
 * byte each. A packet starts with a signed header h: 0 to 127 means h + 1 literal bytes follow, -1
 * to -127 means the next byte repeats 1 - h times, and -128 is skipped. The decoder stops when
 * either the input or the capacity runs out.
 */
#include "fileio/packbits.h"

#include <climits>
#include <cstring>

namespace {

// Longest packet the encoder writes.
constexpr int kMaxPacket = 127;

bool ThreeEqual(const uint8_t* p) {
  return p[0] == p[1] && p[1] == p[2];
}

}  // namespace

int PackBitsEncode(const uint8_t* source, uint8_t* destination, int length) {
  if (length <= 0 || source == nullptr || destination == nullptr) return 0;
  int out = 0;
  int r = length;
  const uint8_t* s = source;
  while (r > 0) {
    if (r <= 2) {
      // One or two bytes: a literal, even when the two are equal.
      destination[out++] = static_cast<uint8_t>(r - 1);
      std::memcpy(destination + out, s, r);
      return out + r;
    }
    if (r == 3) {
      if (ThreeEqual(s)) {
        destination[out++] = static_cast<uint8_t>(-2);
        destination[out++] = s[0];
      } else {
        destination[out++] = 2;
        std::memcpy(destination + out, s, 3);
        out += 3;
      }
      return out;
    }
    int n;
    if (ThreeEqual(s)) {
      n = 3;
      while (n < r && n < kMaxPacket && s[n] == s[0]) ++n;
      // Five equal bytes give n = 5 and header -4, stored as 0xFC; the decoder gets 1 - (-4) = 5
      // back.
      destination[out++] = static_cast<uint8_t>(1 - n);
      destination[out++] = s[0];
    } else {
      // A literal up to the first place where three equal bytes begin.
      n = 0;
      while (n < r && n < kMaxPacket) {
        // The bound keeps ThreeEqual within the remaining bytes. For 1 2 7 7 7 the literal stops
        // at n = 2.
        if (n + 2 < r && ThreeEqual(s + n)) break;
        ++n;
      }
      destination[out++] = static_cast<uint8_t>(n - 1);
      std::memcpy(destination + out, s, n);
      out += n;
    }
    s += n;
    r -= n;
  }
  return out;
}

int PackBitsEncodeBound(int length) {
  if (length <= 0) return 0;
  // The worst case is all literals, one header per 127 bytes rounded up: 128 bytes need 130.
  return length + (length + kMaxPacket - 1) / kMaxPacket;
}

int PackBitsDecode(const uint8_t* source, uint8_t* destination, int length, int capacity) {
  if (source == nullptr || destination == nullptr || length <= 0 || capacity <= 0) return 0;
  int in = 0;
  int out = 0;
  while (in < length && out < capacity) {
    const int h = static_cast<int8_t>(source[in++]);
    if (h >= 0) {
      int count = h + 1;
      if (count > length - in) count = length - in;  // a short last packet
      if (count > capacity - out) count = capacity - out;
      std::memcpy(destination + out, source + in, count);
      in += h + 1;  // past the whole packet, as far as it goes
      out += count;
    } else if (h != -128) {
      if (in >= length) break;  // a run without its byte
      int count = 1 - h;
      if (count > capacity - out) count = capacity - out;
      std::memset(destination + out, source[in++], count);
      out += count;
    }
  }
  return out;
}

int PackBitsDecode(const uint8_t* source, uint8_t* destination, int length) {
  // INT_MAX lifts the output limit, so the destination must have room for everything the packets
  // unpack to.
  return PackBitsDecode(source, destination, length, INT_MAX);
}

int ExpandBits(const uint8_t* source, uint8_t* destination, int length) {
  if (length <= 0 || source == nullptr || destination == nullptr) return 0;
  for (int i = 0; i < length; ++i) {
    const unsigned byte = source[i];
    uint8_t* d = destination + 8 * i;
    // The highest bit comes first: 0xA0 becomes 1 0 1 0 0 0 0 0.
    for (int bit = 0; bit < 8; ++bit) d[bit] = static_cast<uint8_t>((byte >> (7 - bit)) & 1u);
  }
  return length * 8;
}
