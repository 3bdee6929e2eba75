// The backend interface of the platform layer.
//
// The operations of platform/platform.h are written once, in the shared layer
// (platform/*.cpp): window classes, windows, the message queue, device
// contexts, surfaces as plain memory, flip chains, fast blits. What differs
// between a real desktop and a test desktop is asked of a `Backend`: the
// screen, the frame a window style adds, the pixel format and row pitch of
// surfaces, the events that become window messages, presenting pixels,
// message boxes, the sound output, and faults injected by tests.
//
// Every virtual below except Screen() has a default, so a backend overrides
// only what it does differently and the shared layer never asks whether a
// service exists. All calls come from the main thread unless said otherwise.
//
// Choosing a backend: the default is "sdl" ("web" in the browser). A program (usually a test) names
// another one with UseBackend("sim") before the entry point runs; after that
// CurrentBackend() returns it for the rest of the process.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/platform.h"

namespace platform {

// ---------------------------------------------------------------------------
// Audio hooks: shared by every backend, fed by the shared mixer.

// What a sound device plays: the shared mixer (platform/mixer.h) implements it.
class AudioSink {
 public:
  // Fills `frames` frames of interleaved signed 16-bit samples in the format the
  // device was opened with. Called on the audio thread (sdl) or from
  // sim::PullAudio (sim); never at the same time as code holding LockAudio.
  virtual void Mix(int16_t* out, int frames) = 0;
  // True while anything plays, so that Mix would add more than silence. An
  // output may stop pulling while it is false and go on at the next
  // AudioActive. Called under the same rules as Mix. Default: true.
  virtual bool Active() const { return true; }

 protected:
  ~AudioSink() = default;
};
// The format a sound output was opened with.
struct AudioFormat {
  int rate;             // frames per second
  int channels;         // 1 or 2
  bool silent = false;  // no device: pulled at the device's pace, heard nowhere
};

// ---------------------------------------------------------------------------
// Values passed between the shared layer and a backend.

// The desktop as the program sees it.
struct ScreenInfo {
  int width;         // pixels
  int height;        // pixels
  int bitsPerPixel;  // colour depth, what GetDeviceCaps(BITSPIXEL) reports
};

// What a window style adds around the client area, in pixels on each side.
struct FrameExtents {
  int left, top, right, bottom;  // pixels on each side
};

// The pixel format of a surface: bits per pixel and the RGB masks.
struct PixelFormat {
  int bitsPerPixel;                       // bits per pixel
  uint32_t redMask, greenMask, blueMask;  // RGB masks
};

// Which surface a question or a notice is about.
enum class SurfaceRole {
  kDesktop,    // the windowed primary surface: the whole desktop
  kFront,      // the primary surface of a full-screen flip chain
  kBack,       // the back buffer attached to kFront
  kOffscreen,  // a plain off-screen surface (the windowed back buffer)
};

// Read-only view of surface memory handed to a backend to present. Valid only
// for the duration of the call; the shared layer owns the memory.
struct PixelView {
  const uint8_t* pixels;  // first byte of row 0
  int width, height;      // pixels
  int pitch;              // bytes per row
  PixelFormat format;     // the pixels' format
  // Which writes the pixels have had: a new value for a new surface and for
  // every change that no present tells with its rectangle (a lock, a device
  // context, a restore). Two presents of one surface with the same value
  // differ only inside the rectangles presented in between.
  uint64_t version = 0;
};

// A window as the shared layer created it, told to the backend once.
struct WindowDesc {
  DWORD exStyle;          // WS_EX_ bits
  DWORD style;            // WS_ bits
  const char* className;  // valid during the call only
  const char* title;      // valid during the call only
  RECT outer;             // outer rectangle in screen coordinates
  RECT client;            // client rectangle in screen coordinates
};

// ---------------------------------------------------------------------------
// Shared-layer services a backend may call.

// A handle that stands for another application's window: none of ours, never
// dereferenced by the layer, the same value for the whole process.
HWND ForeignWindow();
// True for a window created by CreateWindowExA and not yet destroyed.
bool IsLiveWindow(HWND window);
// The most recently created window that is not destroyed, or null.
HWND LatestWindow();
// The window's client area now starts at (x, y) on the screen (the user or the
// window manager moved it): updates what GetClientRect/ClientToScreen report.
// Posts nothing; a backend posts WM_MOVE itself when it wants one delivered.
void NoteWindowMoved(HWND window, int x, int y);
// Marks every live surface of `role` lost (IsLost, Lock, BltFast and Flip then
// return DDERR_SURFACELOST until Restore).
void MarkSurfacesLost(SurfaceRole role);
// Queues a message that comes from outside the program (a device's event, a
// window manager's change, a test's script), as PostMessageA does; unlike what
// the program posts, it is recorded when a recording runs.
BOOL PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam);
// Number of messages waiting in the queue.
int PendingMessages();
// The most recently shown window that is not destroyed, or null.
HWND LastShownWindow();
// Names gamepad `pad` (0 to kMaxGamepads - 1; others are ignored) as its
// device reports it; call before posting WM_GAMEPADADDED. Control characters
// become '?', and names are cut at 127 bytes.
void SetGamepadName(int pad, const char* name);
// The name last given to `pad`; "" for none or a number out of range.
const char* GamepadName(int pad);

