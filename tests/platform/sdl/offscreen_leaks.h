// For tests that run SDL's off-screen video driver in their own process:
// libraries SDL opens at run time are never unloaded, so that the leak
// checker of sanitizer builds can still name them at exit, and their one-time
// allocations (not ours) are left out of its report. Include in one file of
// the test program only.
#pragma once

// Takes the place of the C library's: unloading is skipped, nothing else.
extern "C" int dlclose(void* handle) {
  (void)handle;
  return 0;
}

extern "C" const char* __lsan_default_suppressions() {
  return "leak:libEGL\nleak:libGLX\nleak:libGL.so\nleak:libgallium\nleak:swrast_dri.so\n"
         "leak:libdbus-1.so\nleak:libX11.so\nleak:libxcb.so\n";
}
