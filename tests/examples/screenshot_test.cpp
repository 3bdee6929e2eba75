// SaveScreenshot on the sim desktop: the back buffer written as a 24-bit TIFF
// and read back with LoadTiff, in both pixel layouts and with padded rows, and
// the cases where nothing may be written.
#include "display/screenshot.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <ostream>
#include <string>

#include "core/pixel_layout.h"
#include "core/status.h"
#include "display/windx.h"
#include "draw/image.h"
#include "fileio/tiff.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

namespace {

namespace sim = platform::sim;

class Screenshot : public testing_support::SimTest {
 protected:
  void TearDown() override {
    Zorvo.CleanUp();
    SimTest::TearDown();
  }

  // Starts a window of width x height and puts `pixels` (16-bit words) in
  // the first row of the back buffer.
  static void StartWith(int width, int height, const std::vector<uint16_t>& pixels) {
    ASSERT_TRUE(Zorvo.Initialize(0, width, height));
    ASSERT_TRUE(Zorvo.LockScreen());
    Zorvo.ClearScreen();
    for (size_t i = 0; i < pixels.size(); ++i) {
      reinterpret_cast<uint16_t*>(Zorvo.screen)[i] = pixels[i];
    }
    Zorvo.UnlockScreen();
  }
};

struct LayoutCase {
  const char* name;
  sim::Masks masks;
  uint16_t pixels[5];
  uint8_t rgb[5][3];
};

const LayoutCase kLayouts[] = {
    {"565",
     sim::kMasks565,
     {0xF800, 0x07E0, 0x001F, 0x8410, 0x0841},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 130, 132}, {8, 8, 8}}},
    {"555",
     sim::kMasks555,
     {0x7C00, 0x03E0, 0x001F, 0x4210, 0x0421},
     {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {132, 132, 132}, {8, 8, 8}}},
};

void PrintTo(const LayoutCase& c, std::ostream* os) {
  *os << c.name;
}

class ScreenshotLayout : public Screenshot, public ::testing::WithParamInterface<LayoutCase> {};

TEST_P(ScreenshotLayout, RoundTripsThroughTheTiffReader) {
  const LayoutCase& c = GetParam();
  sim::SetPixelMasks(c.masks);
  sim::SetRowPitch(6, 32);  // rows padded beyond the 12 bytes of 6 pixels
  StartWith(6, 3, {c.pixels[0], c.pixels[1], c.pixels[2], c.pixels[3], c.pixels[4], 0xFFFF});
  ASSERT_EQ(Zorvo.pitch, 32);

  ASSERT_TRUE(SaveScreenshot("shot.tif"));
  EXPECT_EQ(testing_support::ReadFile("shot.tif").size(), 204u + 6 * 3 * 3);

  Image back;
  TiffFile tiff;
  tiff.LoadTiff("shot.tif", back);
  ASSERT_EQ(tiff.loaded, 1);
  ASSERT_EQ(back.width, 6);  // the surface's width, not pitch / 2
  ASSERT_EQ(back.height, 3);
  EXPECT_EQ(back.flags & IMAGE_ALPHA, 0);
  for (int i = 0; i < 5; ++i) {
    for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(back.pixels[3 * i + ch], c.rgb[i][ch]) << i;
  }
  for (int ch = 0; ch < 3; ++ch) EXPECT_EQ(back.pixels[15 + ch], 255);   // white stays white
  for (int i = 6 * 3; i < 6 * 3 * 3; ++i) ASSERT_EQ(back.pixels[i], 0);  // cleared rows
}

INSTANTIATE_TEST_SUITE_P(Layouts, ScreenshotLayout, ::testing::ValuesIn(kLayouts),
                         [](const auto& info) { return std::string(info.param.name); });

TEST_F(Screenshot, LeavesTheBackBufferUnlockedAndUsable) {
  StartWith(4, 4, {0x1234});
  ASSERT_TRUE(SaveScreenshot("a.tif"));
  ASSERT_TRUE(Zorvo.LockScreen());
  EXPECT_EQ(reinterpret_cast<uint16_t*>(Zorvo.screen)[0], 0x1234);
  Zorvo.UnlockScreen();
  EXPECT_EQ(Zorvo.status, READY);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(Screenshot, RefusesWithoutWritingOrReportingABox) {
  // Before start-up there is no back buffer.
  EXPECT_FALSE(SaveScreenshot("early.tif"));
  EXPECT_TRUE(testing_support::ReadFile("early.tif").empty());

  StartWith(4, 4, {});
  EXPECT_FALSE(SaveScreenshot(nullptr));
  EXPECT_FALSE(SaveScreenshot(""));
  // A folder that does not exist, or a full disk: refused with the writer's
  // line, and the process goes on.
  for (const char* path : {"no-such-folder/shot.tif", "/dev/full"}) {
    SCOPED_TRACE(path);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(SaveScreenshot(path));
    EXPECT_NE(testing::internal::GetCapturedStdout().find("SaveTiff: Unable to"),
              std::string::npos);
  }

  // Still locked by the application.
  ASSERT_TRUE(Zorvo.LockScreen());
  EXPECT_FALSE(SaveScreenshot("locked.tif"));
  Zorvo.UnlockScreen();
  EXPECT_TRUE(testing_support::ReadFile("locked.tif").empty());

  // A lock the device refuses.
  sim::FailOperation("Lock", platform::DDERR_SURFACELOST);
  EXPECT_FALSE(SaveScreenshot("lost.tif"));
  EXPECT_TRUE(testing_support::ReadFile("lost.tif").empty());

  EXPECT_EQ(Zorvo.status, READY);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

}  // namespace
