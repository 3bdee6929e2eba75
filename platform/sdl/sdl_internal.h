// Internal to the sdl backend: its private state and the helpers its service
// files share. Nothing outside platform/sdl/ (and the backend's own tests)
// includes this header.
//
// The backend shows each shown window of the layer as an SDL window. Where
// SDL's renderer draws on the processor anyway (its software renderer, or
// OpenGL on a software rasteriser), frames go straight into the window's own
// surface, which SDL hands to the display server; otherwise the window has a
// renderer and a streaming 32-bit texture. The layer's surfaces stay plain
// memory; presenting expands their 16-bit pixels into the window surface or
// the texture and shows it, paced to the display's refresh. SDL events become window messages in
// PumpEvents. Service files:
//   sdl_backend.cpp      start-up of SDL's video, the screen, the factory
//   sdl_windows.cpp      windows, events to messages, keyboard, focus
//   sdl_present.cpp      surfaces, full screen, presentation and pacing
//   sdl_expand*.cpp      16-bit to 32-bit expansion, one file per instruction set
//   sdl_gamepads.cpp     game controllers to gamepad messages
//   sdl_audio.cpp        the sound output
//   sdl_message_box.cpp  modal message boxes
#pragma once

#include <SDL.h>
#include <unistd.h>

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "platform/backend.h"

namespace platform::sdl {

// ---------------------------------------------------------------------------
// Types

// Pixels [begin, end) of a row; empty when begin >= end.
struct Span {
  int begin, end;
};

// One window of the layer as this backend sees it. The SDL window exists from
// the first time the layer shows the window until it is destroyed; a window
// that is never shown (such as one made only to measure a frame) never gets
// one.
struct SdlWindow {
  HWND handle = nullptr;
  DWORD style = 0;
  std::string className;
  std::string title;
  RECT client{};  // client rectangle in screen coordinates, as last told to the layer
  SDL_Window* window = nullptr;
  SDL_Renderer* renderer = nullptr;
  SDL_Texture* texture = nullptr;  // streaming ARGB8888, textureWidth x textureHeight
  int textureWidth = 0;
  int textureHeight = 0;
  bool fullscreen = false;  // DDSCL_FULLSCREEN was asked for this window
  bool presented = false;   // the texture or surface holds a frame to show again on exposure
  // Frames go into the window surface (no renderer); see ChoosePresentation.
  bool useSurface = false;
  // The window surface last drawn into and its size; its pixels outside the
  // frame are known to be black only while these still match.
  SDL_Surface* surface = nullptr;
  int surfaceWidth = 0;
  int surfaceHeight = 0;
  RECT drawnClient{};    // window: the client rectangle of the last frame drawn
  // Window shown 1:1: the window surface holds the expansion of the whole
  // client area of the desktop (these pixels, pitch and version), so a copy
  // onto the desktop may expand only the pixels it changes (CopyToDesktop).
  bool mirrorsDesktop = false;
  const uint8_t* mirroredPixels = nullptr;
  int mirroredPitch = 0;
  uint64_t mirroredVersion = 0;
  // While it mirrors: for each row of the client area, a span of it outside
  // which every pixel of the desktop is 0 (a bound, not always the tightest),
  // so that a copy whose source row is also 0 there need not read the
  // desktop there. Empty when no bound is known.
  std::vector<Span> litRows;
  std::vector<Span> litScratch;  // CopyToDesktop: the lit span of each source row
  int logicalWidth = 0;  // full screen: the size frames are scaled from
  int logicalHeight = 0;
  std::vector<int32_t> columns;  // scaled: source column of each column shown
  std::vector<uint32_t> row;     // scaled: one expanded source row
  std::vector<uint16_t> clientCopy;  // a scaled window partly off the desktop: its client area
  bool showFailed = false;  // the layer showed it but no SDL window could be made
};

// A 16-bit to ARGB8888 table for one set of masks.
struct ExpandTable {
  uint32_t redMask = 0, greenMask = 0, blueMask = 0;
  std::vector<uint32_t> argb;  // 65536 entries once built
};

// Pacing of presentation to the display's refresh.
struct Pacing {
  std::chrono::steady_clock::time_point lastTick{};  // the last refresh tick; zero before any
  bool presentedSinceIdle = false;  // a present paced the frame the loop is running
  uint64_t presents = 0;            // presents shown
  uint64_t waits = 0;               // refresh ticks the backend waited for itself
};

// The output that stands in for a sound device where none can be opened: a
// thread of its own pulls the sink at the device's pace and drops what it
// mixed. It waits, without waking, while the sink is idle.
struct SilentOutput {
  std::thread thread;
  std::condition_variable_any wake;
  bool stop = false;
  bool idle = false;  // waiting for AudioActive
};

// The sound output.
struct AudioState {
  SDL_AudioDeviceID device = 0;
  AudioSink* sink = nullptr;
  AudioFormat format{0, 0};
  // Held around each pull (device callback or silent output) and by
  // LockAudio; `lockDepth` counts LockAudio's nesting on the main thread.
  std::recursive_mutex lock;
  int lockDepth = 0;
  // The sink was idle after the last pull, since `idleSince` (seconds on the
  // backend's clock). Written by the pulling thread under `lock`.
  bool idle = false;
  double idleSince = 0;
  bool closedIdle = false;  // the device was closed while idle
  bool reopen = false;      // AudioActive wants it again, once the lock is let go
  std::unique_ptr<SilentOutput> silent;  // set instead of `device` without one
};
// Closes a device that has been idle a while, so that nothing wakes for it
// until the next AudioActive (sdl_audio.cpp); called once a loop pass.
void CloseIdleAudio();
// Stops and frees the silent output, if there is one (sdl_audio.cpp).
void StopSilentOutput(AudioState& audio);

// What PumpEvents needs to leave SDL's event pump out while nothing can have
// arrived (sdl_windows.cpp).
struct QuietPump {
  bool tried = false;                       // the display connection was looked for
  void* display = nullptr;                  // the X11 connection SDL reads, if it is one
  int (*pending)(void* display) = nullptr;  // Xlib's XPending on it
  std::chrono::steady_clock::time_point lastPump{};   // the last pass SDL's pump ran
  std::chrono::steady_clock::time_point lastEvent{};  // the last pass that had an event
  uint64_t pumps = 0;                                 // how many times SDL's pump ran
};

// Everything the backend keeps between calls.
struct SdlState {
  bool videoTried = false;  // the first attempt to start video was made
  bool videoReady = false;  // SDL's video is running on a real display
  bool quit = false;        // the backend was shut down at exit; do nothing more
  // The display connection broke (the X server went away): nothing may be
  // sent on it again, and the exit-time shut-down leaves the windows alone.
  volatile bool displayGone = false;
  pid_t owner = getpid();    // the process whose display connection and devices these are
  std::string wmClass;       // the window class SDL's video was started with, if ours
  bool userWmClass = false;  // the environment named a class before we did
  std::map<HWND, std::unique_ptr<SdlWindow>> windows;
  bool appActive = false;  // one of our windows has input focus
  int windowScale = 1;     // screen pixels per client pixel of windows shown from now on
  bool resizable = false;  // windows shown from now on may be resized by the user
  ExpandTable expand;
  Pacing pacing;
  bool gamepadsTried = false;  // SDL's game controllers were started (or failed to)
  // The open controller behind each pad number; null for a free number.
  SDL_GameController* gamepads[kMaxGamepads] = {};
  QuietPump pump;
  AudioState audio;
};

// ---------------------------------------------------------------------------
// The backend

class SdlBackend final : public Backend {
 public:
  SdlBackend();
  ~SdlBackend() override;

