// Starts Allegro 4 once for the benchmarks that use its memory bitmaps (no
// graphics driver), at 16 bits per pixel; false when it cannot start.
#pragma once

#include <allegro.h>

#include <cerrno>
#include <cstdlib>

namespace benchshared {

inline bool AllegroStarted() {
  static const bool started = [] {
    if (install_allegro(SYSTEM_NONE, &errno, atexit) != 0) return false;
    set_color_depth(16);
    return true;
  }();
  return started;
}

}  // namespace benchshared
