// Sim input: the script of window messages for the main window, the frame
// count with the scripted close, and the foreground window.
#include <algorithm>
#include <cmath>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

// The low 1 is the repeat count. The unsigned literal stays positive where LPARAM is 64 bits wide,
// instead of filling the upper half with ones.
constexpr LPARAM kKeyUpBits = static_cast<LPARAM>(0xC0000001u);  // previous state, transition

// Client coordinates packed as the window procedure reads them.
LPARAM PackPoint(int x, int y) {
  // Both halves are cut to 16 bits while unsigned, so the sign of a negative x cannot spill into
  // y: (-1, 2) packs to 0x0002FFFF.
  const uint32_t packed =
      (static_cast<uint32_t>(y) & 0xFFFFu) << 16 | (static_cast<uint32_t>(x) & 0xFFFFu);
  return static_cast<LPARAM>(packed);
}

void Add(UINT message, WPARAM wParam, LPARAM lParam, int beforeFrame) {
  // The false flag makes DeliverDueMessages post the message without touching the window's
  // recorded position. Entries stay in call order, whatever their frames.
  State().script.push_back({message, wParam, lParam, beforeFrame, false, 0, 0});
}

}  // namespace

// ---------------------------------------------------------------------------
// Script

void QueueMessage(UINT message, WPARAM wParam, LPARAM lParam, int beforeFrame) {
  Add(message, wParam, lParam, beforeFrame);
}

void TypeChar(char c, int beforeFrame) {
  // Going through unsigned char keeps a character above 127 positive: 0xE9 arrives as 0xE9, not
  // sign-extended. The 1 is the repeat count.
  Add(WM_CHAR, static_cast<unsigned char>(c), 1, beforeFrame);
}

void TypeText(const std::string& text, int beforeFrame) {
  for (char c : text) TypeChar(c, beforeFrame);
}

void KeyDown(int virtualKey, int beforeFrame) {
  Add(WM_KEYDOWN, static_cast<WPARAM>(virtualKey & 0xFF), 1, beforeFrame);
}

void KeyUp(int virtualKey, int beforeFrame) {
  Add(WM_KEYUP, static_cast<WPARAM>(virtualKey & 0xFF), kKeyUpBits, beforeFrame);
}

void MouseMove(int x, int y, int beforeFrame) {
  // The position changes now, while the script is written, not when the message is delivered.
  // Later MouseButton and MouseWheel calls take it from here, so mouse calls need to be made in
  // the order of their frames.
  SimState& s = State();
  s.mouseX = x;
  s.mouseY = y;
  Add(WM_MOUSEMOVE, s.buttonsHeld, PackPoint(x, y), beforeFrame);
}

void MouseButton(Button button, bool down, int beforeFrame) {
  SimState& s = State();
  UINT message = 0;
  WPARAM bit = 0;
  switch (button) {
    case Button::kLeft:
      message = down ? WM_LBUTTONDOWN : WM_LBUTTONUP;
      bit = MK_LBUTTON;
      break;
    case Button::kRight:
      message = down ? WM_RBUTTONDOWN : WM_RBUTTONUP;
      bit = MK_RBUTTON;
      break;
    case Button::kMiddle:
      message = down ? WM_MBUTTONDOWN : WM_MBUTTONUP;
      bit = MK_MBUTTON;
      break;
  }
  // The mask is updated before the message is built, so a press carries its own bit and a release
  // does not. Pressing left while right is held sends MK_LBUTTON | MK_RBUTTON.
  if (down) {
    s.buttonsHeld |= bit;
  } else {
    s.buttonsHeld &= ~bit;
  }
  Add(message, s.buttonsHeld, PackPoint(s.mouseX, s.mouseY), beforeFrame);
}

void MouseWheel(double notches, int beforeFrame) {
  SimState& s = State();
  // The turn must fit the signed 16-bit high word: 1.5 notches give 180, and 300 notches (36000)
  // are held at 32767.
  const double units = std::clamp(notches * WHEEL_DELTA, -32768.0, 32767.0);
  const auto turn = static_cast<int16_t>(std::lround(units));
  const WPARAM wParam = (static_cast<WPARAM>(static_cast<uint16_t>(turn)) << 16) | s.buttonsHeld;
  Add(WM_MOUSEWHEEL, wParam, PackPoint(s.mouseX, s.mouseY), beforeFrame);
}

void ConnectGamepad(int pad, const std::string& name, int beforeFrame) {
  ScriptedMessage m{WM_GAMEPADADDED, static_cast<WPARAM>(pad), 0, beforeFrame, false, 0, 0};
  m.padName = name;
  State().script.push_back(std::move(m));
}

void RemoveGamepad(int pad, int beforeFrame) {
  Add(WM_GAMEPADREMOVED, static_cast<WPARAM>(pad), 0, beforeFrame);
}

void GamepadButton(int pad, int button, bool down, int beforeFrame) {
  // The pad number sits above the low byte and the button within it: pad 1, button 3 gives 0x103.
  // GamepadAxis packs its axis the same way.
  const WPARAM which = static_cast<WPARAM>(pad) << 8 | (static_cast<WPARAM>(button) & 0xFFu);
  Add(WM_GAMEPADBUTTON, which, down ? 1 : 0, beforeFrame);
}

