// DrawSprite's geometry against the plain routines and against images made
// by hand: no options, frames of a sheet, flips, scaling, quarter turns,
// clipping anywhere, and refusals.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <limits>
#include <vector>

#include "display/windx.h"
#include "draw/blit.h"
#include "draw/image.h"
#include "draw/sprites.h"
#include "tests/draw/canvas.h"
#include "tests/draw/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

using draw_testing::Canvas;
using testing_support::SeededRandom;

constexpr uint8_t kPurposes[] = {DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE};

uint16_t Word(const Image& image, int x, int y) {
  uint16_t w;
  std::memcpy(&w, image.pixels + 2 * (static_cast<size_t>(y) * image.width + x), 2);
  return w;
}
void SetWord(Image& image, int x, int y, uint16_t w) {
  std::memcpy(image.pixels + 2 * (static_cast<size_t>(y) * image.width + x), &w, 2);
}

// A prepared-looking image of random words (some 0) and alpha bytes (some 0
// and 255).
void Randomize(Image& image, uint8_t purpose, SeededRandom& random) {
  image.purpose = purpose;
  for (int y = 0; y < image.height; ++y) {
    for (int x = 0; x < image.width; ++x) {
      SetWord(image, x, y, random.Int(0, 3) == 0 ? 0 : static_cast<uint16_t>(random.Int(0, 0xFFFF)));
      const int a = random.Int(0, 5);
      image.alpha[static_cast<size_t>(y) * image.width + x] =
          static_cast<uint8_t>(a == 0 ? 0 : a == 1 ? 255 : random.Int(0, 255));
    }
  }
}

// An image of w x h whose pixel (x, y) is `from`'s pixel at map(x, y).
void MakeMapped(const Image& from, Image& to, int w, int h,
                const std::function<std::pair<int, int>(int, int)>& map) {
  to.Create(w, h, IMAGE_16 | IMAGE_ALPHA);
  to.purpose = from.purpose;
  for (int y = 0; y < h; ++y) {
    for (int x = 0; x < w; ++x) {
      auto [u, v] = map(x, y);
      SetWord(to, x, y, Word(from, u, v));
      to.alpha[static_cast<size_t>(y) * w + x] = from.alpha[static_cast<size_t>(v) * from.width + u];
    }
  }
}

class Sprites : public draw_testing::ScreenTest {
 protected:
  void SetUp() override {
    ScreenTest::SetUp();
    UseScreen(120, 90, 0);
    SeededRandom random(5);
    background.resize(120 * 90);
    for (auto& p : background) p = static_cast<uint16_t>(random.Int(0, 0xFFFF));
  }
  void Reset() { std::copy(background.begin(), background.end(), Screen()); }
  // The screen after DrawSprite(x, y, image, how).
  std::vector<uint16_t> AfterSprite(int x, int y, const Image& image, const SpriteDraw& how) {
    Reset();
    EXPECT_TRUE(draw::Sprite(Zorvo.Target(), x, y, image, how));
    EXPECT_TRUE(GuardsIntact());
    return Pixels();
  }
  // The screen after the plain routine of the image's purpose.
  std::vector<uint16_t> AfterRoutine(int x, int y, Image& image) {
    Reset();
    ImageRoutine routine = image.purpose == DRAW_PLAIN    ? DrawPlain
                           : image.purpose == DRAW_MASKED ? DrawMasked
                           : image.purpose == DRAW_ALPHA  ? DrawAlpha
                                                          : DrawAdditive;
    EXPECT_EQ(routine(x, y, &image), 1);
    return Pixels();
  }
  void CompareStandingWithSized(uint32_t seed, bool flipped);
  std::vector<uint16_t> background;
};

TEST_F(Sprites, WithoutOptionsTheyDrawWhatThePlainRoutinesDraw) {
  SeededRandom random(11);
  for (bool fast : {true, false}) {
    SetBlitFastPaths(fast);
    for (uint8_t purpose : kPurposes) {
      for (int trial = 0; trial < 20; ++trial) {
        Image image(random.Int(1, 70), random.Int(1, 50), IMAGE_16 | IMAGE_ALPHA);
        Randomize(image, purpose, random);
        const int x = random.Int(-80, 130), y = random.Int(-60, 100);
        Zorvo.SetClip(random.Int(-5, 50), random.Int(-5, 40), random.Int(40, 130), random.Int(30, 100));
        ASSERT_EQ(AfterSprite(x, y, image, SpriteDraw{}), AfterRoutine(x, y, image))
            << "purpose " << int(purpose) << " trial " << trial;
        // A whole-image angle of full turns is no turn.
        SpriteDraw turns;
        turns.angle = 720;
        ASSERT_EQ(AfterSprite(x, y, image, turns), AfterRoutine(x, y, image));
      }
    }
  }
  SetBlitFastPaths(true);
}

