// WinDX: the library's display and game context, and its one instance Zorvo.
//
// Zorvo holds the main window, the draw-device objects and surfaces, the
// address and geometry of the back buffer, the five draw-routine slots, the
// status code, keyboard and mouse state, the drawing colour and the sound
// registry. The application starts it with Zorvo.Initialize(fullscreen, xres,
// yres) from its `initialize` function and uses it from `frame`.
#pragma once

#include <cstdint>
#include <vector>

#include "display/status.h"
#include "platform/platform.h"

class Image;
class SoundX;

// Draw-routine slot types. The routines are free functions working on Zorvo.
using PixelRoutine = int32_t (*)(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
using ImageRoutine = int32_t (*)(int32_t x, int32_t y, Image* image);

// The 16-bit routines that surface creation puts into the slots (draw/).
int32_t DrawPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
int32_t DrawPlain(int32_t x, int32_t y, Image* image);
int32_t DrawMasked(int32_t x, int32_t y, Image* image);
int32_t DrawAlpha(int32_t x, int32_t y, Image* image);
int32_t DrawAdditive(int32_t x, int32_t y, Image* image);

// The window procedure of the library's window class.
platform::LRESULT WindowProc(platform::HWND window, platform::UINT message, platform::WPARAM wParam,
                             platform::LPARAM lParam);

// The sound registry: the shared sound format and the buffers made so far.
struct SoundRegistry {
  int32_t rate;
  int32_t bits;
  int32_t channels;
  int32_t soundCount;
  int32_t soundCapacity;
  SoundX** soundList;
  platform::IDirectSoundBuffer** bufferList;
};

class WinDX {
 public:
  WinDX();
  ~WinDX();
  WinDX(const WinDX&) = delete;
  WinDX& operator=(const WinDX&) = delete;

  // ---- start-up and shut-down (display/startup.cpp; CreateSurface in display/surfaces.cpp)
  // Starts the display: re-opens the debug log, then runs every step below in
  // order, stopping at the first that fails. `fullscreen` 1 takes the whole
  // screen; in a window, `xres` or `yres` below 1 stands for the desktop's.
  // True when `status` ends at READY; otherwise `status` holds the failed
  // step's code and nothing created so far is released.
  bool Initialize(int fullscreen, int xres, int yres);
  // Releases the back buffer, the primary surface and the draw device; true.
  // The sound device and its buffers live until the process ends.
  bool CleanUp();
  // Registers the "Zorvo" window class (status 2, or 1 on failure).
  bool RegisterWindowClass();
  // Checks the screen depth (22) and the windowed size (21), then creates the
  // measuring window (4, or 3) and the main window whose client area is
  // exactly the requested size (6, or 5).
  bool CreateWindows();
  // Shows and updates the main window (8, or 7).
  bool ShowMainWindow();
  // Creates the draw device (10, or 9) and sets its cooperative level (12, or 11).
  bool StartDirectDraw();
  // Creates the surfaces (full screen: mode 14/13, flip chain 16/15, back
  // buffer 18/17; window: desktop primary 16/15, off-screen back buffer 18/17),
  // reads the geometry and pixel layout, fills the slots and the row table,
  // and ends at READY (19) with `active` set.
  bool CreateSurface();
  // Creates the sound device (23 on failure) and sets its cooperative level
  // (24 on failure); success leaves `status` unchanged.
  bool StartDirectSound();
  // Posts the quit message with exit code 0.
  void Quit();

  // ---- presentation and screen access (display/present.cpp)
  // Locks the back buffer and sets `screen`. On failure sets LOCK_FAILED,
  // reports it and returns false; the caller must not draw or unlock then.
  bool LockScreen();
  // Zeroes every byte of every row of the locked back buffer.
  void ClearScreen();
  // Unlocks the back buffer; always true.
  bool UnlockScreen();
  // Shows the back buffer: a flip in full screen, a copy to the client area
  // in a window. Returns 1, or 0 when the blitter was busy or a lost surface
  // could not be restored. Presents nothing while inactive or not in front.
  int ViewUpdate();
  // Stores the inclusive clip rectangle of the draw routines, unchecked.
  void SetClip(int left, int top, int right, int bottom);
  // Draws `text` at (x, y) into the back buffer in `textColor` with a
  // transparent background; 1, or 0 (and a log line) without a device context.
  int DrawText(int x, int y, const char* text);
  int GetWidth() const { return width; }
  int GetHeight() const { return height; }
  int GetPitch() const { return pitch; }
  uint8_t* GetScreen() const { return screen; }
  platform::HWND GetWindowHandle() const { return window; }

  // ---- input (display/input.cpp)
  // Takes the most recently typed character, or 0 when none is held.
  char GetKey();
  int GetMouseX() const { return mouseX; }
  int GetMouseY() const { return mouseY; }
  // 1 (left), 2 (right) or 16 (middle) for the last press; 0 after a release.
  int GetMouseButtons() const { return mouseButtons; }
  // The last move's distance.
  double GetMouseDX() const { return static_cast<double>(mouseX - mousePrevX); }
  double GetMouseDY() const { return static_cast<double>(mouseY - mousePrevY); }
  void MouseMove(int x, int y);
  void MouseDown(int button);
  void MouseUp();
  // Adds a typed character to the stack (WM_CHAR); beyond 1000 it is dropped
  // with a log line.
  void AddTyped(uint8_t character);

  // ---- error reporting (display/errors.cpp, display/dx_results.cpp)
  // Shows the current `status` in a message box captioned "Zorvo" and writes
  // its name to the debug log; changes nothing.
  void ReportError();
  // Sets `status` to `code`, then ReportError().
  void SetError(int code);
  // Writes the description of a draw-device result code to the debug log;
  // a code without one writes nothing.
  void ReportDirectXResult(platform::HRESULT code);

  // ---- drawing (draw/draw_routines.cpp)
  int32_t DrawPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
    return pixelRoutine(x, y, r, g, b);
  }
  int32_t DrawPlain(int32_t x, int32_t y, Image* image) { return plainRoutine(x, y, image); }
  int32_t DrawMasked(int32_t x, int32_t y, Image* image) { return maskedRoutine(x, y, image); }
  int32_t DrawAlpha(int32_t x, int32_t y, Image* image) { return alphaRoutine(x, y, image); }
  int32_t DrawAdditive(int32_t x, int32_t y, Image* image) { return additiveRoutine(x, y, image); }
  bool Clip(int32_t x, int32_t y, const Image* image, int32_t& destOffset, int32_t& srcOffset,
            int32_t& visibleWidth, int32_t& visibleHeight) const;
  int32_t DrawTiled(int32_t x, int32_t y, Image* image);
  void FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g, int32_t b);
  void SetColor(int32_t r, int32_t g, int32_t b);
  void BuildAddTable();

  // ---- sound (sound/playback.cpp)
  platform::HRESULT Play(SoundX& sound, int resume);
  platform::HRESULT PlayVolumePan(SoundX& sound, int resume, float volume, float pan);
  platform::HRESULT Rewind(SoundX& sound);
  void Stop(SoundX& sound);
  void FillBuffer(SoundX& sound);
  int32_t AddBuffer(SoundX& sound);

  // ---- fields, in this order
  uint8_t* screen;                 // first byte of the locked back buffer
  std::vector<int32_t> rowOffset;  // i * pitch for rows 0..height (height + 1 entries)
  int32_t height;
  int32_t width;
  int32_t pitch;
  PixelRoutine pixelRoutine;
  ImageRoutine plainRoutine;
  ImageRoutine maskedRoutine;
  ImageRoutine alphaRoutine;
  ImageRoutine additiveRoutine;
  platform::HINSTANCE instance;
  int32_t showCommand;
  int32_t status;
  int32_t reqFullscreen;
  int32_t reqXres;
  int32_t reqYres;
  int32_t fullscreen;
  int32_t desktopWidth;
  int32_t desktopHeight;
  int32_t bitsPerPixel;
  int32_t clipLeft;
  int32_t clipTop;
  int32_t clipRight;
  int32_t clipBottom;
  int32_t screenBytes;
  int32_t windowX;
  int32_t windowY;
  platform::RECT windowRect;
  int32_t active;
  platform::HWND window;
  int32_t colorRed;
  int32_t colorGreen;
  int32_t colorBlue;
  uint32_t textColor;
  int32_t typedCount;
  uint8_t typed[1000];
  uint8_t keyDown[256];
  int32_t mouseX;
  int32_t mouseY;
  int32_t mousePrevX;
  int32_t mousePrevY;
  int32_t mouseDown;
  int32_t mouseButtons;
  int32_t mouseMoved;
  uint16_t* addTable;
  platform::IDirectDraw* directDraw;
  platform::IDirectDrawSurface* primarySurface;
  platform::IDirectDrawSurface* backSurface;
  platform::IDirectSound* directSound;
  SoundRegistry sounds;
};

// The one display context.
extern WinDX Zorvo;
