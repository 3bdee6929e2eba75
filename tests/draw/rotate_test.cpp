// Image::Rotate: the worked 4 x 4 cases, the alpha plane at the same sample
// points, rows wholly outside, and destinations that cannot take the result.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "draw/image.h"

namespace {

// The 4 x 4 source whose pixel at row r, column c holds 10r + c + 1, with
// alpha 100 + the same value.
void MakeSource(Image& image) {
  image.Create(4, 4, IMAGE_16 | IMAGE_ALPHA);
  image.purpose = DRAW_ALPHA;
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      const uint16_t v = static_cast<uint16_t>(10 * r + c + 1);
      std::memcpy(image.pixels + 2 * (4 * r + c), &v, 2);
      image.alpha[4 * r + c] = static_cast<uint8_t>(100 + v);
    }
  }
}

std::vector<uint16_t> Words(const Image& image) {
  std::vector<uint16_t> words(image.PixelCount());
  std::memcpy(words.data(), image.pixels, words.size() * 2);
  return words;
}

TEST(Rotate, WorkedCasesAtZeroAndNinetyDegrees) {
  Image source;
  MakeSource(source);
  struct Case {
    float angle;
    std::vector<uint16_t> rows;
  };
  const Case cases[] = {
      {0.0f, {0, 0, 0, 0, 1, 2, 3, 0, 11, 12, 13, 0, 21, 22, 23, 0}},
      {90.0f, {0, 0, 0, 0, 4, 14, 24, 0, 3, 13, 23, 0, 2, 12, 22, 0}},
  };
  for (const Case& c : cases) {
    Image destination(4, 4, IMAGE_16 | IMAGE_ALPHA);
    std::memset(destination.pixels, 0x77, destination.pixelBytes);
    source.Rotate(destination, c.angle, 1.0f);
    EXPECT_EQ(Words(destination), c.rows) << c.angle;
    EXPECT_EQ(destination.purpose, DRAW_ALPHA);
    // The alpha plane follows the same points; outside is 255.
    for (size_t i = 0; i < 16; ++i) {
      const uint8_t expected = c.rows[i] == 0 ? 255 : static_cast<uint8_t>(100 + c.rows[i]);
      EXPECT_EQ(destination.alpha[i], expected) << c.angle << " at " << i;
    }
  }
}

TEST(Rotate, RowsOutsideTheSourceGetTheOutsideValue) {
  Image source;
  MakeSource(source);
  // Centred on the source, a 12 x 12 destination holds the 4 x 4 picture in
  // its middle; its first and last rows lie wholly outside.
  Image destination(12, 12, IMAGE_16 | IMAGE_ALPHA);
  std::memset(destination.pixels, 0x77, destination.pixelBytes);
  std::memset(destination.alpha, 0x11, destination.alphaBytes);
  source.Rotate(destination, 0.0f, 1.0f);
  const std::vector<uint16_t> words = Words(destination);
  for (int i = 0; i < 12; ++i) {
    EXPECT_EQ(words[i], 0);
    EXPECT_EQ(destination.alpha[i], 255);
    EXPECT_EQ(words[11 * 12 + i], 0);
  }
  // The picture lands in the middle: rows 5 to 8, columns 4 to 6.
  const std::vector<uint16_t> middle(words.begin() + 6 * 12, words.begin() + 7 * 12);
  EXPECT_EQ(middle, (std::vector<uint16_t>{0, 0, 0, 0, 11, 12, 13, 0, 0, 0, 0, 0}));
  EXPECT_EQ(words[8 * 12 + 6], 33);
}

TEST(Rotate, DestinationWithoutAlphaKeepsItsPlanes) {
  Image source;
  MakeSource(source);
  Image destination(4, 4, IMAGE_16);
  delete[] destination.alpha;
  destination.alpha = nullptr;
  destination.alphaBytes = 0;
  source.Rotate(destination, 0.0f, 1.0f);
  EXPECT_EQ(Words(destination)[5], 2);
  EXPECT_EQ(destination.alpha, nullptr);
}

TEST(Rotate, DestinationWithoutAPlaneOfItsSizeIsLeftAlone) {
  Image source;
  MakeSource(source);
  Image none;
  none.width = 4;  // a size but no plane
  none.height = 4;
  source.Rotate(none, 30.0f, 1.0f);
  EXPECT_EQ(none.pixels, nullptr);
  EXPECT_EQ(none.purpose, 0);

  Image oneByte(4, 4, IMAGE_8A | IMAGE_ALPHA);  // 16 bytes, not 16 words
  std::memset(oneByte.pixels, 0x33, oneByte.pixelBytes);
  source.Rotate(oneByte, 0.0f, 1.0f);
  for (size_t i = 0; i < oneByte.pixelBytes; ++i) EXPECT_EQ(oneByte.pixels[i], 0x33);
}

TEST(Rotate, ExtremeScalesStayInsideBothPlanes) {
  Image source;
  MakeSource(source);
  Image destination(9, 7, IMAGE_16 | IMAGE_ALPHA);
  for (float scale : {0.0f, 1e-30f, 1e30f, -1.0f, 0.37f}) {
    for (float angle : {0.0f, 45.0f, 180.0f, -33.3f, 1e9f}) {
      source.Rotate(destination, angle, scale);  // ASan checks every access
    }
  }
  source.Rotate(destination, 0.0f, 0.0f);
  EXPECT_EQ(Words(destination), std::vector<uint16_t>(63, 0));
}

}  // namespace