  const char* Name() const override { return "sdl"; }

  // sdl_backend.cpp
  ScreenInfo Screen() override;
  FrameExtents Frame(DWORD style) override;

  // sdl_windows.cpp
  bool WindowCreated(HWND window, const WindowDesc& desc) override;
  void WindowShown(HWND window, int showCommand) override;
  void WindowTitleChanged(HWND window, const char* title) override;
  void SetWindowScale(int scale) override;
  void SetWindowResizable(bool resizable) override;
  void WindowDestroyed(HWND window) override;
  void PumpEvents() override;
  HWND ForegroundWindow() override;

  // sdl_present.cpp (the loop runs a frame without presenting)
  void QueueEmpty() override;

  // sdl_present.cpp
  HRESULT SetCooperativeLevel(HWND window, DWORD flags) override;
  HRESULT SetDisplayMode(int width, int height, int bitsPerPixel) override;
  PixelFormat SurfaceFormat(SurfaceRole role) override;
  bool InVideoMemory(SurfaceRole role) override;
  bool PresentDesktop(const PixelView& desktop, const RECT& changed) override;
  bool CopyToDesktop(const PixelView& source, int64_t sourceX, int64_t sourceY,
                     const PixelView& desktop, uint8_t* desktopPixels, const RECT& changed,
                     bool* shown) override;
  bool PresentFront(const PixelView& front) override;

  // sdl_message_box.cpp
  int MessageBox(HWND owner, const char* text, const char* caption, UINT type) override;