TEST_F(Sprites, AFrameOfASheetFlipsScalingAndQuarterTurnsMatchImagesMadeByHand) {
  SeededRandom random(13);
  for (uint8_t purpose : kPurposes) {
    SCOPED_TRACE(static_cast<int>(purpose));
    Image sheet(48, 30, IMAGE_16 | IMAGE_ALPHA);
    Randomize(sheet, purpose, random);
    const int fx = 16, fy = 10, fw = 16, fh = 12;  // one frame
    auto frameAt = [&](int u, int v) { return std::make_pair(fx + u, fy + v); };
    Image expected;
    SpriteDraw how;
    how.sx = fx, how.sy = fy, how.sw = fw, how.sh = fh;

    MakeMapped(sheet, expected, fw, fh, frameAt);
    EXPECT_EQ(AfterSprite(30, 20, sheet, how), AfterRoutine(30, 20, expected)) << "frame";

    how.flipX = true;
    MakeMapped(sheet, expected, fw, fh, [&](int x, int y) { return frameAt(fw - 1 - x, y); });
    EXPECT_EQ(AfterSprite(30, 20, sheet, how), AfterRoutine(30, 20, expected)) << "flip x";
    how.flipY = true;
    MakeMapped(sheet, expected, fw, fh, [&](int x, int y) { return frameAt(fw - 1 - x, fh - 1 - y); });
    EXPECT_EQ(AfterSprite(30, 20, sheet, how), AfterRoutine(30, 20, expected)) << "flip both";
    how.flipX = false;
    MakeMapped(sheet, expected, fw, fh, [&](int x, int y) { return frameAt(x, fh - 1 - y); });
    EXPECT_EQ(AfterSprite(30, 20, sheet, how), AfterRoutine(30, 20, expected)) << "flip y";
    how.flipY = false;

    how.width = 2 * fw, how.height = 2 * fh;
    MakeMapped(sheet, expected, 2 * fw, 2 * fh, [&](int x, int y) { return frameAt(x / 2, y / 2); });
    EXPECT_EQ(AfterSprite(-7, 5, sheet, how), AfterRoutine(-7, 5, expected)) << "doubled";
    how.width = fw * 3, how.height = fh;  // wider only
    MakeMapped(sheet, expected, 3 * fw, fh, [&](int x, int y) { return frameAt(x / 3, y); });
    EXPECT_EQ(AfterSprite(10, 70, sheet, how), AfterRoutine(10, 70, expected)) << "tripled across";
    how.width = fw / 2, how.height = fh / 2;  // halved: the pixel under each centre
    MakeMapped(sheet, expected, fw / 2, fh / 2, [&](int x, int y) { return frameAt(2 * x + 1, 2 * y + 1); });
    EXPECT_EQ(AfterSprite(50, 50, sheet, how), AfterRoutine(50, 50, expected)) << "halved";
    how.width = how.height = -1;

    // A quarter turn about the centre of a square frame.
    SpriteDraw square;
    square.sx = 4, square.sy = 2, square.sw = 20, square.sh = 20, square.angle = 90;
    MakeMapped(sheet, expected, 20, 20, [&](int x, int y) { return std::make_pair(4 + 19 - y, 2 + x); });
    EXPECT_EQ(AfterSprite(40, 30, sheet, square), AfterRoutine(40, 30, expected)) << "quarter turn";
    Image frame, turned(20, 20, IMAGE_16 | IMAGE_ALPHA);
    MakeMapped(sheet, frame, 20, 20, [&](int x, int y) { return std::make_pair(4 + x, 2 + y); });
    frame.Rotate(turned, 90, 1);
    // Image::Rotate turns the same way. It samples at pixel corners with a
    // slightly short degree, which moves its result down a row and leaves
    // its top row and right column outside: the rest must match.
    for (int y = 1; y < 20; ++y) {
      for (int x = 0; x < 19; ++x) {
        ASSERT_EQ(Word(turned, x, y), Word(expected, x, y - 1)) << x << "," << y;
      }
    }
    square.angle = 180;
    MakeMapped(sheet, expected, 20, 20, [&](int x, int y) { return std::make_pair(4 + 19 - x, 2 + 19 - y); });
    EXPECT_EQ(AfterSprite(40, 30, sheet, square), AfterRoutine(40, 30, expected)) << "half turn";
    square.angle = -90;
    MakeMapped(sheet, expected, 20, 20, [&](int x, int y) { return std::make_pair(4 + y, 2 + 19 - x); });
    EXPECT_EQ(AfterSprite(40, 30, sheet, square), AfterRoutine(40, 30, expected)) << "quarter back";
  }
}

