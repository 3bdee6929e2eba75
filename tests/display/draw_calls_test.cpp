// The shape, sprite and sized-text calls on Zorvo: nothing drawn and one log
// line each before start-up, outside a lock and after CleanUp; drawn into the
// back buffer in its own layout once started; the old DrawText unchanged.
#include <cmath>
#include <cstring>
#include <limits>
#include <vector>

#include "draw/image.h"
#include "draw/sprites.h"
#include "tests/display/display_fixture.h"
#include "tests/support/test_support.h"

namespace display_test {
namespace {

uint16_t Pixel(int x, int y) {
  uint16_t w;
  std::memcpy(&w, Zorvo.screen + Zorvo.rowOffset[y] + 2 * x, 2);
  return w;
}

class DrawCallsTest : public DisplayTest {
 protected:
  // Every new call once; true when any drew.
  static bool CallEach(Image* image) {
    const int xy[] = {1, 1, 30, 2, 9, 25};
    bool any = false;
    any |= Zorvo.DrawLine(0, 0, 20, 9, 0xFFFF);
    any |= Zorvo.DrawBox(2, 2, 20, 20, 0xFFFF);
    any |= Zorvo.DrawCircle(20, 20, 9, 0xFFFF);
    any |= Zorvo.DrawEllipse(20, 20, 9, 4, 0xFFFF);
    any |= Zorvo.FillBox(2, 2, 20, 20, uint16_t{0xFFFF}, 100);
    any |= Zorvo.FillCircle(20, 20, 9, 0xFFFF);
    any |= Zorvo.FillEllipse(20, 20, 9, 4, 0xFFFF, 7);
    any |= Zorvo.FillTriangle(0, 0, 30, 4, 5, 30, 0xFFFF);
    any |= Zorvo.FillPolygon(xy, 3, 0xFFFF);
    any |= Zorvo.DrawSprite(3, 3, image);
    any |= Zorvo.DrawText(3, 3, "text", 20, 0xFFFF);
    return any;
  }
  static constexpr const char* kNames[] = {"DrawLine", "DrawBox", "DrawCircle", "DrawEllipse",
                                           "FillBox", "FillCircle", "FillEllipse", "FillTriangle",
                                           "FillPolygon", "DrawSprite", "DrawText"};
};

TEST_F(DrawCallsTest, BeforeStartUpAndAfterCleanUpNothingIsDrawnAndEachCallLogsOnce) {
  Image image;
  image.CreateBlank(4, 4, DRAW_PLAIN);
  EXPECT_FALSE(CallEach(&image));
  EXPECT_FALSE(CallEach(&image));
  EXPECT_EQ(Zorvo.MeasureText("text", 20).width, 0);
  const std::string log = Log();
  for (const char* name : kNames) {
    EXPECT_EQ(Occurrences(log, std::string("<Zorvo::") + name + ">"), 1) << name;
  }
  EXPECT_EQ(Occurrences(log, "<Zorvo::MeasureText>"), 1);

  Start(0, 320, 200);
  ASSERT_TRUE(Zorvo.LockScreen());
  Zorvo.ClearScreen();
  EXPECT_TRUE(Zorvo.DrawCircle(20, 20, 9, 0xFFFF));
  EXPECT_GT(Zorvo.MeasureText("text", 20).width, 0);
  Zorvo.UnlockScreen();
  Zorvo.CleanUp();
  EXPECT_FALSE(CallEach(&image));  // the old buffer address is not written
  EXPECT_EQ(Zorvo.MeasureText("text", 20).width, 0);
}

TEST_F(DrawCallsTest, OnceStartedTheyDrawIntoTheBackBufferInItsLayout) {
  for (const bool layout565 : {true, false}) {
    Restart();
    sim::SetPixelMasks(layout565 ? sim::kMasks565 : sim::kMasks555);
    Start(0, 320, 200);
    Image image;
    image.CreateBlank(8, 8, DRAW_PLAIN);
    image.Fill(31, 0, 0);
    ASSERT_TRUE(Zorvo.LockScreen());
    Zorvo.ClearScreen();
    const uint16_t green = Zorvo.ScreenColor(0, 255, 0);
    EXPECT_TRUE(Zorvo.FillCircle(100, 100, 10, green));
    EXPECT_EQ(Pixel(100, 100), green);
    EXPECT_EQ(Pixel(110, 100), green);
    EXPECT_EQ(Pixel(111, 100), 0);
    // Half of green over black keeps only green, about half as bright.
    EXPECT_TRUE(Zorvo.FillBox(0, 0, 3, 3, green, 128));
    const uint16_t half = Pixel(0, 0);
    EXPECT_EQ(half & ~green, 0);
    EXPECT_NEAR((half & green) / double(green & -green), (green / double(green & -green)) / 2, 1);
    EXPECT_TRUE(Zorvo.DrawSprite(200, 50, &image));
    EXPECT_EQ(Pixel(200, 50), Zorvo.ScreenColor(255, 0, 0));
    // The clip rectangle holds for the new calls.
    Zorvo.SetClip(0, 0, 149, 199);
    EXPECT_TRUE(Zorvo.DrawLine(140, 150, 160, 150, green));
    EXPECT_EQ(Pixel(149, 150), green);
    EXPECT_EQ(Pixel(150, 150), 0);
    Zorvo.UnlockScreen();
  }
}

TEST_F(DrawCallsTest, ASpriteOfNoPurposeIsAnImageUseErrorAsForThePlainRoutines) {
  Start(0, 320, 200);
  Image image(8, 8, IMAGE_16);
  ASSERT_TRUE(Zorvo.LockScreen());
  EXPECT_FALSE(Zorvo.DrawSprite(0, 0, &image));
  EXPECT_EQ(Zorvo.status, IMAGEUSE_FAILED);
  Zorvo.status = READY;
  EXPECT_FALSE(Zorvo.DrawSprite(0, 0, nullptr));
  EXPECT_EQ(Zorvo.status, IMAGEUSE_FAILED);
  Zorvo.UnlockScreen();
}

// Zorvo.DrawSprite takes frames as they stand (not mirrored, given a size or
// turned) to the kernel on a path of its own; every call must draw, and
// return, what draw::Sprite does with the back buffer as its target: frames
// past every edge of the image, empty and refused source sizes, bad pivots,
// any position and clip rectangle, and, for the other path, a few options.
TEST_F(DrawCallsTest, SpritesOnTheScreenDrawWhatTheDrawRoutineDraws) {
  Start(0, 160, 120);
  ASSERT_TRUE(Zorvo.LockScreen());
  const size_t bytes = static_cast<size_t>(Zorvo.pitch) * Zorvo.height;
  testing_support::SeededRandom random(23);
  std::vector<uint8_t> background(bytes), drawn(bytes);
  for (auto& b : background) b = static_cast<uint8_t>(random.Int(0, 255));
  const float nan = std::numeric_limits<float>::quiet_NaN();
  for (int trial = 0; trial < 400; ++trial) {
    Image sheet(random.Int(1, 70), random.Int(1, 40), IMAGE_16 | IMAGE_ALPHA);
    sheet.purpose = static_cast<uint8_t>(random.Int(DRAW_PLAIN, DRAW_ADDITIVE));
    for (int i = 0; i < sheet.width * sheet.height; ++i) {
      const uint16_t word = random.Int(0, 3) == 0 ? 0 : static_cast<uint16_t>(random.Int(0, 0xFFFF));
      std::memcpy(sheet.pixels + 2 * i, &word, 2);
      sheet.alpha[i] = static_cast<uint8_t>(random.Int(0, 2) == 0 ? 255 : random.Int(0, 255));
    }
    SpriteDraw how;
    how.sx = random.Int(-20, 80), how.sy = random.Int(-20, 50);
    how.sw = random.Int(-3, 80), how.sh = random.Int(-3, 50);
    switch (random.Int(0, 9)) {
      case 0: how.flipX = true; break;
      case 1: how.flipY = true; break;
      case 2: how.width = random.Int(-1, 40); break;
      case 3: how.angle = random.Int(0, 1) == 0 ? -0.0f : 90.0f; break;
      case 4: (random.Int(0, 1) == 0 ? how.pivotX : how.pivotY) = random.Int(0, 1) == 0 ? nan : INFINITY; break;
      default: break;  // as it stands
    }
    const int x = random.Int(-90, 200), y = random.Int(-60, 150);
    Zorvo.SetClip(random.Int(-10, 100), random.Int(-10, 80), random.Int(40, 200), random.Int(30, 150));
    std::memcpy(Zorvo.screen, background.data(), bytes);
    const bool byZorvo = Zorvo.DrawSprite(x, y, &sheet, how);
    std::memcpy(drawn.data(), Zorvo.screen, bytes);
    std::memcpy(Zorvo.screen, background.data(), bytes);
    const bool byRoutine = draw::Sprite(Zorvo.Target(), x, y, sheet, how);
    ASSERT_EQ(byZorvo, byRoutine) << "trial " << trial;
    ASSERT_TRUE(std::memcmp(drawn.data(), Zorvo.screen, bytes) == 0) << "trial " << trial;
  }
  Zorvo.UnlockScreen();
}

TEST_F(DrawCallsTest, TheSizedTextDrawsWhereTheOldTextDrawsAlike) {
  // The old DrawText keeps its 16-pixel line in the drawing colour; the sized
  // form at size 16 in white lights pixels in the same line box.
  Start(0, 320, 200);
  Zorvo.SetColor(255, 255, 255);
  ASSERT_TRUE(Zorvo.LockScreen());
  Zorvo.ClearScreen();
  Zorvo.UnlockScreen();
  EXPECT_EQ(Zorvo.DrawText(10, 10, "Hello"), 1);
  ASSERT_TRUE(Zorvo.LockScreen());
  int oldLit = 0, newLit = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) oldLit += Pixel(x, y) != 0 && y >= 10 && y < 26;
  }
  Zorvo.ClearScreen();
  const TextSize box = Zorvo.MeasureText("Hello", 16);
  EXPECT_TRUE(Zorvo.DrawText(10, 10, "Hello", 16, 0xFFFF));
  for (int y = 0; y < 40; ++y) {
    for (int x = 0; x < 100; ++x) {
      if (Pixel(x, y) == 0) continue;
      ++newLit;
      EXPECT_TRUE(x >= 10 && x < 10 + box.width && y >= 10 && y < 10 + box.height) << x << "," << y;
    }
  }
  Zorvo.UnlockScreen();
  EXPECT_GT(oldLit, 40);
  EXPECT_NEAR(newLit, oldLit, oldLit / 4);
}

}  // namespace
}  // namespace display_test
