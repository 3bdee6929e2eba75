// Clipping, the per-pixel rules of the image routines, tiles, boxes, pixels,
// the drawing colour and the saturation table, on a back buffer of our own.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/image.h"
#include "tests/draw/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

using draw_testing::ScreenTest;

// A prepared-looking 16-bit image of the purpose, pixel i holding words[i]
// (or i + 1), alpha byte i holding alphas[i] (or 0, opaque).
void MakeImage(Image& image, int32_t w, int32_t h, uint8_t purpose,
               const std::vector<uint16_t>& words = {}, const std::vector<uint8_t>& alphas = {}) {
  image.Create(w, h, static_cast<uint8_t>(IMAGE_16 | IMAGE_ALPHA));
  image.purpose = purpose;
  for (int32_t i = 0; i < w * h; ++i) {
    const uint16_t word = words.empty() ? static_cast<uint16_t>(i + 1) : words[i];
    std::memcpy(image.pixels + 2 * i, &word, 2);
    image.alpha[i] = alphas.empty() ? 0 : alphas[i];
  }
}

TEST_F(ScreenTest, ClipGivesOffsetsAndVisibleSize) {
  Image image(10, 10, IMAGE_16);
  struct Case {
    int32_t x, y;
    bool visible;
    int32_t dest, src, w, h;
  };
  const Case cases[] = {
      {-3, 5, true, 5 * 800, 3, 7, 10},    {795, 0, true, 795, 0, 5, 10},
      {800, 0, false, 0, 0, 0, 0},         {-10, 0, false, 0, 0, 0, 0},
      {0, -2, true, 0, 20, 10, 8},         {0, 395, true, 395 * 800, 0, 10, 5},
      {0, 400, false, 0, 0, 0, 0},         {0, -10, false, 0, 0, 0, 0},
      {-9, -9, true, 0, 99, 1, 1},         {799, 399, true, 399 * 800 + 799, 0, 1, 1},
      {-2147483647, 0, false, 0, 0, 0, 0}, {2147483647, 0, false, 0, 0, 0, 0},
  };
  for (const Case& c : cases) {
    int32_t d = -1, s = -1, w = -1, h = -1;
    EXPECT_EQ(Zorvo.Clip(c.x, c.y, &image, d, s, w, h), c.visible) << c.x << "," << c.y;
    if (!c.visible) continue;
    EXPECT_EQ(d, c.dest) << c.x << "," << c.y;
    EXPECT_EQ(s, c.src) << c.x << "," << c.y;
    EXPECT_EQ(w, c.w) << c.x << "," << c.y;
    EXPECT_EQ(h, c.h) << c.x << "," << c.y;
  }

  // An inner clip rectangle: d = max(y, T) * P + max(x, L).
  Zorvo.SetClip(100, 50, 199, 149);
  int32_t d, s, w, h;
  ASSERT_TRUE(Zorvo.Clip(95, 145, &image, d, s, w, h));
  EXPECT_EQ(d, 145 * 800 + 100);
  EXPECT_EQ(s, 5);
  EXPECT_EQ(w, 5);
  EXPECT_EQ(h, 5);
  EXPECT_FALSE(Zorvo.Clip(200, 100, &image, d, s, w, h));
}

// Whether the screen holds exactly what a plain iw x ih image (pixel i = i + 1)
// drawn at (x, y) under the clip rectangle (l, t, r, b) leaves on a screen
// filled with 0x1234: each image pixel inside both the clip rectangle and the
// buffer, nothing else.
::testing::AssertionResult OnlyVisiblePixelsDrawn(ScreenTest& screen, int32_t x, int32_t y,
                                                  int32_t iw, int32_t ih, int32_t l, int32_t t,
                                                  int32_t r, int32_t b) {
  if (!screen.GuardsIntact()) return ::testing::AssertionFailure() << "guard words written";
  for (int32_t py = 0; py < Zorvo.height; ++py) {
    for (int32_t px = 0; px < Zorvo.width; ++px) {
      const int32_t i = px - x, j = py - y;
      const bool drawn =
          px >= l && px <= r && py >= t && py <= b && i >= 0 && i < iw && j >= 0 && j < ih;
      const uint16_t expected = drawn ? static_cast<uint16_t>(j * iw + i + 1) : 0x1234;
      if (screen.At(px, py) != expected) {
        return ::testing::AssertionFailure() << "at " << px << "," << py << ": " << screen.At(px, py)
                                             << " instead of " << expected;
      }
    }
  }
  return ::testing::AssertionSuccess();
}

