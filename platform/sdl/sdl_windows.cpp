// Windows and messages of the sdl backend: SDL windows for the layer's shown
// windows, SDL events turned into window messages with the payloads the window
// procedure expects, the keyboard's virtual-key codes, and the foreground
// window.
#include <SDL.h>
#include <SDL_syswm.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Two coordinates packed in the signed 16-bit halves of an lParam. A value
// beyond their range (far outside a scaled full-screen frame) is held at its
// end instead of wrapping to the other side.
LPARAM PackPoint(int x, int y) {
  const auto half = [](int v) {
    return static_cast<uint32_t>(std::clamp(v, -32768, 32767)) & 0xFFFFu;
  };
  return static_cast<LPARAM>(half(x) | (half(y) << 16));
}

WPARAM MouseFlags(uint32_t buttons) {
  WPARAM flags = 0;
  if (buttons & SDL_BUTTON_LMASK) flags |= MK_LBUTTON;
  if (buttons & SDL_BUTTON_RMASK) flags |= MK_RBUTTON;
  if (buttons & SDL_BUTTON_MMASK) flags |= MK_MBUTTON;
  const SDL_Keymod mods = SDL_GetModState();
  if (mods & KMOD_SHIFT) flags |= MK_SHIFT;
  if (mods & KMOD_CTRL) flags |= MK_CONTROL;
  return flags;
}

bool HasFocus(const SdlWindow* w) {
  return w->window != nullptr && (SDL_GetWindowFlags(w->window) & SDL_WINDOW_INPUT_FOCUS) != 0;
}

// The window keyboard events without a window of their own go to.
SdlWindow* KeyboardWindow(uint32_t windowId) {
  if (SdlWindow* w = WindowById(windowId)) return w;
  for (auto& entry : State().windows) {
    if (HasFocus(entry.second.get())) return entry.second.get();
  }
  return nullptr;
}

void PostToAll(UINT message, WPARAM wParam, LPARAM lParam) {
  for (auto& entry : State().windows) {
    if (entry.second->window != nullptr) PostInputMessage(entry.first, message, wParam, lParam);
  }
}

// The client area moved to (x, y) on the screen.
void Moved(SdlWindow* w, int x, int y) {
  if (w->fullscreen) return;  // a full-screen window stays at the origin
  if (x == w->client.left && y == w->client.top) return;
  const LONG width = w->client.right - w->client.left;
  const LONG height = w->client.bottom - w->client.top;
  w->client = {x, y, x + width, y + height};
  NoteWindowMoved(w->handle, x, y);
  PostInputMessage(w->handle, WM_MOVE, 0, PackPoint(x, y));
}

void FocusGained(SdlWindow* w) {
  SdlState& s = State();
  if (!s.appActive) {
    s.appActive = true;
    PostToAll(WM_ACTIVATEAPP, 1, 0);
  }
  PostInputMessage(w->handle, WM_SETFOCUS, 0, 0);
}

void FocusLost(SdlWindow* w) {
  PostInputMessage(w->handle, WM_KILLFOCUS, 0, 0);
  SdlState& s = State();
  for (auto& entry : s.windows) {
    if (entry.second.get() != w && HasFocus(entry.second.get())) return;
  }
  if (s.appActive) {
    s.appActive = false;
    PostToAll(WM_ACTIVATEAPP, 0, 0);
  }
}

void HandleWindowEvent(const SDL_WindowEvent& e) {
  SdlWindow* w = WindowById(e.windowID);
  if (w == nullptr) return;
  switch (e.event) {
    case SDL_WINDOWEVENT_CLOSE:  // the window manager's close request
      PostInputMessage(w->handle, WM_CLOSE, 0, 0);
      break;
    case SDL_WINDOWEVENT_MOVED:
      Moved(w, e.data1, e.data2);
      break;
    case SDL_WINDOWEVENT_FOCUS_GAINED:
      FocusGained(w);
      break;
    case SDL_WINDOWEVENT_FOCUS_LOST:
      FocusLost(w);
      break;
    case SDL_WINDOWEVENT_EXPOSED:
      if (w->presented) ShowTexture(w);
      break;
    case SDL_WINDOWEVENT_SIZE_CHANGED: {
      if (w->fullscreen) break;  // full screen keeps scaling to the display
      ApplyWindowScale(w);
      const bool maximized = (SDL_GetWindowFlags(w->window) & SDL_WINDOW_MAXIMIZED) != 0;
      PostInputMessage(w->handle, WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED,
                   PackPoint(e.data1, e.data2));
      // The next frame fills the new window surface; until then the old
      // frame is shown again where it can be.
      if (w->presented && !w->useSurface) ShowTexture(w);
      break;
    }
    default:
      break;
  }
}

