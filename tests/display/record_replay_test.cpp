// Recording a run and replaying it on sim: every kind of input and the clock
// come back before the same frames, so the program sees and draws the same;
// a changed program is caught at its first differing frame; files that
// cannot be replayed are refused, damaged ones replayed up to the damage.
#include <cinttypes>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "display/replay.h"
#include "platform/recording.h"
#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

using namespace platform;

constexpr int kWidth = 64, kHeight = 48;

// What the test program saw in each frame and a hash of what it presented.
std::vector<std::string> g_trace;
bool g_changed = false;  // the "changed program": an extra box from frame 4 on

uint32_t PresentedHash() {
  const sim::Snapshot& shot = sim::LastDesktop();
  uint32_t h = 2166136261u;
  for (int y = shot.changed.top; y < shot.changed.bottom; ++y) {
    for (int x = shot.changed.left; x < shot.changed.right; ++x) {
      h = (h ^ shot.Pixel16(x, y)) * 16777619u;
    }
  }
  return h;
}

// A program that writes down all of its input and draws from it.
void TracingFrame() {
  const int frame = testing_support::frameCalls;
  std::string typed;
  for (char c; (c = Zorvo.GetKey()) != 0;) typed += std::to_string(static_cast<uint8_t>(c)) + ",";
  std::string keys;
  for (int vk = 0; vk < 256; ++vk) {
    if (Zorvo.keyDown[vk] || Zorvo.KeyPressed(vk) || Zorvo.KeyReleased(vk)) {
      keys += std::to_string(vk) + (Zorvo.keyDown[vk] ? "d" : "") +
              (Zorvo.KeyPressed(vk) ? "p" : "") + (Zorvo.KeyReleased(vk) ? "r" : "") + " ";
    }
  }
  std::string buttons;
  for (WPARAM b : {MK_LBUTTON, MK_RBUTTON, MK_MBUTTON}) {
    buttons += std::string(Zorvo.MousePressed(static_cast<int>(b)) ? "p" : "-") +
               (Zorvo.MouseReleased(static_cast<int>(b)) ? "r" : "-");
  }
  std::string pads = std::to_string(Zorvo.GamepadCount());
  for (int pad = 0; pad < 2; ++pad) {
    pads += std::string(" [") + (Zorvo.GamepadConnected(pad) ? "on " : "off ") +
            Zorvo.GamepadName(pad);
    for (int b = 0; b < PAD_BUTTON_COUNT; ++b) {
      if (Zorvo.GamepadDown(pad, b) || Zorvo.GamepadPressed(pad, b) || Zorvo.GamepadReleased(pad, b)) {
        pads += " " + std::to_string(b) + (Zorvo.GamepadDown(pad, b) ? "d" : "") +
                (Zorvo.GamepadPressed(pad, b) ? "p" : "") + (Zorvo.GamepadReleased(pad, b) ? "r" : "");
      }
    }
    for (int a = 0; a < PAD_AXIS_COUNT; ++a) {
      char axis[32];
      std::snprintf(axis, sizeof axis, " %a", Zorvo.GamepadAxis(pad, a));
      pads += axis;
    }
    pads += "]";
  }
  char line[600];
  std::snprintf(line, sizeof line,
                "frame %d dt %a t %a t2 %a typed %s keys %s mouse %d %d %d %d moved %d %s wheel %a "
                "active %d at %d %d pads %s",
                frame, Zorvo.FrameSeconds(), Zorvo.Seconds(), Zorvo.Seconds(), typed.c_str(),
                keys.c_str(), Zorvo.GetMouseX(), Zorvo.GetMouseY(), Zorvo.GetMouseButtons(),
                Zorvo.mouseDown, Zorvo.mouseMoved, buttons.c_str(), Zorvo.MouseWheel(),
                Zorvo.active, Zorvo.windowX, Zorvo.windowY, pads.c_str());
  g_trace.push_back(line);
  // The program's own message: made again by the replayed program, so it must
  // not be recorded as input as well.
  if (frame == 4) PostMessageA(Zorvo.window, WM_CHAR, 'z', 1);
  if (!Zorvo.LockScreen()) return;
  Zorvo.ClearScreen();
  const int x = Zorvo.GetMouseX() % kWidth, y = Zorvo.GetMouseY() % kHeight;
  Zorvo.FillBox(x, y, x + 5, y + 5, Zorvo.ScreenColor(255, Zorvo.keyDown[VK_LEFT] ? 255 : 0, 80));
  if (g_changed && frame >= 4) Zorvo.FillBox(40, 30, 43, 31, Zorvo.ScreenColor(0, 255, 0));
  Zorvo.UnlockScreen();
  Zorvo.ViewUpdate();
}