TEST_F(Sprites, StretchedRowsAreRightAcrossTheGatheringBlocks) {
  // Rows wide enough that a block of gathered rows holds only a few of them,
  // or one: rows repeated by the stretch downwards straddle the blocks.
  SeededRandom random(19);
  for (int width : {2100, 17000}) {
    for (uint8_t purpose : kPurposes) {
      SCOPED_TRACE(testing::Message() << width << " wide, purpose " << int(purpose));
      Image image(width / 3, 7, IMAGE_16 | IMAGE_ALPHA);
      Randomize(image, purpose, random);
      SpriteDraw how;
      how.width = width, how.height = 23;
      how.flipX = purpose == DRAW_ALPHA;
      Image expected;
      MakeMapped(image, expected, width, 23, [&](int x, int y) {
        const int u = (2 * x + 1) * image.width / (2 * width);
        return std::make_pair(how.flipX ? image.width - 1 - u : u, (2 * y + 1) * 7 / (2 * 23));
      });
      draw_testing::Canvas stretched(width, 20, 0x1234), made(width, 20, 0x1234);
      ASSERT_TRUE(draw::Sprite(stretched.Target(), 0, -2, image, how));
      ASSERT_TRUE(draw::Sprite(made.Target(), 0, -2, expected, SpriteDraw{}));
      EXPECT_TRUE(stretched.GuardsIntact());
      bool same = true;
      for (int y = 0; y < 20 && same; ++y) {
        for (int x = 0; x < width && same; ++x) same = stretched.At(x, y) == made.At(x, y);
      }
      EXPECT_TRUE(same);
    }
  }
}

TEST_F(Sprites, TurnedSpritesKeepTheirAreaAndPivot) {
  // Turned by any angle, a plain sprite covers about its own area, and the
  // pixels at its pivot stay covered.
  Image image(30, 20, IMAGE_16 | IMAGE_ALPHA);
  image.purpose = DRAW_PLAIN;
  for (int y = 0; y < 20; ++y) {
    for (int x = 0; x < 30; ++x) SetWord(image, x, y, 0xFFFF);
  }
  UseScreen(120, 90, 0);
  for (float angle : {10.0f, 33.0f, 45.0f, 100.0f, 271.5f, -60.0f}) {
    std::fill(Screen(), Screen() + 120 * 90, 0);
    SpriteDraw how;
    how.angle = angle;
    ASSERT_TRUE(draw::Sprite(Zorvo.Target(), 45, 35, image, how));
    int lit = 0;
    for (int i = 0; i < 120 * 90; ++i) lit += Screen()[i] != 0;
    EXPECT_NEAR(lit, 600, 40) << angle;
    EXPECT_EQ(At(60, 45), 0xFFFF) << angle;  // the pivot: the middle of the drawn box
    EXPECT_EQ(At(59, 44), 0xFFFF) << angle;
  }
}

