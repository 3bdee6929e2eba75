// Every fast kernel against the scalar one, byte for byte, on seeded random
// data: every row width from 1 to 800 (so every loop tail is met), random
// strides and start addresses, both screen layouts, pixel and alpha values
// weighted towards the special cases (0, 255, saturated channels). Then the
// routines end to end with the fast paths on and off.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/blit.h"
#include "draw/blit_internal.h"
#include "draw/image.h"
#include "tests/draw/screen_fixture.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::SeededRandom;

uint16_t RandomWord(SeededRandom& random) {
  switch (random.Int(0, 5)) {
    case 0:
      return 0;
    case 1:
      return 0xFFFF;
    case 2:
      return static_cast<uint16_t>(random.Int(0, 3));
    default:
      return static_cast<uint16_t>(random.Int(0, 0xFFFF));
  }
}

uint8_t RandomAlpha(SeededRandom& random) {
  switch (random.Int(0, 4)) {
    case 0:
      return 0;
    case 1:
      return 255;
    case 2:
      return static_cast<uint8_t>(random.Int(0, 1) ? 128 : 254);
    default:
      return static_cast<uint8_t>(random.Int(0, 255));
  }
}

struct Layout {
  uint16_t red, green, blue;
};
// The two screen layouts, then one with red and blue the other way round,
// which the colour-mixing kernels take by their general path, and one with
// an 8-bit channel, wider than the glyph kernels' weights allow.
constexpr Layout kLayouts[] = {{0xF800, 0x07E0, 0x001F},
                               {0x7C00, 0x03E0, 0x001F},
                               {0x001F, 0x07E0, 0xF800},
                               {0xFF00, 0x00F0, 0x000F}};

// `glyph`: the job also carries the coverage as weights, and a reach of
// zero-coverage padding past each row (from none to the end of the stride).
void CompareWithScalar(blit::KernelList list, int layouts = 2, bool glyph = false) {
  const blit::KernelEntry& scalar = list.entries[list.count - 1];
  ASSERT_EQ(scalar.requires_, blit::Isa::None);
  for (int k = 0; k + 1 < list.count; ++k) {
    const blit::KernelEntry& entry = list.entries[k];
    if (!blit::CpuHas(entry.requires_)) {
      std::printf("%s: not supported by this processor, skipped\n", entry.name);
      continue;
    }
    SCOPED_TRACE(entry.name);
    SeededRandom random(20261222);
    for (int32_t w = 1; w <= 800; ++w) {
      const Layout& layout = kLayouts[w % layouts];
      const int32_t h = random.Int(1, 3);
      const int32_t dstStride = w + random.Int(0, 1) * random.Int(0, 40);
      const int32_t srcStride = w + random.Int(0, 1) * random.Int(0, 40);
      const int32_t dstStart = random.Int(0, 15), srcStart = random.Int(0, 15);
      std::vector<uint16_t> dst(dstStart + static_cast<size_t>(dstStride) * h + 16);
      std::vector<uint16_t> src(srcStart + static_cast<size_t>(srcStride) * h + 16);
      std::vector<uint8_t> alpha(src.size());
      for (auto& d : dst) d = RandomWord(random);
      for (auto& s : src) s = RandomWord(random);
      for (auto& a : alpha) a = RandomAlpha(random);
      const int32_t reach = w + random.Int(0, std::min(srcStride, dstStride) - w);
      std::vector<int16_t> weights(alpha.size());
      if (glyph) {
        for (int32_t y = 0; y < h; ++y) {
          std::fill_n(alpha.begin() + srcStart + y * srcStride + w, reach - w, 0);
        }
        std::transform(alpha.begin(), alpha.end(), weights.begin(), blit::CoverageWeight);
      }
      std::vector<uint16_t> expected = dst;

      blit::Job job{nullptr,
                    src.data() + srcStart,
                    alpha.data() + srcStart,
                    dstStride,
                    srcStride,
                    w,
                    h,
                    layout.red,
                    layout.green,
                    layout.blue,
                    RandomWord(random),
                    RandomAlpha(random),
                    nullptr,
                    0};
      if (glyph) {
        job.weights = weights.data() + srcStart;
        job.reach = reach;
      }
      job.dst = expected.data() + dstStart;
      scalar.run(job);
      job.dst = dst.data() + dstStart;
      entry.run(job);
      ASSERT_EQ(0, std::memcmp(dst.data(), expected.data(), dst.size() * 2))
          << "width " << w << " height " << h << " strides " << dstStride << "/" << srcStride
          << " reach " << reach;
    }
  }
}

