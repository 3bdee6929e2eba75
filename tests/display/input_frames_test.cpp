// What a frame sees of mouse clicks, the wheel and gamepads: presses and
// releases since the frame before, wheel turns summed, pads that come and go.
#include <string>
#include <vector>

#include "tests/display/display_fixture.h"

namespace display_test {
namespace {

using namespace platform;

class InputFramesTest : public DisplayTest {
 protected:
  static int RunFrames(int frames, std::function<void(int)> onFrame) {
    sim::StopAfterFrames(frames);
    testing_support::frameHook = [onFrame] { onFrame(testing_support::frameCalls); };
    return Run([] { Zorvo.Initialize(0, 320, 200); });
  }
};

// Per frame: pressed, released and held (mouseDown) of the left button.
std::string LeftButton() {
  std::string s;
  s += Zorvo.MousePressed(static_cast<int>(MK_LBUTTON)) ? 'P' : '-';
  s += Zorvo.MouseReleased(static_cast<int>(MK_LBUTTON)) ? 'R' : '-';
  s += Zorvo.mouseDown != 0 ? 'D' : '-';
  return s;
}

TEST_F(InputFramesTest, AClickShorterThanAFrameIsSeenOnceEach) {
  sim::MouseButton(sim::Button::kLeft, true, 2);
  sim::MouseButton(sim::Button::kLeft, false, 2);  // down and up before frame 2
  sim::MouseButton(sim::Button::kLeft, true, 4);   // held across frames 4 and 5
  sim::MouseButton(sim::Button::kLeft, false, 6);
  std::vector<std::string> seen;
  RunFrames(7, [&](int) { seen.push_back(LeftButton()); });
  EXPECT_EQ(seen, (std::vector<std::string>{"---", "PR-", "---", "P-D", "--D", "-R-", "---"}));
}

TEST_F(InputFramesTest, EachButtonIsItsOwnAndOtherValuesAreNone) {
  sim::MouseButton(sim::Button::kRight, true, 1);
  sim::MouseButton(sim::Button::kMiddle, true, 1);
  sim::MouseButton(sim::Button::kMiddle, false, 2);
  std::vector<int> seen;
  RunFrames(2, [&](int) {
    for (int b : {1, 2, 16, 0, 3, 4, -1}) seen.push_back(Zorvo.MousePressed(b));
    seen.push_back(Zorvo.MouseReleased(16));
  });
  EXPECT_EQ(seen, (std::vector<int>{0, 1, 1, 0, 0, 0, 0, 0,  //
                                    0, 0, 0, 0, 0, 0, 0, 1}));
}

TEST_F(InputFramesTest, WheelTurnsAreSummedPerFrameWithFractions) {
  sim::MouseWheel(1, 1);
  sim::MouseWheel(1, 1);
  sim::MouseWheel(0.25, 2);  // a touchpad: quarter notches
  sim::MouseWheel(0.25, 2);
  sim::MouseWheel(-0.125, 2);
  sim::MouseWheel(-3, 4);
  sim::MouseWheel(1e9, 5);  // held at the most one message can carry
  std::vector<double> seen;
  RunFrames(5, [&](int) { seen.push_back(Zorvo.MouseWheel()); });
  EXPECT_EQ(seen, (std::vector<double>{2, 0.375, 0, -3, 32767.0 / WHEEL_DELTA}));
}

TEST_F(InputFramesTest, WheelMessagesOfAnyValueSumWithoutOverflow) {
  for (int i = 0; i < 100; ++i) sim::QueueMessage(WM_MOUSEWHEEL, 0x7FFF0000u, 0, 1);
  sim::QueueMessage(WM_MOUSEWHEEL, 0xFFFF0000u, 0, 2);  // one unit towards the user
  std::vector<double> seen;
  RunFrames(2, [&](int) { seen.push_back(Zorvo.MouseWheel()); });
  EXPECT_EQ(seen, (std::vector<double>{100.0 * 32767 / WHEEL_DELTA, -1.0 / WHEEL_DELTA}));
}

// Per frame, pad 0's A: pressed, released, down.
std::string PadA(int pad) {
  std::string s;
  s += Zorvo.GamepadPressed(pad, PAD_A) ? 'P' : '-';
  s += Zorvo.GamepadReleased(pad, PAD_A) ? 'R' : '-';
  s += Zorvo.GamepadDown(pad, PAD_A) ? 'D' : '-';
  return s;
}

TEST_F(InputFramesTest, GamepadButtonsTapsRepeatsAndReleasesOnRemoval) {
  sim::ConnectGamepad(0, "Pad One", 1);
  sim::GamepadButton(0, PAD_A, true, 2);
  sim::GamepadButton(0, PAD_A, false, 2);  // a tap inside one frame
  sim::GamepadButton(0, PAD_A, true, 3);
  sim::GamepadButton(0, PAD_A, true, 4);  // a repeated down is not a new press
  sim::RemoveGamepad(0, 5);               // pulled out while A is held
  std::vector<std::string> seen;
  RunFrames(6, [&](int) { seen.push_back(PadA(0)); });
  EXPECT_EQ(seen, (std::vector<std::string>{"---", "PR-", "P-D", "--D", "-R-", "---"}));
}

TEST_F(InputFramesTest, PadsKeepTheirNumbersWhileOthersComeAndGo) {
  sim::ConnectGamepad(0, "First", 1);
  sim::ConnectGamepad(1, "Second", 1);
  sim::GamepadButton(1, PAD_START, true, 1);
  sim::RemoveGamepad(0, 2);
  sim::ConnectGamepad(0, "Third", 3);
  sim::RemoveGamepad(1, 4);
  sim::RemoveGamepad(0, 5);
  struct Seen {
    int count;
    std::string name0, name1;
    bool start1, connected0;
    bool operator==(const Seen&) const = default;
  };
  std::vector<Seen> seen;
  RunFrames(5, [&](int) {
    seen.push_back({Zorvo.GamepadCount(), Zorvo.GamepadName(0), Zorvo.GamepadName(1),
                    Zorvo.GamepadDown(1, PAD_START), Zorvo.GamepadConnected(0)});
  });
  const std::vector<Seen> expected = {
      {2, "First", "Second", true, true},
      {2, "", "Second", true, false},  // pad 1 stays pad 1
      {2, "Third", "Second", true, true},
      {1, "Third", "", false, true},
      {0, "", "", false, false},
  };
  EXPECT_EQ(seen, expected);
}

TEST_F(InputFramesTest, AxesReadThroughADeadZoneAndStayInRange) {
  sim::ConnectGamepad(0, "Sticks", 1);
  sim::GamepadAxis(0, PAD_LEFT_X, 0.05, 1);   // resting a little off centre
  sim::GamepadAxis(0, PAD_LEFT_Y, -0.1, 1);   // at the dead zone's edge
  sim::GamepadAxis(0, PAD_RIGHT_X, 1, 1);
  sim::GamepadAxis(0, PAD_RIGHT_Y, -5, 1);  // held at -1
  sim::GamepadAxis(0, PAD_LEFT_TRIGGER, -1, 1);  // triggers never go below 0
  sim::GamepadAxis(0, PAD_RIGHT_TRIGGER, 0.55, 1);
  sim::QueueMessage(WM_GAMEPADAXIS, PAD_LEFT_X, 1 << 20, 2);  // out of range: held
  sim::QueueMessage(WM_GAMEPADAXIS, 9, 1000, 2);                // no axis 9
  sim::QueueMessage(WM_GAMEPADBUTTON, 3u << 8 | PAD_A, 1, 2);  // pad 3 is not connected
  std::vector<double> seen;
  RunFrames(2, [&](int frame) {
    if (frame == 1) {
      for (int axis = 0; axis < PAD_AXIS_COUNT; ++axis) seen.push_back(Zorvo.GamepadAxis(0, axis));
    } else {
      seen.push_back(Zorvo.GamepadAxis(0, PAD_LEFT_X));
      seen.push_back(Zorvo.GamepadDown(3, PAD_A));
      seen.push_back(Zorvo.GamepadAxis(0, PAD_AXIS_COUNT));
      seen.push_back(Zorvo.GamepadAxis(-1, PAD_LEFT_X));
    }
  });
  ASSERT_EQ(seen.size(), 10u);
  EXPECT_EQ(seen[0], 0.0);
  EXPECT_EQ(seen[1], 0.0);
  EXPECT_EQ(seen[2], 1.0);
  EXPECT_EQ(seen[3], -1.0);
  EXPECT_EQ(seen[4], 0.0);
  EXPECT_NEAR(seen[5], 0.5, 1e-4);
  EXPECT_EQ(seen[6], 1.0);
  EXPECT_EQ((std::vector<double>(seen.begin() + 7, seen.end())), (std::vector<double>{0, 0, 0}));
}

}  // namespace
}  // namespace display_test