// Every routine against a model of what it should leave: at random positions
// and clip rectangles (some reaching past the buffer), each image pixel that
// lands inside both the clip rectangle and the buffer is drawn, nothing else.
TEST_F(ScreenTest, ImageRoutinesDrawExactlyTheVisiblePixels) {
  testing_support::SeededRandom random(7);
  const int32_t W = 37, H = 23;
  for (int trial = 0; trial < 200; ++trial) {
    UseScreen(W, H, 0x1234);
    const int32_t iw = random.Int(1, 50), ih = random.Int(1, 30);
    Image image;
    MakeImage(image, iw, ih, DRAW_PLAIN);
    const int32_t x = random.Int(-55, 45), y = random.Int(-35, 30);
    int32_t l = random.Int(-10, 30), t = random.Int(-10, 20);
    int32_t r = random.Int(l - 2, 50), b = random.Int(t - 2, 30);
    Zorvo.SetClip(l, t, r, b);
    ASSERT_EQ(DrawPlain(x, y, &image), 1);
    ASSERT_TRUE(OnlyVisiblePixelsDrawn(*this, x, y, iw, ih, l, t, r, b)) << "trial " << trial;
  }
}

// A plain image drawn whole takes a shorter way than a clipped one: at each
// edge of the clip rectangle, and of the buffer where the clip rectangle
// reaches past it, the last position drawn whole and the first one clipped.
TEST_F(ScreenTest, PlainImagesAtTheEdgesOfTheClipAndTheBuffer) {
  const int32_t W = 37, H = 23, iw = 5, ih = 4;
  struct Clip {
    int32_t l, t, r, b;
  };
  const Clip clips[] = {{0, 0, W - 1, H - 1}, {-10, -8, W + 20, H + 9}, {3, 2, 20, 15}};
  for (const Clip& c : clips) {
    // The rectangle that can be drawn on.
    const int32_t l = std::max(c.l, 0), t = std::max(c.t, 0);
    const int32_t r = std::min(c.r, W - 1), b = std::min(c.b, H - 1);
    for (int32_t x : {l - 1, l, r - iw + 1, r - iw + 2}) {
      for (int32_t y : {t - 1, t, b - ih + 1, b - ih + 2}) {
        UseScreen(W, H, 0x1234);
        Zorvo.SetClip(c.l, c.t, c.r, c.b);
        Image image;
        MakeImage(image, iw, ih, DRAW_PLAIN);
        ASSERT_EQ(DrawPlain(x, y, &image), 1);
        ASSERT_TRUE(OnlyVisiblePixelsDrawn(*this, x, y, iw, ih, c.l, c.t, c.r, c.b))
            << "clip " << c.l << "," << c.t << "," << c.r << "," << c.b << " at " << x << "," << y;
      }
    }
  }
}

TEST_F(ScreenTest, PerPixelRules) {
  UseScreen(8, 1);
  struct Case {
    const char* what;
    uint8_t purpose;
    uint16_t dest, source;
    uint8_t alpha;
    uint16_t result;
  };
  const uint16_t white = 0xFFFF;
  const Case cases[] = {
      {"masked 1 is drawn", DRAW_MASKED, 0x1234, 1, 0, 1},
      {"masked 0 is skipped", DRAW_MASKED, 0x1234, 0, 0, 0x1234},
      {"alpha 0 copies", DRAW_ALPHA, 0xFFFF, 0x1234, 0, 0x1234},
      {"alpha 255 keeps", DRAW_ALPHA, 0x1234, 0x4321, 255, 0x1234},
      {"alpha 128 halves then adds", DRAW_ALPHA, white, 0x0821, 128,
       static_cast<uint16_t>(((15 << 11) | (31 << 5) | 15) + 0x0821)},
      {"alpha 128 rounds down", DRAW_ALPHA, (3 << 11) | (5 << 5) | 7, 0, 128,
       (1 << 11) | (2 << 5) | 3},
      {"additive white on white", DRAW_ADDITIVE, white, white, 0, white},
      {"additive red saturates", DRAW_ADDITIVE, (20 << 11) | (3 << 5) | 4,
       (20 << 11) | (10 << 5) | 5, 0, (31 << 11) | (13 << 5) | 9},
      {"additive alpha 255 keeps", DRAW_ADDITIVE, 0x0001, 0x0001, 255, 0x0001},
      {"additive zero source keeps", DRAW_ADDITIVE, 0x0841, 0, 0, 0x0841},
  };
  for (const Case& c : cases) {
    At(0, 0) = c.dest;
    At(1, 0) = 0x5555;
    Image image;
    MakeImage(image, 1, 1, c.purpose, {c.source}, {c.alpha});
    ImageRoutine routine = c.purpose == DRAW_MASKED  ? Zorvo.maskedRoutine
                           : c.purpose == DRAW_ALPHA ? Zorvo.alphaRoutine
                                                     : Zorvo.additiveRoutine;
    EXPECT_EQ(routine(0, 0, &image), 1) << c.what;
    EXPECT_EQ(At(0, 0), c.result) << c.what;
    EXPECT_EQ(At(1, 0), 0x5555) << c.what;
  }
}