TEST(BlitKernels, PlainMatchesScalar) {
  CompareWithScalar(blit::PlainKernels());
}
TEST(BlitKernels, MaskedMatchesScalar) {
  CompareWithScalar(blit::MaskedKernels());
}
TEST(BlitKernels, AlphaMatchesScalar) {
  CompareWithScalar(blit::AlphaKernels());
}
TEST(BlitKernels, AdditiveMatchesScalar) {
  CompareWithScalar(blit::AdditiveKernels());
}

// Alpha planes as sprites have them: runs of clear, opaque and partly
// transparent pixels, so that whole steps of each kind occur.
void FillWithRuns(SeededRandom& random, std::vector<uint8_t>& alpha) {
  for (size_t i = 0; i < alpha.size();) {
    const int kind = random.Int(0, 2);
    const size_t end = std::min(alpha.size(), i + random.Int(1, 40));
    for (; i < end; ++i) {
      alpha[i] = kind == 0 ? 0 : kind == 1 ? 255 : static_cast<uint8_t>(random.Int(0, 255));
    }
  }
}

// The alpha kernels following a step table of whole image rows, from any
// first row, against the scalar kernel (which never reads the table).
TEST(BlitKernels, AlphaWithStepTablesMatchesScalar) {
  const blit::KernelList list = blit::AlphaKernels();
  const blit::KernelEntry& scalar = list.entries[list.count - 1];
  SeededRandom random(20261225);
  for (int32_t w = blit::kStepPixels; w <= 300; ++w) {
    const int32_t h = random.Int(1, 5);
    const int32_t first = random.Int(0, h - 1);
    const int32_t dstStride = w + random.Int(0, 40);
    std::vector<uint16_t> src(static_cast<size_t>(w) * h);
    std::vector<uint8_t> alpha(src.size());
    std::vector<uint8_t> kinds(static_cast<size_t>(w / blit::kStepPixels) * h);
    std::vector<uint16_t> background(static_cast<size_t>(dstStride) * h);
    for (auto& v : src) v = RandomWord(random);
    for (auto& v : background) v = RandomWord(random);
    FillWithRuns(random, alpha);
    blit::BuildAlphaSteps(alpha.data(), w, h, kinds.data());
    const Layout& layout = kLayouts[w % 2];
    blit::Job job{};
    job.src = src.data() + first * w;
    job.alpha = alpha.data() + first * w;
    job.dstStride = dstStride;
    job.srcStride = w;
    job.w = w;
    job.h = h - first;
    job.redMask = layout.red;
    job.greenMask = layout.green;
    job.blueMask = layout.blue;
    std::vector<uint16_t> expected = background;
    job.dst = expected.data();
    scalar.run(job);
    job.steps = kinds.data() + first * (w / blit::kStepPixels);
    job.stepStride = w / blit::kStepPixels;
    for (int k = 0; k + 1 < list.count; ++k) {
      if (!blit::CpuHas(list.entries[k].requires_)) continue;
      std::vector<uint16_t> dst = background;
      job.dst = dst.data();
      list.entries[k].run(job);
      ASSERT_EQ(dst, expected) << list.entries[k].name << " width " << w << " first row " << first;
    }
  }
}

// The shape and text kernels: a random colour at a random level (fill,
// blend) or through random coverage bytes (coverage).
TEST(BlitKernels, FillMatchesScalar) {
  CompareWithScalar(blit::FillKernels());
}
TEST(BlitKernels, BlendMatchesScalar) {
  CompareWithScalar(blit::BlendKernels(), 3);
}
TEST(BlitKernels, CoverageMatchesScalar) {
  CompareWithScalar(blit::CoverageKernels(), 4);
}
TEST(BlitKernels, GlyphMatchesScalar) {
  CompareWithScalar(blit::GlyphKernels(), 4, true);
}