void HandleKey(const SDL_KeyboardEvent& e) {
  SdlWindow* w = KeyboardWindow(e.windowID);
  if (w == nullptr) return;
  const int vk = VirtualKey(e.keysym.scancode);
  if (vk == 0) return;
  // Repeat count 1, the scan code, bit 30 for a key that was already down,
  // bit 31 for a release.
  uint32_t info = 1u | ((static_cast<uint32_t>(e.keysym.scancode) & 0xFFu) << 16);
  if (e.type == SDL_KEYUP) {
    info |= (1u << 30) | (1u << 31);
  } else if (e.repeat != 0) {
    info |= 1u << 30;
  }
  PostInputMessage(w->handle, e.type == SDL_KEYDOWN ? WM_KEYDOWN : WM_KEYUP, static_cast<WPARAM>(vk),
               static_cast<LPARAM>(info));
}

void HandleText(const SDL_TextInputEvent& e) {
  // Left Alt with a key is a menu shortcut on the desktop this layer stands
  // in for, not typing.
  if (SDL_GetModState() & KMOD_LALT) return;
  SdlWindow* w = KeyboardWindow(e.windowID);
  if (w == nullptr) return;
  std::string chars;
  SingleByteCharacters(e.text, &chars);
  for (unsigned char c : chars) PostInputMessage(w->handle, WM_CHAR, c, 1);
}

void HandleMotion(const SDL_MouseMotionEvent& e) {
  SdlWindow* w = WindowById(e.windowID);
  if (w == nullptr || e.which == SDL_TOUCH_MOUSEID) return;
  int x = e.x, y = e.y;
  MapToFrame(w, &x, &y);
  PostInputMessage(w->handle, WM_MOUSEMOVE, MouseFlags(e.state), PackPoint(x, y));
}

void HandleButton(const SDL_MouseButtonEvent& e) {
  SdlWindow* w = WindowById(e.windowID);
  if (w == nullptr || e.which == SDL_TOUCH_MOUSEID) return;
  const bool down = e.type == SDL_MOUSEBUTTONDOWN;
  UINT message = 0;
  switch (e.button) {
    case SDL_BUTTON_LEFT:
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      break;
    case SDL_BUTTON_RIGHT:
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      break;
    case SDL_BUTTON_MIDDLE:
      message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      break;
    default:
      return;  // extra buttons have no message
  }
  // The class asks for no double clicks, so a second click is a plain press.
  int x = e.x, y = e.y;
  MapToFrame(w, &x, &y);
  PostInputMessage(w->handle, message, MouseFlags(SDL_GetMouseState(nullptr, nullptr)),
               PackPoint(x, y));
}

void HandleWheel(const SDL_MouseWheelEvent& e) {
  SdlWindow* w = WindowById(e.windowID);
  if (w == nullptr || e.which == SDL_TOUCH_MOUSEID) return;
  // SDL's y is positive away from the user unless the system flips it; fine
  // wheels and touchpads give fractions of a notch.
  float notches = e.preciseY;
  if (e.direction == SDL_MOUSEWHEEL_FLIPPED) notches = -notches;
  if (!std::isfinite(notches)) return;
  const long turn = std::lround(std::clamp(notches * WHEEL_DELTA, -32768.0f, 32767.0f));
  if (turn == 0) return;
  int x = e.mouseX, y = e.mouseY;
  MapToFrame(w, &x, &y);
  const WPARAM flags = MouseFlags(SDL_GetMouseState(nullptr, nullptr));
  PostInputMessage(w->handle, WM_MOUSEWHEEL,
               (static_cast<WPARAM>(static_cast<uint16_t>(turn)) << 16) | flags, PackPoint(x, y));
}

