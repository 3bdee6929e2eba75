// Image: plane sizes, pixel access, conversion and preparation for both
// screen layouts, and the cases where a plane is too small for a pass.
#include "draw/image.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <limits>
#include <vector>

#include "core/pixel_layout.h"

namespace {

// Copies the two bytes out because the plane is a byte array, which need not be aligned for 16-bit
// reads. The index counts words, not bytes, and is not checked: the plane must hold at least 2 *
// index + 2 bytes.
uint16_t Word(const Image& image, int index) {
  uint16_t w;
  std::memcpy(&w, image.pixels + 2 * index, 2);
  return w;
}

// A freshly read 24-bit image as the TIFF reader leaves it: RGB bytes and,
// when `alphaValues` is given, an alpha plane with IMAGE_ALPHA set.
void MakeRead(Image& image, const std::vector<std::array<uint8_t, 3>>& rgb,
              const std::vector<uint8_t>* alphaValues) {
  const int n = static_cast<int>(rgb.size());
  // The image is one row of n pixels, so a pixel's index is also its x. Create makes an alpha
  // plane even without IMAGE_ALPHA; the flag alone tells later passes whether that plane holds
  // values that count.
  image.Create(n, 1, static_cast<uint8_t>(IMAGE_24 | (alphaValues ? IMAGE_ALPHA : 0)));
  for (int i = 0; i < n; ++i) std::memcpy(image.pixels + 3 * i, rgb[i].data(), 3);
  // Copies n bytes, so alphaValues needs at least one entry for each pixel of rgb.
  if (alphaValues) std::memcpy(image.alpha, alphaValues->data(), n);
}

class ImageTest : public ::testing::Test {
 protected:
  // The pixel layout is shared by the whole program and some tests switch it to 5-5-5, so each
  // test starts by putting 5-6-5 back.
  void SetUp() override { SetPixelLayout(0xF800, 0x07E0, 0x001F); }
};

TEST_F(ImageTest, CreateSizesPlanesByTheFirstFormatBit) {
  struct Case {
    uint8_t flags;
    size_t bytesPerPixel;
  };
  const Case cases[] = {
      {IMAGE_8A, 1},
      {IMAGE_8A | IMAGE_EXTRA, 2},
      {IMAGE_8B, 1},
      {IMAGE_8B | IMAGE_EXTRA, 2},
      {IMAGE_16, 2},
      {IMAGE_16 | IMAGE_EXTRA, 3},
      {IMAGE_24, 3},
      {IMAGE_24 | IMAGE_EXTRA, 4},
      {IMAGE_ALPHA, 0},
      {IMAGE_8A | IMAGE_24, 1},  // the first format bit wins
      {IMAGE_16 | IMAGE_24 | IMAGE_ALPHA, 2},
  };
  for (const Case& c : cases) {
    Image image(5, 3, c.flags);
    SCOPED_TRACE(static_cast<int>(c.flags));
    // 15 is the 5 x 3 pixel count: IMAGE_16 with IMAGE_EXTRA takes 3 bytes a pixel, hence 45
    // bytes. IMAGE_ALPHA alone names no pixel format, so it gives no pixel plane at all.
    EXPECT_EQ(image.pixelBytes, 15 * c.bytesPerPixel);
    EXPECT_EQ(image.pixels != nullptr, c.bytesPerPixel > 0);
    // Any nonzero flags byte brings an alpha plane, IMAGE_ALPHA or not.
    ASSERT_NE(image.alpha, nullptr);
    EXPECT_EQ(image.alphaBytes, 15u);
    EXPECT_EQ(image.width, 5);
    EXPECT_EQ(image.height, 3);
    EXPECT_EQ(image.flags, c.flags);
    EXPECT_EQ(image.purpose, 0);
    EXPECT_EQ(image.unprepared, 1);
  }
}

TEST_F(ImageTest, CreateWithFlagsZeroKeepsTheAlphaPlane) {
  Image image(4, 4, IMAGE_16);
  uint8_t* oldAlpha = image.alpha;
  // Flags 0 drop the pixel plane but leave the alpha pointer as it was, so the plane still has the
  // size made for 4 x 4, not 2 x 2.
  image.Create(2, 2, 0);
  EXPECT_EQ(image.alpha, oldAlpha);
  EXPECT_EQ(image.pixels, nullptr);
  EXPECT_EQ(image.flags, 0);
}

TEST_F(ImageTest, ImpossibleSizesMakeAnEmptyImage) {
  // The overflow edge included: INT_MAX squared times 3 or 4 bytes does not fit
  // 64 bits, so it must be refused before it is multiplied (UBSan checks).
  constexpr int32_t kMax = std::numeric_limits<int32_t>::max();
  constexpr int32_t kMin = std::numeric_limits<int32_t>::min();
  // Each side has to be checked by itself, since -5 x -5 has a harmless-looking product of 25. The
  // last two pairs sit just above the largest 32-bit count: 46341 squared is 2147488281 and 2 *
  // 1073741824 is 2147483648, against a limit of 2147483647.
  const int32_t sizes[][2] = {{-1, 4},        {4, -1},          {-5, -5},     {65536, 65536},
                              {kMax, 2},      {kMax, kMax},     {kMin, kMin}, {kMax, kMin},
                              {46341, 46341}, {2, kMax / 2 + 1}};
  for (const uint8_t flags : {uint8_t{IMAGE_16 | IMAGE_ALPHA}, uint8_t{IMAGE_24},
                              uint8_t{IMAGE_24 | IMAGE_EXTRA}, uint8_t{IMAGE_8A}})
    for (const auto& s : sizes) {
      SCOPED_TRACE(testing::Message() << s[0] << " x " << s[1] << " flags " << int{flags});
      // Starting from a real 8 x 8 image shows that a refused size also discards the old planes
      // and dimensions instead of leaving them in place.
      Image image(8, 8, IMAGE_16 | IMAGE_ALPHA);
      image.Create(s[0], s[1], flags);
      EXPECT_EQ(image.pixels, nullptr);
      EXPECT_EQ(image.alpha, nullptr);
      EXPECT_EQ(image.width, 0);
      EXPECT_EQ(image.height, 0);
      image.Fill(31, 63, 31);  // accepted, touches nothing
      image.Prepare(DRAW_ALPHA);
      EXPECT_EQ(image.pixels, nullptr);
    }
}

TEST_F(ImageTest, CreateBlankByPurpose) {
  Image plain;
  plain.CreateBlank(3, 2, DRAW_PLAIN);
  EXPECT_EQ(plain.flags, IMAGE_16);
  EXPECT_EQ(plain.purpose, DRAW_PLAIN);
  // A blank image is already in the form its routine draws, so it counts as prepared without a
  // call to Prepare.
  EXPECT_EQ(plain.unprepared, 0);
  for (int i = 0; i < 6; ++i) EXPECT_EQ(Word(plain, i), 0);

  for (int purpose : {DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE}) {
    Image image;
    image.CreateBlank(3, 2, purpose);
    EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_ALPHA);
    ASSERT_NE(image.alpha, nullptr);
    EXPECT_EQ(image.purpose, purpose);
  }