class RecordReplay : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    g_trace.clear();
    g_changed = false;
    unsetenv("ZORVO_APPROVE");
    UseTracingProgram();
  }

  static void UseTracingProgram(int width = kWidth) {
    testing_support::initializeHook = [width] { Zorvo.Initialize(0, width, kHeight); };
    testing_support::frameHook = TracingFrame;
  }

  // Scripts one of every kind of input over ten frames and records the run
  // into `path`, with the frame's pictures approved as frame-N.png; its trace.
  static std::vector<std::string> RecordScriptedRun(const std::string& path) {
    sim::SetFrameStep(0.013);  // not the default step: the replay must use the recorded clock
    sim::KeyDown(VK_LEFT, 2);
    sim::KeyUp(VK_LEFT, 4);
    sim::KeyDown(VK_SPACE, 5);  // a tap within one frame
    sim::KeyUp(VK_SPACE, 5);
    sim::TypeText("ab", 3);
    sim::KeyDown(VK_ESCAPE, 3);  // its character 27 comes from the translate step
    sim::KeyDown(VK_CONTROL, 7);
    sim::KeyDown('S', 7);  // Ctrl+S: character 19
    sim::KeyUp('S', 8);
    sim::KeyUp(VK_CONTROL, 8);
    sim::KeyDown(0xBA, 8);  // a punctuation key's code
    sim::MouseMove(10, 20, 3);
    sim::MouseButton(sim::Button::kLeft, true, 4);
    sim::MouseButton(sim::Button::kRight, true, 5);
    sim::MouseMove(30, 12, 5);
    sim::MouseButton(sim::Button::kLeft, false, 6);
    sim::MouseButton(sim::Button::kRight, false, 6);
    sim::MouseButton(sim::Button::kMiddle, true, 9);
    sim::Focus(false, 6);
    sim::Focus(true, 7);
    sim::Activate(false, 8);
    sim::Activate(true, 9);
    sim::Move(100, 50, 8);
    sim::QueueMessage(0x0407, 0x1234, -5, 9);  // one the program does not know
    sim::MouseWheel(1.5, 3);
    sim::MouseWheel(-1.0 / 120, 6);  // the finest step of a smooth wheel
    sim::ConnectGamepad(0, "Pad One", 2);
    sim::GamepadButton(0, PAD_A, true, 3);
    sim::GamepadAxis(0, PAD_LEFT_X, -0.5, 4);
    sim::GamepadAxis(0, PAD_RIGHT_TRIGGER, 1, 4);
    sim::GamepadButton(0, PAD_A, false, 5);
    sim::GamepadButton(0, PAD_START, true, 5);  // a tap within one frame
    sim::GamepadButton(0, PAD_START, false, 5);
    sim::ConnectGamepad(1, "Second pad \xC3\xA9", 6);  // a name with a space and UTF-8
    sim::GamepadButton(1, PAD_DOWN, true, 7);
    sim::RemoveGamepad(0, 8);
    sim::Resize(200, 150, false, 7);
    sim::Resize(1024, 768, true, 9);
    sim::StopAfterFrames(10);
    sim::SetFrameHook([](int frame) {
      if (frame == 5) sim::AdvanceClock(0.25);  // a stall
      g_trace.back() += " shown " + std::to_string(PresentedHash());
      setenv("ZORVO_APPROVE", "1", 1);
      sim::MatchesPicture("frame-" + std::to_string(frame) + ".png");
      unsetenv("ZORVO_APPROVE");
    });
    EXPECT_TRUE(Zorvo.Record(path.c_str()));
    EXPECT_EQ(Run(testing_support::initializeHook), 0);
    sim::SetFrameHook(nullptr);
    EXPECT_EQ(g_trace.size(), 10u);
    std::vector<std::string> trace = g_trace;
    Restart();
    g_trace.clear();
    UseTracingProgram();
    return trace;
  }

  static std::string Lines(std::vector<RecordedEvent> events, int width = kWidth,
                           int height = kHeight) {
    std::string text = RecordingHeader(width, height, "0.1.0");
    for (const RecordedEvent& e : events) text += RecordingLine(e);
    return text;
  }
  static RecordedEvent Clock(int frame, double seconds) {
    return {RecordedEvent::Kind::kClock, frame, seconds, 0, 0, 0};
  }
  static RecordedEvent Char(int frame, char c) {
    return {RecordedEvent::Kind::kMessage, frame, 0, WM_CHAR, static_cast<WPARAM>(c), 1};
  }
};

