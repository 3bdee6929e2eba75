// Internal to the web backend: its private state and the helpers its service
// files share. Nothing outside platform/web/ includes this header.
//
// The browser is the desktop: the page's canvas (id "canvas") shows the most
// recently shown window of the layer, its size exactly the window's client
// area (CSS may scale it; mouse positions are mapped back to canvas pixels).
// Input arrives through Emscripten's HTML5 callbacks between animation frames,
// while none of our code runs, and is posted as window messages at once.
// Presenting expands the 16-bit pixels into RGBA and puts them on the canvas.
// Sound is an AudioWorklet fed by the shared mixer, which runs on the page's
// own thread a little ahead of it.
// Service files:
//   web_backend.cpp      the state, the screen, the factory
//   web_windows.cpp      the canvas window, keyboard, mouse, focus, visibility
//   web_present.cpp      surfaces, full screen, expansion onto the canvas
//   web_gamepads.cpp     the Gamepad API to gamepad messages
//   web_audio.cpp        the sound output
//   web_message_box.cpp  modal message boxes
//   web_text.cpp         the font of the shared text rasteriser
//   web_convert.cpp      sample conversion for the shared mixer
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

#include "platform/backend.h"

namespace platform::web {

// ---------------------------------------------------------------------------
// Types

// The window the canvas shows.
struct CanvasWindow {
  HWND handle = nullptr;
  RECT client{};            // client rectangle on the desktop
  bool fullscreen = false;  // DDSCL_FULLSCREEN was asked for it
};

// Everything the backend keeps between calls.
struct WebState {
  std::vector<HWND> windows;  // the layer's windows, in creation order
  CanvasWindow canvas;        // handle null until a window is shown
  bool focused = false;       // the page has input focus
  bool visible = false;       // the page is not hidden
  bool active = false;        // focused and visible, as last told to the layer
  int canvasWidth = 0;        // the canvas's size in pixels
  int canvasHeight = 0;
  int scale = 1;                 // CSS pixels per canvas pixel of windows shown from now on
  bool resizable = false;        // windows shown from now on follow the page's size
  std::vector<uint32_t> rgba;    // one frame in canvas byte order (R, G, B, A)
  std::vector<uint32_t> expand;  // 16-bit pixel -> RGBA, for `expandMasks`
  uint32_t expandMasks[3] = {0, 0, 0};
  bool audioOpen = false;
  AudioSink* sink = nullptr;
  AudioFormat audioFormat{0, 0};
  std::vector<int16_t> mixBuffer;  // what one audio callback mixes into
};

// ---------------------------------------------------------------------------
// The backend

class WebBackend final : public Backend {
 public:
  const char* Name() const override { return "web"; }

  // web_backend.cpp
  ScreenInfo Screen() override;

  // web_windows.cpp
  bool WindowCreated(HWND window, const WindowDesc& desc) override;
  void WindowShown(HWND window, int showCommand) override;
  void WindowTitleChanged(HWND window, const char* title) override;
  void SetWindowScale(int scale) override;
  void SetWindowResizable(bool resizable) override;
  void WindowDestroyed(HWND window) override;
  HWND ForegroundWindow() override;

  // web_backend.cpp
  std::string ProgramFolder() override;
  std::string UserDataFolder() override;

  // web_gamepads.cpp
  void PumpEvents() override;
  void QueueEmpty() override;
  void GamepadsWanted() override;

  // web_present.cpp
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(int width, int height, int bitsPerPixel) override;
  PixelFormat SurfaceFormat(SurfaceRole role) override;
  bool InVideoMemory(SurfaceRole role) override;
  bool PresentDesktop(const PixelView& desktop, const RECT& changed) override;
  bool PresentFront(const PixelView& front) override;

  // web_message_box.cpp
  int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;

  // web_audio.cpp
  bool OpenAudio(AudioSink* sink, AudioFormat* obtained) override;
  void CloseAudio() override;
  void AudioActive() override;
};

// ---------------------------------------------------------------------------
// Shared helpers

// The backend's state (one per process).
WebState& State();

// Reads the page's gamepads, once per loop pass, and posts what changed.
void PollGamepads();

// Registers the HTML5 input, focus and visibility callbacks, once.
void ListenForInput();
// Reads the page's focus and visibility and, when the canvas window's
// activation changed, posts the focus and activation messages.
void UpdateActivation();

// Sets the canvas's size in pixels when it differs, and its size on the page
// to `State().scale` CSS pixels per pixel.
void SizeCanvas(int width, int height);

// Expands `count` 16-bit pixels of the layout `masks` (red, green, blue) to
// RGBA: 5-6-5 by the fastest kernel the build has, any other through `table`
// (BuildRgbaTable of those masks). web_expand.cpp.
void ExpandRow(const std::vector<uint32_t>& table, const uint32_t masks[3], const uint16_t* in,
               uint32_t* out, int count);
// Fills `table` with the RGBA value (R in the lowest byte, alpha 255) of every
// 16-bit pixel with these masks, each channel widened to 8 bits by bit
// replication (a channel's largest value becomes 255, zero stays zero).
void BuildRgbaTable(std::vector<uint32_t>* table, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask);

// Windows-style virtual-key code of the key with this DOM `code` (the
// physical key, independent of the layout); 0 for keys without one.
int VirtualKeyOfCode(const char* code);
// The typed character of a key press with this DOM `key` (UTF-8), or 0 when it
// types none that fits one byte (named keys, code points above 0xFF, control
// characters).
int TypedCharacter(const char* key);

}  // namespace platform::web
