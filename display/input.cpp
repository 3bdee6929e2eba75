// The window procedure and the input state: key states, the stack of typed
// characters, the mouse, focus and activation, window moves and closing.
#include <algorithm>

#include "core/debug_log.h"
#include "display/windx.h"

using namespace platform;

namespace {

constexpr int32_t kTypedCapacity = static_cast<int32_t>(sizeof(WinDX::typed));

// The halves of a packed position are signed 16-bit values: a window partly
// off the left or top of the screen has a negative client origin, and the
// mouse left of or above the client area has negative coordinates.
int32_t LowHalf(LPARAM value) {
  return static_cast<int16_t>(static_cast<uint32_t>(value) & 0xFFFFu);
}
int32_t HighHalf(LPARAM value) {
  return static_cast<int16_t>((static_cast<uint32_t>(value) >> 16) & 0xFFFFu);
}
uint8_t LowByte(WPARAM value) {
  return static_cast<uint8_t>(value & 0xFFu);
}

}  // namespace

// ---------------------------------------------------------------------------
// Window procedure

LRESULT WindowProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  switch (message) {
    case WM_DESTROY:
      PostQuitMessage(0);
      break;
    case WM_MOVE:
      Zorvo.windowX = LowHalf(lParam);
      Zorvo.windowY = HighHalf(lParam);
      break;
    case WM_SETFOCUS:
      // Focus restarts presentation once start-up has completed, also after a
      // run-time failure was reported: the program goes on, and so do frames.
      if (Zorvo.started) {
        Zorvo.active = 1;
        Zorvo.ViewUpdate();
      }
      break;
    case WM_KILLFOCUS:
      Zorvo.active = 0;
      break;
    case WM_CLOSE:
      DestroyWindow(window);
      break;
    case WM_ACTIVATEAPP:
      Zorvo.active = static_cast<int32_t>(wParam);
      break;
    case WM_KEYDOWN:
      // Bit 30 marks a repeat of a key that is already down: not a new press.
      if ((static_cast<uint32_t>(lParam) & (1u << 30)) == 0) Zorvo.keyWentDown[LowByte(wParam)] = 1;
      Zorvo.keyDown[LowByte(wParam)] = 1;
      break;
    case WM_KEYUP:
      Zorvo.keyWentUp[LowByte(wParam)] = 1;
      Zorvo.keyDown[LowByte(wParam)] = 0;
      break;
    case WM_CHAR:
      Zorvo.AddTyped(LowByte(wParam));
      break;
    case WM_MOUSEMOVE:
      Zorvo.MouseMove(LowHalf(lParam), HighHalf(lParam));
      break;
    case WM_LBUTTONDOWN:
      Zorvo.MouseDown(1);
      Zorvo.mouseWentDown |= MK_LBUTTON;
      break;
    case WM_RBUTTONDOWN:
      Zorvo.MouseDown(2);
      Zorvo.mouseWentDown |= MK_RBUTTON;
      break;
    case WM_MBUTTONDOWN:
      Zorvo.MouseDown(16);
      Zorvo.mouseWentDown |= MK_MBUTTON;
      break;
    case WM_LBUTTONUP:
      Zorvo.MouseUp();
      Zorvo.mouseWentUp |= MK_LBUTTON;
      break;
    case WM_RBUTTONUP:
      Zorvo.MouseUp();
      Zorvo.mouseWentUp |= MK_RBUTTON;
      break;
    case WM_MBUTTONUP:
      Zorvo.MouseUp();
      Zorvo.mouseWentUp |= MK_MBUTTON;
      break;
    case WM_MOUSEWHEEL: {
      // The turn is the signed high half of wParam; a sum far beyond any
      // real wheel is held rather than overflowing.
      const int32_t turn = static_cast<int16_t>((static_cast<uint32_t>(wParam) >> 16) & 0xFFFFu);
      const int64_t sum = static_cast<int64_t>(Zorvo.wheelTurned) + turn;
      Zorvo.wheelTurned = static_cast<int32_t>(std::clamp<int64_t>(sum, -(1 << 30), 1 << 30));
      break;
    }
    case WM_GAMEPADADDED:
    case WM_GAMEPADREMOVED:
    case WM_GAMEPADBUTTON:
    case WM_GAMEPADAXIS:
      Zorvo.GamepadMessage(message, wParam, lParam);
      break;
    default:
      break;
  }
  // Every message, handled or not, also gets the default handling.
  return DefWindowProcA(window, message, wParam, lParam);
}

// ---------------------------------------------------------------------------
// Keyboard

void WinDX::AddTyped(uint8_t character) {
  if (typedCount >= 0 && typedCount < kTypedCapacity) {
    typed[typedCount] = character;
    ++typedCount;
    return;
  }
  debugLog.Write("WinDX: Keyboard buffer overflow.\n", "");
}

char WinDX::GetKey() {
  if (typedCount <= 0) return 0;
  // A count beyond the stack (set from outside) reads only what exists.
  if (typedCount > kTypedCapacity) typedCount = kTypedCapacity;
  --typedCount;
  return static_cast<char>(typed[typedCount]);
}

// ---------------------------------------------------------------------------
// Mouse

void WinDX::MouseMove(int x, int y) {
  mousePrevX = mouseX;
  mousePrevY = mouseY;
  mouseX = x;
  mouseY = y;
  mouseMoved = 1;
}

void WinDX::MouseDown(int button) {
  mouseDown = 1;
  mouseButtons = button;
}

void WinDX::MouseUp() {
  mouseDown = 0;
  mouseButtons = 0;
}