  Image other;
  // Purpose 7 gets no planes, yet it is still recorded and the image still counts as prepared.
  other.CreateBlank(3, 2, 7);
  EXPECT_EQ(other.pixels, nullptr);
  EXPECT_EQ(other.alpha, nullptr);
  EXPECT_EQ(other.purpose, 7);
  EXPECT_EQ(other.unprepared, 0);
}

TEST_F(ImageTest, FillAddsChannelsUnmasked) {
  Image image(2, 2, IMAGE_16);
  struct Case {
    int r, g, b;
    uint16_t word;
  };
  // Fill shifts each channel into place and adds them up without limiting them first: (1, 2, 3)
  // gives 2048 + 64 + 3 = 0x0843.
  const Case cases[] = {
      {31, 63, 31, 0xFFFF},
      {32, 0, 0, 0x0000},  // 65536 truncated to 16 bits
      {0, 64, 0, 0x0800},  // green runs into red
      {1, 2, 3, 0x0843},
  };
  for (const Case& c : cases) {
    image.Fill(c.r, c.g, c.b);
    for (int i = 0; i < 4; ++i) EXPECT_EQ(Word(image, i), c.word) << c.r << "," << c.g;
  }
}

TEST_F(ImageTest, SetPixelAndGetPixelKeepToTheImage) {
  Image image(3, 2, IMAGE_16);
  image.Fill(0, 0, 0);
  image.SetPixel(2, 1, 17, 40, 9);
  int r, g, b;
  image.GetPixel(2, 1, r, g, b);
  EXPECT_EQ(r, 17);
  EXPECT_EQ(g, 40);
  EXPECT_EQ(b, 9);
  // Pixel (2, 1) of a 3-wide image is word 1 * 3 + 2 = 5, the last one.
  EXPECT_EQ(Word(image, 5), (17 << 11) | (40 << 5) | 9);

  const int outside[][2] = {{-1, 0}, {3, 0}, {0, -1}, {0, 2}};
  for (const auto& p : outside) {
    image.SetPixel(p[0], p[1], 31, 63, 31);
    // The 99s make sure that GetPixel really writes zeros for a position outside, and does not
    // just leave the arguments alone.
    r = g = b = 99;
    image.GetPixel(p[0], p[1], r, g, b);
    EXPECT_EQ(r + g + b, 0);
  }
  // Catches a wrapped write: without a check on x, position (3, 0) would land on word 3, which
  // belongs to pixel (0, 1).
  for (int i = 0; i < 5; ++i) EXPECT_EQ(Word(image, i), 0);

  // 5-5-5: the same call unpacks with the other masks.
  SetPixelLayout(0x7C00, 0x03E0, 0x001F);
  image.SetPixel(0, 0, 31, 31, 31);
  EXPECT_EQ(Word(image, 0), 0x7FFF);
  image.GetPixel(0, 0, r, g, b);
  // Under the 5-6-5 mask the same word 0x7FFF would give a green of 63, so 31 shows that the new
  // layout is in use.
  EXPECT_EQ(g, 31);
}

