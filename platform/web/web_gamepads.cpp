// Gamepads of the web backend: the page's Gamepad API, read once per loop
// pass (the API has no events for buttons and axes) from the first time the
// program asks about gamepads, with what changed since the last reading
// posted as gamepad messages. A pad's number is its index
// in the browser's list, which the browser keeps while the pad is connected.
#include <emscripten.h>

#include <cstdint>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

// One pad as read: connected, PAD_ button bits, axes in message units.
constexpr int kWords = 2 + PAD_AXIS_COUNT;

// clang-format off
// Fills kWords words per pad for the first `count` indexes of the browser's
// list. Pads in the standard mapping have their buttons in a fixed order;
// others are read as if they were (the closest there is).
EM_JS(void, zorvo_read_gamepads, (int32_t* out, int count), {
  var pads = [];
  try { pads = navigator.getGamepads ? navigator.getGamepads() : []; } catch (e) { pads = []; }
  // Standard button index -> PAD_ number (triggers 6, 7 are axes here).
  var toPad = [0, 1, 2, 3, 9, 10, -1, -1, 4, 6, 7, 8, 11, 12, 13, 14, 5];
  var unit = function(v, low) {
    v = Number(v);
    if (!isFinite(v)) return 0;
    return Math.round(Math.max(low, Math.min(1, v)) * 32767);
  };
  for (var i = 0; i < count; ++i) {
    var o = (out >> 2) + i * 8;
    var p = pads && i < pads.length ? pads[i] : null;
    for (var k = 0; k < 8; ++k) HEAP32[o + k] = 0;
    if (!p || !p.connected) continue;
    HEAP32[o] = 1;
    var buttons = p.buttons || [], axes = p.axes || [], bits = 0;
    for (var b = 0; b < buttons.length && b < toPad.length; ++b) {
      var held = buttons[b] && (buttons[b].pressed || buttons[b].value > 0.5);
      if (toPad[b] >= 0 && held) bits |= 1 << toPad[b];
    }
    HEAP32[o + 1] = bits;
    for (var a = 0; a < 4; ++a) HEAP32[o + 2 + a] = unit(axes[a], -1);
    HEAP32[o + 6] = unit(buttons[6] ? buttons[6].value : 0, 0);
    HEAP32[o + 7] = unit(buttons[7] ? buttons[7].value : 0, 0);
  }
});

// The id the browser gives pad `index`, as UTF-8 in `out` (`size` bytes).
EM_JS(void, zorvo_gamepad_id, (int index, char* out, int size), {
  var pads = navigator.getGamepads ? navigator.getGamepads() : [];
  var p = pads && index < pads.length ? pads[index] : null;
  stringToUTF8(p && p.id ? String(p.id) : "", out, size);
});
// clang-format on

struct PadReading {
  int32_t words[kWords] = {};
};
PadReading g_last[kMaxGamepads];
bool g_readThisPass = false;
// Whether the program has asked about gamepads. Until it does the page never
// touches the Gamepad API, which would start the browser's polling of the
// devices (a thread of its own, each frame, for as long as the page lives).
bool g_wanted = false;

void Post(HWND w, UINT message, int pad, int part, LPARAM lParam) {
  PostInputMessage(w, message, static_cast<WPARAM>(pad) << 8 | static_cast<WPARAM>(part), lParam);
}

}  // namespace

void PollGamepads() {
  if (!g_wanted || g_readThisPass) return;
  g_readThisPass = true;
  HWND w = State().canvas.handle;
  if (w == nullptr || !IsLiveWindow(w)) return;
  static_assert(sizeof(PadReading) == 8 * sizeof(int32_t));
  PadReading now[kMaxGamepads];
  zorvo_read_gamepads(now[0].words, kMaxGamepads);
  for (int pad = 0; pad < kMaxGamepads; ++pad) {
    PadReading& was = g_last[pad];
    const PadReading& is = now[pad];
    if (is.words[0] != was.words[0]) {
      if (is.words[0] != 0) {
        char name[128];
        zorvo_gamepad_id(pad, name, sizeof name);
        SetGamepadName(pad, name);
        PostInputMessage(w, WM_GAMEPADADDED, static_cast<WPARAM>(pad), 0);
      } else {
        PostInputMessage(w, WM_GAMEPADREMOVED, static_cast<WPARAM>(pad), 0);
        was = PadReading{};
        continue;
      }
    }
    if (is.words[0] == 0) continue;
    const uint32_t changed = static_cast<uint32_t>(is.words[1] ^ was.words[1]);
    for (int b = 0; b < PAD_BUTTON_COUNT; ++b) {
      if (changed >> b & 1u) Post(w, WM_GAMEPADBUTTON, pad, b, is.words[1] >> b & 1);
    }
    for (int a = 0; a < PAD_AXIS_COUNT; ++a) {
      if (is.words[2 + a] != was.words[2 + a]) Post(w, WM_GAMEPADAXIS, pad, a, is.words[2 + a]);
    }
    was = is;
  }
}

void WebBackend::PumpEvents() {
  PollGamepads();
}

void WebBackend::GamepadsWanted() {
  g_wanted = true;
}

void WebBackend::QueueEmpty() {
  g_readThisPass = false;  // the frame runs next; the next pass reads again
}

}  // namespace platform::web
