// Replaying a recording (Zorvo.Record, ZORVO_RECORD) on the sim backend: the
// program's own initialize and frame run through the entry point with the
// recorded input before the frames it arrived in and the recorded clock, so a
// program that takes its time from FrameSeconds/Seconds and its randomness
// from its own seed draws the frames of the recorded run again.
//
//   platform::sim::Select();
//   platform::sim::Reset();
//   auto result = platform::sim::Replay("bug.zrec", 120, [] {
//     EXPECT_TRUE(platform::sim::MatchesPicture("bug-120.png"));
//   });
//   EXPECT_TRUE(result.complete) << result.message;
#pragma once

#include <functional>
#include <string>

namespace platform::sim {

// What a replay did.
struct ReplayResult {
  bool started = false;   // the recording was read and the program ran
  bool complete = false;  // every recorded frame ran, nothing was refused or damaged
  int framesRecorded = 0;  // frames the readable part of the recording holds
  int framesRun = 0;       // frames the program ran
  int exitCode = 0;        // the entry point's result (-1: start-up failed)
  // Empty when complete; otherwise why not: a refused file (not a recording,
  // a newer format, another back-buffer size), the line where damage began,
  // or a hook that stopped the replay. Also written to standard error.
  std::string message;
};

// Runs the program once (WinMain) on the recording at `path`. Call after
// Select() and Reset(); other scripts and settings of the sim backend apply
// as usual.
ReplayResult Replay(const std::string& path);
// The same, calling `callback` after frame `frame` has run (see SetFrameHook):
// the moment to take or compare a picture of it.
ReplayResult Replay(const std::string& path, int frame, std::function<void()> callback);
// The same, calling `check` after every frame with its number; a false result
// ends the replay there (its message names the frame).
ReplayResult Replay(const std::string& path, std::function<bool(int frame)> check);

}  // namespace platform::sim
