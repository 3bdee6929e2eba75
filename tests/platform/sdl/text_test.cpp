// Text rasterisation into 16-bit buffers: colour, position, background,
// clipping and refused arguments. Needs no display.
#include "platform/text.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "tests/support/test_support.h"

namespace {

using platform::text::DrawText16;
using platform::text::MeasureText;

constexpr uint16_t kBackground = 0x1234;
constexpr uint16_t kGuard = 0xA5A5;

// A buffer of `width` x `height` 16-bit pixels with `padPixels` of padding at
// the end of every row, all filled with the background; the padding is filled
// with a guard value that drawing must never touch.
struct Buffer {
  int width, height, pitch;
  std::vector<uint16_t> data;
  Buffer(int w, int h, int padPixels = 3)
      : width(w), height(h), pitch((w + padPixels) * 2), data(size_t(h) * (w + padPixels)) {
    for (int y = 0; y < h; ++y)
      for (int x = 0; x < w + padPixels; ++x) At(x, y) = x < w ? kBackground : kGuard;
  }
  uint16_t& At(int x, int y) { return data[size_t(y) * (pitch / 2) + x]; }
  uint8_t* Bytes() { return reinterpret_cast<uint8_t*>(data.data()); }
  bool Draw(int x, int y, const char* text, uint32_t color, bool transparent = true,
            uint32_t r = 0xF800, uint32_t g = 0x07E0, uint32_t b = 0x001F) {
    return DrawText16(Bytes(), width, height, pitch, r, g, b, x, y, text,
                      static_cast<int>(std::strlen(text)), color, transparent);
  }
  bool PaddingIntact() {
    for (int y = 0; y < height; ++y)
      for (int x = width; x < pitch / 2; ++x)
        if (At(x, y) != kGuard) return false;
    return true;
  }
};

TEST(Text, LineBoxIsAboutSixteenPixelsTall) {
  int w = 0, h = 0;
  ASSERT_TRUE(MeasureText("Hello 123", 9, &w, &h));
  EXPECT_GE(h, 15);
  EXPECT_LE(h, 17);
  EXPECT_GT(w, 50);
  EXPECT_LT(w, 90);
}

// Glyph pixels at full coverage take exactly the text colour in the buffer's
// layout; everything changed lies inside the line box at the position and
// nothing outside it changes.
TEST(Text, DrawsInColourInsideTheBoxOnly) {
  struct Case {
    uint32_t r, g, b;
    uint32_t color;  // 0x00BBGGRR
    uint16_t expected;
  };
  const Case cases[] = {
      {0xF800, 0x07E0, 0x001F, 0x000000FF, 0xF800},  // 5-6-5 red
      {0xF800, 0x07E0, 0x001F, 0x00FFFFFF, 0xFFFF},  // 5-6-5 white
      {0xF800, 0x07E0, 0x001F, 0x0000FF00, 0x07E0},  // 5-6-5 green
      {0x7C00, 0x03E0, 0x001F, 0x00FF00FF, 0x7C1F},  // 5-5-5 magenta
      {0x7C00, 0x03E0, 0x001F, 0x00000000, 0x0000},  // 5-5-5 black
  };
  int boxW = 0, boxH = 0;
  ASSERT_TRUE(MeasureText("HIL", 3, &boxW, &boxH));
  for (const Case& c : cases) {
    SCOPED_TRACE(c.color);
    Buffer buf(80, 40);
    const int x0 = 13, y0 = 9;
    ASSERT_TRUE(buf.Draw(x0, y0, "HIL", c.color, true, c.r, c.g, c.b));
    int changed = 0, exact = 0;
    for (int y = 0; y < buf.height; ++y) {
      for (int x = 0; x < buf.width; ++x) {
        const uint16_t p = buf.At(x, y);
        if (p == kBackground) continue;
        ++changed;
        if (p == c.expected) ++exact;
        EXPECT_TRUE(x >= x0 && x < x0 + boxW && y >= y0 && y < y0 + boxH) << x << "," << y;
      }
    }
    // Three upright letters have stems with pixels at full coverage.
    EXPECT_GT(exact, 5);
    EXPECT_GT(changed, exact - 1);
    EXPECT_TRUE(buf.PaddingIntact());
  }
}

// Partly covered pixels lie between the background and the text colour.
TEST(Text, AntialiasedEdgesBlendWithTheBackground) {
  Buffer buf(60, 30);
  for (auto& p : buf.data) p = 0x0000;
  buf.Draw(2, 2, "Ov", 0x00FFFFFF);
  int partial = 0;
  for (int y = 0; y < buf.height; ++y) {
    for (int x = 0; x < buf.width; ++x) {
      const uint16_t p = buf.At(x, y);
      if (p == 0 || p == 0xFFFF) continue;
      ++partial;
      // A grey: the channels rise together (white over black).
      const int r = p >> 11, g = (p >> 5) & 63, b = p & 31;
      EXPECT_NEAR(r * 2, g, 2) << x << "," << y;
      EXPECT_EQ(r, b) << x << "," << y;
    }
  }
  EXPECT_GT(partial, 5);  // round letters have antialiased edges
}

TEST(Text, OpaqueFillsTheBoxWithBlack) {
  int boxW = 0, boxH = 0;
  ASSERT_TRUE(MeasureText("a b", 3, &boxW, &boxH));
  Buffer buf(80, 40);
  ASSERT_TRUE(buf.Draw(5, 6, "a b", 0x000000FF, false));
  int black = 0;
  for (int y = 0; y < buf.height; ++y) {
    for (int x = 0; x < buf.width; ++x) {
      const bool inside = x >= 5 && x < 5 + boxW && y >= 6 && y < 6 + boxH;
      if (!inside) {
        EXPECT_EQ(buf.At(x, y), kBackground) << x << "," << y;
      } else {
        EXPECT_NE(buf.At(x, y), kBackground) << x << "," << y;
        // Only red over black: green and blue stay zero.
        EXPECT_EQ(buf.At(x, y) & 0x07FF, 0) << x << "," << y;
        black += buf.At(x, y) == 0;
      }
    }
  }
  EXPECT_GT(black, boxW * boxH / 2);
}

TEST(Text, LengthLimitsTheTextAndNulEndsIt) {
  Buffer a(80, 30), b(80, 30), c(80, 30);
  ASSERT_TRUE(DrawText16(a.Bytes(), a.width, a.height, a.pitch, 0xF800, 0x07E0, 0x001F, 3, 3,
                         "Hello", 1, 0xFFFFFF, true));
  ASSERT_TRUE(b.Draw(3, 3, "H", 0xFFFFFF));
  ASSERT_TRUE(DrawText16(c.Bytes(), c.width, c.height, c.pitch, 0xF800, 0x07E0, 0x001F, 3, 3,
                         "H\0llo", 5, 0xFFFFFF, true));
  EXPECT_EQ(a.data, b.data);
  EXPECT_EQ(c.data, b.data);
  // Zero length draws nothing and succeeds.
  Buffer d(80, 30);
  const auto before = d.data;
  EXPECT_TRUE(DrawText16(d.Bytes(), d.width, d.height, d.pitch, 0xF800, 0x07E0, 0x001F, 3, 3,
                         "Hello", 0, 0xFFFFFF, false));
  EXPECT_EQ(d.data, before);
}

// Text partly or wholly outside the buffer on every side, at extreme
// positions, in both modes: never a write outside the rows or into the row
// padding (the exact-size vector makes ASan see any overrun).
TEST(Text, ClipsAtEveryEdge) {
  const int positions[] = {INT_MIN, -100000, -40, -7, -1, 0, 3, 17, 25, 29, 30, 100000, INT_MAX};
  Buffer reference(30, 12);
  ASSERT_TRUE(reference.Draw(0, 0, "Wg|", 0xFFFFFF, false));
  for (int x : positions) {
    for (int y : positions) {
      for (bool transparent : {true, false}) {
        Buffer buf(30, 12);
        ASSERT_TRUE(buf.Draw(x, y, "Wg|", 0xFFFFFF, transparent)) << x << "," << y;
        ASSERT_TRUE(buf.PaddingIntact()) << x << "," << y;
        // A shifted copy of the unclipped drawing, where both overlap.
        if (!transparent && x > -30 && x < 30 && y > -12 && y < 12) {
          for (int py = std::max(0, y); py < std::min(12, y + 12); ++py)
            for (int px = std::max(0, x); px < std::min(30, x + 30); ++px)
              ASSERT_EQ(buf.At(px, py), reference.At(px - x, py - y)) << px << "," << py;
        }
      }
    }
  }
}

TEST(Text, RefusesUnusableArguments) {
  Buffer buf(20, 10, 0);
  const auto before = buf.data;
  auto draw = [&](uint8_t* px, int w, int h, int pitch, uint32_t r, uint32_t g, uint32_t b,
                  const char* text, int length) {
    return DrawText16(px, w, h, pitch, r, g, b, 0, 0, text, length, 0xFFFFFF, false);
  };
  EXPECT_FALSE(draw(nullptr, 20, 10, 40, 0xF800, 0x07E0, 0x001F, "A", 1));
  EXPECT_FALSE(draw(buf.Bytes(), 20, 10, 40, 0xF800, 0x07E0, 0x001F, nullptr, 1));
  EXPECT_FALSE(draw(buf.Bytes(), 20, 10, 40, 0xF800, 0x07E0, 0x001F, "A", -1));
  EXPECT_FALSE(draw(buf.Bytes(), 20, 10, 38, 0xF800, 0x07E0, 0x001F, "A", 1));  // pitch < width
  EXPECT_FALSE(draw(buf.Bytes(), -1, 10, 40, 0xF800, 0x07E0, 0x001F, "A", 1));
  EXPECT_FALSE(draw(buf.Bytes(), 20, 10, 40, 0xF801, 0x07E0, 0x001E, "A", 1));  // holes
  EXPECT_FALSE(draw(buf.Bytes(), 20, 10, 40, 0xFF0000, 0xFF00, 0xFF, "A", 1));  // > 16 bits
  EXPECT_EQ(buf.data, before);
  // An empty buffer is fine: nothing to draw into.
  EXPECT_TRUE(draw(buf.Bytes(), 0, 0, 0, 0xF800, 0x07E0, 0x001F, "A", 1));
}

// With no DejaVu Sans known to fontconfig (an empty configuration, read at
// the first use in this process) nothing is drawn and the calls say so: no
// other font stands in.
TEST(Text, WithoutTheFontNothingIsDrawn) {
  testing_support::ScopedWorkDir dir;
  testing_support::WriteFile("fonts.conf", "<?xml version=\"1.0\"?>\n<fontconfig></fontconfig>\n");
  setenv("FONTCONFIG_FILE", (dir.path() + "/fonts.conf").c_str(), 1);
  Buffer buf(40, 20);
  const auto before = buf.data;
  EXPECT_FALSE(buf.Draw(0, 0, "A", 0xFFFFFF, false));
  EXPECT_EQ(buf.data, before);
  EXPECT_FALSE(MeasureText("A", 1, nullptr, nullptr));
}

}  // namespace
