#include "fileio/byte_order.h"

#include <bit>
#include <cstdio>

// ---------------------------------------------------------------------------
// The routines. Each one is branch-free; the variant is decided when the table
// is filled, never per value.
//
// The float and double slots carry the bits over unchanged: the raw 4 or 8
// bytes are the IEEE-754 representation of the value, so reading is a bit
// cast of the raw integer and writing a bit cast of the value (MBF adds the
// byte reversal). No numeric conversion happens in either direction.

namespace {

uint16_t Swap16(uint32_t v) {
  return static_cast<uint16_t>(((v & 0xFFu) << 8) | ((v >> 8) & 0xFFu));
}

uint32_t Swap32(uint32_t v) {
  return (v << 24) | ((v & 0xFF00u) << 8) | ((v >> 8) & 0xFF00u) | (v >> 24);
}

// Both variants.
uint8_t ReadUC_Any(uint32_t raw) {
  return static_cast<uint8_t>(raw);
}
int8_t ReadC_Any(uint32_t raw) {
  return static_cast<int8_t>(static_cast<uint8_t>(raw));
}
uint8_t WriteUC_Any(uint8_t value) {
  return value;
}
uint8_t WriteC_Any(int8_t value) {
  return static_cast<uint8_t>(value);
}

// LBF: the host's own order.
uint16_t ReadUS_LBF(uint32_t raw) {
  return static_cast<uint16_t>(raw);
}
int16_t ReadS_LBF(uint32_t raw) {
  return static_cast<int16_t>(static_cast<uint16_t>(raw));
}
uint32_t ReadUL_LBF(uint32_t raw) {
  return raw;
}
int32_t ReadL_LBF(uint32_t raw) {
  return static_cast<int32_t>(raw);
}
float ReadF_LBF(uint32_t raw) {
  return std::bit_cast<float>(raw);
}
double ReadD_LBF(int64_t raw) {
  return std::bit_cast<double>(raw);
}
uint16_t WriteUS_LBF(uint32_t value) {
  return static_cast<uint16_t>(value);
}
uint16_t WriteS_LBF(int16_t value) {
  return static_cast<uint16_t>(value);
}
uint32_t WriteUL_LBF(uint32_t value) {
  return value;
}
uint32_t WriteL_LBF(int32_t value) {
  return static_cast<uint32_t>(value);
}
uint32_t WriteF_LBF(float value) {
  return std::bit_cast<uint32_t>(value);
}
int64_t WriteD_LBF(double value) {
  return std::bit_cast<int64_t>(value);
}

// MBF: bytes reversed. The 8-byte conversions are not provided.
uint16_t ReadUS_MBF(uint32_t raw) {
  return Swap16(raw);
}
int16_t ReadS_MBF(uint32_t raw) {
  return static_cast<int16_t>(Swap16(raw));
}
uint32_t ReadUL_MBF(uint32_t raw) {
  return Swap32(raw);
}
int32_t ReadL_MBF(uint32_t raw) {
  return static_cast<int32_t>(Swap32(raw));
}
float ReadF_MBF(uint32_t raw) {
  return ReadF_LBF(Swap32(raw));
}
double ReadD_MBF(int64_t raw) {
  std::fputs("ReadD_MBF: Reversal of 8-bytes and conversion to double is not implemented.\n",
             stdout);
  return ReadD_LBF(raw);
}
uint16_t WriteUS_MBF(uint32_t value) {
  return Swap16(value);
}
uint16_t WriteS_MBF(int16_t value) {
  return Swap16(static_cast<uint16_t>(value));
}
uint32_t WriteUL_MBF(uint32_t value) {
  return Swap32(value);
}
uint32_t WriteL_MBF(int32_t value) {
  return Swap32(static_cast<uint32_t>(value));
}
uint32_t WriteF_MBF(float value) {
  return Swap32(WriteF_LBF(value));
}
int64_t WriteD_MBF(double) {
  return 0;
}

}  // namespace

// ---------------------------------------------------------------------------
// Public operations

ByteOrder::ByteOrder() {
  SetOrder(LBF);
}

void ByteOrder::SetOrder(int32_t order) {
  variant = order;
  ReadUC = ReadUC_Any;
  ReadC = ReadC_Any;
  WriteUC = WriteUC_Any;
  WriteC = WriteC_Any;
  if (order == LBF) {
    ReadUS = ReadUS_LBF;
    ReadS = ReadS_LBF;
    ReadUL = ReadUL_LBF;
    ReadL = ReadL_LBF;
    ReadF = ReadF_LBF;
    ReadD = ReadD_LBF;
    WriteUS = WriteUS_LBF;
    WriteS = WriteS_LBF;
    WriteUL = WriteUL_LBF;
    WriteL = WriteL_LBF;
    WriteF = WriteF_LBF;
    WriteD = WriteD_LBF;
  } else {
    ReadUS = ReadUS_MBF;
    ReadS = ReadS_MBF;
    ReadUL = ReadUL_MBF;
    ReadL = ReadL_MBF;
    ReadF = ReadF_MBF;
    ReadD = ReadD_MBF;
    WriteUS = WriteUS_MBF;
    WriteS = WriteS_MBF;
    WriteUL = WriteUL_MBF;
    WriteL = WriteL_MBF;
    WriteF = WriteF_MBF;
    WriteD = WriteD_MBF;
  }
}
