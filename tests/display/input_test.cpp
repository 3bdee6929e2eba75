// The window procedure through the message loop: typed characters, keys, the
// mouse, focus and activation, moves and closing.
#include <algorithm>
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

using namespace platform;

class InputTest : public DisplayTest {
 protected:
  // Runs a 320 x 200 window for `frames` frames, calling `onFrame` in each
  // with the frame number (from 1).
  static int RunFrames(int frames, std::function<void(int)> onFrame) {
    sim::StopAfterFrames(frames);
    testing_support::frameHook = [onFrame] { onFrame(testing_support::frameCalls); };
    return Run([] { Zorvo.Initialize(0, 320, 200); });
  }
};

TEST_F(InputTest, TypedCharactersComeBackMostRecentFirst) {
  sim::TypeText("abc", 1);
  std::vector<int> keys;
  RunFrames(1, [&](int) {
    for (int i = 0; i < 4; ++i) keys.push_back(Zorvo.GetKey());
  });
  EXPECT_EQ(keys, (std::vector<int>{'c', 'b', 'a', 0}));
}

TEST_F(InputTest, CharactersHeldBeforeTheSurfacesExistAreDropped) {
  std::vector<int> keys;
  testing_support::frameHook = [&] { keys.push_back(Zorvo.GetKey()); };
  sim::StopAfterFrames(1);
  Run([] {
    Zorvo.AddTyped('x');
    Zorvo.Initialize(0, 320, 200);
  });
  EXPECT_EQ(keys, std::vector<int>{0});
}

TEST_F(InputTest, TheStackHoldsAThousandAndLogsEachDroppedCharacter) {
  std::string text(1000, 'k');
  text += "XY";  // the 1001st and 1002nd characters
  sim::TypeText(text, 1);
  int held = -1;
  char top = 0;
  RunFrames(1, [&](int) {
    held = Zorvo.typedCount;
    top = Zorvo.GetKey();
  });
  EXPECT_EQ(held, 1000);
  EXPECT_EQ(top, 'k');
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "WinDX: Keyboard buffer overflow.\n  "), 2) << log;
}

TEST_F(InputTest, KeyStatesFollowDownAndUpAtTheirOwnCode) {
  sim::KeyDown(VK_OEM_PERIOD, 1);
  sim::KeyDown('A', 1);
  sim::KeyUp('A', 2);
  sim::QueueMessage(WM_KEYDOWN, 0x1DE, 0, 2);  // only the low byte is the code
  std::vector<int> seen;
  RunFrames(2, [&](int) {
    seen.push_back(Zorvo.keyDown[VK_OEM_PERIOD]);
    seen.push_back(Zorvo.keyDown['A']);
    seen.push_back(Zorvo.keyDown[0xDE]);
  });
  EXPECT_EQ(seen, (std::vector<int>{1, 1, 0, 1, 0, 1}));
}

TEST_F(InputTest, EscapeIsTranslatedIntoCharacter27) {
  sim::KeyDown(VK_ESCAPE, 1);
  int key = -1;
  RunFrames(1, [&](int) { key = Zorvo.GetKey(); });
  EXPECT_EQ(key, 27);
  EXPECT_EQ(Zorvo.keyDown[VK_ESCAPE], 1);
}

TEST_F(InputTest, MouseMovesAndButtons) {
  sim::MouseMove(10, 10, 1);
  sim::MouseMove(15, 12, 1);
  sim::MouseMove(15, 20, 1);
  sim::MouseButton(sim::Button::kLeft, true, 2);
  sim::MouseButton(sim::Button::kRight, true, 3);
  sim::MouseButton(sim::Button::kLeft, false, 4);
  sim::MouseButton(sim::Button::kMiddle, true, 5);
  std::vector<int> buttons, down;
  RunFrames(5, [&](int frame) {
    if (frame == 1) {
      EXPECT_EQ(Zorvo.GetMouseX(), 15);
      EXPECT_EQ(Zorvo.GetMouseY(), 20);
      EXPECT_EQ(Zorvo.GetMouseDX(), 0.0);
      EXPECT_EQ(Zorvo.GetMouseDY(), 8.0);
      EXPECT_EQ(Zorvo.mouseMoved, 1);
    }
    buttons.push_back(Zorvo.GetMouseButtons());
    down.push_back(Zorvo.mouseDown);
  });
  // Left, then right replaces it, releasing either clears, middle is 16.
  EXPECT_EQ(buttons, (std::vector<int>{0, 1, 2, 0, 16}));
  EXPECT_EQ(down, (std::vector<int>{0, 1, 1, 0, 1}));
}

