// For tests that run SDL's off-screen video driver in their own process:
// libraries SDL opens at run time are never unloaded, so that the leak
// checker of sanitizer builds can still name them at exit, and their one-time
// allocations (not ours) are left out of its report. Include in one file of
// the test program only. UseOffscreenSdl sets such a test up.
#pragma once

#include <cstdlib>

#include "core/debug_log.h"
#include "display/windx.h"

// Takes the place of the C library's: unloading is skipped, nothing else.
extern "C" int dlclose(void* handle) {
  (void)handle;
  return 0;
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL\nleak:libGLX\nleak:libGL.so\nleak:libgallium\nleak:swrast_dri.so\n"
         "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}

// SDL's off-screen window, software rendering and the dummy audio driver,
// the log thrown away, the window shown when Zorvo starts.
inline void UseOffscreenSdl() {
  setenv("SDL_VIDEODRIVER", "offscreen", 1);
  setenv("SDL_RENDER_DRIVER", "software", 1);
  setenv("SDL_AUDIODRIVER", "dummy", 1);
  debugLog.Open("/dev/null");
  Zorvo.showCommand = platform::SW_SHOWNORMAL;
}
