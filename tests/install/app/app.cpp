// A small application built out of tree against the installed package. It
// includes nothing but the one header and runs headless on the sim backend:
// draws a box and a sprite for three frames, then checks the presented
// picture, the frame clock, a key tapped between two frames and the title,
// saves a screenshot and ends through Quit. Prints "ok" and exits with 0 when
// everything held.
#ifdef ZORVO_APP_NESTED_HEADER
#include <zorvo/zorvo.h>
#else
#include <zorvo.h>
#endif

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

// Chosen during static construction, before the entry point runs.
const bool kHeadless = platform::sim::Select();

Image sprite;
int frames = 0;

void Fail(const char* what) {
  std::printf("failed: %s\n", what);
  std::exit(3);
}

}  // namespace

void initialize() {
  if (!kHeadless) Fail("the sim backend could not be selected");
  platform::sim::SetFrameStep(0.5);
  platform::sim::KeyDown(platform::VK_SPACE, 2);  // a tap between frames 1 and 2
  platform::sim::KeyUp(platform::VK_SPACE, 2);
  Zorvo.SetTitle("Installed");
  Zorvo.Initialize(0, 64, 48);
  sprite.CreateBlank(4, 4, DRAW_PLAIN);
  sprite.Fill(31, 0, 0);
}

void frame() {
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    Zorvo.FillBox(0, 0, 9, 9, Zorvo.ScreenColor(0, 0, 255));
    Zorvo.DrawPlain(20, 20, &sprite);
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
  ++frames;
  if (Zorvo.KeyPressed(platform::VK_SPACE) != (frames == 2)) Fail("KeyPressed");
  if (Zorvo.KeyReleased(platform::VK_SPACE) != (frames == 2)) Fail("KeyReleased");
  if (Zorvo.FrameSeconds() != 0.5 || std::fabs(Zorvo.Seconds() - 0.5 * frames) > 1e-9) {
    Fail("the frame clock");
  }
  if (frames == 3) {
    char title[32] = "";
    platform::GetWindowTextA(Zorvo.window, title, sizeof title);
    if (std::strcmp(title, "Installed") != 0) Fail("the title");
    const platform::sim::Snapshot& shown = platform::sim::LastDesktop();
    const int x = Zorvo.windowX, y = Zorvo.windowY;
    if (shown.Pixel16(x + 5, y + 5) != 0x001F) Fail("the box was not presented");
    if (shown.Pixel16(x + 21, y + 21) != 0xF800) Fail("the sprite was not presented");
    if (!SaveScreenshot("app.tif")) Fail("SaveScreenshot");
    // The image and sound-file readers link their decoders.
    Image shot;
    if (!LoadImage("app.tif", shot, DRAW_PLAIN) || shot.width != 64) Fail("LoadImage");
    Camera camera;  // links the math part of the library too
    SoundX sound;   // and the sound part
    if (sound.LoadFile("missing.wav")) Fail("SoundX::LoadFile of a missing file");
    std::printf("ok\n");
    Zorvo.Quit();
  }
}