TEST_F(RecordReplay, EveryKindOfInputAndTheClockComeBackBeforeTheSameFrames) {
  const std::vector<std::string> recorded = RecordScriptedRun("run.zrec");
  ASSERT_EQ(recorded.size(), 10u);
  // The run did see what was scripted (so the comparison below means something).
  EXPECT_NE(recorded[2].find("typed 27,98,97,"), std::string::npos) << recorded[2];
  EXPECT_NE(recorded[6].find("typed 19,"), std::string::npos) << recorded[6];
  EXPECT_NE(recorded[7].find("at 100 50"), std::string::npos) << recorded[7];
  EXPECT_NE(recorded[4].find("typed 122,"), std::string::npos) << recorded[4];

  sim::SetFrameHook([](int) { g_trace.back() += " shown " + std::to_string(PresentedHash()); });
  ASSERT_TRUE(Zorvo.Record("again.zrec"));  // the replay recorded in its turn
  const sim::ReplayResult result = sim::Replay("run.zrec");
  EXPECT_TRUE(result.complete) << result.message;
  EXPECT_EQ(result.framesRecorded, 10);
  EXPECT_EQ(result.framesRun, 10);
  EXPECT_EQ(result.exitCode, 0);
  ASSERT_EQ(g_trace.size(), recorded.size());
  for (size_t i = 0; i < recorded.size(); ++i) EXPECT_EQ(g_trace[i], recorded[i]);

  // What the file holds: the header, every message the window took from
  // outside (the translated Escape and Ctrl+S characters and the program's
  // own 'z' are not among them),
  // and one clock reading per read.
  const Recording file = ReadRecording("run.zrec");
  EXPECT_EQ(file.width, kWidth);
  EXPECT_EQ(file.height, kHeight);
  int chars = 0;
  for (const RecordedEvent& e : file.events) chars += e.message == WM_CHAR;
  EXPECT_EQ(chars, 2);  // 'a' and 'b'

  // The replay took the same messages before the same frames and read the
  // same clock: recorded again, it is the same recording.
  const Recording again = ReadRecording("again.zrec");
  ASSERT_EQ(again.events.size(), file.events.size());
  for (size_t i = 0; i < file.events.size(); ++i) {
    const RecordedEvent &a = file.events[i], &b = again.events[i];
    EXPECT_EQ(RecordingLine(b), RecordingLine(a)) << "record " << i;
  }
  for (UINT kind : {WM_MOUSEWHEEL, WM_GAMEPADADDED, WM_GAMEPADREMOVED, WM_GAMEPADBUTTON,
                    WM_GAMEPADAXIS, WM_SIZE, WM_MOVE, WM_ACTIVATEAPP, WM_KILLFOCUS, WM_MBUTTONDOWN}) {
    bool found = false;
    for (const RecordedEvent& e : file.events) found = found || e.message == kind;
    EXPECT_TRUE(found) << "no message " << std::hex << kind << " in the recording";
  }
}

TEST_F(RecordReplay, AChangedProgramStopsAtItsFirstDifferingFrameWithADiffPicture) {
  RecordScriptedRun("run.zrec");
  g_changed = true;
  std::string mismatch;
  const sim::ReplayResult result = sim::Replay("run.zrec", [&](int frame) {
    const sim::PictureMatch m = sim::MatchesPicture("frame-" + std::to_string(frame) + ".png");
    if (!m) mismatch = m.message;
    return static_cast<bool>(m);
  });
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.framesRun, 4);
  EXPECT_NE(result.message.find("stopped after frame 4"), std::string::npos) << result.message;
  EXPECT_NE(mismatch.find("8 pixels of the frame 4 presented differ"), std::string::npos) << mismatch;
  EXPECT_NE(mismatch.find("first at (40, 30) is 0 255 0, approved 0 0 0"), std::string::npos)
      << mismatch;
  EXPECT_TRUE(std::filesystem::exists("frame-4.diff.png"));
  EXPECT_TRUE(std::filesystem::exists("frame-4.actual.png"));
  EXPECT_FALSE(std::filesystem::exists("frame-3.diff.png"));  // frame 3 still matched
}

TEST_F(RecordReplay, ARecordingOfAnotherBackBufferSizeRunsNoFrame) {
  testing_support::WriteFile("other.zrec", Lines({Clock(0, 0), Char(1, 'x'), Clock(1, 0.1)}, 80));
  const sim::ReplayResult result = sim::Replay("other.zrec");
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.framesRun, 0);
  EXPECT_EQ(testing_support::frameCalls, 0);
  EXPECT_NE(result.message.find("recording is of a 80 x 48 back buffer, the program's is 64 x 48"),
            std::string::npos)
      << result.message;
}