TEST_F(InputTest, FocusAndActivationGatePresentation) {
  sim::Focus(false, 2);     // frame 2 and 3 present nothing
  sim::Focus(true, 4);      // presents at once, and frame 4 again
  sim::Activate(false, 5);  // frame 5 presents nothing
  sim::Activate(true, 6);   // frame 6 presents
  std::vector<int> presented;
  RunFrames(6, [&](int) {
    const int before = sim::PresentCount();
    Zorvo.ViewUpdate();
    presented.push_back(sim::PresentCount() - before);
  });
  EXPECT_EQ(presented, (std::vector<int>{1, 0, 0, 1, 0, 1}));
  EXPECT_EQ(sim::PresentCount(), 4);  // the one from WM_SETFOCUS included
}

TEST_F(InputTest, FocusRestartsPresentationAfterAReportedErrorButNotBeforeStartUp) {
  // Before start-up has completed there is nothing to present.
  WindowProc(nullptr, WM_SETFOCUS, 0, 0);
  EXPECT_EQ(Zorvo.active, 0);

  sim::Focus(false, 2);
  sim::Focus(true, 3);
  std::vector<int> active;
  RunFrames(3, [&](int frame) {
    if (frame == 2) Zorvo.status = IMAGEUSE_FAILED;
    active.push_back(Zorvo.active);
  });
  // The program goes on after a report, and so does presentation.
  EXPECT_EQ(active, (std::vector<int>{1, 0, 1}));
  EXPECT_EQ(sim::PresentCount(), 1);  // the one from WM_SETFOCUS
}

TEST_F(InputTest, MovesUpdateTheCopyPosition) {
  sim::Move(100, 50, 2);
  RunFrames(2, [&](int) { Zorvo.ViewUpdate(); });
  EXPECT_EQ(Zorvo.windowX, 100);
  EXPECT_EQ(Zorvo.windowY, 50);
  EXPECT_EQ(sim::LastDesktop().changed.left, 100);
  EXPECT_EQ(sim::LastDesktop().changed.top, 50);
}

// Each back-buffer pixel holds its own client position, so the desktop shows
// which part of the frame landed where.
uint16_t Mark(int x, int y) {
  return static_cast<uint16_t>(((x & 0x1FF) << 7) | (y & 0x7F)) | 0x8000;
}

TEST_F(InputTest, PresentationAndTheMouseFollowTheWindowPartlyOffScreen) {
  struct Case {
    int x, y;  // where the client area moves (the desktop is 1024 x 768)
  };
  const Case cases[] = {{-199, 50}, {100, -30}, {-319, -199}, {900, 700}, {-5, 600}};
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << "," << c.y);
    Restart();
    sim::Move(c.x, c.y, 2);
    sim::MouseMove(-41, -7, 2);
    RunFrames(2, [&](int frame) {
      ASSERT_TRUE(Zorvo.LockScreen());
      for (int y = 0; y < 200; ++y) {
        auto* row = reinterpret_cast<uint16_t*>(Zorvo.GetScreen() + Zorvo.rowOffset[y]);
        for (int x = 0; x < 320; ++x) row[x] = Mark(x, y);
      }
      Zorvo.UnlockScreen();
      if (frame == 2) Zorvo.ViewUpdate();
    });
    EXPECT_EQ(Zorvo.windowX, c.x);
    EXPECT_EQ(Zorvo.windowY, c.y);
    EXPECT_EQ(Zorvo.GetMouseX(), -41);
    EXPECT_EQ(Zorvo.GetMouseY(), -7);

    const sim::Snapshot& desktop = sim::LastDesktop();
    ASSERT_FALSE(desktop.empty());
    EXPECT_EQ(desktop.frame, 2);
    const int left = std::max(c.x, 0), top = std::max(c.y, 0);
    const int right = std::min(c.x + 320, 1024), bottom = std::min(c.y + 200, 768);
    EXPECT_EQ(desktop.changed.left, left);
    EXPECT_EQ(desktop.changed.top, top);
    EXPECT_EQ(desktop.changed.right, right);
    EXPECT_EQ(desktop.changed.bottom, bottom);
    int wrong = 0;
    for (int y = top; y < bottom; ++y) {
      for (int x = left; x < right; ++x) wrong += desktop.Pixel16(x, y) != Mark(x - c.x, y - c.y);
    }
    EXPECT_EQ(wrong, 0);
    // Nothing outside the client area's place was written.
    if (left > 0) {
      EXPECT_EQ(desktop.Pixel16(left - 1, top), 0);
    }
    if (right < 1024) {
      EXPECT_EQ(desktop.Pixel16(right, top), 0);
    }
  }
}

TEST_F(InputTest, ClosingTheWindowEndsTheLoopWithZero) {
  sim::Close(3);
  EXPECT_EQ(RunFrames(0, [](int) {}), 0);
  EXPECT_EQ(testing_support::frameCalls, 2);
  EXPECT_FALSE(IsLiveWindow(Zorvo.window));
}

}  // namespace
}  // namespace display_test