// SDL's event pump reads the display connection, polls the device monitors
// for pads plugged in and runs each subsystem's update: after the loop's
// pause between frames that costs some 40 us a frame, nearly always to find
// nothing. Where SDL reads an X11 connection, a pass leaves the pump out
// while Xlib has no event queued or waiting on the connection, SDL's own
// queue is empty (other threads and SDL itself put events there) and no pad
// is open; but the pump still runs every kPumpGap, for what arrives another
// way (pads plugged in, the input method's replies), and every pass for
// kPumpAfterEvent after an event, since SDL finishes some changes over
// later pumps (the focus). An event from the display is taken on the very
// pass it is found, as before.
constexpr auto kPumpGap = std::chrono::milliseconds(100);
constexpr auto kPumpAfterEvent = std::chrono::milliseconds(500);

void FindDisplayConnection(QuietPump& pump) {
  pump.tried = true;
  for (auto& entry : State().windows) {
    SDL_Window* window = entry.second->window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window == nullptr || !SDL_GetWindowWMInfo(window, &info)) continue;
    if (info.subsystem != SDL_SYSWM_X11 || info.info.x11.display == nullptr) return;
    // SDL loaded Xlib already; this only finds it.
    void* xlib = SDL_LoadObject("libX11.so.6");
    if (xlib == nullptr) return;
    pump.pending = reinterpret_cast<int (*)(void*)>(SDL_LoadFunction(xlib, "XPending"));
    pump.display = pump.pending != nullptr ? info.info.x11.display : nullptr;
    return;
  }
  pump.tried = false;  // no window yet: look again on a later pass
}

bool NothingToPump(QuietPump& pump, std::chrono::steady_clock::time_point now) {
  if (now - pump.lastPump >= kPumpGap || now - pump.lastEvent < kPumpAfterEvent) return false;
  if (!pump.tried) FindDisplayConnection(pump);
  if (pump.display == nullptr) return false;
  for (SDL_GameController* pad : State().gamepads) {
    if (pad != nullptr) return false;
  }
  if (SDL_HasEvents(SDL_FIRSTEVENT, SDL_LASTEVENT)) return false;
  return pump.pending(pump.display) == 0;
}

void HandleEvent(const SDL_Event& e) {
  if (HandleGamepadEvent(e)) return;
  switch (e.type) {
    case SDL_WINDOWEVENT:
      HandleWindowEvent(e.window);
      break;
    case SDL_KEYDOWN:
    case SDL_KEYUP:
      HandleKey(e.key);
      break;
    case SDL_TEXTINPUT:
      HandleText(e.text);
      break;
    case SDL_MOUSEMOTION:
      HandleMotion(e.motion);
      break;
    case SDL_MOUSEBUTTONDOWN:
    case SDL_MOUSEBUTTONUP:
      HandleButton(e.button);
      break;
    case SDL_MOUSEWHEEL:
      HandleWheel(e.wheel);
      break;
    case SDL_RENDER_TARGETS_RESET:
    case SDL_RENDER_DEVICE_RESET:
      // The textures went with the device; each is made again at the next
      // present. The layer's surfaces are plain memory and lose nothing, so
      // this is never a lost surface.
      for (auto& entry : State().windows) {
        SdlWindow* w = entry.second.get();
        if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
        w->texture = nullptr;
        w->presented = false;
      }
      break;
    // SDL_QUIT follows the close request of the last window, which has already
    // become WM_CLOSE; signals are left to their default action.
    default:
      break;
  }
}

