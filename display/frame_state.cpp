// What a frame sees of time and of the keyboard: the frame's start on the
// backend's clock and the keys that went down or up since the frame before.
#include <cstring>

#include "display/windx.h"
#include "platform/recording.h"

namespace {

bool InKeyRange(int virtualKey) {
  return virtualKey >= 0 && virtualKey < 256;
}

bool IsMouseButton(int button) {
  return button == static_cast<int>(platform::MK_LBUTTON) ||
         button == static_cast<int>(platform::MK_RBUTTON) ||
         button == static_cast<int>(platform::MK_MBUTTON);
}

}  // namespace

void WinDX::BeginFrame() {
  std::memcpy(keyPressed, keyWentDown, sizeof keyPressed);
  std::memcpy(keyReleased, keyWentUp, sizeof keyReleased);
  std::memset(keyWentDown, 0, sizeof keyWentDown);
  std::memset(keyWentUp, 0, sizeof keyWentUp);
  mousePressedBits = mouseWentDown;
  mouseReleasedBits = mouseWentUp;
  mouseWentDown = 0;
  mouseWentUp = 0;
  wheelFrame = wheelTurned;
  wheelTurned = 0;
  for (GamepadState& pad : gamepads) {
    pad.pressed = pad.wentDown;
    pad.released = pad.wentUp;
    pad.wentDown = 0;
    pad.wentUp = 0;
  }

  const double now = platform::ReadClock();
  if (!clockStarted) {
    // A loop run without Initialize: time counts from its first frame.
    startSeconds = now;
    frameStartSeconds = now;
    clockStarted = true;
  }
  // A clock that went back (it never should) gives a frame time of 0.
  frameSeconds = now > frameStartSeconds ? now - frameStartSeconds : 0.0;
  frameStartSeconds = now;
}

bool WinDX::KeyPressed(int virtualKey) const {
  return InKeyRange(virtualKey) && keyPressed[virtualKey] != 0;
}

bool WinDX::KeyReleased(int virtualKey) const {
  return InKeyRange(virtualKey) && keyReleased[virtualKey] != 0;
}

bool WinDX::MousePressed(int button) const {
  return IsMouseButton(button) && (mousePressedBits & static_cast<uint32_t>(button)) != 0;
}

bool WinDX::MouseReleased(int button) const {
  return IsMouseButton(button) && (mouseReleasedBits & static_cast<uint32_t>(button)) != 0;
}

double WinDX::Seconds() const {
  if (!clockStarted) return 0.0;
  const double elapsed = platform::ReadClock() - startSeconds;
  return elapsed > 0 ? elapsed : 0.0;
}