void GamepadAxis(int pad, int axis, double value, int beforeFrame) {
  const WPARAM which = static_cast<WPARAM>(pad) << 8 | (static_cast<WPARAM>(axis) & 0xFFu);
  // Axes from PAD_LEFT_TRIGGER up run from 0 to 1, those below it from -1 to 1.
  const double low = axis >= PAD_LEFT_TRIGGER ? 0.0 : -1.0;
  // clamp would let a NaN through to lround, whose result is then unspecified, so NaN counts as 0.
  // A value of 0.5 is sent as 16384.
  const double held = std::isnan(value) ? 0.0 : std::clamp(value, low, 1.0);
  Add(WM_GAMEPADAXIS, which, static_cast<LPARAM>(std::lround(held * 32767)), beforeFrame);
}

void Resize(int width, int height, bool maximized, int beforeFrame) {
  Add(WM_SIZE, maximized ? SIZE_MAXIMIZED : SIZE_RESTORED, PackPoint(width, height), beforeFrame);
}

void Focus(bool gained, int beforeFrame) {
  Add(gained ? WM_SETFOCUS : WM_KILLFOCUS, 0, 0, beforeFrame);
}

void Activate(bool active, int beforeFrame) {
  Add(WM_ACTIVATEAPP, active ? 1 : 0, 0, beforeFrame);
}

void Close(int beforeFrame) {
  Add(WM_CLOSE, 0, 0, beforeFrame);
}

void Move(int x, int y, int beforeFrame) {
  // The message holds only the low 16 bits of each coordinate; x and y travel beside it in full
  // for NoteWindowMoved.
  State().script.push_back({WM_MOVE, 0, PackPoint(x, y), beforeFrame, true, x, y});
}

// Posts, in script order, every message whose frame has come; then the
// scripted close once the last allowed frame has run.
void DeliverDueMessages() {
  SimState& s = State();
  HWND main = LatestWindow();
  // Nothing leaves the script while there is no window, so messages already due wait for a later
  // call.
  if (main == nullptr) return;
  // With 4 frames run, messages for frame 5 or earlier are due; 0 and 1 both mean the first
  // delivery.
  auto due = [&s](const ScriptedMessage& m) { return m.beforeFrame <= s.framesRun + 1; };
  // The partition has to be stable: a key's down and up in the same frame must not change places,
  // and the later messages keep their order too.
  auto firstLater = std::stable_partition(s.script.begin(), s.script.end(), due);
  // The due messages are moved out before the first post, so the loop holds no iterators into the
  // script, which adding a message could invalidate.
  std::vector<ScriptedMessage> now(s.script.begin(), firstLater);
  s.script.erase(s.script.begin(), firstLater);
  for (const ScriptedMessage& m : now) {
    if (m.moves) NoteWindowMoved(main, m.x, m.y);
    if (m.message == WM_GAMEPADADDED) SetGamepadName(static_cast<int>(m.wParam), m.padName.c_str());
    PostInputMessage(main, m.message, m.wParam, m.lParam);
  }
  // A stopAfter of 0 or less means no limit. stopPosted keeps later calls from posting WM_CLOSE
  // again.
  if (s.stopAfter > 0 && !s.stopPosted && s.framesRun >= s.stopAfter) {
    PostInputMessage(main, WM_CLOSE, 0, 0);
    s.stopPosted = true;
  }
}

// ---------------------------------------------------------------------------
// Frames and foreground

void NoteFrame() {
  ++State().framesRun;
  // The test's clock: every frame starts one step later than the last (a
  // replay sets it from the recording instead).
  if (!State().replaying) State().clock += State().frameStep;
}

void SetFrameStep(double seconds) {
  // A step that would make the clock go back, or stop being a number, is refused.
  if (seconds >= 0 && seconds <= kMaxFrameStep) State().frameStep = seconds;
}

void AdvanceClock(double seconds) {
  // This adds to the clock at once, besides the step NoteFrame takes. NaN fails both comparisons
  // and is ignored.
  if (seconds >= 0 && seconds <= kMaxFrameStep) State().clock += seconds;
}

double ClockSeconds() {
  return State().clock;
}

int FramesRun() {
  return State().framesRun;
}

// The limit counts from the first frame, not from this call: asking for 10 after 8 frames leaves
// 2. Each call also arms the close again.
void StopAfterFrames(int frames) {
  State().stopAfter = frames;
  State().stopPosted = false;
}

// A null window is a valid choice: Foreground then reports that no window has the foreground,
// until FollowShownWindow.
void SetForeground(HWND window) {
  State().foregroundFixed = true;
  State().foreground = window;
}

void FollowShownWindow() {
  State().foregroundFixed = false;
  State().foreground = nullptr;
}

HWND Foreground() {
  const SimState& s = State();
  if (!s.foregroundFixed) return LastShownWindow();
  if (s.foreground == ForeignWindow()) return s.foreground;
  // A chosen window of ours that was destroyed no longer holds the foreground.
  return IsLiveWindow(s.foreground) ? s.foreground : nullptr;
}

}  // namespace platform::sim
