// Pictures of presented frames: approving one, matching it again, and what a
// mismatch writes and says, with the per-channel and pixel-count tolerances.
#include <cstdlib>
#include <filesystem>
#include <string>

#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

using namespace platform;
namespace fs = std::filesystem;

// A 32 x 16 window showing a grey background and, from frame 2 on, a 2 x 2
// box whose red value is `red`.
int g_red = 200;

class Pictures : public DisplayTest {
 protected:
  void SetUp() override {
    DisplayTest::SetUp();
    unsetenv("ZORVO_APPROVE");
    testing_support::frameHook = [] {
      if (!Zorvo.LockScreen()) return;
      Zorvo.FillBox(0, 0, 31, 15, Zorvo.ScreenColor(96, 96, 96));
      if (testing_support::frameCalls >= 2) Zorvo.FillBox(4, 6, 5, 7, Zorvo.ScreenColor(g_red, 0, 0));
      Zorvo.UnlockScreen();
      Zorvo.ViewUpdate();
    };
  }
  // Runs three frames and calls `check` after each with its number.
  static void RunWith(std::function<void(int)> check, int width = 32) {
    sim::SetFrameHook(std::move(check));
    sim::StopAfterFrames(3);
    Run([width] { Zorvo.Initialize(0, width, 16); });
    sim::SetFrameHook(nullptr);
  }
};

TEST_F(Pictures, ApproveModeWritesThePictureAndASecondRunMatchesIt) {
  RunWith([](int frame) {
    if (frame != 2) return;
    setenv("ZORVO_APPROVE", "1", 1);
    EXPECT_TRUE(sim::MatchesPicture("box.png"));
    unsetenv("ZORVO_APPROVE");
    EXPECT_TRUE(sim::MatchesPicture("box.png"));
  });
  ASSERT_TRUE(fs::exists("box.png"));
  EXPECT_FALSE(fs::exists("box.actual.png"));

  // A second run (a new start, as another process would be) matches what was approved.
  Restart();
  SetUp();
  bool matched = false;
  RunWith([&](int frame) {
    if (frame == 3) matched = static_cast<bool>(sim::MatchesPicture("box.png"));
  });
  EXPECT_TRUE(matched);
}

TEST_F(Pictures, AMismatchWritesTheActualAndTheDiffBesideTheApprovedAndSaysWhere) {
  std::string before;
  RunWith([&](int frame) {
    if (frame == 1) {
      setenv("ZORVO_APPROVE", "1", 1);
      sim::MatchesPicture("plain.png");  // the grey frame without the box
      unsetenv("ZORVO_APPROVE");
    }
    if (frame == 2) {
      const sim::PictureMatch m = sim::MatchesPicture("plain.png");
      EXPECT_FALSE(m);
      EXPECT_EQ(m.differing, 4);
      before = m.message;
      // The box's four pixels, within the allowance, match; one fewer does not.
      EXPECT_TRUE(sim::MatchesPicture("plain.png", {0, 4}));
      EXPECT_FALSE(sim::MatchesPicture("plain.png", {0, 3}));
    }
  });
  EXPECT_NE(before.find("plain.png: 4 pixels of the frame 2 presented differ by more than 0 (0 "
                        "allowed); the first at (4, 6) is 206 0 0, approved 99 97 99; see "
                        "plain.actual.png and plain.diff.png"),
            std::string::npos)
      << before;
  EXPECT_TRUE(fs::exists("plain.actual.png"));
  EXPECT_TRUE(fs::exists("plain.diff.png"));
}

TEST_F(Pictures, TheChannelToleranceAllowsSmallDifferences) {
  g_red = 200;
  RunWith([](int frame) {
    if (frame != 2) return;
    setenv("ZORVO_APPROVE", "1", 1);
    sim::MatchesPicture("red.png");
    unsetenv("ZORVO_APPROVE");
  });
  Restart();
  SetUp();
  g_red = 216;  // two steps of five bits on: 206 -> 222
  sim::PictureMatch exact, loose, tight;
  RunWith([&](int frame) {
    if (frame != 2) return;
    exact = sim::MatchesPicture("red.png");
    loose = sim::MatchesPicture("red.png", {16, 0});
    tight = sim::MatchesPicture("red.png", {15, 0});
  });
  EXPECT_FALSE(exact);
  EXPECT_TRUE(loose) << loose.message;
  EXPECT_FALSE(tight);
  EXPECT_TRUE(fs::exists("red.diff.png"));
}

TEST_F(Pictures, NoApprovedPictureOrAnotherSizeIsAMismatchThatKeepsTheActual) {
  testing_support::WriteFile("broken.png", "\x89PNG\r\n\x1a\n garbage");
  std::string missing, broken, size;
  RunWith([&](int frame) {
    if (frame != 3) return;
    missing = sim::MatchesPicture("none.png").message;
    broken = sim::MatchesPicture("broken.png").message;
    EXPECT_TRUE(sim::SavePicture("shot.png"));
  });
  EXPECT_NE(missing.find("no approved picture none.png; the frame 3 presented is in "
                         "none.actual.png (ZORVO_APPROVE=1 approves it)"),
            std::string::npos)
      << missing;
  EXPECT_TRUE(fs::exists("none.actual.png"));
  EXPECT_FALSE(fs::exists("none.diff.png"));
  EXPECT_NE(broken.find("broken.png cannot be read as a PNG"), std::string::npos) << broken;

  // A frame of another size does not match the approved one.
  Restart();
  SetUp();
  RunWith(
      [&](int frame) {
        if (frame == 1) size = sim::MatchesPicture("shot.png").message;
      },
      40);
  EXPECT_NE(size.find("shot.png is 32 x 16, the picture presented 40 x 16; the frame 1 "
                      "presented is in shot.actual.png"),
            std::string::npos)
      << size;
}

TEST_F(Pictures, NothingPresentedYetIsRefused) {
  EXPECT_FALSE(sim::SavePicture("nothing.png"));
  EXPECT_FALSE(sim::MatchesPicture("nothing.png"));
  EXPECT_FALSE(fs::exists("nothing.png"));
}

}  // namespace
}  // namespace display_test
