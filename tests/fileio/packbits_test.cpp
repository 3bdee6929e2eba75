/*
 * Checks PackBits packing, unpacking and bit expansion against hand-worked packets and seeded
 * random data. The encoder and decoder tests mostly go through two helpers that fill the output
 * with 0xEE, make the call, check that the guard bytes survive and trim the result to the returned
 * length. Comparing whole vectors therefore checks the count as well as the contents.
 */
#include "fileio/packbits.h"

#include <gtest/gtest.h>

#include <vector>

#include "tests/support/test_support.h"

namespace {

using Bytes = std::vector<uint8_t>;

Bytes Encode(const Bytes& in) {
  Bytes out(PackBitsEncodeBound(static_cast<int>(in.size())) + 1, 0xEE);
  int n = PackBitsEncode(in.data(), out.data(), static_cast<int>(in.size()));
  EXPECT_LE(n, PackBitsEncodeBound(static_cast<int>(in.size())));
  EXPECT_EQ(out[out.size() - 1], 0xEE);  // nothing written past the bound
  out.resize(n);
  return out;
}

// The guard check starts at capacity, not at the returned length, so bytes between the two go
// unchecked.
Bytes Decode(const Bytes& in, int capacity) {
  Bytes out(capacity + 16, 0xEE);
  int n = PackBitsDecode(in.data(), out.data(), static_cast<int>(in.size()), capacity);
  for (size_t i = capacity; i < out.size(); ++i) EXPECT_EQ(out[i], 0xEE) << "wrote past " << i;
  out.resize(n);
  return out;
}

// A header byte h, read as signed, announces h + 1 literal bytes when it is not negative, or 1 - h
// copies of the next byte from -1 down to -127. So 200 equal bytes become 0x82 (-126, 127 copies)
// and 0xB8 (-72, 73 copies). Two equal bytes stay literal; three make a run.
TEST(PackBitsTest, EncodesThePacketsOfEachCase) {
  const struct {
    Bytes in;
    Bytes out;
  } cases[] = {
      {{7, 7, 7, 7}, {0xFD, 7}},
      {{1, 2, 3}, {2, 1, 2, 3}},
      {{5, 5, 5}, {0xFE, 5}},
      {{9, 9}, {1, 9, 9}},
      {{0x0A}, {0, 0x0A}},
      {{1, 2, 5, 5, 5, 5}, {1, 1, 2, 0xFD, 5}},
      {Bytes(200, 0x33), {0x82, 0x33, 0xB8, 0x33}},
      {Bytes(128, 4), {0x82, 4, 0, 4}},     // remainder of one: a literal
      {Bytes(129, 4), {0x82, 4, 1, 4, 4}},  // remainder of two: a literal
      {Bytes(130, 4), {0x82, 4, 0xFE, 4}},  // remainder of three: a run
      {{}, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Encode(c.in), c.out) << c.in.size();

  Bytes literals(300);
  for (size_t i = 0; i < literals.size(); ++i) literals[i] = static_cast<uint8_t>(i);
  Bytes encoded = Encode(literals);
  // No neighbours are equal, even where 255 wraps to 0, so the packets hold 127, 127 and 46
  // literals: 300 bytes plus three headers.
  ASSERT_EQ(encoded.size(), 303u);
  EXPECT_EQ(encoded[0], 0x7E);
  EXPECT_EQ(encoded[128], 0x7E);
  EXPECT_EQ(encoded[256], 0x2D);
  EXPECT_EQ(PackBitsEncode(literals.data(), encoded.data(), -5), 0);
}

TEST(PackBitsTest, DecodeInvertsEncodeOnSeededData) {
  testing_support::SeededRandom random(7);
  for (int round = 0; round < 200; ++round) {
    Bytes in(random.Int(0, 700));
    const int alphabet = random.Int(1, 4);  // small alphabets make runs
    for (auto& b : in) b = static_cast<uint8_t>(random.Int(0, alphabet));
    Bytes encoded = Encode(in);
    EXPECT_EQ(Decode(encoded, static_cast<int>(in.size())), in);
    // The extra byte keeps the buffer non-empty when the round drew a length of zero.
    Bytes out(in.size() + 1);
    EXPECT_EQ(PackBitsDecode(encoded.data(), out.data(), static_cast<int>(encoded.size())),
              static_cast<int>(in.size()));
  }
}

// The decoder must accept 128 copies (0x81), one more than the encoder's expected packets use.
TEST(PackBitsTest, DecodeHandlesEveryHeaderAndBadInputSafely) {
  const struct {
    Bytes in;
    int capacity;
    Bytes out;
  } cases[] = {
      {{0x80, 0x00, 0x41}, 10, {0x41}},             // -128 is skipped on its own
      {{0x81, 0x07}, 200, Bytes(128, 7)},           // the longest run
      {{0xFF, 0x07}, 10, {7, 7}},                   // -1: a run of two
      {{0x04, 1, 2}, 10, {1, 2}},                   // literal cut short
      {{0x00, 9, 0xFD}, 10, {9}},                   // run without its byte
      {{0x81, 0x07}, 5, Bytes(5, 7)},               // capacity ends a run
      {{0x03, 1, 2, 3, 4, 0xFE, 8}, 3, {1, 2, 3}},  // capacity ends a literal
      {{}, 10, {}},
  };
  for (const auto& c : cases) EXPECT_EQ(Decode(c.in, c.capacity), c.out);
}

TEST(PackBitsTest, ExpandBitsMostSignificantFirst) {
  const uint8_t in[2] = {0xA5, 0x80};
  uint8_t out[17];
  // Guards the byte after the 16 that two input bytes expand to.
  out[16] = 0xEE;
  EXPECT_EQ(ExpandBits(in, out, 2), 16);
  EXPECT_EQ(Bytes(out, out + 17), (Bytes{1, 0, 1, 0, 0, 1, 0, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0xEE}));
  EXPECT_EQ(ExpandBits(in, out, 0), 0);
}

}  // namespace
