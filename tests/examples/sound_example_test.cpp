// The sound example tested the way an application's author tests their own
// program: the sim backend stands in for the desktop, the example's own
// initialize and frame run through the library's entry point, keys are typed
// into its window, and the test reads the presented frame and pulls the
// mixed sound. Only the public API is used (platform/sim/sim.h).
#include <gtest/gtest.h>

#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <ostream>
#include <string>
#include <vector>

#include "display/app.h"
#include "display/windx.h"
#include "draw/image.h"
#include "fileio/tiff.h"
#include "platform/sim/sim.h"

namespace {

namespace sim = platform::sim;
namespace fs = std::filesystem;

// Each test runs in its own process (gtest_discover_tests) and its own
// working directory, with the example's tone.wav beside it.
class SoundExample : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(sim::Select());
    sim::Reset();  // 1024 x 768, 16 bits, 5-6-5, sound at 44100 Hz stereo
    dir_ = fs::temp_directory_path() / ("sound_example_" + std::to_string(::getpid()));
    fs::create_directories(dir_);
    fs::copy_file(EXAMPLE_TONE_FILE, dir_ / "tone.wav", fs::copy_options::overwrite_existing);
    previous_ = fs::current_path();
    fs::current_path(dir_);
  }
  void TearDown() override {
    fs::current_path(previous_);
    fs::remove_all(dir_);
  }

  // Types `keys` before frame 2 and lets a user close the window after frame 3.
  static int Run(const std::string& keys) {
    sim::TypeText(keys, 2);
    sim::StopAfterFrames(3);
    return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
  }

  // The loudest sample of each channel in the next `frames` mixed frames.
  static void Peaks(int frames, int& left, int& right) {
    std::vector<int16_t> mixed(2 * static_cast<size_t>(frames));
    ASSERT_TRUE(sim::PullAudio(mixed.data(), frames));
    left = right = 0;
    for (int i = 0; i < frames; ++i) {
      left = std::max(left, std::abs(int{mixed[2 * i]}));
      right = std::max(right, std::abs(int{mixed[2 * i + 1]}));
    }
  }

  fs::path dir_, previous_;
};

struct PanCase {
  const char* name;
  const char* keys;
  int minLeft, maxLeft, minRight, maxRight;  // peak ranges; the tone's peak is 12000
};

void PrintTo(const PanCase& c, std::ostream* os) {
  *os << '"' << c.keys << '"';
}

class SoundExamplePan : public SoundExample, public ::testing::WithParamInterface<PanCase> {};

TEST_P(SoundExamplePan, KeyPlaysTheToneWithItsPanAndVolume) {
  const PanCase& c = GetParam();
  ASSERT_EQ(Run(c.keys), 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  int left = 0, right = 0;
  Peaks(44100 / 2, left, right);  // the tone lasts 0.4 s
  EXPECT_GE(left, c.minLeft);
  EXPECT_LE(left, c.maxLeft);
  EXPECT_GE(right, c.minRight);
  EXPECT_LE(right, c.maxRight);
}

const PanCase kPanCases[] = {
    {"Left", "1", 11000, 12100, 0, 1},
    {"Centre", "3", 11000, 12100, 11000, 12100},
    {"Right", "5", 0, 1, 11000, 12100},
    // pan 0.5 is 5000: the left side 50 dB down (12000 x 0.0032)
    {"HalfRight", "4", 30, 46, 11000, 12100},
    // volume 0.5 is -2500: 25 dB down on both sides (12000 x 0.056)
    {"HalfVolume", "-----3", 600, 800, 600, 800},
};

INSTANTIATE_TEST_SUITE_P(Keys, SoundExamplePan, ::testing::ValuesIn(kPanCases),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(SoundExample, WithoutAKeyNothingPlays) {
  ASSERT_EQ(Run("+"), 0);
  int left = -1, right = -1;
  Peaks(4096, left, right);
  EXPECT_EQ(left, 0);
  EXPECT_EQ(right, 0);
}

TEST_F(SoundExample, PresentsThePanMarkerWhereTheKeyPutIt) {
  ASSERT_EQ(Run("5"), 0);
  // The window's client area on the desktop, as the last presented frame left it.
  const sim::Snapshot& desktop = sim::LastDesktop();
  ASSERT_FALSE(desktop.empty());
  EXPECT_EQ(desktop.frame, 3);
  const int x = Zorvo.windowX, y = Zorvo.windowY;
  EXPECT_NE(desktop.Pixel16(x + 440, y + 115), 0);  // pan +1: the marker is at the right
  EXPECT_EQ(desktop.Pixel16(x + 240, y + 115), 0);  // nothing at the centre
  EXPECT_NE(desktop.Pixel16(x + 439, y + 70), 0);   // the volume bar at full length
}

TEST_F(SoundExample, CtrlSSavesWhatTheFrameShows) {
  ASSERT_EQ(Run("5\x13"), 0);  // Ctrl+S arrives as character 19
  Image shot;
  TiffFile tiff;
  tiff.LoadTiff("sound.tif", shot);
  ASSERT_EQ(tiff.loaded, 1);
  ASSERT_EQ(shot.width, 480);
  ASSERT_EQ(shot.height, 200);
  const uint8_t* marker = shot.pixels + 3 * (115 * 480 + 440);  // the pan marker at the right
  EXPECT_GT(marker[0] + marker[1] + marker[2], 0);
  const uint8_t* centre = shot.pixels + 3 * (115 * 480 + 240);
  EXPECT_EQ(centre[0] + centre[1] + centre[2], 0);
}

}  // namespace