// The glyph kernels mix through weights, not levels: every level over every
// value of a 5- and a 6-bit channel, as colour and as destination, in both
// screen layouts, against the scalar mix.
TEST(BlitKernels, GlyphWeightsMixEveryLevelAndChannelValueExactly) {
  const blit::KernelList list = blit::GlyphKernels();
  const blit::KernelEntry& scalar = list.entries[list.count - 1];
  for (int k = 0; k + 1 < list.count; ++k) {
    const blit::KernelEntry& entry = list.entries[k];
    if (!blit::CpuHas(entry.requires_)) continue;
    SCOPED_TRACE(entry.name);
    for (const Layout& layout : {kLayouts[0], kLayouts[1]}) {
      const bool wide = layout.green == 0x07E0;
      auto word = [&](int v) {  // v (0..63) in every channel, 5-bit ones halved
        const int g = wide ? v : v >> 1;
        return static_cast<uint16_t>(((v >> 1) << __builtin_ctz(layout.red)) | (g << 5) | (v >> 1));
      };
      std::vector<uint16_t> dst(64), expected(64);
      for (int level = 0; level < 256; ++level) {
        std::vector<uint8_t> alpha(64, static_cast<uint8_t>(level));
        std::vector<int16_t> weights(64, blit::CoverageWeight(static_cast<uint8_t>(level)));
        for (int c = 0; c < 64; ++c) {
          for (int d = 0; d < 64; ++d) dst[d] = expected[d] = word(d);
          blit::Job job{};
          job.alpha = alpha.data();
          job.weights = weights.data();
          job.dstStride = job.srcStride = job.w = job.reach = 64;
          job.h = 1;
          job.redMask = layout.red, job.greenMask = layout.green, job.blueMask = layout.blue;
          job.color = word(c);
          job.dst = expected.data();
          scalar.run(job);
          job.dst = dst.data();
          entry.run(job);
          ASSERT_EQ(dst, expected) << "level " << level << " colour " << c;
        }
      }
    }
  }
}

// The rows kernel of filled circles: every row length from 1 to 801 pixels
// (half-widths 0..400) as the first row, with random rows after it, around
// a centre column with room on both sides; the whole buffer must match, so a
// store before or after a row shows.
TEST(BlitKernels, FillRowsMatchesScalar) {
  const blit::RowsKernelList list = blit::FillRowsKernels();
  const blit::RowsKernelEntry& scalar = list.entries[list.count - 1];
  ASSERT_EQ(scalar.requires_, blit::Isa::None);
  for (int k = 0; k + 1 < list.count; ++k) {
    const blit::RowsKernelEntry& entry = list.entries[k];
    if (!blit::CpuHas(entry.requires_)) {
      std::printf("%s: not supported by this processor, skipped\n", entry.name);
      continue;
    }
    SCOPED_TRACE(entry.name);
    SeededRandom random(20261225);
    for (int32_t first = 0; first <= 400; ++first) {
      const int32_t rows = random.Int(1, 4);
      std::vector<int32_t> half(rows);
      half[0] = first;
      for (int32_t i = 1; i < rows; ++i) half[i] = random.Int(0, 1) ? random.Int(0, 40) : random.Int(0, 400);
      const int32_t stride = 2 * 400 + 1 + random.Int(0, 40);
      const int32_t margin = 16 + random.Int(0, 15);  // guard columns, and a random start address
      std::vector<uint16_t> dst(static_cast<size_t>(stride) * rows + 2 * margin + 400);
      for (auto& d : dst) d = RandomWord(random);
      std::vector<uint16_t> expected = dst;
      blit::RowsJob job{nullptr, half.data(), stride, rows, RandomWord(random)};
      job.centre = expected.data() + margin + 400;
      scalar.run(job);
      job.centre = dst.data() + margin + 400;
      entry.run(job);
      ASSERT_EQ(0, std::memcmp(dst.data(), expected.data(), dst.size() * 2))
          << "first half-width " << first << " rows " << rows << " stride " << stride;
    }
  }
}