TEST_F(ScreenTest, AdditiveSaturatesPerChannelIn555) {
  SetPixelLayout(0x7C00, 0x03E0, 0x001F);
  UseScreen(2, 1, (20 << 10) | (30 << 5) | 1);
  Image image;
  MakeImage(image, 1, 1, DRAW_ADDITIVE, {(20 << 10) | (1 << 5) | 30});
  DrawAdditive(0, 0, &image);
  EXPECT_EQ(At(0, 0), (31 << 10) | (31 << 5) | 31);
}

TEST_F(ScreenTest, ImagesWithoutPlanesOrOutsideDrawNothing) {
  UseScreen(16, 16, 0x0F0F);
  Image empty;
  empty.purpose = DRAW_PLAIN;
  EXPECT_EQ(DrawPlain(0, 0, &empty), 1);
  Image noAlpha;
  noAlpha.CreateBlank(4, 4, DRAW_ALPHA);
  delete[] noAlpha.alpha;
  noAlpha.alpha = nullptr;
  noAlpha.alphaBytes = 0;
  EXPECT_EQ(DrawAlpha(0, 0, &noAlpha), 1);
  noAlpha.purpose = DRAW_ADDITIVE;
  EXPECT_EQ(DrawAdditive(0, 0, &noAlpha), 1);
  // A plane too short for words (a one-byte format) is not read.
  Image oneByte(4, 4, IMAGE_8A);
  oneByte.purpose = DRAW_MASKED;
  EXPECT_EQ(DrawMasked(0, 0, &oneByte), 1);
  oneByte.purpose = DRAW_PLAIN;
  EXPECT_EQ(DrawPlain(0, 0, &oneByte), 1);
  Image image;
  MakeImage(image, 4, 4, DRAW_MASKED);
  EXPECT_EQ(DrawMasked(16, 0, &image), 1);
  EXPECT_EQ(DrawMasked(0, -4, &image), 1);
  EXPECT_EQ(Pixels(), std::vector<uint16_t>(256, 0x0F0F));
  EXPECT_EQ(Zorvo.status, 0);
}

TEST_F(ScreenTest, DrawTiledCallsThePlainSlotOverTheScreen) {
  static std::vector<std::pair<int32_t, int32_t>> calls;
  Zorvo.plainRoutine = [](int32_t x, int32_t y, Image*) -> int32_t {
    calls.emplace_back(x, y);
    return 1;
  };
  Image tile(32, 32, IMAGE_16);
  struct Case {
    int32_t x, y;
    size_t columns, rows;
    int32_t firstX, firstY;
  };
  const Case cases[] = {
      {0, 0, 26, 13, 0, 0},    {-32, 0, 27, 13, -32, 0}, {10, 0, 26, 13, -10, 0},
      {0, -5, 26, 14, 0, -27}, {64, 40, 26, 13, 0, -8},
  };
  for (const Case& c : cases) {
    calls.clear();
    EXPECT_EQ(Zorvo.DrawTiled(c.x, c.y, &tile), 1);
    ASSERT_EQ(calls.size(), c.columns * c.rows) << c.x << "," << c.y;
    EXPECT_EQ(calls.front(), std::make_pair(c.firstX, c.firstY));
    EXPECT_EQ(calls[1].first, c.firstX + 32);  // columns within a row first
    EXPECT_EQ(calls[c.columns].second, c.firstY + 32);
  }
  calls.clear();
  Image empty;
  EXPECT_EQ(Zorvo.DrawTiled(0, 0, nullptr), 1);
  EXPECT_EQ(Zorvo.DrawTiled(0, 0, &empty), 1);
  Image flat(5, 0, IMAGE_16);
  EXPECT_EQ(Zorvo.DrawTiled(3, 3, &flat), 1);
  EXPECT_TRUE(calls.empty());
}

