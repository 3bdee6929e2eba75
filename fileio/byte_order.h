// ByteOrder: converts numeric values between a file's byte order and the
// host's. The object is a table of sixteen plain conversion routines filled
// once for a variant, so a reader decides the byte order once (from a file's
// byte-order mark, say) and then converts every value with the same call:
//
//   ByteOrder order;            // LBF
//   order.SetOrder(MBF);
//   file.ReadShort(raw);
//   uint16_t count = order.ReadUS(raw);
//
// The host is little-endian: LBF passes bytes through, MBF reverses them.
#pragma once

#include <cstdint>

constexpr int32_t LBF = 0;  // least significant byte first (host order)
constexpr int32_t MBF = 1;  // most significant byte first; any non-zero variant

class ByteOrder {
 public:
  // LBF.
  ByteOrder();
  // Stores the variant and refills all sixteen slots for it (0 = LBF, any
  // other value = MBF).
  void SetOrder(int32_t order);

  int32_t variant;  // LBF or MBF
  // Read slots take the raw bits from the file in the low bits of the argument
  // and return the value; write slots take a value and return the raw bits.
  uint8_t (*ReadUC)(uint32_t raw);
  int8_t (*ReadC)(uint32_t raw);
  uint16_t (*ReadUS)(uint32_t raw);  // upper 16 bits of `raw` ignored
  int16_t (*ReadS)(uint32_t raw);
  uint32_t (*ReadUL)(uint32_t raw);
  int32_t (*ReadL)(uint32_t raw);
  float (*ReadF)(uint32_t raw);  // the raw bits are the float's bits
  double (*ReadD)(int64_t raw);  // MBF: not supported, prints a message
  uint8_t (*WriteUC)(uint8_t value);
  uint8_t (*WriteC)(int8_t value);
  uint16_t (*WriteUS)(uint32_t value);  // masked to 16 bits
  uint16_t (*WriteS)(int16_t value);
  uint32_t (*WriteUL)(uint32_t value);
  uint32_t (*WriteL)(int32_t value);
  uint32_t (*WriteF)(float value);
  int64_t (*WriteD)(double value);  // MBF: not supported, always 0
};
