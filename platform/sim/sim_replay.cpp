// Sim replay: a recording turned into the input script and the clock of the
// next run, the back-buffer check when the program starts, and the hook
// called after every frame.
#include <cstdint>
#include <string>
#include <utility>

#include "platform/backend.h"
#include "platform/recording.h"
#include "platform/sim/sim.h"
#include "platform/sim/sim_internal.h"

namespace platform::sim {

namespace {

// The program started: a recording of another back-buffer size is dropped
// and the window closed before the first frame.
void CheckStart(int width, int height) {
  SimState& s = State();
  if (!s.replaying || (width == s.replayWidth && height == s.replayHeight)) return;
  s.replayProblem = "the recording is of a " + std::to_string(s.replayWidth) + " x " +
                    std::to_string(s.replayHeight) + " back buffer, the program's is " +
                    std::to_string(width) + " x " + std::to_string(height);
  s.script.clear();
  s.replayClock.clear();
  if (HWND main = LatestWindow(); main != nullptr) PostMessageA(main, WM_CLOSE, 0, 0);
}

// A position packed in the signed 16-bit halves of a message's lParam.
int Low16(LPARAM v) {
  return static_cast<int16_t>(static_cast<uint32_t>(v) & 0xFFFFu);
}
int High16(LPARAM v) {
  return static_cast<int16_t>((static_cast<uint32_t>(v) >> 16) & 0xFFFFu);
}

}  // namespace

bool ScriptRecording(const std::string& path, std::string* why, int* frames) {
  const Recording recording = ReadRecording(path);
  if (why != nullptr) why->clear();
  if (!recording.problem.empty() && why != nullptr) *why = path + ": " + recording.problem;
  if (recording.refused) return false;

  SimState& s = State();
  s.replaying = true;
  s.replayWidth = recording.width;
  s.replayHeight = recording.height;
  s.replayProblem.clear();
  s.replayClock.clear();
  std::string padNames[kMaxGamepads];  // the name each pad was last given
  for (const RecordedEvent& e : recording.events) {
    if (e.kind == RecordedEvent::Kind::kClock) {
      s.replayClock[e.frame].push_back(e.seconds);
    } else if (e.kind == RecordedEvent::Kind::kGamepadName) {
      padNames[e.wParam] = e.name;  // the reader keeps pads in range
    } else if (e.message == WM_GAMEPADADDED && e.wParam < kMaxGamepads) {
      ScriptedMessage m{e.message, e.wParam, e.lParam, e.frame, false, 0, 0};
      m.padName = padNames[e.wParam];
      s.script.push_back(std::move(m));
    } else if (e.message == WM_MOVE) {
      // The client area follows, as a window manager's move does.
      const int x = Low16(e.lParam), y = High16(e.lParam);
      s.script.push_back({e.message, e.wParam, e.lParam, e.frame, true, x, y});
    } else {
      s.script.push_back({e.message, e.wParam, e.lParam, e.frame, false, 0, 0});
    }
  }
  // The run ends after the last recorded frame, as a user's close would.
  s.script.push_back({WM_CLOSE, 0, 0, recording.frames + 1, false, 0, 0});
  SetStartCheck(CheckStart);
  if (frames != nullptr) *frames = recording.frames;
  return true;
}

const std::string& ReplayProblem() {
  return State().replayProblem;
}

void SetFrameHook(std::function<void(int frame)> hook) {
  State().frameHook = std::move(hook);
  State().hookedFrames = State().framesRun;
}

double ReadSimClock() {
  SimState& s = State();
  if (s.replaying) {
    // The readings of this frame in the order they were made; once they are
    // used up the clock stays at the last one.
    auto it = s.replayClock.find(s.framesRun);
    if (it != s.replayClock.end() && !it->second.empty()) {
      s.clock = it->second.front();
      it->second.pop_front();
    }
  }
  return s.clock;
}

void RunFrameHook() {
  SimState& s = State();
  while (s.hookedFrames < s.framesRun) {
    ++s.hookedFrames;
    // A copy: the hook may replace itself.
    const std::function<void(int)> hook = s.frameHook;
    if (hook) hook(s.hookedFrames);
  }
}

}  // namespace platform::sim
