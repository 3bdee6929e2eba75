// Sprites: one ball prepared for each of the four purposes (plain, masked,
// alpha-blended, additive) and drawn over a scrolling tiled background, with a
// box and a line of text. Ctrl+S saves sprites.tif; Escape ends.
#include <cmath>
#include <cstdint>

#include <zorvo.h>

Image tile;      // the background pattern, drawn plain
Image balls[4];  // the same ball, prepared for each purpose
int frameNumber = 0;

// A 24-bit ball with an alpha plane, as the TIFF reader leaves an image, then
// prepared for one purpose. Preparing converts it to the screen's pixel
// layout, so it comes after Zorvo.Initialize.
void MakeBall(Image& ball, int purpose) {
  const int size = 48;
  ball.Create(size, size, IMAGE_24 | IMAGE_ALPHA);
  for (int y = 0; y < size; ++y) {
    for (int x = 0; x < size; ++x) {
      const double d = std::hypot(x - 23.5, y - 23.5) / 24.0;  // 0 at the centre, 1 at the rim
      uint8_t* rgb = ball.pixels + 3 * (y * size + x);
      rgb[0] = 255;
      rgb[1] = static_cast<uint8_t>(d < 1 ? 220 * (1 - d) : 0);
      rgb[2] = static_cast<uint8_t>(d < 1 ? 80 : 0);
      ball.alpha[y * size + x] =
          static_cast<uint8_t>(d < 1 ? 255 * std::fmin(1.0, 3 * (1 - d)) : 0);
    }
  }
  ball.Prepare(purpose);
}

void initialize() {
  Zorvo.Initialize(0, 640, 360);
  tile.CreateBlank(32, 32, DRAW_PLAIN);  // black; then a checker in screen units
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 32; ++x) {
      if ((x / 16 + y / 16) % 2 == 0)
        tile.SetPixel(x, y, 6, 12, 10);
      else
        tile.SetPixel(x, y, 3, 6, 8);
    }
  }
  const int purposes[4] = {DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE};
  for (int i = 0; i < 4; ++i) MakeBall(balls[i], purposes[i]);
  Zorvo.SetColor(255, 255, 255);
}

void frame() {
  bool save = false;
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();  // Escape
    if (c == 19) save = true;   // Ctrl+S
  }
  ++frameNumber;
  if (Zorvo.LockScreen()) {
    Zorvo.DrawTiled(frameNumber % 32, (frameNumber / 2) % 32, &tile);
    Zorvo.FillBox(40, 250, 599, 309, 40, 40, 140);
    const int y = 120 + static_cast<int>(30 * std::sin(frameNumber * 0.05));
    Zorvo.DrawPlain(76, y, &balls[0]);  // each routine refuses an image of another purpose
    Zorvo.DrawMasked(216, y, &balls[1]);
    Zorvo.DrawAlpha(356, y, &balls[2]);
    Zorvo.DrawAdditive(496, y, &balls[3]);
    Zorvo.UnlockScreen();
    const char* names[4] = {"plain", "masked", "alpha", "additive"};
    for (int i = 0; i < 4; ++i) Zorvo.DrawText(76 + 140 * i, 270, names[i]);
  }
  if (save) SaveScreenshot("sprites.tif");  // what this frame shows
  Zorvo.ViewUpdate();
}
