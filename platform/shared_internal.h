// Internal to the platform layer: the objects behind the handles of
// platform/platform.h and the state the shared layer keeps between calls.
// Backends and tests do not include this header; they use backend.h and
// sim/sim.h.
#pragma once

#include <cstdint>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform {

// A window. Never freed once created: a handle stays valid memory for the
// process, so a handle used after DestroyWindow reads `destroyed` and does
// nothing.
struct Window {
  WNDPROC proc = nullptr;
  std::string className;
  std::string title;
  DWORD style = 0;
  DWORD exStyle = 0;
  RECT outer{};   // screen coordinates
  RECT client{};  // screen coordinates
  bool visible = false;
  bool destroying = false;  // WM_DESTROY is being sent
  bool destroyed = false;
  bool foreign = false;  // the stand-in for another application's window
};

class Surface;

// A device context: the screen, a window, or a surface's memory.
struct DeviceContext {
  enum class Kind { kScreen, kWindow, kSurface };
  Kind kind = Kind::kScreen;
  HWND window = nullptr;       // kWindow
  Surface* surface = nullptr;  // kSurface; null once the surface is gone
  int bkMode = OPAQUE;
  COLORREF textColor = 0;  // black
};

// Largest width or height of a window or surface.
constexpr int kMaxDimension = 16384;

// The window whose rectangle a null handle or a stale one stands for: none.
Window* LiveWindow(HWND window);

// Device contexts on surfaces (gdi.cpp); ddraw.cpp creates and frees them.
HDC NewSurfaceDC(Surface* surface);
// Frees `dc` when it is a live context of `surface`; false otherwise.
bool FreeSurfaceDC(Surface* surface, HDC dc);
// The surface gives up all its contexts: they stay allocated but draw nothing.
void DetachSurfaceDCs(Surface* surface);
// Memory a surface DC draws into; false when the surface is gone or lost.
struct SurfaceMemory {
  uint8_t* pixels;
  int width, height, pitch;
  PixelFormat format;
};
bool SurfaceMemoryOf(Surface* surface, SurfaceMemory* memory);

// Returns the shared layer to its state at process start: no classes, every
// window marked destroyed (without messages), an empty queue, no quit
// request. Surfaces and draw devices owned by callers stay valid, but earlier
// surfaces no longer block a new primary. Used by the sim backend's Reset.
void ResetSharedState();
void ResetWindows();
void ResetMessages();
void ForgetSurfaces();

// The key-state the translate step needs: whether VK_CONTROL is down, as seen
// by the key messages taken from the queue.
void NoteKeyMessage(const MSG& msg);

}  // namespace platform