bool CreateSdlWindow(SdlWindow* w) {
  Uint32 flags = SDL_WINDOW_HIDDEN;
  if (w->style & WS_POPUP) flags |= SDL_WINDOW_BORDERLESS;
  if (w->fullscreen) flags |= SDL_WINDOW_FULLSCREEN_DESKTOP;
  if (!w->fullscreen && State().resizable) flags |= SDL_WINDOW_RESIZABLE;
  const int width = std::max<LONG>(1, w->client.right - w->client.left);
  const int height = std::max<LONG>(1, w->client.bottom - w->client.top);
  const int scale = w->fullscreen ? 1 : State().windowScale;
  // A scaled window keeps the centre the layer gave its client area.
  const int x = w->client.left - (width * (scale - 1)) / 2;
  const int y = w->client.top - (height * (scale - 1)) / 2;
  w->window = SDL_CreateWindow(w->title.c_str(), x, y, width * scale, height * scale, flags);
  if (w->window == nullptr) {
    std::fprintf(stderr, "sdl: cannot create a window: %s\n", SDL_GetError());
    return false;
  }
  ChoosePresentation(w);
  ApplyWindowScale(w);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

SdlWindow* Find(HWND window) {
  auto& windows = State().windows;
  auto it = windows.find(window);
  return it == windows.end() ? nullptr : it->second.get();
}

SdlWindow* WindowById(uint32_t id) {
  if (id == 0) return nullptr;
  for (auto& entry : State().windows) {
    SdlWindow* w = entry.second.get();
    if (w->window != nullptr && SDL_GetWindowID(w->window) == id) return w;
  }
  return nullptr;
}

void ApplyWindowScale(SdlWindow* w) {
  if (w->renderer == nullptr || w->fullscreen || w->window == nullptr) return;
  const int width = std::max<LONG>(1, w->client.right - w->client.left);
  const int height = std::max<LONG>(1, w->client.bottom - w->client.top);
  int shownWidth = 0, shownHeight = 0;
  SDL_GetWindowSize(w->window, &shownWidth, &shownHeight);
  if (shownWidth != width || shownHeight != height) {
    // The logical size is the client area: the renderer scales every frame
    // (by a whole factor while one fits) and maps mouse positions back into
    // client pixels.
    SDL_RenderSetLogicalSize(w->renderer, width, height);
    const bool wholeFits = shownWidth >= width && shownHeight >= height;
    SDL_RenderSetIntegerScale(w->renderer, wholeFits ? SDL_TRUE : SDL_FALSE);
  } else {
    SDL_RenderSetLogicalSize(w->renderer, 0, 0);
  }
}

void DestroySdlObjects(SdlWindow* w) {
  if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
  if (w->renderer != nullptr) SDL_DestroyRenderer(w->renderer);
  if (w->window != nullptr) SDL_DestroyWindow(w->window);
  w->texture = nullptr;
  w->renderer = nullptr;
  w->window = nullptr;
  w->surface = nullptr;
  w->presented = false;
}

int VirtualKey(SDL_Scancode scancode) {
  if (scancode >= SDL_SCANCODE_A && scancode <= SDL_SCANCODE_Z) {
    return 'A' + (scancode - SDL_SCANCODE_A);
  }
  if (scancode >= SDL_SCANCODE_1 && scancode <= SDL_SCANCODE_9) {
    return '1' + (scancode - SDL_SCANCODE_1);
  }
  if (scancode >= SDL_SCANCODE_F1 && scancode <= SDL_SCANCODE_F12) {
    return VK_F1 + (scancode - SDL_SCANCODE_F1);
  }
  if (scancode >= SDL_SCANCODE_F13 && scancode <= SDL_SCANCODE_F24) {
    return VK_F13 + (scancode - SDL_SCANCODE_F13);
  }
  if (scancode >= SDL_SCANCODE_KP_1 && scancode <= SDL_SCANCODE_KP_9) {
    return VK_NUMPAD0 + 1 + (scancode - SDL_SCANCODE_KP_1);
  }
  switch (scancode) {
    case SDL_SCANCODE_0:
      return '0';
    case SDL_SCANCODE_RETURN:
      return VK_RETURN;
    case SDL_SCANCODE_ESCAPE:
      return VK_ESCAPE;
    case SDL_SCANCODE_BACKSPACE:
      return VK_BACK;
    case SDL_SCANCODE_TAB:
      return VK_TAB;
    case SDL_SCANCODE_SPACE:
      return VK_SPACE;
    case SDL_SCANCODE_MINUS:
      return VK_OEM_MINUS;
    case SDL_SCANCODE_EQUALS:
      return VK_OEM_PLUS;
    case SDL_SCANCODE_LEFTBRACKET:
      return VK_OEM_4;
    case SDL_SCANCODE_RIGHTBRACKET:
      return VK_OEM_6;
    case SDL_SCANCODE_BACKSLASH:
      return VK_OEM_5;
    case SDL_SCANCODE_NONUSHASH:
      return VK_OEM_5;
    case SDL_SCANCODE_SEMICOLON:
      return VK_OEM_1;
    case SDL_SCANCODE_APOSTROPHE:
      return VK_OEM_7;
    case SDL_SCANCODE_GRAVE:
      return VK_OEM_3;
    case SDL_SCANCODE_COMMA:
      return VK_OEM_COMMA;
    case SDL_SCANCODE_PERIOD:
      return VK_OEM_PERIOD;
    case SDL_SCANCODE_SLASH:
      return VK_OEM_2;
    case SDL_SCANCODE_NONUSBACKSLASH:
      return VK_OEM_102;
    case SDL_SCANCODE_CAPSLOCK:
      return VK_CAPITAL;
    case SDL_SCANCODE_PRINTSCREEN:
      return VK_SNAPSHOT;
    case SDL_SCANCODE_SCROLLLOCK:
      return VK_SCROLL;
    case SDL_SCANCODE_PAUSE:
      return VK_PAUSE;
    case SDL_SCANCODE_INSERT:
      return VK_INSERT;
    case SDL_SCANCODE_HOME:
      return VK_HOME;
    case SDL_SCANCODE_PAGEUP:
      return VK_PRIOR;
    case SDL_SCANCODE_DELETE:
      return VK_DELETE;
    case SDL_SCANCODE_END:
      return VK_END;
    case SDL_SCANCODE_PAGEDOWN:
      return VK_NEXT;
    case SDL_SCANCODE_RIGHT:
      return VK_RIGHT;
    case SDL_SCANCODE_LEFT:
      return VK_LEFT;
    case SDL_SCANCODE_DOWN:
      return VK_DOWN;
    case SDL_SCANCODE_UP:
      return VK_UP;
    case SDL_SCANCODE_NUMLOCKCLEAR:
      return VK_NUMLOCK;
    case SDL_SCANCODE_KP_DIVIDE:
      return VK_DIVIDE;
    case SDL_SCANCODE_KP_MULTIPLY:
      return VK_MULTIPLY;
    case SDL_SCANCODE_KP_MINUS:
      return VK_SUBTRACT;
    case SDL_SCANCODE_KP_PLUS:
      return VK_ADD;
    case SDL_SCANCODE_KP_ENTER:
      return VK_RETURN;
    case SDL_SCANCODE_KP_0:
      return VK_NUMPAD0;
    case SDL_SCANCODE_KP_PERIOD:
      return VK_DECIMAL;
    case SDL_SCANCODE_APPLICATION:
      return VK_APPS;
    case SDL_SCANCODE_LCTRL:
    case SDL_SCANCODE_RCTRL:
      return VK_CONTROL;
    case SDL_SCANCODE_LSHIFT:
    case SDL_SCANCODE_RSHIFT:
      return VK_SHIFT;
    case SDL_SCANCODE_LALT:
    case SDL_SCANCODE_RALT:
      return VK_MENU;
    case SDL_SCANCODE_LGUI:
      return VK_LWIN;
    case SDL_SCANCODE_RGUI:
      return VK_RWIN;
    default:
      return 0;
  }
}

void SingleByteCharacters(const char* text, std::string* out) {
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    uint32_t cp;
    int extra;
    if (*p < 0x80) {
      cp = *p;
      extra = 0;
    } else if ((*p & 0xE0) == 0xC0) {
      cp = *p & 0x1F;
      extra = 1;
    } else if ((*p & 0xF0) == 0xE0) {
      cp = *p & 0x0F;
      extra = 2;
    } else if ((*p & 0xF8) == 0xF0) {
      cp = *p & 0x07;
      extra = 3;
    } else {
      ++p;  // a stray continuation byte or an invalid lead byte
      continue;
    }
    ++p;
    bool valid = true;
    for (int i = 0; i < extra; ++i) {
      if ((*p & 0xC0) != 0x80) {
        valid = false;  // truncated: the next lead byte starts over
        break;
      }
      cp = (cp << 6) | (*p & 0x3F);
      ++p;
    }
    if (!valid) continue;
    // Over-long forms (a character in more bytes than it needs) are not
    // characters at all, whatever their length.
    constexpr uint32_t kLeast[] = {0, 0x80, 0x800, 0x10000};
    if (cp < kLeast[extra]) continue;
    const bool printable = (cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF);
    if (printable) out->push_back(static_cast<char>(cp));
  }
}

