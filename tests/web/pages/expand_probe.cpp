// A program for the browser test of the 16-bit to RGBA expansion onto the
// canvas: a 256 x 256 window whose pixel (x, y) holds the 5-6-5 value
// y * 256 + x, so every value is shown once. A page that sets
// window.zorvoTestPlain before the program starts gets ZORVO_NO_SIMD=1 set
// before the first frame is shown, so the plain kernel draws it. Escape ends
// it.
#include <emscripten.h>

#include <cstdint>
#include <cstdlib>

#include <zorvo.h>

void initialize() {
  if (EM_ASM_INT({ return window.zorvoTestPlain ? 1 : 0; }) != 0) setenv("ZORVO_NO_SIMD", "1", 1);
  Zorvo.Initialize(0, 256, 256);
}

void frame() {
  for (char c; (c = Zorvo.GetKey()) != 0;) {
    if (c == 27) Zorvo.Quit();
  }
  if (Zorvo.LockScreen()) {
    for (int y = 0; y < 256; ++y) {
      auto* row = reinterpret_cast<uint16_t*>(Zorvo.GetScreen() + y * Zorvo.GetPitch());
      for (int x = 0; x < 256; ++x) row[x] = static_cast<uint16_t>(y * 256 + x);
    }
    Zorvo.UnlockScreen();
  }
  Zorvo.ViewUpdate();
}
