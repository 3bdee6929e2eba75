// The in-memory backend: a configurable desktop for running a program's
// `initialize` and `frame` headless, in tests of the library or of an
// application built on it.
//
//   platform::sim::Select();          // before the entry point runs
//   platform::sim::Reset();           // a fresh desktop: 1024 x 768, 16 bits
//   platform::sim::TypeChar('a');     // scripted input for the main window
//   platform::sim::StopAfterFrames(3);
//   WinMain(...);                     // exactly 3 frames, then a user close
//   platform::sim::LastDesktop();     // what the last windowed copy showed
//   platform::sim::SetFrameStep(0.02); // every frame 20 ms after the last
//
// Nothing is shown and nothing waits: message boxes are recorded and return
// at once, presentation copies pixels into records, and sound is mixed only
// when a test pulls it. The "main window" is the most recently created window
// that is not destroyed. Window messages come only from the program itself and
// from the script below: showing a window, for one, sends no focus or
// activation messages unless the test scripts them.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"

namespace platform::sim {

// The factory the backend registry names.
std::unique_ptr<Backend> CreateBackend();

// ---------------------------------------------------------------------------
// Selection and reset

// Makes sim the backend of this process; call before the entry point runs.
// False when another backend is already in use.
bool Select();
// Restores every default below, clears all scripts and records, and returns
// the shared layer to its start (no classes, windows destroyed, empty queue).
void Reset();

// ---------------------------------------------------------------------------
// Screen and surfaces

// The desktop's size and colour depth. Default: 1024 x 768, 16 bits.
// A successful SetDisplayMode changes them too.
void SetScreen(int width, int height, int bitsPerPixel);
ScreenInfo GetScreen();
// RGB masks of every new 16-bit surface. Default: kMasks565.
struct Masks {
  uint32_t red, green, blue;  // the channel masks
};
constexpr Masks kMasks565 = {0xF800, 0x07E0, 0x001F};  // 5-6-5
constexpr Masks kMasks555 = {0x7C00, 0x03E0, 0x001F};  // 5-5-5
void SetPixelMasks(Masks masks);                       // The masks of surfaces made from now on.
// New surfaces exactly `width` pixels wide get `pitchBytes` per row (for
// example 1664 for 800). Other widths keep width * 2. The layer refuses a
// pitch below the row's size.
void SetRowPitch(int width, int pitchBytes);
// Frame of windows that are not WS_POPUP. Default: 3 px left, right and
// bottom, 26 px top. Popups have none.
void SetFrameExtents(FrameExtents frame);
// Whether surfaces of `role` report DDSCAPS_VIDEOMEMORY. Default: true.
void SetVideoMemory(SurfaceRole role, bool inVideoMemory);
// Makes every live surface of `role` lost until it is restored.
void MarkLost(SurfaceRole role);

// ---------------------------------------------------------------------------
// Faults and call counts

constexpr int kAlways = -1;  // FailOperation `times`: every call
// The next `times` calls of `operation` (a name listed at Backend::Fault)
// return `result` instead of running, after `after` calls that run normally.
// "Present" (any result) makes presenting fail as a window that cannot show
// frames would: nothing is recorded, and BltFast onto the desktop or Flip
// returns DDERR_CURRENTLYNOTAVAIL.
// `times` kAlways fails every call from then on. Rules for different
// operations are independent; a new rule for an operation replaces the old.
void FailOperation(const std::string& operation, HRESULT result, int times = 1, int after = 0);
void ClearFaults();
// How many times `operation` was called since Reset (failed calls included).
int CallCount(const std::string& operation);

// ---------------------------------------------------------------------------
// Scripted input

// Window messages are queued in a script and posted to the main window by the
// PeekMessageA that runs before frame `beforeFrame` (frames count from 1;
// kNow: the next PeekMessageA). A message whose time has come waits while no
// window exists.
constexpr int kNow = 0;
void QueueMessage(UINT message, WPARAM wParam, LPARAM lParam, int beforeFrame = kNow);
// WM_CHAR with the character's byte value.
void TypeChar(char c, int beforeFrame = kNow);
// WM_CHAR for each character of `text`, in order.
void TypeText(const std::string& text, int beforeFrame = kNow);
// WM_KEYDOWN / WM_KEYUP with the virtual-key code.
void KeyDown(int virtualKey, int beforeFrame = kNow);
void KeyUp(int virtualKey, int beforeFrame = kNow);
// WM_MOUSEMOVE to client (x, y): lParam holds x in the low 16 bits, y in the
// high 16 bits; wParam the buttons held (MK_ bits).
void MouseMove(int x, int y, int beforeFrame = kNow);
enum class Button { kLeft, kRight, kMiddle };
// WM_xBUTTONDOWN / WM_xBUTTONUP at the last mouse position.
void MouseButton(Button button, bool down, int beforeFrame = kNow);
// WM_MOUSEWHEEL turning `notches` (positive away from the user; fractions as
// a fine-grained wheel sends them, in steps of 1/WHEEL_DELTA, at most about
// 273 either way in one message) at the last mouse position.
void MouseWheel(double notches, int beforeFrame = kNow);
// Gamepads: pad `pad` (0 to kMaxGamepads - 1) is plugged in with the device
// name `name`, or removed; its buttons (PAD_A ...) go down or up; an axis
// (PAD_LEFT_X ...) moves to `value`, -1..1 for sticks, 0..1 for triggers
// (held at the ends). Each is one WM_GAMEPAD message, as a real pad sends.
void ConnectGamepad(int pad, const std::string& name, int beforeFrame = kNow);
void RemoveGamepad(int pad, int beforeFrame = kNow);
void GamepadButton(int pad, int button, bool down, int beforeFrame = kNow);
void GamepadAxis(int pad, int axis, double value, int beforeFrame = kNow);
// WM_SETFOCUS (gained) or WM_KILLFOCUS.
void Focus(bool gained, int beforeFrame = kNow);
// WM_ACTIVATEAPP with wParam 1 (active) or 0.
void Activate(bool active, int beforeFrame = kNow);
// WM_CLOSE, as a user closing the window.
void Close(int beforeFrame = kNow);
// The window's client area moves to screen (x, y): ClientToScreen follows, and
// WM_MOVE carries the position (x low, y high 16 bits).
void Move(int x, int y, int beforeFrame = kNow);

// The foreground window: `window` (ours, ForeignWindow() for another
// application's, or null) from now on. FollowShownWindow() restores the
// default: the most recently shown window.
void SetForeground(HWND window);
void FollowShownWindow();

// Frames run so far: PeekMessageA calls that found the queue empty.
int FramesRun();
// After the `frames`-th frame has run, WM_CLOSE goes to the main window, so
// exactly that many frames run and the loop ends as a user close would.
// 0 or less: never (the default).
void StopAfterFrames(int frames);

// ---------------------------------------------------------------------------
// Clock

// The backend's clock starts at 0 and is the test's alone: each frame starts
// `seconds` after the one before (default 1/60), so frame n begins at n steps
// and a program's frame time is the step exactly. Values below 0 or above
// kMaxFrameStep are refused.
constexpr double kMaxFrameStep = 3600;
void SetFrameStep(double seconds);
// Moves the clock on by `seconds` at once (same bounds), as a stall would.
void AdvanceClock(double seconds);
double ClockSeconds();  // The clock's value now.

// ---------------------------------------------------------------------------
// Recordings (platform/recording.h has the format; sim::Replay, which runs
// the program, is in display/replay.h)

// Scripts the recording at `path` for the next run: each recorded message
// before the frame it arrived in, the recorded clock readings in place of
// the frame step (a reading the program makes beyond those of its frame
// gets the frame's last one), and a close after the last recorded frame.
// When the program starts with a back buffer of another size than the
// recording's, the script is dropped and the window closed before any frame
// (ReplayProblem says so). False, with the reason in `why` and nothing
// scripted, for a file that cannot be read, is not a recording or has a
// newer format. A damaged or cut-short file scripts everything before the
// damage; then `why` says where it stopped and the result is still true.
// `frames` (may be null) receives the number of recorded frames.
bool ScriptRecording(const std::string& path, std::string* why, int* frames);
// Why the scripted recording was refused when the program started, or empty.
const std::string& ReplayProblem();
// Called after every frame with its number (from 1), before the messages of
// the next frame are delivered, while the back buffer still holds what the
// frame drew. An empty function removes the hook.
void SetFrameHook(std::function<void(int frame)> hook);

// ---------------------------------------------------------------------------
// Pictures of presented frames

// Writes the last presented frame (the part of the desktop the last windowed
// copy wrote, or the front buffer after the last flip, whichever came last)
// as a 24-bit PNG. False, with a line on standard error, when nothing was
// presented yet or the file cannot be written.
bool SavePicture(const std::string& path);
// How far a picture may be from the approved one and still match.
struct Tolerance {
  int channel = 0;  // largest difference of a red, green or blue value (0..255)
  int pixels = 0;   // pixels allowed to differ by more than that
};
// The outcome of MatchesPicture; true when the picture matched.
struct PictureMatch {
  bool matches = false;  // the picture matched (or was approved)
  int differing = 0;     // pixels beyond the channel tolerance
  std::string message;   // what differed and where the pictures are; empty on a match
  explicit operator bool() const { return matches; }  // `matches`
};
// Compares the last presented frame with the approved PNG at `path`. On a
// mismatch (another size, too many differing pixels, no approved file yet)
// writes NAME.actual.png and, when the sizes agree, NAME.diff.png (differing
// pixels red over a dimmed copy of the approved picture) beside it and says
// so on standard error and in `message`; on a match removes those two. With
// ZORVO_APPROVE=1 in the environment it writes the approved file instead
// and matches.
PictureMatch MatchesPicture(const std::string& path, Tolerance tolerance = {});

// ---------------------------------------------------------------------------
// Window scale

// The pixel scale the program last asked windows to be shown at (1 by
// default), and whether it asked for resizable windows (false by default);
// sim shows nothing, so it only keeps them.
int WindowScale();
bool WindowResizable();
// WM_SIZE as a user resizing the window to `width` x `height` screen pixels
// would send it (maximised: SIZE_MAXIMIZED).
void Resize(int width, int height, bool maximized = false, int beforeFrame = kNow);

// ---------------------------------------------------------------------------
// Records

// A message box as it was shown.
struct MessageBoxRecord {
  HWND owner;           // owner window, or null
  std::string text;     // the text
  std::string caption;  // the caption
  UINT type;            // MB_ flags
};
// Every message box shown since Reset, in order.
const std::vector<MessageBoxRecord>& MessageBoxes();

// A copy of presented pixels.
struct Snapshot {
  int width = 0, height = 0;    // pixels
  int pitch = 0;                // bytes per row of `pixels`
  PixelFormat format{};         // pixel format of `pixels`
  std::vector<uint8_t> pixels;  // the rows, `pitch` bytes each
  RECT changed{};               // desktop: the rectangle the copy wrote; front: all of it
  int frame = 0;                // FramesRun() when it was presented
  // The 16-bit pixel at (x, y); 0 outside.
  uint16_t Pixel16(int x, int y) const;
  bool empty() const { return pixels.empty(); }  // true before anything was presented
};
// Presentations since Reset (windowed copies and flips).
int PresentCount();
// The desktop after the last windowed copy (empty before the first one).
const Snapshot& LastDesktop();
// The front buffer after the last flip (empty before the first one).
const Snapshot& LastFront();

// ---------------------------------------------------------------------------
// Sound

// The format OpenAudio reports. Default: 44100 Hz, 2 channels.
void SetAudioFormat(AudioFormat format);
// Mixes `frames` frames from the open device's sink into `out`; false (and
// `out` untouched) when no device is open.
bool PullAudio(int16_t* out, int frames);
bool AudioOpen();

}  // namespace platform::sim