TEST_F(ScreenTest, DrawTiledCoversTheScreenWithTheShiftedPattern) {
  UseScreen(50, 30, 0);
  Image tile;
  MakeImage(tile, 7, 4, DRAW_PLAIN);
  Zorvo.DrawTiled(10, -3, &tile);
  EXPECT_TRUE(GuardsIntact());
  for (int32_t y = 0; y < 30; ++y) {
    for (int32_t x = 0; x < 50; ++x) {
      const int32_t i = (x + 10) % 7, j = ((y - 3) % 4 + 4) % 4;
      ASSERT_EQ(At(x, y), j * 7 + i + 1) << x << "," << y;
    }
  }
}

TEST_F(ScreenTest, FillBoxWritesTheBoxAndNothingOutsideTheBuffer) {
  UseScreen(6, 4, 0);
  Zorvo.FillBox(5, 5, 4, 10, 255, 255, 255);
  EXPECT_EQ(Pixels(), std::vector<uint16_t>(24, 0));

  Zorvo.FillBox(0, 0, 2, 0, 255, 255, 255);
  EXPECT_EQ(At(0, 0), 0x7FFF);
  EXPECT_EQ(At(1, 0), 0x7FFF);
  EXPECT_EQ(At(2, 0), 0x7FFF);
  EXPECT_EQ(At(3, 0), 0);
  EXPECT_EQ(At(0, 1), 0);

  // The colour keeps the top five bits of each channel, packed 5-5-5.
  UseScreen(6, 4, 0);
  Zorvo.FillBox(1, 1, 4, 2, 0x87, 0x4F, 0x1B);
  for (int32_t y = 0; y < 4; ++y) {
    for (int32_t x = 0; x < 6; ++x) {
      const bool inside = x >= 1 && x <= 4 && y >= 1 && y <= 2;
      EXPECT_EQ(At(x, y), inside ? (16 << 10) | (9 << 5) | 3 : 0) << x << "," << y;
    }
  }

  // Reaching past the buffer: only the part inside is written.
  UseScreen(6, 4, 0);
  Zorvo.FillBox(-3, -2, 1, 0, 8, 8, 8);
  Zorvo.FillBox(4, 3, 100, 100, 8, 8, 8);
  Zorvo.FillBox(-10, 10, 20, 20, 8, 8, 8);
  EXPECT_TRUE(GuardsIntact());
  std::vector<uint16_t> expected(24, 0);
  expected[0] = expected[1] = 0x0421;
  expected[3 * 6 + 4] = expected[3 * 6 + 5] = 0x0421;
  EXPECT_EQ(Pixels(), expected);
}

TEST_F(ScreenTest, DrawPixelPacks555AndSkipsOutside) {
  UseScreen(4, 3, 0);
  EXPECT_EQ(DrawPixel(0, 0, 31, 0, 0), 1);
  EXPECT_EQ(At(0, 0), 0x7C00);     // on a 5-6-5 screen too
  Zorvo.DrawPixel(3, 2, 1, 2, 3);  // through the slot
  EXPECT_EQ(At(3, 2), (1 << 10) | (2 << 5) | 3);
  const int32_t outside[][2] = {{-1, 0}, {4, 0}, {0, -1}, {0, 3}, {1 << 30, 1}};
  for (const auto& p : outside) EXPECT_EQ(DrawPixel(p[0], p[1], 31, 31, 31), 1);
  EXPECT_TRUE(GuardsIntact());
  EXPECT_EQ(At(1, 0) + At(0, 1) + At(3, 1), 0);
}

TEST_F(ScreenTest, SetColorAndAddTable) {
  Zorvo.SetColor(300, 0, 0);
  EXPECT_EQ(Zorvo.colorRed, 300);
  EXPECT_EQ(Zorvo.textColor, 44u);
  Zorvo.SetColor(1, 2, 259);
  EXPECT_EQ(Zorvo.textColor, 0x030201u);

  for (int pass = 0; pass < 2; ++pass) {  // a second build replaces the first
    Zorvo.BuildAddTable();
    ASSERT_NE(Zorvo.addTable, nullptr);
    EXPECT_EQ(Zorvo.addTable[0], 0);
    EXPECT_EQ(Zorvo.addTable[3 * 32 + 4], 7);
    EXPECT_EQ(Zorvo.addTable[16 * 32 + 15], 31);
    EXPECT_EQ(Zorvo.addTable[16 * 32 + 16], 31);
    EXPECT_EQ(Zorvo.addTable[31 * 32 + 31], 31);
  }
}

}  // namespace
