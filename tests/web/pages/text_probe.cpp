// A program for the browser test of sized text in a font opened from a
// file: it opens /serif.ttf from the page's file system and, once the
// browser has loaded the face (DrawText is false until then), draws a line
// in it and in the default font at the same place and prints what each lit,
// the box MeasureText gives and the pixels where the two differ. The line in
// the opened font then stays on the screen. Escape ends it.
#include <zorvo.h>

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <vector>

namespace {

constexpr int kWidth = 320, kHeight = 100, kX = 10, kY = 20, kSize = 28;
constexpr const char* kText = "Hamburgefonts";

Font serif;
bool reported = false;

// The back buffer's pixels, row after row.
std::vector<uint16_t> Pixels() {
  std::vector<uint16_t> pixels(kWidth * kHeight);
  for (int y = 0; y < kHeight; ++y) {
    std::memcpy(&pixels[y * kWidth], Zorvo.GetScreen() + y * Zorvo.pitch, kWidth * 2);
  }
  return pixels;
}

// Draws the line on black; false while the font cannot draw yet.
bool Draw(const Font* font) {
  Zorvo.FillBox(0, 0, kWidth - 1, kHeight - 1, 0);
  const uint16_t white = Zorvo.ScreenColor(255, 255, 255);
  return font ? Zorvo.DrawText(kX, kY, kText, kSize, white, *font)
              : Zorvo.DrawText(kX, kY, kText, kSize, white);
}

// "lit N in X0,Y0-X1,Y1" for the pixels that are not black.
void PrintLit(const char* what, const std::vector<uint16_t>& pixels) {
  int n = 0, x0 = kWidth, y0 = kHeight, x1 = -1, y1 = -1;
  for (int y = 0; y < kHeight; ++y) {
    for (int x = 0; x < kWidth; ++x) {
      if (pixels[y * kWidth + x] == 0) continue;
      ++n, x0 = std::min(x0, x), y0 = std::min(y0, y), x1 = std::max(x1, x), y1 = std::max(y1, y);
    }
  }
  std::printf("text_probe: %s lit %d in %d,%d-%d,%d\n", what, n, x0, y0, x1, y1);
}

}  // namespace

void initialize() {
  Zorvo.Initialize(0, kWidth, kHeight);
  std::printf("text_probe: opened %d, missing file %d\n", serif.Open("/serif.ttf") ? 1 : 0,
              serif.Open("/no such font.ttf") ? 1 : 0);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();
  }
  if (Zorvo.LockScreen()) {
    if (Draw(&serif) && !reported) {
      reported = true;
      const std::vector<uint16_t> opened = Pixels();
      const TextSize box = Zorvo.MeasureText(kText, kSize, serif);
      const TextSize plainBox = Zorvo.MeasureText(kText, kSize);
      const bool plainDrawn = Draw(nullptr);
      const std::vector<uint16_t> plain = Pixels();
      int differ = 0;
      for (size_t i = 0; i < opened.size(); ++i) differ += opened[i] != plain[i];
      PrintLit("font", opened);
      PrintLit("default", plain);
      std::printf("text_probe: measured %d x %d at %d,%d, default %d x %d (drawn %d), differ %d\n",
                  box.width, box.height, kX, kY, plainBox.width, plainBox.height, plainDrawn ? 1 : 0,
                  differ);
      Draw(&serif);
    }
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