TEST_F(ImageTest, OneBytePlanesAreNeverPassedAsWords) {
  for (uint8_t format : {IMAGE_8A, IMAGE_8B}) {
    // The plane has 25 bytes, while 25 words would need 50. Pixel (4, 4) taken as a word would be
    // bytes 48 and 49, well past the end.
    Image image(5, 5, static_cast<uint8_t>(format | IMAGE_ALPHA));
    std::memset(image.pixels, 0xAB, image.pixelBytes);
    image.Fill(31, 63, 31);
    image.SetPixel(4, 4, 31, 63, 31);
    int r = 1, g = 1, b = 1;
    image.GetPixel(4, 4, r, g, b);
    EXPECT_EQ(r + g + b, 0);
    for (size_t i = 0; i < image.pixelBytes; ++i) ASSERT_EQ(image.pixels[i], 0xAB);
  }
  // Prepare relabels a one-byte format as 16-bit; the passes that follow
  // must still not treat the 25-byte plane as 25 words (ASan checks this).
  for (int purpose : {DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE}) {
    Image image(5, 5, IMAGE_8A | IMAGE_ALPHA);
    image.Prepare(purpose);
    EXPECT_EQ(image.flags & (IMAGE_8A | IMAGE_16), IMAGE_16);
    // No values are compared from here on; what counts is that these calls stay within the memory
    // they own.
    image.Fill(1, 1, 1);
    Image blank;
    blank.CreateBlank(5, 5, 9);
  }
}

TEST_F(ImageTest, ConvertKeepsTheTopBitsOfEachChannel) {
  Image image;
  // In 5-6-5 red and blue lose three bits and green two, so (8, 4, 8) is the darkest colour that
  // leaves 1 in every channel, 0x0821, and (7, 3, 7) becomes 0. Green 128 becomes 32, stored as
  // 0x0400.
  MakeRead(image, {{255, 255, 255}, {8, 4, 8}, {7, 3, 7}, {255, 0, 0}, {0, 128, 0}}, nullptr);
  image.Convert(IMAGE_16);
  EXPECT_EQ(image.flags, IMAGE_16);
  EXPECT_EQ(image.pixelBytes, 10u);
  EXPECT_EQ(Word(image, 0), 0xFFFF);
  EXPECT_EQ(Word(image, 1), 0x0821);
  EXPECT_EQ(Word(image, 2), 0x0000);
  EXPECT_EQ(Word(image, 3), 0xF800);
  EXPECT_EQ(Word(image, 4), 0x0400);

  SetPixelLayout(0x7C00, 0x03E0, 0x001F);
  Image other;
  // Green also loses three bits here: 128 becomes 16, stored as 0x0200, and it takes 8 instead of
  // 4 to reach 1.
  MakeRead(other, {{255, 255, 255}, {8, 8, 8}, {0, 128, 0}}, nullptr);
  other.Convert(IMAGE_16 | IMAGE_EXTRA);  // the plane gets 3 bytes a pixel, words are written
  EXPECT_EQ(other.pixelBytes, 9u);
  EXPECT_EQ(other.flags, IMAGE_16);  // only the format bit is taken from the target
  EXPECT_EQ(Word(other, 0), 0x7FFF);
  EXPECT_EQ(Word(other, 1), 0x0421);
  EXPECT_EQ(Word(other, 2), 0x0200);
}

