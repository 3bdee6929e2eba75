/*
 * Checks the conversion of raw file bits to numbers and back through ByteOrder, whose slots follow
 * the order chosen with SetOrder. Read slots take the bits as a file read leaves them in memory,
 * and write slots give the bits that are to be stored. A new object starts as LBF, and each test
 * switches the same object between orders to show that the slots change with it. The expected raw
 * values assume a little-endian host.
 */
#include "fileio/byte_order.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

namespace {

// Raw bits as File::ReadShort / ReadLong leave them from the given file bytes.
uint32_t Raw(std::initializer_list<uint8_t> bytes) {
  // Zero first, because a 2-byte list fills only the low half and the rest would otherwise be
  // indeterminate. A list may hold at most 4 bytes.
  uint32_t raw = 0;
  std::memcpy(&raw, bytes.begin(), bytes.size());
  return raw;
}

TEST(ByteOrderTest, ReadsFileBytesInEitherOrder) {
  ByteOrder order;
  EXPECT_EQ(order.variant, LBF);
  // On a little-endian host the bytes 0, 42 form 0x2A00, which is 42 x 256 = 10752.
  EXPECT_EQ(order.ReadUS(Raw({0, 42})), 10752);
  // The 8 is the top byte: 8 x 2^24 = 134217728.
  EXPECT_EQ(order.ReadUL(Raw({0, 0, 0, 8})), 134217728u);
  // Only the first 2 bytes of a 4-byte variable were filled from the file.
  EXPECT_EQ(order.ReadUS(0xDEAD0000u | Raw({0, 42})), 10752);
  // Any of these nonzero values selects the reversed order, even -1, and the variant field keeps
  // the value as it was given.
  for (int32_t variant : {1, 2, -1}) {
    order.SetOrder(variant);
    EXPECT_EQ(order.variant, variant);
    EXPECT_EQ(order.ReadUS(Raw({0, 42})), 42) << variant;
    EXPECT_EQ(order.ReadUS(0xDEAD0000u | Raw({0, 42})), 42) << variant;
    EXPECT_EQ(order.ReadUL(Raw({0, 0, 0, 8})), 8u) << variant;
    EXPECT_EQ(order.ReadUL(Raw({0x12, 0x34, 0x56, 0x78})), 0x12345678u) << variant;
    // The bytes are put in order before the sign is applied: FF FE becomes 0xFFFE, which is -2 as
    // a signed 16-bit value.
    EXPECT_EQ(order.ReadS(Raw({0xFF, 0xFE})), -2) << variant;
    EXPECT_EQ(order.ReadL(Raw({0xFF, 0xFF, 0xFF, 0xFD})), -3) << variant;
  }
  order.SetOrder(0);  // back again
  EXPECT_EQ(order.ReadUS(Raw({0, 42})), 10752);
  EXPECT_EQ(order.ReadS(Raw({0xFE, 0xFF})), -2);
  EXPECT_EQ(order.ReadL(Raw({0xFD, 0xFF, 0xFF, 0xFF})), -3);
}

TEST(ByteOrderTest, WriteSlotsGiveTheRawBitsOfEachVariant) {
  ByteOrder order;
  EXPECT_EQ(order.WriteUS(0x12345678u), 0x5678);  // masked to 16 bits
  EXPECT_EQ(order.WriteS(-2), 0xFFFE);
  EXPECT_EQ(order.WriteUL(0x12345678u), 0x12345678u);
  EXPECT_EQ(order.WriteL(-2), 0xFFFFFFFEu);
  EXPECT_EQ(order.WriteUC(0xAB), 0xAB);
  EXPECT_EQ(order.WriteC(-1), 0xFF);
  EXPECT_EQ(order.ReadUC(0x1FFu), 0xFF);
  // Only the low byte counts: 0x180 leaves 0x80, which is -128 when signed.
  EXPECT_EQ(order.ReadC(0x180u), -128);
  order.SetOrder(MBF);
  // The value is cut to its low 16 bits before the swap: 0x5678 becomes 0x7856, with nothing of
  // 0x1234 in it.
  EXPECT_EQ(order.WriteUS(0x12345678u), 0x7856);
  EXPECT_EQ(order.WriteS(-2), 0xFEFF);
  EXPECT_EQ(order.WriteUL(0x12345678u), 0x78563412u);
  EXPECT_EQ(order.WriteL(-2), 0xFEFFFFFFu);
  EXPECT_EQ(order.WriteUC(0xAB), 0xAB);
  EXPECT_EQ(order.ReadUC(0x1FFu), 0xFF);
  // Every 2- and 4-byte write slot is undone by its read slot.
  for (int32_t variant : {LBF, MBF}) {
    order.SetOrder(variant);
    EXPECT_EQ(order.ReadUS(order.WriteUS(0xBEEF)), 0xBEEF);
    EXPECT_EQ(order.ReadS(order.WriteS(-12345)), -12345);
    EXPECT_EQ(order.ReadUL(order.WriteUL(0xCAFEF00Du)), 0xCAFEF00Du);
    EXPECT_EQ(order.ReadL(order.WriteL(-123456789)), -123456789);
  }
}

TEST(ByteOrderTest, FloatSlotsCarryTheBitsOver) {
  ByteOrder order;
  EXPECT_EQ(order.WriteF(1.0f), 0x3F800000u);
  EXPECT_EQ(order.ReadF(0xC0490FDBu), -3.14159274101257324f);
  EXPECT_EQ(order.WriteD(1.0), 0x3FF0000000000000);
  EXPECT_EQ(order.ReadD(0x4000000000000000), 2.0);
  order.SetOrder(MBF);
  // The four bytes of 0x3F800000 are reversed as a plain bit pattern. The result stays an integer,
  // since the swapped bits do not stand for the same float.
  EXPECT_EQ(order.WriteF(1.0f), 0x0000803Fu);
  EXPECT_EQ(order.ReadF(0x0000803Fu), 1.0f);
  EXPECT_EQ(order.WriteD(1.0), 0);
}

TEST(ByteOrderTest, BigEndianDoubleReadPrintsOncePerCall) {
  ByteOrder order;
  order.SetOrder(MBF);
  const std::string message =
      "ReadD_MBF: Reversal of 8-bytes and conversion to double is not implemented.\n";
  ::testing::internal::CaptureStdout();
  EXPECT_EQ(order.ReadD(0x4000000000000000), 2.0);  // not reversed
  order.ReadD(0);
  // The message appears twice for two calls, so it is not held back after the first one.
  EXPECT_EQ(::testing::internal::GetCapturedStdout(), message + message);
}

}  // namespace