// ---------------------------------------------------------------------------
// The backend.

// The largest pixel scale a window may be shown at.
constexpr int kMaxWindowScale = 16;

// Default implementations name their parameters for the reader.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wunused-parameter"

// What differs between desktops: the services listed above, one object per process.
class Backend {
 public:
  virtual ~Backend() = default;

  // The registry name of this backend ("sdl", "sim").
  virtual const char* Name() const = 0;

  // --- Screen --------------------------------------------------------------
  // The desktop's size and depth; asked by GetSystemMetrics, GetDeviceCaps and
  // when the desktop surface is created. Required.
  virtual ScreenInfo Screen() = 0;
  // The frame that `style` (WS_POPUP, WS_SYSMENU, ...) puts around a window's
  // client area. Default: no frame (the client area is the whole window).
  virtual FrameExtents Frame(DWORD style) { return {0, 0, 0, 0}; }
  // IDirectDraw::SetCooperativeLevel, after the fault hook. DDSCL_FULLSCREEN in
  // `flags` asks for the whole screen. Default: DD_OK.
  virtual HRESULT SetCooperativeLevel(HWND window, DWORD flags) { return DD_OK; }
  // IDirectDraw::SetDisplayMode, after the fault hook; sizes are already checked
  // positive and bounded. Default: DD_OK without changing Screen().
  virtual HRESULT SetDisplayMode(int width, int height, int bitsPerPixel) { return DD_OK; }

  // --- Surfaces ------------------------------------------------------------
  // Pixel format of a new surface of `role`. Default: 16 bits, 5-6-5.
  virtual PixelFormat SurfaceFormat(SurfaceRole role) { return {16, 0xF800, 0x07E0, 0x001F}; }
  // Bytes per row of a new surface `width` pixels wide (width is 1..16384).
  // Must be at least width * bytes per pixel; the shared layer refuses a
  // smaller or absurd value with DDERR_INVALIDPARAMS. Default: no padding.
  virtual int SurfacePitch(SurfaceRole role, int width, int bitsPerPixel) {
    return width * ((bitsPerPixel + 7) / 8);
  }
  // Whether a new surface of `role` reports DDSCAPS_VIDEOMEMORY (otherwise
  // DDSCAPS_SYSTEMMEMORY). Default: true.
  virtual bool InVideoMemory(SurfaceRole role) { return true; }