TEST_F(ImageTest, ConvertRelabelsWithoutConverting) {
  // With both format bits set the 16-bit one wins, so Convert finds nothing to do on the pixels
  // and only swaps the format bits. The alpha and extra flags pass through.
  Image image(2, 2, IMAGE_16 | IMAGE_24 | IMAGE_ALPHA | IMAGE_EXTRA);
  uint8_t* plane = image.pixels;
  image.Convert(IMAGE_24);  // a 16-bit image: nothing to convert
  EXPECT_EQ(image.pixels, plane);
  EXPECT_EQ(image.flags, IMAGE_24 | IMAGE_ALPHA | IMAGE_EXTRA);
  image.Convert(0);  // no target format: the image's format bit just goes
  EXPECT_EQ(image.flags, IMAGE_ALPHA | IMAGE_EXTRA);
}

TEST_F(ImageTest, PrepareMaskedFoldsAlphaIntoZero) {
  const std::vector<uint8_t> alpha = {255, 0, 255, 1, 255};
  Image image;
  // Word 0 is what marks a transparent pixel after this pass, so an opaque pixel whose colour
  // converts to 0 has to be stored as 1 or it would vanish. The first pixel converts as 200 >> 3 =
  // 25, 100 >> 2 = 25 and 50 >> 3 = 6.
  MakeRead(image, {{200, 100, 50}, {200, 100, 50}, {0, 0, 0}, {7, 3, 7}, {255, 255, 255}}, &alpha);
  image.Prepare(DRAW_MASKED);
  EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_MASKED);
  // Transparency now lives in the words, so the alpha plane is released.
  EXPECT_EQ(image.alpha, nullptr);
  EXPECT_EQ(image.purpose, DRAW_MASKED);
  EXPECT_EQ(image.unprepared, 0);
  EXPECT_EQ(Word(image, 0), (25 << 11) | (25 << 5) | 6);
  EXPECT_EQ(Word(image, 1), 0);  // transparent
  EXPECT_EQ(Word(image, 2), 1);  // opaque black
  EXPECT_EQ(Word(image, 3), 1);  // too dark for 16 bits, any nonzero alpha is opaque
  EXPECT_EQ(Word(image, 4), 0xFFFF);

  // Without IMAGE_ALPHA there is nothing to fold in: black stays 0, IMAGE_MASKED is not set and
  // the unused alpha plane is kept.
  Image noAlpha;
  MakeRead(noAlpha, {{0, 0, 0}, {255, 255, 255}}, nullptr);
  uint8_t* plane = noAlpha.alpha;
  noAlpha.Prepare(DRAW_MASKED);
  EXPECT_EQ(noAlpha.flags, IMAGE_16);
  EXPECT_EQ(noAlpha.alpha, plane);
  EXPECT_EQ(Word(noAlpha, 0), 0);  // stays transparent
}

TEST_F(ImageTest, PrepareAlphaFromTheAlphaPlane) {
  const std::vector<uint8_t> alpha = {255, 255, 128, 0};
  Image image;
  MakeRead(image, {{255, 255, 255}, {8, 4, 8}, {255, 255, 255}, {255, 255, 255}}, &alpha);
  // Colours are scaled by alpha ahead of drawing and the plane is inverted to 255 - alpha, the
  // share of the background that remains. For alpha 128, 31 * 128 >> 8 = 15, 63 * 128 >> 8 = 31
  // and the stored byte is 127.
  image.Prepare(DRAW_ALPHA);
  EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_ALPHA);
  // Alpha 255 scales by 255/256: every nonzero channel drops by one step.
  EXPECT_EQ(Word(image, 0), (30 << 11) | (62 << 5) | 30);
  // Each channel is 1 after conversion, and 1 * 255 >> 8 is 0: the pixel turns black but stays
  // opaque, with a stored alpha of 0.
  EXPECT_EQ(Word(image, 1), 0);
  EXPECT_EQ(Word(image, 2), (15 << 11) | (31 << 5) | 15);
  EXPECT_EQ(Word(image, 3), 0);
  EXPECT_EQ(image.alpha[0], 0);
  EXPECT_EQ(image.alpha[1], 0);
  EXPECT_EQ(image.alpha[2], 127);
  EXPECT_EQ(image.alpha[3], 255);
}

