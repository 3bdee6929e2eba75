// Windows and messages of the web backend: the canvas as the shown window,
// HTML5 keyboard, mouse, wheel, touch, focus and visibility events turned into the window
// messages the window procedure expects, and the foreground window.
#include <emscripten.h>
#include <emscripten/html5.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>

#include "platform/web/web_internal.h"

namespace platform::web {
namespace {

// ---------------------------------------------------------------------------
// Types

// DOM key codes (KeyboardEvent.code) with a virtual key of their own.
struct NamedKey {
  const char* code;
  int vk;
};
constexpr NamedKey kNamedKeys[] = {
    {"Enter", VK_RETURN},
    {"NumpadEnter", VK_RETURN},
    {"Escape", VK_ESCAPE},
    {"Backspace", VK_BACK},
    {"Tab", VK_TAB},
    {"Space", VK_SPACE},
    {"Minus", VK_OEM_MINUS},
    {"Equal", VK_OEM_PLUS},
    {"BracketLeft", VK_OEM_4},
    {"BracketRight", VK_OEM_6},
    {"Backslash", VK_OEM_5},
    {"Semicolon", VK_OEM_1},
    {"Quote", VK_OEM_7},
    {"Backquote", VK_OEM_3},
    {"Comma", VK_OEM_COMMA},
    {"Period", VK_OEM_PERIOD},
    {"Slash", VK_OEM_2},
    {"IntlBackslash", VK_OEM_102},
    {"CapsLock", VK_CAPITAL},
    {"PrintScreen", VK_SNAPSHOT},
    {"ScrollLock", VK_SCROLL},
    {"Pause", VK_PAUSE},
    {"Insert", VK_INSERT},
    {"Home", VK_HOME},
    {"PageUp", VK_PRIOR},
    {"Delete", VK_DELETE},
    {"End", VK_END},
    {"PageDown", VK_NEXT},
    {"ArrowRight", VK_RIGHT},
    {"ArrowLeft", VK_LEFT},
    {"ArrowDown", VK_DOWN},
    {"ArrowUp", VK_UP},
    {"NumLock", VK_NUMLOCK},
    {"NumpadDivide", VK_DIVIDE},
    {"NumpadMultiply", VK_MULTIPLY},
    {"NumpadSubtract", VK_SUBTRACT},
    {"NumpadAdd", VK_ADD},
    {"NumpadDecimal", VK_DECIMAL},
    {"ContextMenu", VK_APPS},
    {"ControlLeft", VK_CONTROL},
    {"ControlRight", VK_CONTROL},
    {"ShiftLeft", VK_SHIFT},
    {"ShiftRight", VK_SHIFT},
    {"AltLeft", VK_MENU},
    {"AltRight", VK_MENU},
    {"MetaLeft", VK_LWIN},
    {"MetaRight", VK_RWIN},
};

// ---------------------------------------------------------------------------
// Internal helpers

// clang-format off
EM_JS(int, zorvo_page_focused, (), { return document.hasFocus() ? 1 : 0; });
EM_JS(void, zorvo_page_title, (const char* title), { document.title = UTF8ToString(title); });
EM_JS(int, zorvo_page_visible, (), { return document.hidden ? 0 : 1; });

// The canvas pixel under a point in the page's client coordinates, into
// xy[0], xy[1]; 1 when it lies on the canvas. CSS may scale the canvas; its
// picture keeps its aspect (object-fit: contain), centred in the element.
EM_JS(int, zorvo_canvas_point, (double clientX, double clientY, int* xy), {
  var c = Module.canvas;
  if (!c || !c.width || !c.height) return 0;
  var r = c.getBoundingClientRect();
  if (!r.width || !r.height) return 0;
  var scale = Math.min(r.width / c.width, r.height / c.height);
  var left = r.left + (r.width - c.width * scale) / 2;
  var top = r.top + (r.height - c.height * scale) / 2;
  var x = Math.floor((clientX - left) / scale), y = Math.floor((clientY - top) / scale);
  HEAP32[xy >> 2] = x;
  HEAP32[(xy >> 2) + 1] = y;
  return x >= 0 && y >= 0 && x < c.width && y < c.height ? 1 : 0;
});
// clang-format on

// Two coordinates packed in the 16-bit halves of an lParam.
LPARAM PackPoint(int x, int y) {
  return static_cast<LPARAM>((static_cast<uint32_t>(x) & 0xFFFFu) |
                             ((static_cast<uint32_t>(y) & 0xFFFFu) << 16));
}

// Which mouse buttons went down on the canvas and are still held: moves and
// releases outside the canvas still reach the window while one is (as if the
// window had captured the mouse).
unsigned short g_heldButtons = 0;  // DOM `buttons` bits: 1 left, 2 right, 4 middle

WPARAM MouseFlags(const EmscriptenMouseEvent& e) {
  WPARAM flags = 0;
  if (e.buttons & 1) flags |= MK_LBUTTON;
  if (e.buttons & 2) flags |= MK_RBUTTON;
  if (e.buttons & 4) flags |= MK_MBUTTON;
  if (e.shiftKey) flags |= MK_SHIFT;
  if (e.ctrlKey) flags |= MK_CONTROL;
  return flags;
}

HWND CanvasWindowHandle() {
  HWND w = State().canvas.handle;
  return w != nullptr && IsLiveWindow(w) ? w : nullptr;
}

// Keys the browser keeps for itself: reloading, full screen, developer tools.
bool LeftToBrowser(const EmscriptenKeyboardEvent& e) {
  return e.metaKey || std::strcmp(e.code, "F5") == 0 || std::strcmp(e.code, "F11") == 0 ||
         std::strcmp(e.code, "F12") == 0;
}

EM_BOOL OnKey(int type, const EmscriptenKeyboardEvent* e, void*) {
  HWND w = CanvasWindowHandle();
  if (w == nullptr || LeftToBrowser(*e)) return EM_FALSE;
  const int vk = VirtualKeyOfCode(e->code);
  const bool down = type == EMSCRIPTEN_EVENT_KEYDOWN;
  if (vk != 0) {
    // Repeat count 1, bit 30 for a key that was already down, bit 31 for a
    // release. The browser gives no scan code.
    uint32_t info = 1u;
    if (!down) {
      info |= (1u << 30) | (1u << 31);
    } else if (e->repeat) {
      info |= 1u << 30;
    }
    PostInputMessage(w, down ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk),
                 static_cast<LPARAM>(info));
  }
  // The printable character the press types. Control and Alt alone make
  // shortcuts, not characters; together they are AltGr on many layouts.
  if (down && e->ctrlKey == e->altKey) {
    if (const int c = TypedCharacter(e->key); c != 0) PostInputMessage(w, WM_CHAR, c, 1);
  }
  // Handled keys do not also scroll the page, move the focus or save it.
  return vk != 0 ? EM_TRUE : EM_FALSE;
}

EM_BOOL OnMouse(int type, const EmscriptenMouseEvent* e, void*) {
  HWND w = CanvasWindowHandle();
  if (w == nullptr) return EM_FALSE;
  int xy[2] = {0, 0};
  const bool onCanvas = zorvo_canvas_point(e->clientX, e->clientY, xy) != 0;
  const unsigned short bit = e->button == 0 ? 1 : e->button == 2 ? 2 : e->button == 1 ? 4 : 0;
  UINT message = 0;
  switch (type) {
    case EMSCRIPTEN_EVENT_MOUSEMOVE:
      if (!onCanvas && g_heldButtons == 0) return EM_FALSE;
      message = WM_MOUSEMOVE;
      break;
    case EMSCRIPTEN_EVENT_MOUSEDOWN:
      if (!onCanvas || bit == 0) return EM_FALSE;
      g_heldButtons |= bit;
      message = bit == 1 ? WM_LBUTTONDOWN : bit == 2 ? WM_RBUTTONDOWN : WM_MBUTTONDOWN;
      break;
    case EMSCRIPTEN_EVENT_MOUSEUP:
      if ((g_heldButtons & bit) == 0) return EM_FALSE;
      g_heldButtons &= static_cast<unsigned short>(~bit);
      message = bit == 1 ? WM_LBUTTONUP : bit == 2 ? WM_RBUTTONUP : WM_MBUTTONUP;
      break;
    default:
      return EM_FALSE;
  }
  PostInputMessage(w, message, MouseFlags(*e), PackPoint(xy[0], xy[1]));
  return EM_FALSE;  // the page keeps its own handling (focus on click)
}

// The finger that acts as the left mouse button (the first to touch the
// canvas while none does), or -1. Other fingers are left to the page.
long g_finger = -1;

// A one-finger touch is the left mouse button at that point: down where the
// finger lands (after a move there), moves while it is held, up where it
// lifts. Handled touches are not also turned into mouse events or scrolling.
EM_BOOL OnTouch(int type, const EmscriptenTouchEvent* e, void*) {
  HWND w = CanvasWindowHandle();
  if (w == nullptr) return EM_FALSE;
  for (int i = 0; i < e->numTouches; ++i) {
    const EmscriptenTouchPoint& t = e->touches[i];
    if (!t.isChanged) continue;
    int xy[2] = {0, 0};
    const bool onCanvas = zorvo_canvas_point(t.clientX, t.clientY, xy) != 0;
    const LPARAM at = PackPoint(xy[0], xy[1]);
    if (type == EMSCRIPTEN_EVENT_TOUCHSTART) {
      if (g_finger != -1 || !onCanvas) continue;
      g_finger = t.identifier;
      PostInputMessage(w, WM_MOUSEMOVE, 0, at);
      PostInputMessage(w, WM_LBUTTONDOWN, MK_LBUTTON, at);
      return EM_TRUE;
    }
    if (t.identifier != g_finger) continue;
    if (type == EMSCRIPTEN_EVENT_TOUCHMOVE) {
      PostInputMessage(w, WM_MOUSEMOVE, MK_LBUTTON, at);
    } else {  // lifted, or taken by the browser
      g_finger = -1;
      PostInputMessage(w, WM_LBUTTONUP, 0, at);
    }
    return EM_TRUE;
  }
  return EM_FALSE;
}

// Page pixels, lines and pages per wheel notch, by DOM deltaMode.
constexpr double kDeltaPerNotch[] = {100.0, 3.0, 1.0};

EM_BOOL OnWheel(int, const EmscriptenWheelEvent* e, void*) {
  HWND w = CanvasWindowHandle();
  if (w == nullptr) return EM_FALSE;
  int xy[2] = {0, 0};
  if (zorvo_canvas_point(e->mouse.clientX, e->mouse.clientY, xy) == 0) return EM_FALSE;
  const double perNotch = kDeltaPerNotch[e->deltaMode < 3 ? e->deltaMode : 0];
  // The page's deltaY grows towards the user; notches count away from them.
  const double units = -e->deltaY / perNotch * WHEEL_DELTA;
  if (!(units > -32768.5 && units < 32767.5)) return EM_TRUE;  // absurd or not a number
  const long turn = std::lround(units);
  if (turn != 0) {
    const WPARAM wParam = (static_cast<WPARAM>(static_cast<uint16_t>(turn)) << 16) |
                          MouseFlags(e->mouse);
    PostInputMessage(w, WM_MOUSEWHEEL, wParam, PackPoint(xy[0], xy[1]));
  }
  return EM_TRUE;  // the wheel over the canvas does not scroll the page
}

EM_BOOL OnFocusChange(int, const EmscriptenFocusEvent*, void*) {
  UpdateActivation();
  return EM_FALSE;
}

EM_BOOL OnVisibilityChange(int, const EmscriptenVisibilityChangeEvent*, void*) {
  UpdateActivation();
  return EM_FALSE;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void ListenForInput() {
  static bool listening = false;
  if (listening) return;
  listening = true;
  const char* page = EMSCRIPTEN_EVENT_TARGET_WINDOW;
  emscripten_set_keydown_callback(page, nullptr, EM_TRUE, OnKey);
  emscripten_set_keyup_callback(page, nullptr, EM_TRUE, OnKey);
  emscripten_set_mousedown_callback(page, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mouseup_callback(page, nullptr, EM_TRUE, OnMouse);
  emscripten_set_mousemove_callback(page, nullptr, EM_TRUE, OnMouse);
  emscripten_set_wheel_callback(page, nullptr, EM_TRUE, OnWheel);
  emscripten_set_touchstart_callback(page, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchmove_callback(page, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchend_callback(page, nullptr, EM_TRUE, OnTouch);
  emscripten_set_touchcancel_callback(page, nullptr, EM_TRUE, OnTouch);
  emscripten_set_focus_callback(page, nullptr, EM_TRUE, OnFocusChange);
  emscripten_set_blur_callback(page, nullptr, EM_TRUE, OnFocusChange);
  emscripten_set_visibilitychange_callback(nullptr, EM_TRUE, OnVisibilityChange);
}

// The canvas window is active while the page has focus and is not hidden, as
// a desktop window is while it is the foreground one: a hidden page stops
// presenting, as an inactive window does.
void UpdateActivation() {
  WebState& s = State();
  s.focused = zorvo_page_focused() != 0;
  s.visible = zorvo_page_visible() != 0;
  HWND w = CanvasWindowHandle();
  const bool active = w != nullptr && s.focused && s.visible;
  if (active == s.active) return;
  s.active = active;
  if (w == nullptr) return;
  if (active) {
    PostInputMessage(w, WM_ACTIVATEAPP, 1, 0);
    PostInputMessage(w, WM_SETFOCUS, 0, 0);
  } else {
    g_heldButtons = 0;
    PostInputMessage(w, WM_KILLFOCUS, 0, 0);
    PostInputMessage(w, WM_ACTIVATEAPP, 0, 0);
  }
}

int VirtualKeyOfCode(const char* code) {
  if (code == nullptr) return 0;
  const size_t n = std::strlen(code);
  // "KeyA".."KeyZ", "Digit0".."Digit9", "Numpad0".."Numpad9", "F1".."F24".
  if (n == 4 && std::strncmp(code, "Key", 3) == 0 && code[3] >= 'A' && code[3] <= 'Z') {
    return code[3];
  }
  if (n == 6 && std::strncmp(code, "Digit", 5) == 0 && code[5] >= '0' && code[5] <= '9') {
    return code[5];
  }
  if (n == 7 && std::strncmp(code, "Numpad", 6) == 0 && code[6] >= '0' && code[6] <= '9') {
    return VK_NUMPAD0 + (code[6] - '0');
  }
  if ((n == 2 || n == 3) && code[0] == 'F' && code[1] >= '1' && code[1] <= '9') {
    const int number = n == 2 ? code[1] - '0' : (code[1] - '0') * 10 + (code[2] - '0');
    if (n == 3 && (code[2] < '0' || code[2] > '9')) return 0;
    if (number >= 1 && number <= 24) return VK_F1 + number - 1;
    return 0;
  }
  for (const NamedKey& k : kNamedKeys) {
    if (std::strcmp(k.code, code) == 0) return k.vk;
  }
  return 0;
}

int TypedCharacter(const char* key) {
  if (key == nullptr) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(key);
  uint32_t cp = 0;
  if (p[0] >= 0x20 && p[0] < 0x7F && p[1] == 0) {
    cp = p[0];
  } else if ((p[0] & 0xE0) == 0xC0 && (p[1] & 0xC0) == 0x80 && p[2] == 0) {
    cp = ((p[0] & 0x1Fu) << 6) | (p[1] & 0x3Fu);
    if (cp < 0xA0) return 0;  // over-long forms and C1 controls
  }
  return cp <= 0xFF ? static_cast<int>(cp) : 0;
}

// ---------------------------------------------------------------------------
// Backend operations

bool WebBackend::WindowCreated(HWND window, const WindowDesc& desc) {
  WebState& s = State();
  s.windows.push_back(window);
  if (s.canvas.handle == nullptr) s.canvas.client = desc.client;
  ListenForInput();
  return true;
}

// The canvas shows the most recently shown window, at exactly its client size.
void WebBackend::WindowShown(HWND window, int showCommand) {
  WebState& s = State();
  if (showCommand == SW_HIDE) return;
  if (s.canvas.handle != window) {
    s.canvas = {};
    s.canvas.handle = window;
    s.active = false;
  }
  RECT client{};
  POINT origin{0, 0};
  if (GetClientRect(window, &client) && ClientToScreen(window, &origin)) {
    s.canvas.client = {origin.x, origin.y, origin.x + client.right, origin.y + client.bottom};
  }
  if (!s.canvas.fullscreen) {
    s.canvasWidth = 0;  // sized again: the scale may have changed
    SizeCanvas(std::max<LONG>(1, client.right), std::max<LONG>(1, client.bottom));
  }
  char title[256];
  if (GetWindowTextA(window, title, sizeof title) > 0) WindowTitleChanged(window, title);
  UpdateActivation();
}

// The page's title is the canvas window's. Titles are Latin-1 like the rest
// of the layer's text; bytes above 0x7F are dropped rather than misread.
void WebBackend::WindowTitleChanged(HWND window, const char* title) {
  if (window != State().canvas.handle || title == nullptr) return;
  std::string ascii;
  for (const char* p = title; *p != 0; ++p) {
    if (static_cast<unsigned char>(*p) < 0x80) ascii.push_back(*p);
  }
  zorvo_page_title(ascii.c_str());
}

// CSS shows each canvas pixel as `scale` x `scale` page pixels; mouse
// positions are mapped back to canvas pixels whatever the CSS size.
void WebBackend::SetWindowScale(int scale) {
  State().scale = std::clamp(scale, 1, kMaxWindowScale);
}

// The canvas of a resizable window is sized to the page (see SizeCanvas).
void WebBackend::SetWindowResizable(bool resizable) {
  State().resizable = resizable;
}

void WebBackend::WindowDestroyed(HWND window) {
  WebState& s = State();
  s.windows.erase(std::remove(s.windows.begin(), s.windows.end(), window), s.windows.end());
  if (s.canvas.handle == window) {
    s.canvas = {};
    s.active = false;
  }
}

// The canvas window while the page is active; otherwise another application
// (the rest of the browser) is in front.
HWND WebBackend::ForegroundWindow() {
  const WebState& s = State();
  HWND w = CanvasWindowHandle();
  if (w != nullptr && s.focused && s.visible) return w;
  return ForeignWindow();
}

}  // namespace platform::web