TEST_F(Sprites, ClipRectanglesCutThemAnywhere) {
  SeededRandom random(17);
  for (int trial = 0; trial < 160; ++trial) {
    Image image(random.Int(1, 40), random.Int(1, 40), IMAGE_16 | IMAGE_ALPHA);
    Randomize(image, kPurposes[trial % 4], random);
    SpriteDraw how;
    how.sx = random.Int(-3, 10), how.sy = random.Int(-3, 10);
    how.sw = random.Int(0, 3) == 0 ? -1 : random.Int(0, 40);
    how.sh = random.Int(0, 3) == 0 ? -1 : random.Int(0, 40);
    how.width = random.Int(0, 2) == 0 ? -1 : random.Int(0, 90);
    how.height = random.Int(0, 2) == 0 ? -1 : random.Int(0, 90);
    how.flipX = random.Int(0, 1), how.flipY = random.Int(0, 1);
    how.angle = random.Int(0, 2) == 0 ? 0.0f : static_cast<float>(random.Int(-400, 400));
    const int x = random.Int(-60, 130), y = random.Int(-60, 100);
    Zorvo.SetClip(0, 0, 119, 89);
    const std::vector<uint16_t> whole = AfterSprite(x, y, image, how);
    const int l = random.Int(-5, 110), t = random.Int(-5, 80);
    const int r = random.Int(l - 2, 125), b = random.Int(t - 2, 95);
    Zorvo.SetClip(l, t, r, b);
    const std::vector<uint16_t> clipped = AfterSprite(x, y, image, how);
    for (int py = 0; py < 90; ++py) {
      for (int px = 0; px < 120; ++px) {
        const bool inside = px >= l && px <= r && py >= t && py <= b;
        const size_t i = static_cast<size_t>(py) * 120 + px;
        ASSERT_EQ(clipped[i], inside ? whole[i] : background[i]) << px << "," << py << " trial " << trial;
      }
    }
  }
}

// A frame drawn as it stands (the straight path, or the mirrored one when
// flipped across) against the same frame given its own size, cut to the
// image, which takes the general path: source rectangles reaching past any
// edge of the image, empty ones, positions and clip rectangles anywhere.
void Sprites::CompareStandingWithSized(uint32_t seed, bool flipped) {
  SeededRandom random(seed);
  for (int trial = 0; trial < 200; ++trial) {
    Image image(random.Int(1, 40), random.Int(1, 40), IMAGE_16 | IMAGE_ALPHA);
    Randomize(image, kPurposes[trial % 4], random);
    SpriteDraw straight;
    straight.sx = random.Int(-10, 45), straight.sy = random.Int(-10, 45);
    straight.sw = random.Int(0, 3) == 0 ? -1 : random.Int(0, 50);
    straight.sh = random.Int(0, 3) == 0 ? -1 : random.Int(0, 50);
    if (flipped) straight.flipX = true, straight.flipY = trial % 2 == 1;
    auto cut = [](int from, int size, int edge) {
      const int end = size == -1 ? edge : std::min(from + size, edge);
      return std::max(end - std::max(from, 0), 0);
    };
    SpriteDraw sized = straight;
    sized.width = cut(straight.sx, straight.sw, image.width);
    sized.height = cut(straight.sy, straight.sh, image.height);
    const int x = random.Int(-50, 130), y = random.Int(-50, 100);
    const int l = random.Int(-5, 60), t = random.Int(-5, 45);
    Zorvo.SetClip(l, t, random.Int(l - 2, 125), random.Int(t - 2, 95));
    ASSERT_EQ(AfterSprite(x, y, image, straight), AfterSprite(x, y, image, sized)) << "trial " << trial;
  }
}

TEST_F(Sprites, FramesAsTheyStandMatchFramesGivenTheirOwnSize) {
  CompareStandingWithSized(23, false);
  Image image(8, 8, IMAGE_16);
  image.purpose = DRAW_PLAIN;
  SpriteDraw bad;
  bad.sw = -2;
  EXPECT_FALSE(draw::Sprite(Zorvo.Target(), 0, 0, image, bad));
  bad.flipX = true;
  EXPECT_FALSE(draw::Sprite(Zorvo.Target(), 0, 0, image, bad));
}