TEST_F(ImageTest, PrepareAlphaFromBrightnessInBothLayouts) {
  struct Case {
    int32_t r, g, b;
    uint8_t white;  // alpha made from white
    uint16_t scaledWhite;
  };
  // With no alpha given, it comes from the converted channels, so the layout matters. White sums
  // to 31 + 63 + 31 = 125 in 5-6-5 and 93 in 5-5-5; 166 and 124 agree with four thirds of those
  // sums, rounded down. White is then scaled by that alpha: 31 * 166 >> 8 = 20, 63 * 166 >> 8 = 40
  // and 31 * 124 >> 8 = 15.
  const Case layouts[] = {
      {0xF800, 0x07E0, 0x001F, 166, (20 << 11) | (40 << 5) | 20},
      {0x7C00, 0x03E0, 0x001F, 124, (15 << 10) | (15 << 5) | 15},
  };
  for (const Case& c : layouts) {
    SetPixelLayout(c.r, c.g, c.b);
    Image image;
    MakeRead(image, {{255, 255, 255}, {0, 0, 0}}, nullptr);
    image.Prepare(DRAW_ADDITIVE);
    EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_ALPHA);
    EXPECT_EQ(Word(image, 0), c.scaledWhite);
    EXPECT_EQ(image.alpha[0], 255 - c.white);
    EXPECT_EQ(Word(image, 1), 0);
    EXPECT_EQ(image.alpha[1], 255);
  }
}

TEST_F(ImageTest, PrepareAlphaOn24BitPlanes) {
  const std::vector<uint8_t> alpha = {128, 255};
  Image image;
  MakeRead(image, {{200, 100, 3}, {255, 0, 9}}, &alpha);
  // Called directly, without the conversion Prepare makes first, so the pass works on the colour
  // bytes in place: 200 * 128 >> 8 = 100 and 3 * 128 >> 8 = 1.
  image.PrepareAlpha();
  EXPECT_EQ(image.pixels[0], 100);
  EXPECT_EQ(image.pixels[1], 50);
  EXPECT_EQ(image.pixels[2], 1);
  EXPECT_EQ(image.pixels[3], 254);
  EXPECT_EQ(image.pixels[5], 8);
  EXPECT_EQ(image.alpha[0], 127);
  EXPECT_EQ(image.alpha[1], 0);

  Image fromColour;
  // On bytes the alpha is the plain mean, (90 + 60 + 30) / 3 = 60. The colours become 21, 14 and
  // 7, and the stored alpha is 255 - 60 = 195.
  MakeRead(fromColour, {{90, 60, 30}}, nullptr);  // a = 60
  fromColour.PrepareAlpha();
  EXPECT_EQ(fromColour.flags, IMAGE_24 | IMAGE_ALPHA);
  EXPECT_EQ(fromColour.pixels[0], 90 * 60 >> 8);
  EXPECT_EQ(fromColour.pixels[1], 60 * 60 >> 8);
  EXPECT_EQ(fromColour.pixels[2], 30 * 60 >> 8);
  EXPECT_EQ(fromColour.alpha[0], 195);
}

TEST_F(ImageTest, PreparePlainOnlyConverts) {
  const std::vector<uint8_t> alpha = {7, 9};
  Image image;
  MakeRead(image, {{255, 255, 255}, {0, 0, 0}}, &alpha);
  uint8_t* plane = image.alpha;
  image.Prepare(DRAW_PLAIN);
  EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_ALPHA);
  EXPECT_EQ(image.alpha, plane);
  // Still 7, not 248: a plain image's alpha plane is neither inverted nor released.
  EXPECT_EQ(image.alpha[0], 7);
  EXPECT_EQ(Word(image, 0), 0xFFFF);
  EXPECT_EQ(image.purpose, DRAW_PLAIN);
  EXPECT_EQ(image.unprepared, 0);
}

}  // namespace

namespace {

// This test is outside the fixture, so it sets the layout itself. With no planes, Prepare still
// sets format, purpose and state. Alpha and additive images therefore end up with IMAGE_ALPHA set
// and a null alpha pointer, so the flag alone does not prove that a plane exists.
TEST(ImageEmpty, PrepareOnAnEmptyImageOnlySetsTheFlags) {
  SetPixelLayout(0xF800, 0x07E0, 0x001F);
  const std::pair<int, uint8_t> cases[] = {{DRAW_PLAIN, IMAGE_16},
                                           {DRAW_MASKED, IMAGE_16},
                                           {DRAW_ALPHA, IMAGE_16 | IMAGE_ALPHA},
                                           {DRAW_ADDITIVE, IMAGE_16 | IMAGE_ALPHA}};
  for (const auto& c : cases) {
    Image image;
    image.Prepare(c.first);
    EXPECT_EQ(image.flags, c.second) << c.first;
    EXPECT_EQ(image.pixels, nullptr);
    EXPECT_EQ(image.alpha, nullptr);
    EXPECT_EQ(image.purpose, c.first);
    EXPECT_EQ(image.unprepared, 0);
  }
}

}  // namespace
