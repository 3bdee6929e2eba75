// The library's entry point: starts the application, runs the non-blocking
// message loop and shuts the display down. Alone in its file, so that programs
// that never run it (tests with their own main) need no `initialize`/`frame`.
#include "display/app.h"
#include "display/windx.h"

using namespace platform;

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand) {
  (void)previous;
  (void)commandLine;
  Zorvo.instance = instance;
  Zorvo.showCommand = showCommand;

  initialize();

  if (Zorvo.status != READY) {
    Zorvo.ReportError();
    return -1;  // nothing is cleaned up after a failed start-up
  }

  MSG message{};
  for (;;) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT) break;
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      // Never waits: while the queue is empty, frames run back to back.
      Zorvo.BeginFrame();
      frame();
    }
  }

  Zorvo.CleanUp();
  return static_cast<int>(message.wParam);
}
