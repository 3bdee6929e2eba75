// A title screen built out of tree against the installed headless entry
// point: it waits for Return, then for the A button of a gamepad, printing
// the frame each arrived in ("return 3", "pad a 5"). Run with
// --key RETURN@3 --pad A@5, it prints both and ends itself.
#include <zorvo.h>

#include <cstdio>

namespace {
int frames = 0;
bool started = false;
}  // namespace

void initialize() {
  Zorvo.Initialize(0, 64, 48);
}

void frame() {
  ++frames;
  if (!started && Zorvo.KeyPressed(platform::VK_RETURN)) {
    std::printf("return %d\n", frames);
    started = true;
  }
  if (started && Zorvo.GamepadPressed(0, platform::PAD_A)) {
    std::printf("pad a %d\n", frames);
    Zorvo.Quit();
  }
  Zorvo.ViewUpdate();
}
