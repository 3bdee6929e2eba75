// Fuzz target: arbitrary window messages through the sim message queue into
// the window procedure, taken as the entry point's loop takes them (peek,
// translate, dispatch), with GetKey calls in between. The input state must
// follow every message exactly: the typed characters are a stack of at most
// 1000 that GetKey empties newest first, key states are 0 or 1 at the low
// byte of the code, and window and mouse positions are the signed halves of
// the message's lParam. Gamepad messages with any payload keep the pads in
// their numbers and their axes in range.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"

namespace {

using namespace platform;
namespace sim = platform::sim;

constexpr size_t kTypedCapacity = sizeof(WinDX::typed);

// A window of the sim desktop, started afresh whenever a message ended it.
bool EnsureStarted() {
  static const bool selected = sim::Select();
  if (!selected) return false;
  if (Zorvo.status == READY && IsLiveWindow(Zorvo.window)) return true;
  Zorvo.CleanUp();
  if (Zorvo.directSound != nullptr) {  // one sound device per process
    Zorvo.directSound->Release();
    Zorvo.directSound = nullptr;
  }
  sim::Reset();
  // Overflow lines for every dropped character would fill the disk.
  debugLog.Open("/dev/null");
  Zorvo.showCommand = SW_SHOWNORMAL;
  return Zorvo.Initialize(0, 320, 200);
}

uint32_t Take32(const uint8_t*& p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

// Messages that end the window (or the loop) are left out: the state they
// leave is not input state.
bool EndsTheWindow(UINT message) {
  return message == WM_CLOSE || message == WM_DESTROY || message == WM_QUIT;
}

struct Model {
  std::vector<uint8_t> typed;  // the stack as it must be
};

// Takes every waiting message as the entry point does and checks each one's
// effect on the input state.
void Pump(Model& model) {
  MSG msg{};
  for (int guard = 0; PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE) != 0; ++guard) {
    if (guard > 10000 || msg.message == WM_QUIT) std::abort();  // no message makes more
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    const uint32_t l = static_cast<uint32_t>(msg.lParam);
    const int32_t low = static_cast<int16_t>(l & 0xFFFFu);
    const int32_t high = static_cast<int16_t>(l >> 16);
    switch (msg.message) {
      case WM_CHAR:
        if (model.typed.size() < kTypedCapacity) model.typed.push_back(msg.wParam & 0xFFu);
        break;
      case WM_KEYDOWN:
        if (Zorvo.keyDown[msg.wParam & 0xFFu] != 1) std::abort();
        break;
      case WM_KEYUP:
        if (Zorvo.keyDown[msg.wParam & 0xFFu] != 0) std::abort();
        break;
      case WM_MOVE:
        if (Zorvo.windowX != low || Zorvo.windowY != high) std::abort();
        break;
      case WM_MOUSEMOVE:
        if (Zorvo.mouseX != low || Zorvo.mouseY != high || Zorvo.mouseMoved != 1) std::abort();
        break;
      default:
        break;
    }
    if (Zorvo.typedCount != static_cast<int32_t>(model.typed.size())) std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!EnsureStarted()) std::abort();  // the sim desktop always starts
  if (size > 1 << 14) return 0;
  while (Zorvo.GetKey() != 0) {
  }
  Model model;
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  // Records of nine bytes: what to do, then two 32-bit values.
  while (end - p >= 9) {
    const uint8_t op = *p++;
    const uint32_t a = Take32(p);
    const uint32_t b = Take32(p);
    UINT message = 0;
    switch (op % 10) {
      case 0:
      case 1:
        message = WM_CHAR;
        break;
      case 2:
        message = WM_KEYDOWN;
        break;
      case 3:
        message = WM_KEYUP;
        break;
      case 4:
        message = WM_MOUSEMOVE;
        break;
      case 5:
        message = WM_MOVE;
        break;
      case 6: {
        constexpr UINT kButtons[] = {WM_LBUTTONDOWN, WM_LBUTTONUP,   WM_RBUTTONDOWN,
                                     WM_RBUTTONUP,   WM_MBUTTONDOWN, WM_MBUTTONUP};
        message = kButtons[a % 6];
        break;
      }
      case 7: {
        constexpr UINT kFocus[] = {WM_SETFOCUS, WM_KILLFOCUS, WM_ACTIVATEAPP};
        message = kFocus[a % 3];
        break;
      }
      case 8: {
        // GetKey between messages: the newest character held, or 0.
        const char expected = model.typed.empty() ? 0 : static_cast<char>(model.typed.back());
        if (!model.typed.empty()) model.typed.pop_back();
        if (Zorvo.GetKey() != expected) std::abort();
        continue;
      }
      default:
        // Any other message number, or one of the gamepad messages with any
        // payload (the pad and part in the wParam's bytes, the value in b).
        message = (a & 0x400) != 0 ? WM_GAMEPADADDED + (a >> 11) % 4
                                   : static_cast<UINT>(a & 0x3FF);
        if (EndsTheWindow(message)) continue;
        break;
    }
    const bool pad = message >= WM_GAMEPADADDED && message <= WM_GAMEPADAXIS;
    sim::QueueMessage(message, static_cast<WPARAM>(pad ? a >> 13 : a), static_cast<LPARAM>(b));
    Pump(model);
    if (!IsLiveWindow(Zorvo.window)) std::abort();
    // Pads stay within their numbers, and axes within their ranges.
    if (Zorvo.GamepadCount() < 0 || Zorvo.GamepadCount() > kMaxGamepads) std::abort();
    for (int pad = 0; pad < kMaxGamepads; ++pad) {
      for (int axis = 0; axis < PAD_AXIS_COUNT; ++axis) {
        const double v = Zorvo.GamepadAxis(pad, axis);
        if (!(v >= (axis >= PAD_LEFT_TRIGGER ? 0.0 : -1.0) && v <= 1.0)) std::abort();
      }
    }
  }
  // Whatever is held comes back newest first, then nothing.
  while (!model.typed.empty()) {
    if (Zorvo.GetKey() != static_cast<char>(model.typed.back())) std::abort();
    model.typed.pop_back();
  }
  if (Zorvo.GetKey() != 0 || Zorvo.typedCount != 0) std::abort();
  return 0;
}
