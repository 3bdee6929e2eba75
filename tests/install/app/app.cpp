// A small application built out of tree against the installed package. It
// runs headless on the sim backend: draws a box and a sprite for three frames,
// then checks the presented picture, saves a screenshot and ends through
// Quit. Prints "ok" and exits with 0 when everything held.
#include "display/app.h"

#include <cstdio>
#include <cstdlib>

#include "display/screenshot.h"
#include "display/windx.h"
#include "draw/image.h"
#include "fileio/load_image.h"
#include "fileio/tiff.h"
#include "math/camera.h"
#include "platform/sim/sim.h"
#include "sound/sound_x.h"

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
  Zorvo.Initialize(0, 64, 48);
  sprite.CreateBlank(4, 4, DRAW_PLAIN);
  sprite.Fill(31, 0, 0);
}

void frame() {
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    Zorvo.FillBox(0, 0, 9, 9, 0, 0, 255);
    Zorvo.DrawPlain(20, 20, &sprite);
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
  if (++frames == 3) {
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
