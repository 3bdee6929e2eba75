// A small game of its own: a ship (PNG) on a dark field that moves with the
// arrow keys, music (Ogg) on M, a chime (WAV) on C, and the seconds it has
// run in the title. Escape ends it. Each load and each sound started prints
// a line beginning "outside:".
#include <zorvo.h>

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr int kWidth = 160, kHeight = 120;
Image ship;
SoundX music, chime;
bool shipLoaded = false;
double x = 20, y = 30, seconds = 0;
int shownSecond = -1;

}  // namespace

void initialize() {
  Zorvo.Initialize(0, kWidth, kHeight);
  shipLoaded = LoadImage("ship.png", ship, DRAW_ALPHA);
  const bool musicLoaded = music.LoadFile("music.ogg");
  const bool chimeLoaded = chime.LoadFile("chime.wav");
  std::printf("outside: ship %s %dx%d, music %s %d frames, chime %s %d frames\n",
              shipLoaded ? "loaded" : "refused", ship.width, ship.height,
              musicLoaded ? "loaded" : "refused", music.frames,
              chimeLoaded ? "loaded" : "refused", chime.frames);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 'm' || c == 'M') {
      Zorvo.Play(music, 0);
      std::printf("outside: music\n");
    } else if (c == 'c' || c == 'C') {
      Zorvo.Play(chime, 0);
      std::printf("outside: chime\n");
    }
  }
  if (Zorvo.KeyPressed(VK_ESCAPE)) Zorvo.Quit();
  const double dt = std::min(Zorvo.FrameSeconds(), 0.1);
  seconds += dt;
  x = std::clamp(x + 60 * dt * (Zorvo.keyDown[VK_RIGHT] - Zorvo.keyDown[VK_LEFT]), 0.0,
                 static_cast<double>(kWidth - ship.width));
  y = std::clamp(y + 60 * dt * (Zorvo.keyDown[VK_DOWN] - Zorvo.keyDown[VK_UP]), 0.0,
                 static_cast<double>(kHeight - ship.height));
  if (static_cast<int>(seconds) != shownSecond) {
    shownSecond = static_cast<int>(seconds);
    char title[48];
    std::snprintf(title, sizeof title, "Outside - %d s", shownSecond);
    Zorvo.SetTitle(title);
  }
  if (Zorvo.LockScreen()) {
    Zorvo.FillBox(0, 0, kWidth - 1, kHeight - 1, Zorvo.ScreenColor(0, 0, 0));
    if (shipLoaded) Zorvo.DrawAlpha(static_cast<int>(x), static_cast<int>(y), &ship);
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
