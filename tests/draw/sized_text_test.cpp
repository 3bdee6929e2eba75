// Sized text through the glyph cache: the measured box against the pixels
// drawn, growth with the size, fonts opened from files, UTF-8, clipping.
#include <gtest/gtest.h>

#include <cstdio>
#include <string>

#include "draw/blit.h"
#include "draw/blit_internal.h"
#include "draw/glyph_cache.h"
#include "tests/draw/canvas.h"

namespace {

using draw_testing::Canvas;

constexpr uint16_t kInk = 0xFFFF;

// The file fontconfig gives for a pattern; empty when there is none.
std::string FontFile(const char* pattern) {
  const std::string command = std::string("fc-match -f '%{file}' '") + pattern + "' 2>/dev/null";
  FILE* pipe = popen(command.c_str(), "r");
  if (pipe == nullptr) return {};
  char path[512] = {};
  const size_t n = fread(path, 1, sizeof path - 1, pipe);
  pclose(pipe);
  return std::string(path, n);
}

// The box of the pixels that differ from 0: x0, y0, x1, y1 (inclusive).
struct Ink {
  int x0 = 1 << 30, y0 = 1 << 30, x1 = -1, y1 = -1;
};
Ink InkOf(const Canvas& c) {
  Ink ink;
  for (auto [x, y] : c.Lit()) {
    ink.x0 = std::min(ink.x0, x), ink.y0 = std::min(ink.y0, y);
    ink.x1 = std::max(ink.x1, x), ink.y1 = std::max(ink.y1, y);
  }
  return ink;
}

TEST(SizedText, TheMeasuredBoxHoldsThePixelsDrawnAndGrowsWithTheSize) {
  const char* text = "Score: 12,340 Wg";
  TextSize last{0, 0};
  for (int size : {8, 12, 16, 20, 32, 48, 72}) {
    SCOPED_TRACE(size);
    const TextSize box = draw::MeasureText(text, size, nullptr);
    EXPECT_GT(box.width, last.width);
    EXPECT_GE(box.height, last.height);
    EXPECT_LE(box.height, size + 1);
    EXPECT_GE(box.height, size * 3 / 4);
    last = box;
    Canvas c(box.width + 40, box.height + 40);
    ASSERT_TRUE(draw::Text(c.Target(), 20, 20, text, size, kInk, nullptr));
    const Ink ink = InkOf(c);
    ASSERT_GE(ink.x1, 0) << "nothing drawn";
    EXPECT_GE(ink.x0, 20);
    EXPECT_GE(ink.y0, 20);
    EXPECT_LT(ink.x1, 20 + box.width);
    EXPECT_LT(ink.y1, 20 + box.height);
    // The box is the advance: the ink reaches to within a few pixels of it.
    EXPECT_GE(ink.x1, 20 + box.width - 1 - std::max(3, size / 6));
    EXPECT_TRUE(c.GuardsIntact());
  }
}

TEST(SizedText, GlyphsComeOutTheSameEveryTimeAndInAnyPlace) {
  Canvas a(200, 60), b(200, 60);
  ASSERT_TRUE(draw::Text(a.Target(), 3, 4, "Hello, glyphs", 24, kInk, nullptr));
  draw::ClearGlyphCache();
  ASSERT_TRUE(draw::Text(b.Target(), 3, 4, "Hello, glyphs", 24, kInk, nullptr));
  EXPECT_EQ(a.Pixels(), b.Pixels());
  Canvas moved(200, 60);
  ASSERT_TRUE(draw::Text(moved.Target(), 13, 9, "Hello, glyphs", 24, kInk, nullptr));
  EXPECT_EQ(moved.Lit(0, -10, -5), a.Lit());
  // Coloured ink over a background keeps the background where there is none.
  Canvas red(200, 60, 0x0010);
  ASSERT_TRUE(draw::Text(red.Target(), 3, 4, "Hello, glyphs", 24, 0xF800, nullptr));
  for (auto [x, y] : a.Lit()) {
    if (a.At(x, y) == kInk) {
      EXPECT_EQ(red.At(x, y), 0xF800) << x << "," << y;
    }
  }
  EXPECT_EQ(red.At(199, 59), 0x0010);
}

// Large glyphs fill the cache's byte budget within a few dozen sizes; the
// cache starts again from empty and draws the same glyphs as before.
TEST(SizedText, TheCacheStartsAgainWhenLargeGlyphsFillIt) {
  draw::ClearGlyphCache();
  Canvas first(900, 1030), again(900, 1030);
  ASSERT_TRUE(draw::Text(first.Target(), 0, 0, "W", 1024, kInk, nullptr));
  for (int size = 980; size < 1024; ++size) {
    Canvas scratch(900, 1030);
    ASSERT_TRUE(draw::Text(scratch.Target(), 0, 0, "WM", size, kInk, nullptr));
    ASSERT_GT(scratch.Count(kInk), 0);
  }
  ASSERT_TRUE(draw::Text(again.Target(), 0, 0, "W", 1024, kInk, nullptr));
  EXPECT_EQ(again.Pixels(), first.Pixels());
}

TEST(SizedText, ClipRectanglesCutTextAnywhere) {
  Canvas whole(160, 50), clipped(160, 50);
  clipped.Clip(30, 12, 90, 30);
  draw::Text(whole.Target(), -6, 2, "Clipped text 0123", 36, kInk, nullptr);
  draw::Text(clipped.Target(), -6, 2, "Clipped text 0123", 36, kInk, nullptr);
  for (int y = 0; y < 50; ++y) {
    for (int x = 0; x < 160; ++x) {
      const bool inside = x >= 30 && x <= 90 && y >= 12 && y <= 30;
      ASSERT_EQ(clipped.At(x, y), inside ? whole.At(x, y) : 0) << x << "," << y;
    }
  }
  EXPECT_TRUE(clipped.GuardsIntact() && whole.GuardsIntact());
  Canvas edge(20, 20);
  EXPECT_TRUE(draw::Text(edge.Target(), 2000000000, -2000000000, "far", 40, kInk, nullptr));
  EXPECT_TRUE(draw::Text(edge.Target(), -2000000000, 5, "far", 40, kInk, nullptr));
  EXPECT_TRUE(edge.Lit().empty());
}

// Every glyph kernel against the scalar one, through DrawText: coloured text
// of several sizes over a patterned background, in both screen layouts,
// whole and cut by clip rectangles that end inside a glyph's padding.
TEST(SizedText, EveryGlyphKernelDrawsTheSameText) {
  struct Case {
    int x, y, size;
    uint16_t color;
    int clipLeft, clipTop, clipRight, clipBottom;
  };
  const Case cases[] = {
      {2, 1, 20, 0xFFFF, 0, 0, 239, 59},   {-5, -3, 13, 0xF81F, 0, 0, 239, 59},
      {7, 4, 33, 0x07E0, 11, 9, 101, 40},  {1, 2, 9, 0x1234, 3, 0, 46, 59},
      {0, 0, 48, 0x8410, 0, 0, 238, 58},   {30, 10, 20, 0x0000, 31, 11, 97, 28},
  };
  const char* text = "Score 0012345 Lives3 Wg!";
  const blit::KernelList kernels = blit::GlyphKernels();
  auto draw = [&](const Case& k, uint16_t red, blit::Kernel kernel) {
    Canvas c(240, 60);
    for (int y = 0; y < 60; ++y) {
      for (int x = 0; x < 240; ++x) c.At(x, y) = static_cast<uint16_t>(x * 0x0841 + y * 0x1003);
    }
    c.Clip(k.clipLeft, k.clipTop, k.clipRight, k.clipBottom);
    DrawTarget t = c.Target();
    t.redMask = red;
    t.greenMask = red == 0xF800 ? 0x07E0 : 0x03E0;
    blit::active.glyph = kernel;
    EXPECT_TRUE(draw::Text(t, k.x, k.y, text, k.size, k.color, nullptr));
    EXPECT_TRUE(c.GuardsIntact());
    return c.Pixels();
  };
  for (int i = 0; i + 1 < kernels.count; ++i) {
    if (!blit::CpuHas(kernels.entries[i].requires_)) continue;
    SCOPED_TRACE(kernels.entries[i].name);
    for (const uint16_t red : {uint16_t{0xF800}, uint16_t{0x7C00}}) {
      for (const Case& k : cases) {
        SCOPED_TRACE(testing::Message() << "size " << k.size << " at " << k.x << "," << k.y);
        EXPECT_EQ(draw(k, red, kernels.entries[i].run), draw(k, red, kernels.entries[kernels.count - 1].run));
      }
    }
  }
  SetBlitFastPaths(true);
}

TEST(SizedText, FontsOpenFromFilesAndRefuseWhatIsNotAFont) {
  Font font;
  EXPECT_FALSE(font.IsOpen());
  EXPECT_FALSE(font.Open("/nonexistent/font.ttf"));
  EXPECT_FALSE(font.Open(nullptr));
  EXPECT_FALSE(font.Open("/etc/hostname"));
  const std::string bold = FontFile("DejaVu Sans:bold");
  ASSERT_FALSE(bold.empty());
  ASSERT_TRUE(font.Open(bold.c_str())) << bold;
  EXPECT_TRUE(font.IsOpen());
  // Bold glyphs are wider than the default font's.
  const TextSize plain = draw::MeasureText("Wide words", 30, nullptr);
  const TextSize heavy = draw::MeasureText("Wide words", 30, &font);
  EXPECT_GT(heavy.width, plain.width);
  Canvas a(300, 50), b(300, 50);
  draw::Text(a.Target(), 0, 0, "Wide words", 30, kInk, nullptr);
  draw::Text(b.Target(), 0, 0, "Wide words", 30, kInk, &font);
  EXPECT_GT(b.Lit().size(), a.Lit().size());
  // A failed Open keeps the font held.
  EXPECT_FALSE(font.Open("/nonexistent/other.ttf"));
  EXPECT_EQ(draw::MeasureText("Wide words", 30, &font).width, heavy.width);
}

TEST(SizedText, Utf8AndRefusedArguments) {
  // "é" is one character, as wide as itself; malformed bytes each draw the
  // replacement character rather than running past the end.
  const TextSize one = draw::MeasureText("\xC3\xA9", 20, nullptr);
  const TextSize two = draw::MeasureText("\xC3\xA9\xC3\xA9", 20, nullptr);
  EXPECT_GT(one.width, 0);
  EXPECT_NEAR(two.width, 2 * one.width, 1);
  const TextSize bad = draw::MeasureText("\xC3", 20, nullptr);
  const TextSize replacement = draw::MeasureText("\xEF\xBF\xBD", 20, nullptr);
  EXPECT_EQ(bad.width, replacement.width);
  EXPECT_NEAR(draw::MeasureText("\xF0\x9F", 20, nullptr).width, 2 * replacement.width, 1);
  Canvas c(40, 40);
  EXPECT_FALSE(draw::Text(c.Target(), 0, 0, nullptr, 20, kInk, nullptr));
  EXPECT_FALSE(draw::Text(c.Target(), 0, 0, "x", 0, kInk, nullptr));
  EXPECT_FALSE(draw::Text(c.Target(), 0, 0, "x", draw::kMaxTextSize + 1, kInk, nullptr));
  EXPECT_EQ(draw::MeasureText("x", -3, nullptr).width, 0);
  EXPECT_TRUE(c.Lit().empty());
  EXPECT_TRUE(draw::Text(c.Target(), 0, 0, "", 20, kInk, nullptr));
  EXPECT_EQ(draw::MeasureText("", 20, nullptr).width, 0);
}

}  // namespace
