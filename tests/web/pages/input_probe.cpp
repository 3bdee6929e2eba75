// A program for the browser test of clicks, the wheel, gamepads and a
// resizable window (the canvas follows the page's size): prints a
// line for what each frame sees ("wheel 1.25", "pressed 1", "released 1",
// "pad 0 added NAME", "pad 0 down 0", "pad 0 axis 1 -0.5", "pad 0 removed").
// Escape ends it.
#include <zorvo.h>

#include <cstdio>

namespace {

bool g_connected[platform::kMaxGamepads];
double g_axes[platform::kMaxGamepads][platform::PAD_AXIS_COUNT];

void ReportPads() {
  using namespace platform;
  for (int pad = 0; pad < kMaxGamepads; ++pad) {
    const bool connected = Zorvo.GamepadConnected(pad);
    if (connected != g_connected[pad]) {
      if (connected) {
        std::printf("pad %d added %s\n", pad, Zorvo.GamepadName(pad));
      } else {
        std::printf("pad %d removed\n", pad);
      }
      g_connected[pad] = connected;
    }
    for (int b = 0; b < PAD_BUTTON_COUNT; ++b) {
      if (Zorvo.GamepadPressed(pad, b)) std::printf("pad %d down %d\n", pad, b);
      if (Zorvo.GamepadReleased(pad, b)) std::printf("pad %d up %d\n", pad, b);
    }
    for (int a = 0; a < PAD_AXIS_COUNT; ++a) {
      const double v = Zorvo.GamepadAxis(pad, a);
      if (v != g_axes[pad][a]) std::printf("pad %d axis %d %.3f\n", pad, a, v);
      g_axes[pad][a] = v;
    }
  }
}

}  // namespace

void initialize() {
  Zorvo.SetResizable(true);  // the canvas follows the page's size
  Zorvo.Initialize(0, 320, 200);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();
  }
  if (Zorvo.MouseWheel() != 0) std::printf("wheel %.3f\n", Zorvo.MouseWheel());
  for (int button : {1, 2, 16}) {
    if (Zorvo.MousePressed(button)) std::printf("pressed %d\n", button);
    if (Zorvo.MouseReleased(button)) std::printf("released %d\n", button);
  }
  ReportPads();
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