  // sdl_audio.cpp
  bool OpenAudio(AudioSink* sink, AudioFormat* obtained) override;
  void CloseAudio() override;
  void LockAudio() override;
  void UnlockAudio() override;
  void AudioActive() override;
};

// The registry's factory for this backend (backend_registry.cpp).
std::unique_ptr<Backend> CreateBackend();

// ---------------------------------------------------------------------------
// Shared helpers

// The backend's state (one per process).
SdlState& State();

// Hints for every SDL subsystem this backend starts; set before each start.
void SetProcessHints();

// Starts SDL's video on a real display the first time it is called; true while
// it runs. Without a display (and unless SDL_VIDEODRIVER names an off-screen
// driver) it fails and says why on standard error.
bool EnsureVideo();
// The same, with SDL's windows getting `className` as their X11 class (the
// class is fixed when SDL's video starts, so it may start again for it).
bool EnsureVideoWithClass(const std::string& className);

// Shuts the backend down at process exit (registered once video or audio
// starts): closes the sound output and destroys the SDL windows, so that no
// audio thread or window outlives main into static destruction.
void ShutDownAtExit();
// Registers ShutDownAtExit with atexit, once.
void RegisterExitHandler();

// The layer's window behind an SDL window id, or null.
SdlWindow* WindowById(uint32_t id);
SdlWindow* Find(HWND window);

// Sets the renderer of a window that is not full screen to its size: a
// logical size of the client area when the window shows it larger or smaller
// (scaled or resized), whole multiples while they fit; none otherwise.
void ApplyWindowScale(SdlWindow* w);

// Destroys the SDL objects of a window (texture, renderer, window).
void DestroySdlObjects(SdlWindow* w);

// Windows-style virtual-key code of the key at `scancode` (the physical key,
// independent of the keyboard layout); 0 for keys without one.
int VirtualKey(SDL_Scancode scancode);

// Appends to `out` the single-byte characters of UTF-8 `text`: printable code
// points up to 0xFF become that byte (Latin-1, as the text output draws it);
// control characters, longer code points and malformed sequences are dropped.
void SingleByteCharacters(const char* text, std::string* out);

// `text` with line breaks added so that no line holds more than `columns`
// characters (UTF-8 sequences count as one and are never split): a line is
// broken after its last space before the limit, or at the limit when it has
// none there. Nothing else changes: every byte of `text` stays, in order, and
// its own line breaks and spaces stay where they are.
std::string WrapForDialog(const std::string& text, int columns);

// Fills `table` for 16-bit pixels with these masks: ARGB8888 with full alpha,
// each channel widened to 8 bits by bit replication (so a channel's largest
// value becomes 255 and zero stays zero).
void BuildExpandTable(ExpandTable* table, uint32_t redMask, uint32_t greenMask, uint32_t blueMask);
// Expands `count` 16-bit pixels as the table does (for 5-6-5 masks through
// the active kernel below, which gives the table's values).
void ExpandRow(const ExpandTable& table, const uint16_t* in, uint32_t* out, int count);

// A 5-6-5 expansion kernel; `isa` names the instruction set it needs
// ("sse2", "avx2", "avx512"), null for the plain one.
struct Expand565Kernel {
  const char* name;
  const char* isa;
  void (*run)(const uint16_t* in, uint32_t* out, int count);
};
// The kernels, fastest first and the plain one last; `count` entries.
const Expand565Kernel* Expand565Kernels(int* count);
// The kernel in use: the first of the list this processor runs, or the plain
// one when ZORVO_NO_SIMD is set. Chosen on first use.
const Expand565Kernel& ActiveExpand565();
// True when this processor runs instructions of `isa` ("sse2", "avx2", and
// "avx512" for AVX-512 F, BW and VL together).
bool CpuRuns(const char* isa);
void Expand565Scalar(const uint16_t* in, uint32_t* out, int count);
void Expand565Sse2(const uint16_t* in, uint32_t* out, int count);  // sdl_expand_sse2.cpp
void Expand565Avx2(const uint16_t* in, uint32_t* out, int count);  // sdl_expand_avx2.cpp
void Expand565Avx512(const uint16_t* in, uint32_t* out, int count);  // sdl_expand_avx512.cpp

// A 5-6-5 update kernel: `copy` gets the `count` pixels of `in`, and `out`,
// which holds the expansion of `copy`'s old pixels, that of the new ones. It
// reads both rows whole but writes only the steps where a pixel differs, so
// an unchanged row costs two reads and no write. Returns a span that holds
// every pixel that changed (whole steps of the kernel), empty for none.
struct Update565Kernel {
  const char* name;
  const char* isa;
  Span (*run)(const uint16_t* in, uint16_t* copy, uint32_t* out, int count);
};
// `head` joined with `tail`, a span of the pixels from `offset` on.
inline Span Join(Span head, Span tail, int offset) {
  if (tail.begin >= tail.end) return head;
  if (head.begin >= head.end) return {tail.begin + offset, tail.end + offset};
  return {head.begin, tail.end + offset};
}
// The kernels, fastest first and the plain one last; `count` entries.
const Update565Kernel* Update565Kernels(int* count);
// The kernel in use, chosen as ActiveExpand565 chooses.
const Update565Kernel& ActiveUpdate565();
Span Update565Scalar(const uint16_t* in, uint16_t* copy, uint32_t* out, int count);
Span Update565Sse2(const uint16_t* in, uint16_t* copy, uint32_t* out, int count);
Span Update565Avx2(const uint16_t* in, uint16_t* copy, uint32_t* out, int count);
Span Update565Avx512(const uint16_t* in, uint16_t* copy, uint32_t* out, int count);

// A lit-span kernel: the pixels of a row of `count` 16-bit pixels from its
// first that is not 0 to its last, {count, 0} when all are 0. Exact: every
// pixel outside the span is 0, and the span's first and last pixels are not.
struct LitSpanKernel {
  const char* name;
  const char* isa;
  Span (*run)(const uint16_t* in, int count);
};
// The kernels, fastest first and the plain one last; `count` entries.
const LitSpanKernel* LitSpanKernels(int* count);
// The kernel in use, chosen as ActiveExpand565 chooses.
const LitSpanKernel& ActiveLitSpan();
Span LitSpanScalar(const uint16_t* in, int count);
Span LitSpanSse2(const uint16_t* in, int count);
Span LitSpanAvx2(const uint16_t* in, int count);
Span LitSpanAvx512(const uint16_t* in, int count);

// A row scaling kernel for expanded pixels: out[x] = in[columns[x]] for each
// of the `count` pixels shown. `columns` never decreases and every entry lies
// in [0, inCount); nothing at or past in[inCount] is read.
struct ScaleRowKernel {
  const char* name;
  const char* isa;
  void (*run)(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out, int count);
};
// The kernels, fastest first and the plain one last; `count` entries.
const ScaleRowKernel* ScaleRowKernels(int* count);
// The kernel in use, chosen as ActiveExpand565 chooses.
const ScaleRowKernel& ActiveScaleRow();
void ScaleRowScalar(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                    int count);
void ScaleRowSse2(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                  int count);  // sdl_expand_sse2.cpp
void ScaleRowAvx2(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                  int count);  // sdl_expand_avx2.cpp
void ScaleRowAvx512(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                    int count);  // sdl_expand_avx512.cpp

// Decides how the new window `w`, with the renderer SDL gave it (or none),
// presents: through its window surface when the renderer draws on the
// processor, is missing, or ZORVO_SDL_PRESENT=surface asks for it (the
// renderer is then destroyed); through the renderer when it is hardware or
// ZORVO_SDL_PRESENT=renderer asks for it.
void ChoosePresentation(SdlWindow* w);

// The place of a `frameWidth` x `frameHeight` frame scaled to fit a
// `width` x `height` screen with its aspect kept and centred (as SDL's logical
// size places it); `*scale` is the scale.
SDL_Rect FitFrame(int frameWidth, int frameHeight, int width, int height, double* scale);
// Where a `frameWidth` x `frameHeight` client area is shown in a window of
// `width` x `height`: the largest whole multiple that fits, centred, or when
// not even 1 fits, scaled down with its aspect kept (as FitFrame). `scale`
// gets the factor.
SDL_Rect FitWindow(int frameWidth, int frameHeight, int width, int height, double* scale);
// The source column nearest the centre of each of `shownWidth` columns shown
// when `sourceWidth` columns are scaled to them.
void NearestColumns(int sourceWidth, int shownWidth, std::vector<int32_t>* columns);
// Full screen, and scaled or resized windows, through the window surface:
// `view` scaled into `place` (its
// size; pixels at `out`, rows `outPitch` bytes apart), each pixel shown taking
// the source pixel nearest its centre. `columns` and `rowBuffer` are scratch.
void ScaleArea(const PixelView& view, const SDL_Rect& place, std::vector<int32_t>* columns,
               std::vector<uint32_t>* rowBuffer, uint8_t* out, int outPitch);
// Maps a mouse position on the window of `w` to frame pixels where the
// backend scales frames itself (full screen, scaled and resized windows
// through the window surface); a renderer's logical size does this for the
// others.
void MapToFrame(const SdlWindow* w, int* x, int* y);

// Starts SDL's game controllers once (pads already plugged in arrive as
// events), with the mappings of gamecontrollerdb.txt beside the program when
// there is one, and of SDL_GAMECONTROLLERCONFIG as SDL itself reads it.
void StartGamepads();
// Turns a controller event (SDL_CONTROLLER*) into gamepad messages for the
// layer's latest window; true when `e` was one.
bool HandleGamepadEvent(const SDL_Event& e);

// Shows a window's texture (or window surface) again as it was last presented.
void ShowTexture(SdlWindow* w);
// Waits for the next refresh tick of the display of `w` (or the first display)
// unless the present just made already waited for one.
void PaceToRefresh(SdlWindow* w);

}  // namespace platform::sdl
