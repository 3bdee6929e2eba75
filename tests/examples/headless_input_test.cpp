// The headless entry point's --key, --hold, --click and --pad values: what a
// program's frames see of them, and the values refused.
#include <string>
#include <vector>

#include "examples/headless_input.h"
#include "tests/display/display_fixture.h"

namespace {

using namespace platform;

// Each test queues its input through the headless calls first and only then calls Frames, so frame
// numbers count from the start of that run. The frames are compared as short strings, one per
// frame, so a failure shows which frame saw what.
class HeadlessInputTest : public display_test::DisplayTest {
 protected:
  // Runs `frames` frames and returns, per frame, `seen()`.
  static std::vector<std::string> Frames(int frames, std::function<std::string()> seen) {
    std::vector<std::string> out;
    // The frame limit and the hook must both be in place before Run; the limit is what ends the
    // run, and the hook collects one string per frame.
    sim::StopAfterFrames(frames);
    testing_support::frameHook = [&] { out.push_back(seen()); };
    Run([] { Zorvo.Initialize(0, 320, 200); });
    return out;
  }
};

TEST_F(HeadlessInputTest, KeysAreTappedOrHeldInTheirFrames) {
  ASSERT_TRUE(headless::Key("return@2"));
  ASSERT_TRUE(headless::Hold("LEFT@2-3"));
  // Return is tapped, so P and D show in frame 2 alone. LEFT is held over the inclusive range 2-3,
  // so L shows in both frames. Key names match in either case.
  const auto seen = Frames(4, [] {
    std::string s;
    s += Zorvo.KeyPressed(VK_RETURN) ? 'P' : '-';
    s += Zorvo.keyDown[VK_RETURN] ? 'D' : '-';
    s += Zorvo.keyDown[VK_LEFT] ? 'L' : '-';
    return s;
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"---", "PDL", "--L", "---"}));
}

TEST_F(HeadlessInputTest, ClicksAndPadButtonsArriveInTheirFrames) {
  ASSERT_TRUE(headless::Click("12,34@2"));
  ASSERT_TRUE(headless::Pad("start@3"));
  ASSERT_TRUE(headless::Pad("A@3"));
  // The button goes down in frame 2 and comes up in frame 3, while the position stays at 12,34 to
  // the end. The two Pad calls add up: SA needs both buttons pressed in the same frame. The pad
  // has its name from frame 1, before a button is pressed.
  const auto seen = Frames(4, [] {
    std::string s = std::to_string(Zorvo.GetMouseX()) + "," + std::to_string(Zorvo.GetMouseY());
    s += Zorvo.MousePressed(1) ? " P" : " -";
    s += Zorvo.MouseReleased(1) ? "R" : "-";
    s += Zorvo.GamepadPressed(0, PAD_START) && Zorvo.GamepadPressed(0, PAD_A) ? " SA" : " --";
    return s + " " + Zorvo.GamepadName(0);
  });
  EXPECT_EQ(seen, (std::vector<std::string>{"0,0 -- -- Headless Pad", "12,34 P- -- Headless Pad",
                                            "12,34 -R SA Headless Pad",
                                            "12,34 -- -- Headless Pad"}));
}

TEST_F(HeadlessInputTest, NamesAndMalformedValues) {
  struct Case {
    const char* name;
    int vk;
  };
  // An unknown name gives 0. A single letter or digit is its own key, so "F" is the letter, while
  // F with a number must lie in 1 to 24: F24 is VK_F1 + 23.
  for (const Case& c : {Case{"a", 'A'}, Case{"7", '7'}, Case{"F1", VK_F1}, Case{"f24", VK_F1 + 23},
                        Case{"numpad3", VK_NUMPAD0 + 3}, Case{"Escape", VK_ESCAPE},
                        Case{"SPACE", VK_SPACE}, Case{"F25", 0}, Case{"F0", 0}, Case{"F", 'F'},
                        Case{"NUMPAD10", 0}, Case{"", 0}, Case{"AB", 0}, Case{"!", 0}}) {
    EXPECT_EQ(headless::VirtualKeyNamed(c.name), c.vk) << c.name;
  }
  EXPECT_EQ(headless::PadButtonNamed("right_shoulder"), PAD_RIGHT_SHOULDER);
  // An unknown pad button gives -1, unlike the 0 of an unknown key.
  EXPECT_EQ(headless::PadButtonNamed("Z"), -1);
  // Frames count from 1 and have an upper limit; signs and trailing characters are refused. The
  // last value would not fit in 32 bits either.
  for (const char* bad : {"RETURN", "@3", "RETURN@", "RETURN@0", "RETURN@x", "RETURN@3x",
                          "RETURN@-3", "NOPE@3", "RETURN@1000001", "RETURN@99999999999"}) {
    EXPECT_FALSE(headless::Key(bad)) << bad;
  }
  // A hold needs both ends, with the first no later than the last.
  for (const char* bad : {"LEFT@4-2", "LEFT@4", "LEFT@-4", "LEFT@2-", "NOPE@1-2"}) {
    EXPECT_FALSE(headless::Hold(bad)) << bad;
  }
  // A click needs exactly two coordinates, neither empty nor negative here; 40000 is above the
  // signed 16-bit maximum of 32767.
  for (const char* bad : {"12@3", "1,2,3@4", "-1,2@3", "1,@3", "1,2@0", "40000,1@2"}) {
    EXPECT_FALSE(headless::Click(bad)) << bad;
  }
  for (const char* bad : {"Q@1", "A@0", "A"}) EXPECT_FALSE(headless::Pad(bad)) << bad;
}

}  // namespace
