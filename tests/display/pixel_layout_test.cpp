/*
 * Checks how a colour mask is turned into a shift and a bit count, and that SetPixelLayout leaves
 * the masks and the values worked out from them in globals.
 */
#include "core/pixel_layout.h"

#include <gtest/gtest.h>

struct MaskCase {
  int32_t mask;
  int32_t shift;
  int32_t bits;
};

TEST(PixelLayoutTest, MaskShiftAndMaskBits) {
  const MaskCase cases[] = {
      {0xF800, 11, 5},
      {0x07E0, 5, 6},
      {0x001F, 0, 5},
      {0x7C00, 10, 5},
      {0x03E0, 5, 5},
      {0x0001, 0, 1},
      {0x0F0F, 0, 12},  // not contiguous: from the lowest to the highest set bit
      {static_cast<int32_t>(0x80000000u), 31, 1},
      {static_cast<int32_t>(0xFF000000u), 24, 8},
      {0, 0, 0},  // a zero mask ends at once
  };
  for (const MaskCase& c : cases) {
    SCOPED_TRACE(c.mask);
    EXPECT_EQ(MaskShift(c.mask), c.shift);
    EXPECT_EQ(MaskBits(c.mask), c.bits);
  }
}

TEST(PixelLayoutTest, SetPixelLayoutPublishesAllNineValues) {
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  EXPECT_EQ(RedMask, 0xF800);
  EXPECT_EQ(GreenMask, 0x07E0);
  EXPECT_EQ(BlueMask, 0x001F);
  EXPECT_EQ(RedShift, 11);
  EXPECT_EQ(GreenShift, 5);
  EXPECT_EQ(BlueShift, 0);
  EXPECT_EQ(RedBits, 5);
  EXPECT_EQ(GreenBits, 6);
  EXPECT_EQ(BlueBits, 5);

  // Set over the first layout: red's shift must drop from 11 to 10 and green must narrow from six
  // bits to five, so values left from the first call would show.
  SetPixelLayout(0x7C00, 0x03E0, 0x001F);
  EXPECT_EQ(RedShift, 10);
  EXPECT_EQ(GreenShift, 5);
  EXPECT_EQ(GreenBits, 5);
}
