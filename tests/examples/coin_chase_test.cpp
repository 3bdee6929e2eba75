// The coin-chase example tested as a game's author would test their own game,
// and a template for doing so: the game's own initialize and frame run through
// the library's entry point on the sim backend, with scripted keys, the
// test's own frame clock, and the title, the presented frame and the mixed
// sound read back. Each test runs in a process of its own
// (gtest_discover_tests) and in a working directory of its own, made here
// below the one CMake gives the test program, with the game's data copied in.
#include <gtest/gtest.h>
#include <zorvo.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

namespace {

namespace sim = platform::sim;
namespace fs = std::filesystem;
using platform::VK_ESCAPE;
using platform::VK_RIGHT;
using platform::VK_SPACE;

class CoinChase : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim::Select());  // before anything touches the platform
    sim::Reset();                // 1024 x 768, 16 bits, 5-6-5, 1/60 s a frame
    // A directory named after the test ('/' of parameterised names made '_').
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    std::string name = std::string(test->test_suite_name()) + "." + test->name();
    std::replace(name.begin(), name.end(), '/', '_');
    dir_ = fs::current_path() / name;
    fs::remove_all(dir_);
    fs::create_directories(dir_);
    for (const char* file : {"coin.png", "coin.wav"}) {
      fs::copy_file(fs::path(COIN_CHASE_DATA) / file, dir_ / file);
    }
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override { fs::current_path(previous_); }

  // Runs the game until a user closes its window after `frames` frames.
  static int Run(int frames) {
    sim::StopAfterFrames(frames);
    return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
  }

  // The title the game gave its window (which is gone once the run ends).
  static std::string Title() { return Zorvo.GetTitle(); }
  // The last presented pixel at client (x, y).
  static uint16_t Shown(int x, int y) {
    return sim::LastDesktop().Pixel16(Zorvo.windowX + x, Zorvo.windowY + y);
  }
  // The loudest sample in the next half second of mixed sound.
  static int Peak() {
    std::vector<int16_t> mixed(2 * 22050);
    if (!sim::PullAudio(mixed.data(), 22050)) return -1;
    int peak = 0;
    for (int16_t s : mixed) peak = std::max(peak, std::abs(int{s}));
    return peak;
  }
  static uint16_t Player() { return Zorvo.ScreenColor(80, 200, 255); }
  static uint16_t Background() { return Zorvo.ScreenColor(16, 24, 48); }

  fs::path dir_, previous_;
};

TEST_F(CoinChase, StartsWithScoreZeroAndShowsPlayerAndCoin) {
  ASSERT_EQ(Run(1), 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());  // the sprite and the chime loaded
  EXPECT_EQ(Title(), "Coin Chase - score 0");
  EXPECT_EQ(sim::WindowScale(), 2);  // the window asks for 2 x 2 screen pixels a pixel
  EXPECT_EQ(Shown(40, 114), Player());
  EXPECT_EQ(Shown(39, 114), Background());
  // The coin's middle is gold: strong red, no blue to speak of.
  const uint16_t gold = Shown(207, 119);
  EXPECT_GE(gold >> 11, 24) << std::hex << gold;
  EXPECT_LE(gold & 0x1F, 8) << std::hex << gold;
  EXPECT_EQ(Peak(), 0);  // silence
}

// The player moves 120 pixels a second whatever the frame rate; the coin is
// caught once the square has come 149 pixels to the right.
struct StepCase {
  const char* name;
  double step;  // seconds a frame
  int frames;
  int score;
};

void PrintTo(const StepCase& c, std::ostream* os) {
  *os << c.step << " s a frame, " << c.frames << " frames";
}

class CoinChaseSteps : public CoinChase, public ::testing::WithParamInterface<StepCase> {};

TEST_P(CoinChaseSteps, HoldingRightCatchesTheCoinAfterTheSameTime) {
  const StepCase& c = GetParam();
  sim::SetFrameStep(c.step);
  sim::KeyDown(VK_RIGHT, 1);
  ASSERT_EQ(Run(c.frames), 0);
  EXPECT_EQ(Title(), "Coin Chase - score " + std::to_string(c.score));
  if (c.score == 0) {
    EXPECT_EQ(Peak(), 0);
  } else {
    EXPECT_GT(Peak(), 5000);  // the chime
  }
}