TEST_F(RecordReplay, AFileThatIsNoRecordingOrOfANewerFormatIsRefusedBeforeTheProgramStarts) {
  bool started = false;
  testing_support::initializeHook = [&] { started = true; };
  testing_support::WriteFile("newer.zrec", "zorvo-recording 7\nlibrary 3.0\nback-buffer 64 48\n");
  testing_support::WriteFile("picture.zrec", "\x89PNG\r\n");
  const struct {
    const char* file;
    const char* says;
  } cases[] = {{"newer.zrec", "recording format 7 is newer than this library reads (1)"},
               {"picture.zrec", "not a recording"},
               {"missing.zrec", "missing.zrec: cannot be opened"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    const sim::ReplayResult result = sim::Replay(c.file);
    EXPECT_FALSE(result.started);
    EXPECT_NE(result.message.find(c.says), std::string::npos) << result.message;
  }
  EXPECT_FALSE(started);
}

TEST_F(RecordReplay, ADamagedRecordingIsReplayedUpToTheDamage) {
  std::string text = Lines({Clock(0, 0), Clock(1, 0.1), Char(2, 'q'), Clock(2, 0.2),
                            Clock(3, 0.3), Clock(4, 0.4)});
  text.resize(text.size() - 10);  // frame 4's line is cut short
  testing_support::WriteFile("cut.zrec", text);
  const sim::ReplayResult result = sim::Replay("cut.zrec");
  EXPECT_TRUE(result.started);
  EXPECT_FALSE(result.complete);
  EXPECT_EQ(result.framesRecorded, 3);
  EXPECT_EQ(result.framesRun, 3);
  EXPECT_NE(result.message.find("cut short at line 9; replayed up to there"), std::string::npos)
      << result.message;
  ASSERT_EQ(g_trace.size(), 3u);
  EXPECT_NE(g_trace[1].find("frame 2 dt 0x1.999999999999ap-4 t 0x1.999999999999ap-3"),
            std::string::npos)
      << g_trace[1];
  EXPECT_NE(g_trace[1].find("typed 113,"), std::string::npos) << g_trace[1];
}

TEST_F(RecordReplay, RecordingTheEnvironmentNamesAndRefusingALateOrEmptyName) {
  setenv("ZORVO_RECORD", "from-env.zrec", 1);
  sim::TypeChar('z', 1);
  sim::StopAfterFrames(2);
  EXPECT_EQ(Run(testing_support::initializeHook), 0);
  unsetenv("ZORVO_RECORD");
  const Recording file = ReadRecording("from-env.zrec");
  EXPECT_TRUE(file.problem.empty()) << file.problem;
  EXPECT_EQ(file.frames, 2);
  EXPECT_FALSE(Zorvo.Record("late.zrec"));  // Initialize has run
  EXPECT_FALSE(Zorvo.Record(""));
  EXPECT_NE(Log().find("WinDX::Record: Too late: Initialize has run.\n"), std::string::npos);
}

TEST_F(RecordReplay, AFileThatCannotBeWrittenIsLoggedAndTheProgramRunsOn) {
  ASSERT_TRUE(Zorvo.Record("no-such-dir/run.zrec"));
  sim::StopAfterFrames(2);
  EXPECT_EQ(Run(testing_support::initializeHook), 0);
  EXPECT_EQ(testing_support::frameCalls, 2);
  EXPECT_NE(Log().find("WinDX::Record: Not recording: cannot write no-such-dir/run.zrec.\n"),
            std::string::npos)
      << Log();
}

TEST_F(RecordReplay, WhatWasRecordedIsOnDiskBeforeEachFrameRuns) {
  // A program that dies in a frame keeps everything up to that frame.
  ASSERT_TRUE(Zorvo.Record("live.zrec"));
  sim::TypeChar('k', 3);
  Recording seen;
  testing_support::frameHook = [&] {
    if (testing_support::frameCalls == 3) seen = ReadRecording("live.zrec");
    TracingFrame();
  };
  sim::StopAfterFrames(3);
  Run(testing_support::initializeHook);
  EXPECT_TRUE(seen.problem.empty()) << seen.problem;
  ASSERT_FALSE(seen.events.empty());
  EXPECT_EQ(seen.events.back().kind, RecordedEvent::Kind::kMessage);  // the 'k' before frame 3
  EXPECT_EQ(seen.events.back().frame, 3);
}

}  // namespace
}  // namespace display_test
