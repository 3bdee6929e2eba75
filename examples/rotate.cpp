// An image rotated and scaled each frame: a picture made in code, prepared
// for alpha drawing, is resampled with Rotate into a second image of its own
// size, which is drawn blended over a striped background. Ctrl+S saves
// rotate.tif; Escape ends.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <zorvo.h>

Image picture;  // the source, 96 x 64
Image turned;   // what Rotate writes each frame; points outside stay transparent
int frameNumber = 0;

void initialize() {
  Zorvo.Initialize(0, 480, 360);
  picture.Create(96, 64, IMAGE_24 | IMAGE_ALPHA);
  for (int y = 0; y < 64; ++y) {
    for (int x = 0; x < 96; ++x) {
      uint8_t* rgb = picture.pixels + 3 * (y * 96 + x);
      const bool border = x < 4 || y < 4 || x >= 92 || y >= 60;
      rgb[0] = border ? 255 : static_cast<uint8_t>(x * 255 / 95);
      rgb[1] = border ? 255 : static_cast<uint8_t>(y * 255 / 63);
      rgb[2] = border ? 255 : 160;
      picture.alpha[y * 96 + x] = border ? 255 : 200;  // the inside lets the stripes through
    }
  }
  picture.Prepare(DRAW_ALPHA);
  turned.CreateBlank(200, 200, DRAW_ALPHA);  // 16-bit with an alpha plane
  Zorvo.SetColor(230, 230, 230);
}

void frame() {
  bool save = false;
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();  // Escape
    if (c == 19) save = true;   // Ctrl+S
  }
  ++frameNumber;
  const float angle = frameNumber * 2.0f;  // degrees, counter-clockwise
  const float scale = 1.0f + 0.5f * std::sin(frameNumber * 0.03f);
  picture.Rotate(turned, angle, scale);

  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    for (int x = 0; x < 480; x += 40) Zorvo.FillBox(x, 0, x + 19, 359, 30, 50, 90);
    Zorvo.DrawAlpha(140, 80, &turned);
    Zorvo.UnlockScreen();
  }
  char line[80];
  std::snprintf(line, sizeof line, "angle %d   scale %.2f", static_cast<int>(angle) % 360, scale);
  Zorvo.DrawText(10, 10, line);

  if (save) SaveScreenshot("rotate.tif");  // what this frame shows
  Zorvo.ViewUpdate();
}