INSTANTIATE_TEST_SUITE_P(Steps, CoinChaseSteps,
                         ::testing::Values(StepCase{"sixtieth_short", 1.0 / 60, 72, 0},
                                           StepCase{"sixtieth", 1.0 / 60, 77, 1},
                                           StepCase{"thirtieth_short", 1.0 / 30, 36, 0},
                                           StepCase{"thirtieth", 1.0 / 30, 39, 1},
                                           // A stall counts as 0.1 s: 12 pixels a frame.
                                           StepCase{"stall_short", 0.5, 11, 0},
                                           StepCase{"stall", 0.5, 14, 1}),
                         [](const ::testing::TestParamInfo<StepCase>& info) {
                           return std::string(info.param.name);
                         });

// The game's state is its own static objects, so every run is a test of its
// own: one process, one game.
TEST_F(CoinChase, ATapOfSpacePauses) {
  sim::KeyDown(VK_RIGHT, 1);
  // The tap goes down and up between two frames and is still seen.
  sim::KeyDown(VK_SPACE, 2);
  sim::KeyUp(VK_SPACE, 2);
  ASSERT_EQ(Run(90), 0);
  EXPECT_EQ(Title(), "Coin Chase - score 0");
  EXPECT_EQ(Shown(42, 114), Player());  // moved in frame 1 only
  EXPECT_EQ(Shown(41, 114), Background());
  EXPECT_EQ(Shown(160, 110), Zorvo.ScreenColor(255, 255, 255));  // the pause mark
}

TEST_F(CoinChase, TheNextTapResumes) {
  sim::KeyDown(VK_RIGHT, 1);
  sim::KeyDown(VK_SPACE, 2);
  sim::KeyUp(VK_SPACE, 2);
  sim::KeyDown(VK_SPACE, 10);  // moving again from frame 10: 82 moving frames by 90
  sim::KeyUp(VK_SPACE, 10);
  ASSERT_EQ(Run(90), 0);
  EXPECT_EQ(Title(), "Coin Chase - score 1");
  EXPECT_NE(Shown(160, 110), Zorvo.ScreenColor(255, 255, 255));
}

TEST_F(CoinChase, ACoinLeftForFiveSecondsMovesOn) {
  sim::SetFrameStep(0.1);
  ASSERT_EQ(Run(45), 0);
  EXPECT_NE(Shown(207, 119), Background());  // still there after 4.5 s
}

TEST_F(CoinChase, ACoinLeftLongerHasMoved) {
  sim::SetFrameStep(0.1);
  ASSERT_EQ(Run(55), 0);
  EXPECT_EQ(Shown(207, 119), Background());
  EXPECT_EQ(Title(), "Coin Chase - score 0");
}

// A run played in a real window and recorded there (ZORVO_RECORD), kept with
// the pictures approved for it (docs/testing.md): the player holds Right
// until the coin is caught in frame 81, pauses in frame 84, resumes in frame
// 88, holds Down from frame 95, pauses again in frame 101 and ends with
// Escape in frame 106. The
// paused pictures are the window's own screenshots; the catch picture was
// approved with ZORVO_APPROVE=1.
TEST_F(CoinChase, APlayedRunReplaysToItsApprovedPictures) {
  const std::string kept = COIN_CHASE_REPLAY;
  int peak = -1;
  const sim::ReplayResult result = sim::Replay(kept + "/catch.zrec", [&](int frame) {
    if (frame == 80) {
      EXPECT_EQ(Title(), "Coin Chase - score 0");
    } else if (frame == 81) {
      EXPECT_EQ(Title(), "Coin Chase - score 1");
      EXPECT_TRUE(sim::MatchesPicture(kept + "/catch-81.png"));
      peak = Peak();  // the chime of the catch
    } else if (frame == 84 || frame == 104) {
      EXPECT_TRUE(sim::MatchesPicture(kept + "/paused-" + std::to_string(frame) + ".png"));
    }
    return true;
  });
  EXPECT_TRUE(result.complete) << result.message;
  EXPECT_EQ(result.framesRun, 106);
  EXPECT_GT(peak, 5000);
  EXPECT_EQ(Title(), "Coin Chase - score 1");
}

TEST_F(CoinChase, EscapeEndsTheGame) {
  sim::KeyDown(VK_ESCAPE, 3);
  EXPECT_EQ(Run(100), 0);
  EXPECT_EQ(sim::FramesRun(), 3);
}

}  // namespace
