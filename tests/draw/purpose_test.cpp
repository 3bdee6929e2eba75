// The purpose check: a null image or one prepared for another routine is
// reported once per call (a message box with the texts of code 33 and a
// debug-log line), the routine returns 0 and the back buffer is unchanged.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "draw/image.h"
#include "platform/sim/sim.h"
#include "tests/draw/screen_fixture.h"
#include "tests/support/sim_fixture.h"
#include "tests/support/test_support.h"

namespace {

class PurposeTest : public testing_support::SimTest, public draw_testing::ScreenBuffer {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    debugLog.Open("debug.txt");  // in this test's own directory
    InstallScreen();
    UseScreen(64, 32, 0x1357);
  }
};

const char kBoxText[] =
    "Unable to start Zorvo.\n\nError: IMAGEUSE_FAILED (Image used incorrectly)\n\nPurpose of "
    "image on load does not match its use. Images loaded with DRAW_ALPHA must be drawn with "
    "DrawAlpha. Images loaded with DRAW_MASKED must be drawn with DrawMasked. Etc.";

TEST_F(PurposeTest, WrongOrMissingImageIsReportedOncePerCall) {
  Image images[4];
  const uint8_t purposes[] = {DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE};
  for (int i = 0; i < 4; ++i) images[i].CreateBlank(8, 8, purposes[i]);
  const ImageRoutine routines[] = {Zorvo.plainRoutine, Zorvo.maskedRoutine, Zorvo.alphaRoutine,
                                   Zorvo.additiveRoutine};
  const std::vector<uint16_t> before = Pixels();
  size_t reports = 0;
  for (int r = 0; r < 4; ++r) {
    for (int i = 0; i < 4; ++i) {
      Zorvo.status = READY;
      const int32_t result = routines[r](0, 0, &images[i]);
      if (i == r) {
        EXPECT_EQ(result, 1);
        EXPECT_EQ(Zorvo.status, READY);
        continue;
      }
      ++reports;
      EXPECT_EQ(result, 0);
      EXPECT_EQ(Zorvo.status, IMAGEUSE_FAILED);
      ASSERT_EQ(platform::sim::MessageBoxes().size(), reports);
    }
    EXPECT_EQ(routines[r](0, 0, nullptr), 0);
    ++reports;
    ASSERT_EQ(platform::sim::MessageBoxes().size(), reports);
  }
  const auto& box = platform::sim::MessageBoxes().back();
  EXPECT_EQ(box.text, kBoxText);
  EXPECT_EQ(box.caption, "Zorvo");
  // The right routines drew black; undo that and nothing else may differ.
  Zorvo.FillBox(0, 0, 7, 7, 0, 0, 0);
  std::vector<uint16_t> after = Pixels();
  for (int y = 0; y < 8; ++y) {
    for (int x = 0; x < 8; ++x) after[y * 64 + x] = 0x1357;
  }
  EXPECT_EQ(after, before);
  EXPECT_NE(testing_support::ReadFile("debug.txt")
                .find("Zorvo Error: IMAGEUSE_FAILED (Image used incorrectly)\n"),
            std::string::npos);
}

TEST_F(PurposeTest, DrawTiledReportsOncePerTile) {
  Image masked;
  masked.CreateBlank(32, 16, DRAW_MASKED);
  EXPECT_EQ(Zorvo.DrawTiled(0, 0, &masked), 1);
  // 64 x 32 screen: columns 0, 32, 64 and rows 0, 16, 32.
  EXPECT_EQ(platform::sim::MessageBoxes().size(), 9u);
  EXPECT_EQ(Pixels(), std::vector<uint16_t>(64 * 32, 0x1357));
}

}  // namespace