// The mirror kernel of flipped sprites: every row length from 1 to 200,
// rows taken downwards and upwards, from any start address, words and
// alpha bytes, into a buffer with a guard after it; the whole buffer must
// match, so a store past the rows or a misplaced element shows.
TEST(BlitKernels, MirrorMatchesScalar) {
  const blit::MirrorKernelList list = blit::MirrorKernels();
  const blit::MirrorKernelEntry& scalar = list.entries[list.count - 1];
  ASSERT_EQ(scalar.requires_, blit::Isa::None);
  for (int k = 0; k + 1 < list.count; ++k) {
    const blit::MirrorKernelEntry& entry = list.entries[k];
    if (!blit::CpuHas(entry.requires_)) {
      std::printf("%s: not supported by this processor, skipped\n", entry.name);
      continue;
    }
    SCOPED_TRACE(entry.name);
    SeededRandom random(1225);
    for (int32_t w = 1; w <= 200; ++w) {
      const int32_t h = random.Int(1, 3);
      const int32_t stride = w + random.Int(0, 40), start = random.Int(0, 31);
      std::vector<uint16_t> words(static_cast<size_t>(stride) * h + start);
      std::vector<uint8_t> alpha(words.size());
      for (auto& v : words) v = RandomWord(random);
      for (auto& a : alpha) a = RandomAlpha(random);
      const bool upwards = random.Int(0, 1) == 1;
      const size_t first = start + (upwards ? static_cast<size_t>(stride) * (h - 1) : 0);
      const size_t out = static_cast<size_t>(w) * h + 64;
      std::vector<uint16_t> gotWords(out, 0x5A5A), wantWords(out, 0x5A5A);
      std::vector<uint8_t> gotAlpha(out, 0x5A), wantAlpha(out, 0x5A);
      const bool withAlpha = w % 3 != 0;
      blit::MirrorJob job{nullptr, nullptr, words.data() + first, withAlpha ? alpha.data() + first : nullptr,
                          upwards ? -stride : stride, w, h};
      job.out = wantWords.data(), job.outAlpha = wantAlpha.data();
      scalar.run(job);
      job.out = gotWords.data(), job.outAlpha = gotAlpha.data();
      entry.run(job);
      ASSERT_EQ(gotWords, wantWords) << "width " << w << " rows " << h;
      ASSERT_EQ(gotAlpha, wantAlpha) << "width " << w << " rows " << h;
      ASSERT_EQ(wantWords[0], words[first + w - 1]);  // the reference reverses
    }
  }
}

TEST(BlitKernels, SwitchAndEnvironmentTurnTheFastPathsOff) {
  SetBlitFastPaths(false);
  EXPECT_STREQ(ActivePlainKernel(), "plain_16_scalar");
  EXPECT_STREQ(ActiveMaskedKernel(), "masked_16_scalar");
  EXPECT_STREQ(ActiveAlphaKernel(), "alpha_16_scalar");
  EXPECT_STREQ(ActiveAdditiveKernel(), "additive_16_scalar");
  EXPECT_STREQ(ActiveFillKernel(), "fill_16_scalar");
  EXPECT_STREQ(ActiveBlendKernel(), "blend_16_scalar");
  EXPECT_STREQ(ActiveCoverageKernel(), "coverage_16_scalar");
  EXPECT_STREQ(ActiveGlyphKernel(), "glyph_16_scalar");
  EXPECT_STREQ(blit::ActiveFillRowsKernel(), "fill_rows_16_scalar");
  EXPECT_STREQ(blit::ActiveMirrorKernel(), "mirror_16_scalar");
  SetBlitFastPaths(true);
  EXPECT_STRNE(blit::ActiveFillRowsKernel(), "fill_rows_16_scalar");
  EXPECT_STRNE(blit::ActiveMirrorKernel(), "mirror_16_scalar");
  EXPECT_STRNE(ActiveBlendKernel(), "blend_16_scalar");
  if (blit::CpuHas(blit::Isa::Avx512)) {
    EXPECT_STREQ(ActiveAlphaKernel(), "alpha_16_avx512");
  } else if (blit::CpuHas(blit::Isa::Avx2)) {
    EXPECT_STREQ(ActiveAlphaKernel(), "alpha_16_avx2");
  }

  setenv("ZORVO_NO_SIMD", "1", 1);
  blit::SelectFromEnvironment();
  EXPECT_STREQ(ActiveMaskedKernel(), "masked_16_scalar");
  setenv("ZORVO_NO_SIMD", "0", 1);
  blit::SelectFromEnvironment();
  EXPECT_STRNE(ActiveMaskedKernel(), "masked_16_scalar");
  unsetenv("ZORVO_NO_SIMD");
}

// The routines end to end: random images, positions and clip rectangles on
// an 800 x 400 screen give the same screen with the fast paths on and off.
class RoutinesFastAndPlain : public draw_testing::ScreenTest {};

