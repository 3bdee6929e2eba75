// Coin Chase: steer the square with the arrow keys and catch the coin. Each
// catch scores, chimes and puts the coin elsewhere; a coin left for five
// seconds (the bar at the bottom) moves by itself. Space pauses and resumes
// (a tap is enough), Escape ends, Ctrl+S saves coin_chase.tif. The score is
// in the window's title. The build makes coin.png and coin.wav next to the
// program; ZORVO_SCALE overrides the window's scale of 2.
#include <zorvo.h>

#include <algorithm>
#include <cstdio>

using namespace platform;

namespace {

constexpr int kWidth = 320, kHeight = 240;  // back-buffer pixels
constexpr int kSize = 12;                   // the player's square
constexpr double kSpeed = 120;              // player pixels per second
constexpr double kCoinSeconds = 5;          // a coin's time before it moves

Image coin;
SoundX chime;
bool coinLoaded = false;
double playerX = 40, playerY = 114, coinAge = 0;
int coinX = 200, coinY = 112, score = 0;
bool paused = false;
unsigned seed = 2024;

int Random(int below) {  // the same game every run: a fixed seed
  seed = seed * 1103515245u + 12345u;
  return static_cast<int>((seed >> 8) % static_cast<unsigned>(below));
}

void ShowScore() {
  char title[64];
  std::snprintf(title, sizeof title, "Coin Chase - score %d", score);
  Zorvo.SetTitle(title);
}

bool Touches() {
  return playerX < coinX + coin.width && coinX < playerX + kSize && playerY < coinY + coin.height &&
         coinY < playerY + kSize;
}

}  // namespace

void initialize() {
  Zorvo.SetWindowScale(2);
  ShowScore();
  Zorvo.Initialize(0, kWidth, kHeight);
  coinLoaded = LoadImage("coin.png", coin, DRAW_ALPHA);
  chime.LoadWav("coin.wav");  // plain 16-bit PCM: the library's own reader takes it
}

void frame() {
  bool save = false;
  for (char c; (c = Zorvo.GetKey()) != 0;) save = save || c == 19;  // Ctrl+S
  if (Zorvo.KeyPressed(VK_ESCAPE)) Zorvo.Quit();
  if (Zorvo.KeyPressed(VK_SPACE)) paused = !paused;

  // Movement per second, not per frame; a long stall counts as 0.1 s at most.
  const double dt = paused ? 0 : std::min(Zorvo.FrameSeconds(), 0.1);
  playerX += kSpeed * dt * (Zorvo.keyDown[VK_RIGHT] - Zorvo.keyDown[VK_LEFT]);
  playerY += kSpeed * dt * (Zorvo.keyDown[VK_DOWN] - Zorvo.keyDown[VK_UP]);
  playerX = std::clamp(playerX, 0.0, double{kWidth - kSize});
  playerY = std::clamp(playerY, 0.0, double{kHeight - kSize - 4});
  coinAge += dt;
  if (coinLoaded && Touches()) {
    ++score;
    ShowScore();
    Zorvo.Play(chime, 0);
  }
  if (coinLoaded && (Touches() || coinAge > kCoinSeconds)) {
    coinX = Random(kWidth - coin.width);
    coinY = Random(kHeight - coin.height - 4);
    coinAge = 0;
  }

  if (Zorvo.LockScreen()) {
    Zorvo.FillBox(0, 0, kWidth - 1, kHeight - 1, Zorvo.ScreenColor(16, 24, 48));
    const int x = static_cast<int>(playerX), y = static_cast<int>(playerY);
    Zorvo.FillBox(x, y, x + kSize - 1, y + kSize - 1, Zorvo.ScreenColor(80, 200, 255));
    if (coinLoaded) Zorvo.DrawAlpha(coinX, coinY, &coin);
    const int left = static_cast<int>((kWidth - 1) * (1 - coinAge / kCoinSeconds));
    Zorvo.FillBox(0, kHeight - 3, left, kHeight - 1, Zorvo.ScreenColor(255, 200, 0));
    if (paused) Zorvo.FillBox(150, 100, 169, 119, Zorvo.ScreenColor(255, 255, 255));
    Zorvo.UnlockScreen();
  }
  if (save) SaveScreenshot("coin_chase.tif");
  Zorvo.ViewUpdate();
}
