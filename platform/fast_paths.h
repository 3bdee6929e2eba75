// The one switch that turns every SIMD fast path off (the draw kernels and
// the sdl backend's pixel expansion alike): ZORVO_NO_SIMD set to anything but
// "" or "0". Internal header, not installed.
#pragma once

#include <cstdlib>
#include <cstring>

namespace platform {

// True unless ZORVO_NO_SIMD asks for the plain kernels.
inline bool FastPathsWanted() {
  const char* value = std::getenv("ZORVO_NO_SIMD");
  return value == nullptr || value[0] == '\0' || std::strcmp(value, "0") == 0;
}

}  // namespace platform
