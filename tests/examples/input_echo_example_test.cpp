// The input echo example under the sim backend: mouse moves and buttons, keys
// held and focus changes injected into its window between frames, and the
// presented frame read back. Only the public API is used (platform/sim/sim.h).
#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "display/app.h"
#include "display/windx.h"
#include "platform/sim/sim.h"

namespace {

namespace sim = platform::sim;
namespace fs = std::filesystem;

class InputEchoExample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim::Select());
    sim::Reset();
    dir_ = fs::temp_directory_path() / ("input_echo_example_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }
  static int Run(int frames) {
    sim::StopAfterFrames(frames);
    return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
  }
  // A pixel of the window's client area in the last presented frame.
  static uint16_t Shown(int x, int y) {
    return sim::LastDesktop().Pixel16(Zorvo.windowX + x, Zorvo.windowY + y);
  }

  fs::path dir_, previous_;
};

TEST_F(InputEchoExample, TheBoxFollowsTheMouseInTheColourOfTheButton) {
  sim::MouseMove(100, 200, 2);
  sim::MouseButton(sim::Button::kRight, true, 2);
  ASSERT_EQ(Run(2), 0);
  EXPECT_EQ(Zorvo.GetMouseButtons(), 2);
  const uint16_t box = Shown(100, 200);
  EXPECT_NE(box, 0);
  EXPECT_EQ(Shown(94, 194), box);  // 13 x 13 around the mouse
  EXPECT_EQ(Shown(106, 206), box);
  EXPECT_EQ(Shown(93, 200), 0);
  EXPECT_EQ(Shown(107, 200), 0);
}

TEST_F(InputEchoExample, KeysHeldAndTypedReachTheExample) {
  sim::KeyDown(platform::VK_LEFT, 1);
  sim::TypeText("ab\rc", 1);
  ASSERT_EQ(Run(2), 0);
  EXPECT_EQ(Zorvo.keyDown[platform::VK_LEFT], 1);
  EXPECT_EQ(Zorvo.typedCount, 0);  // the example took every character
}

TEST_F(InputEchoExample, NothingIsPresentedWhileTheWindowHasNoFocus) {
  sim::Focus(false, 3);  // before frame 3: frames 3 and 4 are drawn but not shown
  ASSERT_EQ(Run(4), 0);
  EXPECT_EQ(sim::LastDesktop().frame, 2);
  EXPECT_EQ(Zorvo.active, 0);
}

TEST_F(InputEchoExample, EscapeEndsTheProgram) {
  sim::TypeChar(27, 2);
  ASSERT_EQ(Run(100), 0);
  EXPECT_EQ(sim::FramesRun(), 2);
}

}  // namespace
