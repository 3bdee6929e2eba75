// Shapes: every shape call, sprites cut from a sheet and drawn flipped, scaled
// and turned, and text at several sizes centred by measuring it. A wire-frame
// ship turns in the middle; Escape ends.
#include <cmath>
#include <cstdint>
#include <cstdio>

#include <zorvo.h>

Image sheet;  // four 32 x 32 frames side by side, masked
Font title;   // a bold face when the system has one; the default font otherwise
int frameNumber = 0;

// Frame k of the sheet: a ring whose gap turns a quarter further each frame.
void MakeSheet() {
  sheet.Create(128, 32, IMAGE_24 | IMAGE_ALPHA);
  for (int y = 0; y < 32; ++y) {
    for (int x = 0; x < 128; ++x) {
      const int k = x / 32;
      const double dx = x % 32 - 15.5, dy = y - 15.5;
      const double d = std::hypot(dx, dy);
      const double a = std::atan2(dy, dx) + M_PI - k * M_PI / 2;  // 0..2 pi, turned by frame
      const bool ring = d > 8 && d < 15 && std::fmod(a + 4 * M_PI, 2 * M_PI) > 0.8;
      uint8_t* rgb = sheet.pixels + 3 * (y * 128 + x);
      rgb[0] = static_cast<uint8_t>(80 + 40 * k);
      rgb[1] = 220;
      rgb[2] = static_cast<uint8_t>(255 - 50 * k);
      sheet.alpha[y * 128 + x] = ring ? 255 : 0;
    }
  }
  sheet.Prepare(DRAW_MASKED);
}

void initialize() {
  Zorvo.SetTitle("Shapes");
  Zorvo.Initialize(0, 640, 400);
  MakeSheet();
  title.Open("/usr/share/fonts/truetype/dejavu/DejaVuSans-Bold.ttf");
}

// Text centred on x, measured first.
void Centred(int x, int y, const char* text, int size, uint16_t color) {
  const TextSize box = Zorvo.MeasureText(text, size, title);
  Zorvo.DrawText(x - box.width / 2, y, text, size, color, title);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();  // Escape
  }
  ++frameNumber;
  const double t = frameNumber * 0.03;
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    Zorvo.SetClip(0, 0, 639, 399);
    const uint16_t white = Zorvo.ScreenColor(255, 255, 255);
    const uint16_t yellow = Zorvo.ScreenColor(255, 210, 40);

    // Outlines: a box, circles, an ellipse and a fan of lines.
    Zorvo.DrawBox(10, 10, 629, 389, Zorvo.ScreenColor(90, 90, 120));
    Zorvo.DrawCircle(80, 90, 50, white);
    Zorvo.DrawEllipse(80, 90, 60, 25, Zorvo.ScreenColor(120, 200, 255));
    for (int i = 0; i < 12; ++i) {
      const double a = i * M_PI / 6 + t;
      Zorvo.DrawLine(80, 90, 80 + static_cast<int>(40 * std::cos(a)),
                     90 + static_cast<int>(40 * std::sin(a)), yellow);
    }

    // Filled shapes, three of them blended where they overlap.
    Zorvo.FillCircle(230, 90, 45, Zorvo.ScreenColor(255, 40, 40), 160);
    Zorvo.FillCircle(260, 130, 45, Zorvo.ScreenColor(40, 255, 40), 160);
    Zorvo.FillEllipse(200, 135, 40, 20, Zorvo.ScreenColor(40, 80, 255), 160);
    Zorvo.FillTriangle(330, 160, 390, 40, 450, 160, Zorvo.ScreenColor(250, 140, 30));
    Zorvo.FillBox(340, 100, 440, 140, Zorvo.ScreenColor(0, 0, 0), 128);
    int star[10];
    for (int i = 0; i < 5; ++i) {
      const double a = -M_PI / 2 + i * 4 * M_PI / 5 - t * 0.5;
      star[2 * i] = 550 + static_cast<int>(60 * std::cos(a));
      star[2 * i + 1] = 100 + static_cast<int>(60 * std::sin(a));
    }
    Zorvo.FillPolygon(star, 5, Zorvo.ScreenColor(200, 90, 255));  // even-odd: a hollow middle

    // A wire-frame ship, turning.
    const double ship[][2] = {{0, -30}, {20, 25}, {0, 12}, {-20, 25}};
    for (int i = 0; i < 4; ++i) {
      const double* p = ship[i];
      const double* q = ship[(i + 1) % 4];
      auto turn = [&](const double* v, int axis) {
        const double c = std::cos(t), s = std::sin(t);
        return static_cast<int>(axis == 0 ? 320 + c * v[0] - s * v[1] : 250 + s * v[0] + c * v[1]);
      };
      Zorvo.DrawLine(turn(p, 0), turn(p, 1), turn(q, 0), turn(q, 1), white);
    }

    // Sprites: the frames of the sheet, one flipped, one doubled, one turning.
    SpriteDraw how;
    how.sw = how.sh = 32;
    for (int k = 0; k < 4; ++k) {
      how.sx = 32 * ((k + frameNumber / 10) % 4);
      Zorvo.DrawSprite(40 + 40 * k, 200, &sheet, how);
    }
    how.sx = 32 * (frameNumber / 10 % 4);
    how.flipX = true;
    Zorvo.DrawSprite(40, 250, &sheet, how);
    how.flipX = false;
    how.width = how.height = 64;
    Zorvo.DrawSprite(90, 240, &sheet, how);
    how.width = how.height = -1;
    how.angle = static_cast<float>(frameNumber * 3 % 360);
    Zorvo.DrawSprite(180, 256, &sheet, how);

    // Text at several sizes, centred by measuring it.
    char score[32];
    std::snprintf(score, sizeof score, "Score %06d", frameNumber * 10);
    Centred(480, 200, score, 32, yellow);
    Centred(480, 245, "Lines, circles, polygons", 18, white);
    Centred(480, 270, "sprites and text at any size", 12, white);
    Zorvo.DrawText(20, 350, "Ω ≈ π · 2 — UTF-8", 24, Zorvo.ScreenColor(120, 255, 160));
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
