// A program for the browser test of full screen: starts full screen at
// 320 x 200, fills the left half red and the right half blue, and draws a
// white 5 x 5 box centred on the mouse. Escape ends it.
#include <zorvo.h>

void initialize() {
  Zorvo.Initialize(1, 320, 200);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();
  }
  if (Zorvo.LockScreen()) {
    Zorvo.FillBox(0, 0, 159, 199, Zorvo.ScreenColor(255, 0, 0));
    Zorvo.FillBox(160, 0, 319, 199, Zorvo.ScreenColor(0, 0, 255));
    const int x = Zorvo.GetMouseX(), y = Zorvo.GetMouseY();
    Zorvo.FillBox(x - 2, y - 2, x + 2, y + 2, Zorvo.ScreenColor(255, 255, 255));
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
