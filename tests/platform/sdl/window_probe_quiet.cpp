// The probe's quiet mode (PROBE_QUIET=1): how often the sdl backend runs
// SDL's event pump while nothing arrives, and how soon an X event that does
// arrive is taken. Once the window is shown and focused, three rounds of:
//   - wait until no event came for 700 ms (past the backend's busy time after
//     an event), then count passes and full pumps for about a second:
//     "quiet pumps P passes F";
//   - on the next pass whose own pump ran (the next one by the clock is then
//     a whole pump gap away), send the window a press and release of F9 from
//     a connection of our own, wait until the server has handled it, and
//     count the passes until the key shows: "quiet key after N passes"
//     ("quiet key lost after N passes" when it does not show in 5 s).
// An event during a count starts the round again. "quiet done" at the end.
#include <chrono>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "platform/sdl/sdl_internal.h"

// Last: Xlib's macros (None, True, KeyPress) would reach into the header above.
// Xlib's names clash with the library's (Font), so the probe tells this file
// whether F9 is seen.
#include <SDL_syswm.h>
#include <X11/Xlib.h>
#include <X11/keysym.h>

namespace {

using Clock = std::chrono::steady_clock;

constexpr auto kQuietBefore = std::chrono::milliseconds(700);
constexpr auto kCountFor = std::chrono::seconds(1);
constexpr auto kKeyWait = std::chrono::seconds(5);
constexpr int kRounds = 3;

enum class Phase { kSettle, kCount, kArmed, kKey, kDone };

struct Quiet {
  Phase phase = Phase::kSettle;
  uint64_t lastPumps = 0;
  Clock::time_point eventMark{};  // the backend's last event when the count began
  Clock::time_point since{};
  uint64_t pumpsAtStart = 0;
  long passes = 0;
  int rounds = 0;
  Display* display = nullptr;  // our own connection, for sending
  Window target = 0;           // the X window SDL made
};

Quiet quiet;

// The X window behind the probe's SDL window, or 0.
Window ProbeWindow() {
  for (auto& entry : platform::sdl::State().windows) {
    SDL_Window* window = entry.second->window;
    SDL_SysWMinfo info;
    SDL_VERSION(&info.version);
    if (window != nullptr && SDL_GetWindowWMInfo(window, &info) &&
        info.subsystem == SDL_SYSWM_X11) {
      return info.info.x11.window;
    }
  }
  return 0;
}

// Sends F9 down and up to the probe's window and waits until the server has
// delivered both.
void SendF9() {
  XKeyEvent key{};
  key.display = quiet.display;
  key.window = quiet.target;
  key.root = DefaultRootWindow(quiet.display);
  key.subwindow = None;
  key.time = CurrentTime;
  key.same_screen = True;
  key.keycode = XKeysymToKeycode(quiet.display, XK_F9);
  key.type = KeyPress;
  XSendEvent(quiet.display, quiet.target, False, KeyPressMask, reinterpret_cast<XEvent*>(&key));
  key.type = KeyRelease;
  XSendEvent(quiet.display, quiet.target, False, KeyReleaseMask, reinterpret_cast<XEvent*>(&key));
  XSync(quiet.display, False);
}

void Finish() {
  if (quiet.display != nullptr) XCloseDisplay(quiet.display);
  quiet.display = nullptr;
  quiet.phase = Phase::kDone;
}

}  // namespace

bool QuietMode() {
  const char* mode = std::getenv("PROBE_QUIET");
  return mode != nullptr && std::strcmp(mode, "1") == 0;
}

void QuietPass(bool shown, bool f9Seen, const std::function<void(const std::string&)>& line) {
  const platform::sdl::QuietPump& pump = platform::sdl::State().pump;
  const bool pumped = pump.pumps != quiet.lastPumps;
  quiet.lastPumps = pump.pumps;
  if (!shown || quiet.phase == Phase::kDone) return;
  const Clock::time_point now = Clock::now();
  if (quiet.display == nullptr) {
    quiet.display = XOpenDisplay(nullptr);
    quiet.target = ProbeWindow();
    if (quiet.display == nullptr || quiet.target == 0) {
      line("quiet cannot reach the display");
      Finish();
      return;
    }
  }
  // An event while counting or waiting for the pump: quiet again first.
  if ((quiet.phase == Phase::kCount || quiet.phase == Phase::kArmed) &&
      pump.lastEvent != quiet.eventMark) {
    quiet.phase = Phase::kSettle;
  }
  switch (quiet.phase) {
    case Phase::kSettle:
      if (now - pump.lastEvent < kQuietBefore) return;
      quiet.phase = Phase::kCount;
      quiet.eventMark = pump.lastEvent;
      quiet.since = now;
      quiet.pumpsAtStart = pump.pumps;
      quiet.passes = 0;
      return;
    case Phase::kCount:
      ++quiet.passes;
      if (now - quiet.since < kCountFor) return;
      line("quiet pumps " + std::to_string(pump.pumps - quiet.pumpsAtStart) + " passes " +
           std::to_string(quiet.passes));
      quiet.phase = Phase::kArmed;
      return;
    case Phase::kArmed:
      if (!pumped) return;
      SendF9();
      quiet.phase = Phase::kKey;
      quiet.since = now;
      quiet.passes = 0;
      return;
    case Phase::kKey: {
      ++quiet.passes;
      const bool seen = f9Seen;
      if (!seen && now - quiet.since < kKeyWait) return;
      line(std::string(seen ? "quiet key after " : "quiet key lost after ") +
           std::to_string(quiet.passes) + " passes");
      if (++quiet.rounds == kRounds || !seen) {
        Finish();
        line("quiet done");
      } else {
        quiet.phase = Phase::kSettle;
      }
      return;
    }
    case Phase::kDone:
      return;
  }
}
