// Fuzz target: the sdl backend's translation of outside input into window
// messages, on SDL's off-screen video driver with the program in scaled full
// screen (a 320 x 200 back buffer on the whole display). Arbitrary text input,
// key events with any scancode, and mouse motion and buttons at any position
// are pushed as SDL events and taken through the entry point's loop steps.
//  - Text becomes exactly the printable single-byte characters of its valid
//    UTF-8 (checked against a strict decoder here), and nothing else.
//  - A key becomes its virtual-key code (1 to 255) or nothing.
//  - The mouse reads what SDL's scaling made of the position, held to the
//    signed 16-bit range; inside the scaled frame that is a back-buffer pixel.
//  - A wheel turn reads as sent (nothing when it is not a number), held to
//    what one message carries; controller events of unknown pads add no pad.
#include <SDL.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/platform.h"
#include "platform/sdl/sdl_internal.h"

namespace {

using namespace platform;

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Where SDL's scaling put the last mouse event (this watch runs after the
// renderer's, which maps positions to the logical size).
int mappedX = 0, mappedY = 0;
int MouseWatch(void*, SDL_Event* e) {
  if (e->type == SDL_MOUSEMOTION) {
    mappedX = e->motion.x;
    mappedY = e->motion.y;
  } else if (e->type == SDL_MOUSEBUTTONDOWN || e->type == SDL_MOUSEBUTTONUP) {
    mappedX = e->button.x;
    mappedY = e->button.y;
  }
  return 1;
}

uint32_t windowId = 0;

bool Start() {
  static const bool started = [] {
    setenv("SDL_VIDEODRIVER", "offscreen", 1);
    setenv("SDL_RENDER_DRIVER", "software", 1);
    // Scaling and mouse mapping by SDL's renderer, whose viewport and scale
    // are the oracle here (a software renderer would otherwise give way to
    // the window surface, whose mapping the present tests cover).
    setenv("ZORVO_SDL_PRESENT", "renderer", 1);
    setenv("SDL_AUDIODRIVER", "dummy", 1);
    debugLog.Open("/dev/null");
    Zorvo.showCommand = SW_SHOWNORMAL;
    if (!Zorvo.Initialize(1, kWidth, kHeight)) return false;
    sdl::SdlWindow* w = sdl::Find(Zorvo.window);
    if (w == nullptr || w->window == nullptr || w->renderer == nullptr) return false;
    windowId = SDL_GetWindowID(w->window);
    SDL_AddEventWatch(MouseWatch, nullptr);
    return true;
  }();
  return started;
}

// The display's centre must read as the back buffer's: otherwise nothing
// here is scaled and the target would test the wrong thing.
void CheckScaled();

// The printable single-byte characters of the valid UTF-8 in `text`: a strict
// decoder (shortest forms only, no surrogates, nothing past U+10FFFF), where
// an invalid sequence is dropped and decoding goes on at the next lead byte.
std::string Expected(const char* text) {
  std::string out;
  const auto* p = reinterpret_cast<const unsigned char*>(text);
  while (*p != 0) {
    const unsigned char b = *p;
    int length = b < 0x80 ? 1 : (b >> 5) == 6 ? 2 : (b >> 4) == 14 ? 3 : (b >> 3) == 30 ? 4 : 0;
    if (length == 0) {
      ++p;
      continue;
    }
    uint32_t cp = length == 1 ? b : b & (0x7F >> length);
    int i = 1;
    for (; i < length && (p[i] & 0xC0) == 0x80; ++i) cp = cp << 6 | (p[i] & 0x3F);
    if (i < length) {  // cut short: the byte that broke it starts over
      p += i;
      continue;
    }
    p += length;
    const uint32_t least[] = {0, 0, 0x80, 0x800, 0x10000};
    if (cp < least[length] || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) continue;
    if ((cp >= 0x20 && cp < 0x7F) || (cp >= 0xA0 && cp <= 0xFF))
      out.push_back(static_cast<char>(cp));
  }
  return out;
}

struct Seen {
  std::string chars;      // WM_CHAR, in order
  std::vector<int> keys;  // WM_KEYDOWN / WM_KEYUP codes
  int moves = 0;
};

// An empty queue makes the backend wait for the display's refresh, as a frame
// that presented nothing would; here that wait only slows the fuzzer down.
BOOL Peek(MSG* msg) {
  sdl::State().pacing.presentedSinceIdle = true;
  return PeekMessageA(msg, nullptr, 0, 0, PM_REMOVE);
}

Seen Pump() {
  Seen seen;
  MSG msg{};
  for (int guard = 0; Peek(&msg) != 0; ++guard) {
    if (guard > 1000 || msg.message == WM_QUIT) std::abort();
    TranslateMessage(&msg);
    DispatchMessageA(&msg);
    if (msg.message == WM_CHAR) seen.chars.push_back(static_cast<char>(msg.wParam));
    if (msg.message == WM_KEYDOWN || msg.message == WM_KEYUP)
      seen.keys.push_back(static_cast<int>(msg.wParam));
    if (msg.message == WM_MOUSEMOVE) ++seen.moves;
  }
  return seen;
}

int32_t Take32(const uint8_t*& p) {
  int32_t v;
  std::memcpy(&v, p, 4);
  p += 4;
  return v;
}

// The scaled frame on the display: where a position is a back-buffer pixel.
bool InsideFrame(int x, int y) {
  sdl::SdlWindow* w = sdl::Find(Zorvo.window);
  SDL_Rect view;
  float sx = 1, sy = 1;
  SDL_RenderGetViewport(w->renderer, &view);
  SDL_RenderGetScale(w->renderer, &sx, &sy);
  const float left = view.x * sx, top = view.y * sy;
  return x >= left && y >= top && x < left + kWidth * sx && y < top + kHeight * sy;
}

}  // namespace

