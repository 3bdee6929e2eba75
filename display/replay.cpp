// Replay on the sim backend: the recording is scripted (platform/sim), then
// the program runs through the entry point. In a file of its own, as the entry
// point is: only programs that replay need `initialize` and `frame` for it.
#include "display/replay.h"

#include <cstdio>
#include <utility>

#include "display/app.h"
#include "display/windx.h"
#include "platform/sim/sim.h"

namespace platform::sim {

// Runs the whole program inside this call. `message` collects the one reason the replay fell
// short, and `complete` is simply that no reason was found.
ReplayResult Replay(const std::string& path, std::function<bool(int frame)> check) {
  ReplayResult result;
  std::string why;
  if (!ScriptRecording(path, &why, &result.framesRecorded)) {
    result.message = why;
    std::fprintf(stderr, "Replay refused: %s\n", why.c_str());
    return result;
  }
  result.started = true;
  // Zero means not stopped, so this relies on frame numbers above 0.
  int stoppedAt = 0;
  if (check) {
    // The first false from `check` posts WM_CLOSE, which ends the loop through the queue with exit
    // code 0; `check` is not asked again.
    SetFrameHook([check = std::move(check), &stoppedAt](int frame) {
      if (stoppedAt != 0 || check(frame)) return;
      stoppedAt = frame;
      if (Zorvo.window != nullptr) PostMessageA(Zorvo.window, WM_CLOSE, 0, 0);
    });
  }
  const int before = FramesRun();
  result.exitCode = WinMain(nullptr, nullptr, nullptr, SW_SHOWNORMAL);
  // The hook holds a reference to the local `stoppedAt`, so it must be gone before this function
  // returns.
  SetFrameHook(nullptr);
  result.framesRun = FramesRun() - before;

  // The first match wins: a stop by `check` also exits with 0 and often runs short, so it is
  // tested before the frame counts.
  if (!ReplayProblem().empty()) {
    result.message = path + ": " + ReplayProblem();
  } else if (stoppedAt != 0) {
    result.message = path + ": stopped after frame " + std::to_string(stoppedAt);
  } else if (!why.empty()) {
    result.message = why + "; replayed up to there";
  } else if (result.exitCode == 0 && result.framesRun < result.framesRecorded) {
    // With 100 frames recorded and 60 run, an exit code of 0 still counts as incomplete.
    result.message = path + ": the program ended after frame " +
                     std::to_string(result.framesRun) + " of " +
                     std::to_string(result.framesRecorded);
  } else if (result.exitCode != 0) {
    result.message = path + ": the program ended with " + std::to_string(result.exitCode);
  }
  result.complete = result.message.empty();
  if (!result.complete) std::fprintf(stderr, "Replay: %s\n", result.message.c_str());
  return result;
}

ReplayResult Replay(const std::string& path) {
  return Replay(path, std::function<bool(int)>{});
}

// The wrapper returns true for each frame, so `callback` cannot end the replay.
ReplayResult Replay(const std::string& path, int frame, std::function<void()> callback) {
  return Replay(path, [frame, callback = std::move(callback)](int f) {
    if (f == frame && callback) callback();
    return true;
  });
}

}  // namespace platform::sim