// ---------------------------------------------------------------------------
// Backend operations

bool SdlBackend::WindowCreated(HWND window, const WindowDesc& desc) {
  // Without a display no window can be made: CreateWindowExA returns null.
  if (!EnsureVideoWithClass(desc.className != nullptr ? desc.className : "")) return false;
  auto w = std::make_unique<SdlWindow>();
  w->handle = window;
  w->style = desc.style;
  w->className = desc.className != nullptr ? desc.className : "";
  w->title = desc.title != nullptr ? desc.title : "";
  w->client = desc.client;
  State().windows[window] = std::move(w);
  return true;
}

void SdlBackend::WindowShown(HWND window, int showCommand) {
  SdlWindow* w = Find(window);
  if (w == nullptr || State().quit) return;
  if (showCommand == SW_HIDE) {
    if (w->window != nullptr) SDL_HideWindow(w->window);
    return;
  }
  if (w->window == nullptr && !CreateSdlWindow(w)) {
    w->showFailed = true;
    return;
  }
  w->showFailed = false;
  SDL_ShowWindow(w->window);
  // The window manager may have placed the client area elsewhere.
  int x = 0, y = 0;
  SDL_GetWindowPosition(w->window, &x, &y);
  Moved(w, x, y);
}

void SdlBackend::WindowTitleChanged(HWND window, const char* title) {
  SdlWindow* w = Find(window);
  if (w == nullptr || State().quit) return;
  w->title = title != nullptr ? title : "";
  if (w->window != nullptr) SDL_SetWindowTitle(w->window, w->title.c_str());
}

