// What a frame sees beside the input state: keys pressed and released since
// the frame before, the frame clock, the window's title and scale, and colour
// words in the screen's layout.
#include <cmath>
#include <cstdlib>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"

// The one header resolves in the tree under its second name too.
#include <zorvo/zorvo.h>

namespace display_test {
namespace {

using namespace platform;

class FrameOptionsTest : public DisplayTest {
 protected:
  void TearDown() override {
    unsetenv("ZORVO_SCALE");
    DisplayTest::TearDown();
  }

  // Runs a 320 x 200 window for `frames` frames through the entry point,
  // calling `onFrame` with the frame number (from 1).
  static int RunFrames(int frames, std::function<void(int)> onFrame,
                       std::function<void()> before = {}) {
    sim::StopAfterFrames(frames);
    testing_support::frameHook = [onFrame] { onFrame(testing_support::frameCalls); };
    return Run([before] {
      if (before) before();
      Zorvo.Initialize(0, 320, 200);
    });
  }

  static std::string Title() {
    char text[64] = "unchanged";
    GetWindowTextA(Zorvo.window, text, sizeof text);
    return text;
  }
};

// ---------------------------------------------------------------------------
// Pressed and released keys

TEST_F(FrameOptionsTest, EachPressAndReleaseIsSeenInExactlyOneFrame) {
  constexpr LPARAM kRepeat = 1 | (1 << 30);
  sim::KeyDown('A', 2);  // a tap between frames 1 and 2
  sim::KeyUp('A', 2);
  sim::KeyDown(VK_SPACE, 3);                            // held from frame 3 ...
  sim::QueueMessage(WM_KEYDOWN, VK_SPACE, kRepeat, 4);  // ... auto-repeat is no new press
  sim::KeyUp(VK_SPACE, 5);
  sim::KeyDown(0xDE, 6);  // a code above 0x80
  struct Seen {
    bool aPressed, aReleased, spacePressed, spaceReleased, spaceDown, highPressed;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  RunFrames(7, [&](int) {
    seen.push_back({Zorvo.KeyPressed('A'), Zorvo.KeyReleased('A'), Zorvo.KeyPressed(VK_SPACE),
                    Zorvo.KeyReleased(VK_SPACE), Zorvo.keyDown[VK_SPACE] == 1,
                    Zorvo.KeyPressed(0xDE)});
    // Codes beyond the key table are never pressed.
    EXPECT_FALSE(Zorvo.KeyPressed(-1));
    EXPECT_FALSE(Zorvo.KeyReleased(256));
  });
  const std::vector<Seen> expected = {
      {false, false, false, false, false, false},  // 1
      {true, true, false, false, false, false},    // 2: down and up since frame 1
      {false, false, true, false, true, false},    // 3
      {false, false, false, false, true, false},   // 4: the repeat
      {false, false, false, true, false, false},   // 5
      {false, false, false, false, false, true},   // 6
      {false, false, false, false, false, false},  // 7
  };
  ASSERT_EQ(seen.size(), expected.size());
  for (size_t i = 0; i < seen.size(); ++i) EXPECT_TRUE(seen[i] == expected[i]) << "frame " << i + 1;
}

// ---------------------------------------------------------------------------
// The frame clock

TEST_F(FrameOptionsTest, OnSimEveryFrameTakesTheTestsStep) {
  std::vector<double> frameTimes, seconds;
  RunFrames(3, [&](int) {
    frameTimes.push_back(Zorvo.FrameSeconds());
    seconds.push_back(Zorvo.Seconds());
  });
  ASSERT_EQ(frameTimes.size(), 3u);
  for (int i = 0; i < 3; ++i) {
    EXPECT_NEAR(frameTimes[i], 1.0 / 60, 1e-12) << i;
    EXPECT_NEAR(seconds[i], (i + 1) / 60.0, 1e-12) << i;
  }
}

TEST_F(FrameOptionsTest, ASetStepAndAStallShowInTheFrameTime) {
  sim::SetFrameStep(0.25);
  // Refused: the step stays 0.25.
  sim::SetFrameStep(-1);
  sim::SetFrameStep(std::nan(""));
  sim::SetFrameStep(1e9);
  std::vector<double> frameTimes;
  RunFrames(4, [&](int frame) {
    frameTimes.push_back(Zorvo.FrameSeconds());
    if (frame == 2) sim::AdvanceClock(1.5);  // a frame that took long
  });
  EXPECT_EQ(frameTimes, (std::vector<double>{0.25, 0.25, 1.75, 0.25}));
  EXPECT_DOUBLE_EQ(sim::ClockSeconds(), 2.5);
  EXPECT_DOUBLE_EQ(Zorvo.Seconds(), 2.5);
}

TEST_F(FrameOptionsTest, BeforeStartUpTheClockReadsZero) {
  sim::AdvanceClock(7);
  EXPECT_EQ(Zorvo.Seconds(), 0.0);
  EXPECT_EQ(Zorvo.FrameSeconds(), 0.0);
  Start(0, 320, 200);
  EXPECT_EQ(Zorvo.Seconds(), 0.0);  // counted from Initialize, not from the clock's origin
  sim::AdvanceClock(0.5);
  EXPECT_DOUBLE_EQ(Zorvo.Seconds(), 0.5);
}

// ---------------------------------------------------------------------------
// Title and scale

TEST_F(FrameOptionsTest, TitleIsEmptyUntilSetAndFollowsEveryChange) {
  std::vector<std::string> titles;
  RunFrames(3, [&](int frame) {
    titles.push_back(Title());
    if (frame == 1) Zorvo.SetTitle("Score 10");
    if (frame == 2) Zorvo.SetTitle(nullptr);
  });
  EXPECT_EQ(titles, (std::vector<std::string>{"", "Score 10", ""}));

  Restart();
  RunFrames(
      1, [&](int) { titles.push_back(Title()); }, [] { Zorvo.SetTitle("Coins"); });
  EXPECT_EQ(titles.back(), "Coins");
}

TEST_F(FrameOptionsTest, ScaleReachesTheBackendAndLeavesTheClientAreaAlone) {
  EXPECT_FALSE(Zorvo.SetWindowScale(0));
  EXPECT_FALSE(Zorvo.SetWindowScale(17));
  EXPECT_EQ(Zorvo.GetWindowScale(), 1);
  ASSERT_TRUE(Zorvo.SetWindowScale(3));
  Start(0, 320, 200);
  EXPECT_EQ(sim::WindowScale(), 3);
  RECT client{};
  ASSERT_TRUE(GetClientRect(Zorvo.window, &client));
  EXPECT_EQ(client.right, 320);
  EXPECT_EQ(client.bottom, 200);
  EXPECT_EQ(Zorvo.width, 320);
  EXPECT_FALSE(Zorvo.SetWindowScale(2));  // too late
  EXPECT_EQ(Zorvo.GetWindowScale(), 3);

  // Full screen fills the display whatever the scale asked for.
  Restart();
  ASSERT_TRUE(Zorvo.SetWindowScale(3));
  Start(1, 640, 480);
  EXPECT_EQ(sim::WindowScale(), 1);
  EXPECT_EQ(Zorvo.GetWindowScale(), 1);
}

TEST_F(FrameOptionsTest, TheEnvironmentAndTheDesktopSettleTheScale) {
  struct Case {
    const char* environment;  // null: unset
    int asked;                // 0: SetWindowScale not called
    int expected;
  };
  const Case cases[] = {
      {nullptr, 0, 1},  {"2", 0, 2}, {"2", 5, 2},   // the environment wins
      {"0", 2, 2},      {"x", 2, 2}, {"99", 0, 1},  // a bad value is ignored
      {nullptr, 16, 3},                             // 320 x 200 fits 1024 x 768 three times
  };
  for (const Case& c : cases) {
    Restart();
    if (c.environment != nullptr) {
      setenv("ZORVO_SCALE", c.environment, 1);
    } else {
      unsetenv("ZORVO_SCALE");
    }
    if (c.asked != 0) {
      ASSERT_TRUE(Zorvo.SetWindowScale(c.asked));
    }
    Start(0, 320, 200);
    const std::string name = c.environment != nullptr ? c.environment : "unset";
    EXPECT_EQ(sim::WindowScale(), c.expected) << name;
    EXPECT_EQ(Zorvo.GetWindowScale(), c.expected) << name;
    const bool bad = c.environment != nullptr && c.expected != std::atoi(c.environment);
    EXPECT_EQ(Log().find("ZORVO_SCALE is not a scale") != std::string::npos, bad) << name;
  }
}

TEST_F(FrameOptionsTest, ResizableReachesTheBackendFromTheCallOrTheEnvironment) {
  struct Case {
    const char* environment;  // null: unset
    bool asked;
    bool windowed;
    bool expected;
  };
  const Case cases[] = {
      {nullptr, false, true, false}, {nullptr, true, true, true},  // the call
      {"1", false, true, true},      {"0", true, true, false},     // the environment wins
      {"yes", true, true, true},                                   // a bad value is ignored
      {nullptr, true, false, false},                               // full screen: never
  };
  for (const Case& c : cases) {
    Restart();
    if (c.environment != nullptr) {
      setenv("ZORVO_RESIZABLE", c.environment, 1);
    } else {
      unsetenv("ZORVO_RESIZABLE");
    }
    ASSERT_TRUE(Zorvo.SetResizable(c.asked));
    Start(c.windowed ? 0 : 1, 320, 200);
    const std::string name = c.environment != nullptr ? c.environment : "unset";
    EXPECT_EQ(sim::WindowResizable(), c.expected) << name;
    EXPECT_FALSE(Zorvo.SetResizable(!c.asked)) << name;  // too late
    EXPECT_EQ(Log().find("ZORVO_RESIZABLE is neither") != std::string::npos,
              c.environment != nullptr && std::string(c.environment) == "yes")
        << name;
  }
}

// ---------------------------------------------------------------------------
// Colour words

TEST_F(FrameOptionsTest, ScreenColorPacksInTheLayoutTheScreenHas) {
  struct Case {
    int r, g, b;
    uint16_t in565, in555;
  };
  const Case cases[] = {
      {255, 255, 255, 0xFFFF, 0x7FFF}, {255, 0, 0, 0xF800, 0x7C00}, {0, 255, 0, 0x07E0, 0x03E0},
      {0, 0, 255, 0x001F, 0x001F},     {8, 4, 8, 0x0821, 0x0401},   {7, 3, 7, 0x0000, 0x0000},
      {300, -5, 128, 0xF810, 0x7C10},  // clamped channels
  };
  for (const bool layout565 : {true, false}) {
    Restart();
    sim::SetPixelMasks(layout565 ? sim::kMasks565 : sim::kMasks555);
    Start(0, 320, 200);
    for (const Case& c : cases) {
      EXPECT_EQ(Zorvo.ScreenColor(c.r, c.g, c.b), layout565 ? c.in565 : c.in555)
          << c.r << "," << c.g << "," << c.b << (layout565 ? " 5-6-5" : " 5-5-5");
    }
  }
}

TEST_F(FrameOptionsTest, BoxFillOfAWordStoresItAsItIsAndStaysInTheBuffer) {
  Start(0, 320, 200);
  ASSERT_TRUE(Zorvo.LockScreen());
  Zorvo.ClearScreen();
  const uint16_t green = Zorvo.ScreenColor(0, 255, 0);
  Zorvo.FillBox(317, 198, 400, 300, green);  // runs off the right and bottom edges
  Zorvo.FillBox(-5, -5, 0, 2, uint16_t{0x1234});
  auto pixel = [](int x, int y) {
    return reinterpret_cast<const uint16_t*>(Zorvo.screen + Zorvo.rowOffset[y])[x];
  };
  EXPECT_EQ(pixel(317, 198), 0x07E0);
  EXPECT_EQ(pixel(319, 199), 0x07E0);
  EXPECT_EQ(pixel(316, 198), 0);
  EXPECT_EQ(pixel(317, 197), 0);
  EXPECT_EQ(pixel(0, 0), 0x1234);
  EXPECT_EQ(pixel(0, 2), 0x1234);
  EXPECT_EQ(pixel(1, 0), 0);
  EXPECT_EQ(pixel(0, 3), 0);
  Zorvo.UnlockScreen();
}

}  // namespace
}  // namespace display_test