TEST_F(RoutinesFastAndPlain, SameScreens) {
  SeededRandom random(99);
  const uint8_t purposes[] = {DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE};
  std::vector<uint16_t> background(800 * 400);
  for (auto& p : background) p = RandomWord(random);
  for (int trial = 0; trial < 120; ++trial) {
    const uint8_t purpose = purposes[trial % 4];
    Image image(random.Int(1, 800), random.Int(1, 60), IMAGE_16 | IMAGE_ALPHA);
    image.purpose = purpose;
    for (size_t i = 0; i < image.PixelCount(); ++i) {
      const uint16_t w = RandomWord(random);
      std::memcpy(image.pixels + 2 * i, &w, 2);
      image.alpha[i] = RandomAlpha(random);
    }
    const int32_t x = random.Int(-900, 850), y = random.Int(-70, 420);
    const int32_t l = random.Int(0, 400), t = random.Int(0, 200);
    const int32_t r = random.Int(l, 799), b = random.Int(t, 399);
    std::vector<uint16_t> screens[2];
    for (int fast = 0; fast < 2; ++fast) {
      SetBlitFastPaths(fast == 1);
      std::copy(background.begin(), background.end(), Screen());
      Zorvo.SetClip(l, t, r, b);
      ImageRoutine routine = purpose == DRAW_PLAIN    ? Zorvo.plainRoutine
                             : purpose == DRAW_MASKED ? Zorvo.maskedRoutine
                             : purpose == DRAW_ALPHA  ? Zorvo.alphaRoutine
                                                      : Zorvo.additiveRoutine;
      ASSERT_EQ(routine(x, y, &image), 1);
      screens[fast] = Pixels();
    }
    ASSERT_EQ(screens[0], screens[1]) << "trial " << trial;
    ASSERT_TRUE(GuardsIntact());
  }
}

// Images prepared for alpha drawing, drawn whole and clipped, after their
// alpha plane was written (and AlphaChanged called) and as the destination of
// a rotation: the same screens with the fast paths on and off, so that no
// step table outlives the alpha it describes.
TEST_F(RoutinesFastAndPlain, PreparedAlphaImagesAfterTheirAlphaChanges) {
  SeededRandom random(2412);
  std::vector<uint16_t> background(800 * 400);
  for (auto& p : background) p = RandomWord(random);
  auto sameScreens = [&](Image& image, const char* what) {
    for (int trial = 0; trial < 8; ++trial) {
      const int32_t x = trial < 4 ? random.Int(0, 800 - image.width) : random.Int(-40, 780);
      const int32_t y = random.Int(-20, 390);
      // Every alpha kernel this processor runs in the routine's slot, the
      // scalar one (last) giving the expected screen.
      const blit::KernelList list = blit::AlphaKernels();
      std::vector<uint16_t> expected;
      for (int k = list.count - 1; k >= 0; --k) {
        if (!blit::CpuHas(list.entries[k].requires_)) continue;
        blit::active.alpha = list.entries[k].run;
        std::copy(background.begin(), background.end(), Screen());
        ASSERT_EQ(Zorvo.alphaRoutine(x, y, &image), 1);
        if (k == list.count - 1) {
          expected = Pixels();
        } else {
          ASSERT_TRUE(Pixels() == expected) << list.entries[k].name << ", " << what << " at " << x << ","
                                        << y;
        }
      }
    }
  };
  Image image(48, 20, IMAGE_24 | IMAGE_ALPHA);
  for (size_t i = 0; i < 3 * image.PixelCount(); ++i) image.pixels[i] = random.Int(0, 255);
  std::vector<uint8_t> alpha(image.PixelCount());
  FillWithRuns(random, alpha);
  std::copy(alpha.begin(), alpha.end(), image.alpha);
  image.Prepare(DRAW_ALPHA);
  ASSERT_NE(image.AlphaSteps(), nullptr);
  sameScreens(image, "prepared");

  // Clear steps made opaque and opaque ones clear.
  for (size_t i = 0; i < image.PixelCount(); ++i) image.alpha[i] = 255 - image.alpha[i];
  image.AlphaChanged();
  sameScreens(image, "after AlphaChanged");

  Image turned(40, 40, IMAGE_24 | IMAGE_ALPHA);
  turned.Prepare(DRAW_ALPHA);  // opaque black with a table of its own
  ASSERT_NE(turned.AlphaSteps(), nullptr);
  image.Rotate(turned, 30.0f, 1.0f);
  sameScreens(turned, "rotated into");

  turned.Create(40, 40, IMAGE_16 | IMAGE_ALPHA);  // new planes, no table
  EXPECT_EQ(turned.AlphaSteps(), nullptr);
  SetBlitFastPaths(true);
  ASSERT_TRUE(GuardsIntact());
}

}  // namespace