  // --- Windows and messages ------------------------------------------------
  // A window was created (before WM_CREATE is sent). False makes
  // CreateWindowExA fail with a null handle. The handle stays valid memory for
  // the rest of the process. Default: true.
  virtual bool WindowCreated(HWND window, const WindowDesc& desc) { return true; }
  // ShowWindow was called with `showCommand`. Default: nothing.
  virtual void WindowShown(HWND window, int showCommand) {}
  // SetWindowTextA gave the window a new title. Default: nothing.
  virtual void WindowTitleChanged(HWND window, const char* title) {}
  // Windows shown from now on show each pixel of their client area as
  // `scale` x `scale` pixels of the screen (scale 1 to kMaxWindowScale); their
  // client rectangles and mouse positions stay in client pixels. Full-screen
  // windows scale to the display whatever this says. Default: nothing.
  virtual void SetWindowScale(int scale) {}
  // Windows shown from now on may (or may not) be resized and maximised by
  // the user. Their client rectangles stay the size they were made with: what
  // they show is the client area scaled to fit the window with its aspect
  // kept, whole multiples when they fit, and mouse positions are mapped back
  // into client pixels. A backend tells the new size with WM_SIZE. Default:
  // nothing.
  virtual void SetWindowResizable(bool resizable) {}
  // The window was destroyed (after WM_DESTROY was sent). Default: nothing.
  virtual void WindowDestroyed(HWND window) {}
  // Called at the start of every PeekMessageA: turn pending events into window
  // messages with PostInputMessage (or NoteWindowMoved). Never blocks. Default:
  // nothing.
  virtual void PumpEvents() {}
  // PeekMessageA found the queue empty and returns 0, so the caller is about to
  // run a frame. Default: nothing.
  virtual void QueueEmpty() {}
  // The program asked about gamepads (any of WinDX's Gamepad calls). A backend
  // for which watching them costs while nobody asks (the browser runs a
  // polling thread for a page that reads its Gamepad API) starts watching
  // here; called on every such question. Default: nothing.
  virtual void GamepadsWanted() {}
  // The window that receives keyboard input: one of ours, ForeignWindow() for
  // another application's, or null. Default: the most recently shown window.
  virtual HWND ForegroundWindow() { return LastShownWindow(); }

  // --- Presentation --------------------------------------------------------
  // BltFast wrote `changed` (clipped, desktop coordinates) of the desktop
  // surface; show it. False when a shown window under the change could not
  // show it (BltFast then returns DDERR_CURRENTLYNOTAVAIL). Default: true.
  virtual bool PresentDesktop(const PixelView& desktop, const RECT& changed) { return true; }
  // BltFast is about to copy `source` onto the desktop: the `changed`
  // rectangle (clipped, desktop coordinates) gets the source's pixels from
  // (sourceX, sourceY) on, in the same format. A backend that can copy and
  // show in one pass writes the rectangle of `desktop` itself through
  // `desktopPixels` (the same memory as desktop.pixels), shows it, sets
  // `*shown` as PresentDesktop's result would be and returns true; every
  // pixel of the rectangle must then hold the source's value, as after the
  // shared layer's copy, by the time anything can read or change the
  // desktop's memory: a backend may keep the copy aside and write it into the
  // desktop when SurfaceChanging or SurfaceReading names the desktop (each
  // comes before any other access to its memory). False: the shared layer
  // copies and calls PresentDesktop. Default: false.
  virtual bool CopyToDesktop(const PixelView& source, int64_t sourceX, int64_t sourceY,
                             const PixelView& desktop, uint8_t* desktopPixels,
                             const RECT& changed, bool* shown) {
    return false;
  }
  // The pixels of `surface` are about to change or go: a lock, a device
  // context, a restore, a flip, the surface's release, or (`copyIn`) a
  // BltFast into it, which the desktop then presents. A backend that keeps
  // pointing at a surface's memory after a present takes what it needs now.
  // Default: nothing.
  virtual void SurfaceChanging(const PixelView& surface, bool copyIn) {}
  // BltFast is about to read the pixels of `surface`, the source of a copy
  // (into another surface or within it). Default: nothing.
  virtual void SurfaceReading(const PixelView& surface) {}
  // Flip made `front` the visible buffer of the flip chain; show it. False
  // when the full-screen window could not show it (Flip then returns
  // DDERR_CURRENTLYNOTAVAIL). Default: true.
  virtual bool PresentFront(const PixelView& front) { return true; }