void SdlBackend::SetWindowScale(int scale) {
  if (scale >= 1 && scale <= kMaxWindowScale) State().windowScale = scale;
}

void SdlBackend::SetWindowResizable(bool resizable) {
  State().resizable = resizable;
}

void SdlBackend::WindowDestroyed(HWND window) {
  SdlState& s = State();
  auto it = s.windows.find(window);
  if (it == s.windows.end()) return;
  if (!s.quit) DestroySdlObjects(it->second.get());
  s.windows.erase(it);
  bool focused = false;
  for (auto& entry : s.windows) focused = focused || HasFocus(entry.second.get());
  s.appActive = focused;
}

void SdlBackend::PumpEvents() {
  SdlState& s = State();
  if (s.quit) return;
  CloseIdleAudio();
  if (!s.videoReady) return;
  StartGamepads();
  const auto now = std::chrono::steady_clock::now();
  if (NothingToPump(s.pump, now)) return;
  s.pump.lastPump = now;
  ++s.pump.pumps;
  SDL_Event e;
  while (SDL_PollEvent(&e) != 0) {
    s.pump.lastEvent = now;
    HandleEvent(e);
  }
}

// SDL's window flags follow the focus events it has processed: the window with
// input focus is the foreground one. When none of ours has it, another
// application's window (or none) is in front.
HWND SdlBackend::ForegroundWindow() {
  SdlState& s = State();
  if (!s.videoReady || s.quit) return nullptr;
  for (auto& entry : s.windows) {
    if (HasFocus(entry.second.get())) return entry.first;
  }
  return ForeignWindow();
}

}  // namespace platform::sdl
