// The library's entry point: starts the application, runs the non-blocking
// message loop and shuts the display down. Alone in its file, so that programs
// that never run it (tests with their own main) need no `initialize`/`frame`.
// The loop is made of passes (display/loop.h) so that a host that owns the
// loop itself (the browser's animation frames) runs the same passes.
#include "display/app.h"
#include "display/loop.h"
#include "display/windx.h"

using namespace platform;

bool StartApplication(HINSTANCE instance, int showCommand) {
  Zorvo.instance = instance;
  Zorvo.showCommand = showCommand;

  initialize();

  if (Zorvo.status != READY) {
    Zorvo.ReportError();
    return false;  // nothing is cleaned up after a failed start-up
  }
  return true;
}

bool RunLoopPass(int* exitCode) {
  MSG message{};
  while (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (message.message == WM_QUIT) {
      Zorvo.CleanUp();
      *exitCode = static_cast<int>(message.wParam);
      return false;
    }
    TranslateMessage(&message);
    DispatchMessageA(&message);
  }
  // The queue is empty: one frame.
  Zorvo.BeginFrame();
  frame();
  return true;
}

int WinMain(HINSTANCE instance, HINSTANCE previous, char* commandLine, int showCommand) {
  (void)previous;
  (void)commandLine;
  if (!StartApplication(instance, showCommand)) return -1;
  // Never waits: while the queue is empty, frames run back to back.
  int exitCode = 0;
  while (RunLoopPass(&exitCode)) {
  }
  return exitCode;
}