  // --- Clock ---------------------------------------------------------------
  // Seconds on a clock that never goes back, from an origin of the backend's
  // choosing. Default: the system's monotonic clock.
  virtual double Seconds();

  // --- Folders -------------------------------------------------------------
  // The folder holding the program, ending in '/'; "" when it cannot be told.
  // Default: the folder of the running executable.
  virtual std::string ProgramFolder();
  // The folder under which programs keep data of their own, ending in '/'
  // (it may not exist yet); "" when there is none. Default: $XDG_DATA_HOME
  // when it is an absolute path, else $HOME/.local/share/.
  virtual std::string UserDataFolder();

  // --- Message boxes -------------------------------------------------------
  // Shows a modal message box and returns when it is closed; returns 1 (OK).
  // `text` and `caption` are never null (empty when the caller passed null).
  // Default: writes caption and text to standard error and returns 1.
  virtual int MessageBox(HWND owner, const char* text, const char* caption, UINT type);

  // --- Sound device --------------------------------------------------------
  // Opens the sound output, which from then on pulls from `sink`; fills
  // `obtained`. False when no output device can be opened. Default: none.
  virtual bool OpenAudio(AudioSink* sink, AudioFormat* obtained) { return false; }
  // Stops pulling and closes the output. Default: nothing.
  virtual void CloseAudio() {}
  // While held, Mix is not running and will not start. Default: nothing.
  virtual void LockAudio() {}
  virtual void UnlockAudio() {}  // Ends LockAudio. Default: nothing.
  // Something started playing: an output that stopped pulling while the sink
  // was idle (AudioSink::Active false) pulls again, from where it stopped.
  // Called while LockAudio is held. Default: nothing (the output never stops).
  virtual void AudioActive() {}

  // --- Fault hook ----------------------------------------------------------
  // Called by the shared layer at the start of each named operation
  // ("RegisterClassA", "CreateWindowExA", "ShowWindow", "UpdateWindow",
  // "GetDC", "DirectDrawCreate", "DirectDraw.SetCooperativeLevel",
  // "SetDisplayMode", "CreateSurface", "GetAttachedSurface", "GetSurfaceDesc",
  // "Lock", "BltFast", "Flip", "Restore", "Surface.GetDC",
  // "DirectSoundCreate", "DirectSound.SetCooperativeLevel",
  // "CreateSoundBuffer", "GetCaps", "SoundBuffer.Lock", "SoundBuffer.Restore",
  // "OpenAudio"). 0 runs the operation normally; any other value is the result
  // the operation returns instead, without side effects (operations returning
  // BOOL or a handle then return 0 or null). Default: 0.
  virtual HRESULT Fault(const char* operation) { return 0; }
};

#pragma GCC diagnostic pop

// ---------------------------------------------------------------------------
// Choosing the backend.

// The backend in use. The first call without an earlier UseBackend creates the
// default, the table's first row. When the chosen backend is not available, a stand-in that
// fails every operation cleanly (start-up cannot create a window) is used.
Backend& CurrentBackend();
// Selects the backend named `name` from the registry (backend_registry.cpp).
// Call before the entry point runs. True when selected, or already in use;
// false for an unknown name or when another backend is already in use.
bool UseBackend(const char* name);

// One row of the registry table.
struct BackendEntry {
  const char* name;                      // the name UseBackend takes
  std::unique_ptr<Backend> (*create)();  // makes the backend
};
// The registry table of the build, default first, ending with a row whose
// name is null.
extern const BackendEntry kBackends[];

}  // namespace platform