// SDL's video and audio libraries keep allocations of their own for the whole
// process (some through libraries they load at run time): not leaks of this
// code, and not stable enough to suppress by name.
extern "C" const char* __asan_default_options() {
  return "detect_leaks=0";
}

namespace {

void CheckScaled() {
  static bool checked = false;
  if (checked) return;
  checked = true;
  int width = 0, height = 0;
  SDL_GetWindowSize(sdl::Find(Zorvo.window)->window, &width, &height);
  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = windowId;
  e.motion.x = width / 2;
  e.motion.y = height / 2;
  SDL_PushEvent(&e);
  Pump();
  if (width == kWidth || std::abs(Zorvo.mouseX - kWidth / 2) > 1 ||
      std::abs(Zorvo.mouseY - kHeight / 2) > 1) {
    std::fprintf(stderr, "not scaled: a %dx%d display's centre reads %d,%d\n", width, height,
                 Zorvo.mouseX, Zorvo.mouseY);
    std::abort();
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!Start()) {
    std::fprintf(stderr, "no full-screen window on the off-screen video driver\n");
    std::abort();
  }
  if (size > 4096) return 0;
  CheckScaled();
  const uint8_t* p = data;
  const uint8_t* end = data + size;
  while (end - p >= 10) {
    const uint8_t op = *p++;
    const uint8_t arg = *p++;
    const int32_t a = Take32(p);
    const int32_t b = Take32(p);
    SDL_Event e{};
    switch (op % 6) {
      case 0: {
        // Text: up to 31 bytes from what follows.
        e.type = SDL_TEXTINPUT;
        e.text.windowID = windowId;
        const size_t n =
            std::min<size_t>({static_cast<size_t>(arg % 32), 31, static_cast<size_t>(end - p) + 8});
        std::vector<uint8_t> bytes;
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&a),
                     reinterpret_cast<const uint8_t*>(&a) + 4);
        bytes.insert(bytes.end(), reinterpret_cast<const uint8_t*>(&b),
                     reinterpret_cast<const uint8_t*>(&b) + 4);
        bytes.insert(bytes.end(), p, p + std::min<size_t>(end - p, 23));
        std::memcpy(e.text.text, bytes.data(), std::min(n, bytes.size()));
        p += std::min<size_t>(end - p, n > 8 ? n - 8 : 0);
        SDL_PushEvent(&e);
        std::string single;
        sdl::SingleByteCharacters(e.text.text, &single);
        const Seen seen = Pump();
        if (single != Expected(e.text.text) || seen.chars != single) std::abort();
        break;
      }
      case 1: {
        // A key with any scancode, down or up.
        e.type = (arg & 1) ? SDL_KEYUP : SDL_KEYDOWN;
        e.key.windowID = windowId;
        e.key.state = (arg & 1) ? SDL_RELEASED : SDL_PRESSED;
        e.key.repeat = (arg >> 1) & 1;
        // Every value the enumeration can hold, valid scancodes and beyond.
        e.key.keysym.scancode = static_cast<SDL_Scancode>(a & 0x3FF);
        SDL_PushEvent(&e);
        const int vk = sdl::VirtualKey(e.key.keysym.scancode);
        if (vk < 0 || vk > 255) std::abort();
        const Seen seen = Pump();
        if (vk == 0 ? !seen.keys.empty() : seen.keys != std::vector<int>{vk}) std::abort();
        if (vk != 0 && Zorvo.keyDown[vk] != ((arg & 1) ? 0 : 1)) std::abort();
        break;
      }
      case 2:
      case 3: {
        // The mouse anywhere, moved or pressed there.
        const bool motion = op % 4 == 2;
        if (motion) {
          e.type = SDL_MOUSEMOTION;
          e.motion.windowID = windowId;
          e.motion.x = a;
          e.motion.y = b;
        } else {
          e.type = (arg & 1) ? SDL_MOUSEBUTTONUP : SDL_MOUSEBUTTONDOWN;
          e.button.windowID = windowId;
          e.button.button = static_cast<uint8_t>(1 + (arg >> 1) % 5);
          e.button.state = (arg & 1) ? SDL_RELEASED : SDL_PRESSED;
          e.button.x = a;
          e.button.y = b;
        }
        const bool inside = InsideFrame(a, b);
        SDL_PushEvent(&e);
        const Seen seen = Pump();
        if (!motion) break;  // buttons carry the position; the mouse state is set by moves
        if (seen.moves != 1) std::abort();
        if (Zorvo.mouseX != std::clamp(mappedX, -32768, 32767) ||
            Zorvo.mouseY != std::clamp(mappedY, -32768, 32767)) {
          std::abort();
        }
        if (inside && (Zorvo.mouseX < 0 || Zorvo.mouseX >= kWidth || Zorvo.mouseY < 0 ||
                       Zorvo.mouseY >= kHeight)) {
          std::abort();
        }
        break;
      }
      case 4: {
        // The wheel turned by any float (infinite and not-a-number included),
        // either way round: one frame's sum is what one message can carry.
        float turn;
        std::memcpy(&turn, &a, sizeof turn);
        e.type = SDL_MOUSEWHEEL;
        e.wheel.windowID = windowId;
        e.wheel.preciseY = turn;
        e.wheel.direction = (arg & 1) ? SDL_MOUSEWHEEL_FLIPPED : SDL_MOUSEWHEEL_NORMAL;
        e.wheel.mouseX = b;
        e.wheel.mouseY = b >> 8;
        Zorvo.BeginFrame();
        SDL_PushEvent(&e);
        Pump();
        Zorvo.BeginFrame();
        const double notches = Zorvo.MouseWheel();
        const double sent = std::isfinite(turn) ? ((arg & 1) ? -turn : turn) : 0.0;
        if (notches * WHEEL_DELTA < -32768 || notches * WHEEL_DELTA > 32767) std::abort();
        if (std::abs(sent) < 32767.0 / WHEEL_DELTA && std::abs(notches - sent) > 0.6 / WHEEL_DELTA)
          std::abort();
        break;
      }
      case 5: {
        // Controller events of pads that were never plugged in (any instance,
        // button and axis) are not read: no pad appears.
        const Uint32 types[] = {SDL_CONTROLLERDEVICEADDED, SDL_CONTROLLERDEVICEREMOVED,
                                SDL_CONTROLLERBUTTONDOWN, SDL_CONTROLLERBUTTONUP,
                                SDL_CONTROLLERAXISMOTION};
        e.type = types[arg % 5];
        if (e.type == SDL_CONTROLLERAXISMOTION) {
          e.caxis.which = a;
          e.caxis.axis = static_cast<Uint8>(b);
          e.caxis.value = static_cast<Sint16>(b >> 8);
        } else if (e.type == SDL_CONTROLLERBUTTONDOWN || e.type == SDL_CONTROLLERBUTTONUP) {
          e.cbutton.which = a;
          e.cbutton.button = static_cast<Uint8>(b);
        } else {
          e.cdevice.which = a;
        }
        SDL_PushEvent(&e);
        Pump();
        if (Zorvo.GamepadCount() != 0) std::abort();
        break;
      }
    }
  }
  while (Zorvo.GetKey() != 0) {
  }
  return 0;
}
