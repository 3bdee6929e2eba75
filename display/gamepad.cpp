// Gamepads as the window procedure sees them: connection, held buttons with
// what went down and up between frames, and axes read through a dead zone.
#include <cstdlib>

#include "display/windx.h"
#include "platform/backend.h"

using namespace platform;

namespace {

// Positions this close to rest read as rest: worn sticks never centre
// exactly. The rest of the range is stretched so the reading starts at 0.
// A tenth of the range, in the units the messages carry.
constexpr int kDeadZone = 3277;
constexpr int kAxisFull = 32767;

bool InPadRange(int pad) {
  return pad >= 0 && pad < kMaxGamepads;
}
bool InButtonRange(int button) {
  return button >= 0 && button < PAD_BUTTON_COUNT;
}

// Every question about gamepads tells the backend that they are wanted.
bool Asked() {
  CurrentBackend().GamepadsWanted();
  return true;
}

}  // namespace

void WinDX::GamepadMessage(UINT message, WPARAM wParam, LPARAM lParam) {
  const auto raw = static_cast<uint32_t>(wParam);
  const int pad = message == WM_GAMEPADADDED || message == WM_GAMEPADREMOVED
                      ? static_cast<int>(raw > 0xFFFFu ? 0xFFFFu : raw)
                      : static_cast<int>((raw >> 8) & 0xFFFFFFu);
  const int part = static_cast<int>(raw & 0xFFu);
  if (!InPadRange(pad)) return;
  GamepadState& p = gamepads[pad];
  switch (message) {
    case WM_GAMEPADADDED:
      if (!p.connected) p = GamepadState{};
      p.connected = true;
      break;
    case WM_GAMEPADREMOVED:
      // What was held comes up with the pad, so a game sees it released.
      p.wentUp |= p.down;
      p.down = 0;
      for (int16_t& axis : p.axes) axis = 0;
      p.connected = false;
      break;
    case WM_GAMEPADBUTTON: {
      if (!p.connected || !InButtonRange(part)) return;
      const uint32_t bit = 1u << part;
      if (lParam != 0) {
        if ((p.down & bit) == 0) p.wentDown |= bit;
        p.down |= bit;
      } else {
        if ((p.down & bit) != 0) p.wentUp |= bit;
        p.down &= ~bit;
      }
      break;
    }
    case WM_GAMEPADAXIS: {
      if (!p.connected || part >= PAD_AXIS_COUNT) return;
      const long value = static_cast<long>(lParam);
      const long low = part >= PAD_LEFT_TRIGGER ? 0 : -32767;
      p.axes[part] = static_cast<int16_t>(value < low ? low : value > 32767 ? 32767 : value);
      break;
    }
    default:
      break;
  }
}

int WinDX::GamepadCount() const {
  Asked();
  for (int pad = kMaxGamepads; pad > 0; --pad) {
    if (gamepads[pad - 1].connected) return pad;
  }
  return 0;
}

bool WinDX::GamepadConnected(int pad) const {
  return Asked() && InPadRange(pad) && gamepads[pad].connected;
}

bool WinDX::GamepadDown(int pad, int button) const {
  return GamepadConnected(pad) && InButtonRange(button) && (gamepads[pad].down >> button & 1u);
}

bool WinDX::GamepadPressed(int pad, int button) const {
  return Asked() && InPadRange(pad) && InButtonRange(button) &&
         (gamepads[pad].pressed >> button & 1u);
}

bool WinDX::GamepadReleased(int pad, int button) const {
  return Asked() && InPadRange(pad) && InButtonRange(button) &&
         (gamepads[pad].released >> button & 1u);
}

double WinDX::GamepadAxis(int pad, int axis) const {
  if (!GamepadConnected(pad) || axis < 0 || axis >= PAD_AXIS_COUNT) return 0.0;
  const int v = gamepads[pad].axes[axis];
  const int size = std::abs(v);
  if (size <= kDeadZone) return 0.0;
  const double out = static_cast<double>(size - kDeadZone) / (kAxisFull - kDeadZone);
  return v < 0 ? -out : out;
}

const char* WinDX::GamepadName(int pad) const {
  return GamepadConnected(pad) ? platform::GamepadName(pad) : "";
}
