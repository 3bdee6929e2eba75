// What a program may set or ask beside Initialize's arguments: the main
// window's title, the scale it shows the back buffer at, whether the player
// may resize it, and colour words in the back buffer's layout.
#include <cerrno>
#include <cstdlib>
#include <string>

#include "core/debug_log.h"
#include "core/pixel_layout.h"
#include "display/windx.h"
#include "platform/backend.h"

using namespace platform;

namespace {

// The scale ZORVO_SCALE names, or 0 when it is unset or names none.
int ScaleFromEnvironment() {
  const char* value = std::getenv("ZORVO_SCALE");
  if (value == nullptr || *value == '\0') return 0;
  char* end = nullptr;
  errno = 0;
  const long n = std::strtol(value, &end, 10);
  if (errno != 0 || *end != '\0' || n < 1 || n > kMaxWindowScale) {
    debugLog.Write("WinDX::Initialize: ZORVO_SCALE is not a scale from 1 to 16; ignored.\n", "");
    return 0;
  }
  return static_cast<int>(n);
}

// One 8-bit channel, clamped, cut to the top `bits` bits of the mask at `shift`.
uint32_t Channel(int value, int32_t bits, int32_t shift) {
  if (bits <= 0) return 0;
  const uint32_t v = static_cast<uint32_t>(value < 0 ? 0 : (value > 255 ? 255 : value));
  const uint32_t top = bits >= 8 ? v << (bits - 8) : v >> (8 - bits);
  return top << shift;
}

}  // namespace

void WinDX::SetTitle(const char* text) {
  title = text != nullptr ? text : "";
  if (window != nullptr) SetWindowTextA(window, title.c_str());
}

bool WinDX::SetWindowScale(int n) {
  if (n < 1 || n > kMaxWindowScale) {
    debugLog.Write("WinDX::SetWindowScale: The scale must be from 1 to 16.\n", "");
    return false;
  }
  if (clockStarted) {
    debugLog.Write("WinDX::SetWindowScale: Too late: Initialize has run.\n", "");
    return false;
  }
  windowScale = n;
  return true;
}

bool WinDX::SetResizable(bool resizable) {
  if (clockStarted) {
    debugLog.Write("WinDX::SetResizable: Too late: Initialize has run.\n", "");
    return false;
  }
  resizableWindow = resizable;
  return true;
}

void WinDX::ChooseWindowScale() {
  if (const int fromEnvironment = ScaleFromEnvironment(); fromEnvironment != 0) {
    windowScale = fromEnvironment;
  }
  if (const char* value = std::getenv("ZORVO_RESIZABLE"); value != nullptr && *value != '\0') {
    if (std::string(value) == "1" || std::string(value) == "0") {
      resizableWindow = value[0] == '1';
    } else {
      debugLog.Write("WinDX::Initialize: ZORVO_RESIZABLE is neither 1 nor 0; ignored.\n", "");
    }
  }
  CurrentBackend().SetWindowResizable(resizableWindow);
  // The largest scale not above the one asked for whose window fits.
  const int asked = windowScale;
  while (windowScale > 1 && (static_cast<int64_t>(width) * windowScale > desktopWidth ||
                             static_cast<int64_t>(height) * windowScale > desktopHeight)) {
    --windowScale;
  }
  if (windowScale < 1) windowScale = 1;
  if (windowScale != asked) {
    debugLog.Write(
        "WinDX::Initialize: The scaled window is larger than the desktop; scale "
        "reduced. (Warning only)\n",
        "");
  }
  CurrentBackend().SetWindowScale(windowScale);
}

uint16_t WinDX::ScreenColor(int r, int g, int b) const {
  const uint32_t word = Channel(r, RedBits, RedShift) | Channel(g, GreenBits, GreenShift) |
                        Channel(b, BlueBits, BlueShift);
  return static_cast<uint16_t>(word);
}