// Frames as they stand placed at, and one pixel either side of, every edge
// of the clip rectangle, with source rectangles that end at, before and past
// the image's edges: each must draw what the general path draws for the
// frame given its own size. Every source pixel shows, so a column or row too
// many or too few is seen.
TEST_F(Sprites, FramesAtTheEdgesMatchFramesGivenTheirOwnSize) {
  SeededRandom random(31);
  constexpr int kW = 12, kH = 10;
  struct Axis {
    int from, size, at;
  };
  // One axis of the sweep: a start and size in an image of `length`, placed
  // around the edges lo and hi of what may be written.
  auto sweep = [](int length, int lo, int hi) {
    std::vector<Axis> axes;
    for (int from : {-1, 0, 2}) {
      for (int size : {-1, length - from - 1, length - from, length - from + 1}) {
        const int n = (size == -1 ? length : std::min(from + size, length)) - std::max(from, 0);
        for (int at : {lo - 1, lo, lo + 1, hi - n, hi + 1 - n, hi + 2 - n})
          axes.push_back({from, size, at});
      }
    }
    return axes;
  };
  struct Edges {
    int clipLeft, clipTop, clipRight, clipBottom;  // the clip rectangle
    int left, top, right, bottom;                  // what of it lies on the 120 x 90 screen
  };
  for (const Edges& e :
       {Edges{20, 15, 59, 44, 20, 15, 59, 44}, Edges{-4, -3, 125, 99, 0, 0, 119, 89}}) {
    Zorvo.SetClip(e.clipLeft, e.clipTop, e.clipRight, e.clipBottom);
    const std::vector<Axis> across = sweep(kW, e.left, e.right), down = sweep(kH, e.top, e.bottom);
    for (uint8_t purpose : kPurposes) {
      Image image(kW, kH, IMAGE_16 | IMAGE_ALPHA);
      image.purpose = purpose;
      for (int i = 0; i < kW * kH; ++i) {
        SetWord(image, i % kW, i / kW, static_cast<uint16_t>(random.Int(1, 0xFFFF)));
        image.alpha[i] = static_cast<uint8_t>(random.Int(0, 254));
      }
      auto compare = [&](const Axis& a, const Axis& d) {
        SpriteDraw straight;
        straight.sx = a.from, straight.sw = a.size, straight.sy = d.from, straight.sh = d.size;
        SpriteDraw sized = straight;
        sized.width = (a.size == -1 ? kW : std::min(a.from + a.size, kW)) - std::max(a.from, 0);
        sized.height = (d.size == -1 ? kH : std::min(d.from + d.size, kH)) - std::max(d.from, 0);
        ASSERT_EQ(AfterSprite(a.at, d.at, image, straight), AfterSprite(a.at, d.at, image, sized))
            << "purpose " << int(purpose) << " sx " << a.from << " sw " << a.size << " x " << a.at
            << " sy " << d.from << " sh " << d.size << " y " << d.at;
      };
      const Axis insideAcross{0, -1, e.left + 5}, insideDown{0, -1, e.top + 5};
      for (const Axis& a : across) compare(a, insideDown);
      for (const Axis& d : down) compare(insideAcross, d);
      for (size_t i = 0; i < across.size(); i += 7) {
        for (size_t j = 0; j < down.size(); j += 5) compare(across[i], down[j]);
      }
    }
  }
}

TEST_F(Sprites, FlippedFramesAsTheyStandMatchFramesGivenTheirOwnSize) {
  CompareStandingWithSized(29, true);
}

TEST_F(Sprites, RefuseUnpreparedImagesAndBadSizes) {
  Image image(8, 8, IMAGE_16 | IMAGE_ALPHA);
  const DrawTarget t = Zorvo.Target();
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, SpriteDraw{}));  // purpose 0
  image.purpose = DRAW_ALPHA;
  SpriteDraw how;
  how.width = -2;
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how));
  how.width = draw::kMaxSpriteSize + 1;
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how));
  how.width = -1;
  how.angle = std::numeric_limits<float>::quiet_NaN();
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how));
  how.angle = 30;
  how.pivotX = std::numeric_limits<float>::infinity();
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how));
  // A frame as it stands, too: a pivot that is not a finite number and a
  // source size below -1 are refused.
  const float inf = std::numeric_limits<float>::infinity();
  for (const float bad : {std::numeric_limits<float>::quiet_NaN(), inf, -inf}) {
    for (float SpriteDraw::*pivot : {&SpriteDraw::pivotX, &SpriteDraw::pivotY}) {
      how = SpriteDraw{};
      how.*pivot = bad;
      EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how)) << bad;
    }
  }
  how = SpriteDraw{};
  how.sh = -2;
  EXPECT_FALSE(draw::Sprite(t, 0, 0, image, how));
  // Source rectangles outside the image and empty sizes draw nothing.
  how = SpriteDraw{};
  how.sx = 20;
  EXPECT_TRUE(draw::Sprite(t, 0, 0, image, how));
  how = SpriteDraw{};
  how.width = 0;
  EXPECT_TRUE(draw::Sprite(t, 0, 0, image, how));
  EXPECT_EQ(Pixels(), std::vector<uint16_t>(120 * 90, 0));
}

}  // namespace
