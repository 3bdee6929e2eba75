// Dotfield run headless on the sim backend through the library's entry point:
// the lattice, every frame's projections and draw order against the camera's
// closed form, the presented picture against one rendered here from the
// prepared dot image, typed keys, Escape, a refused lock and a missing or
// unusable dot image.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "app/dotfield.h"
#include "display/app.h"
#include "core/status.h"
#include "display/windx.h"
#include "platform/sim/sim.h"
#include "tests/app/dotfield_expect.h"
#include "tests/support/sim_fixture.h"
#include "tests/fileio/tiff_builder.h"
#include "tests/support/test_support.h"

namespace {

namespace sim = platform::sim;
namespace expect = dotfield_expect;
using testing_support::ReadFile;
using testing_support::WriteFile;

// What the scene held when it reached its draw step in one frame.
struct FrameRecord {
  int frameCount = 0;
  std::vector<int> order;
  std::vector<int> screenX, screenY;
  std::vector<double> depth;
  int typedCount = 0;
  int typedTop = 0;  // the character GetKey takes next, when typedCount > 0
  int escapePressed = 0;
};

std::vector<FrameRecord> records;

void RecordFrame(const int* order, int count) {
  FrameRecord r;
  r.frameCount = frameCount;
  r.order.assign(order, order + count);
  for (int i = 0; i < dotCount; ++i) {
    r.screenX.push_back(dots[i].screenX);
    r.screenY.push_back(dots[i].screenY);
    r.depth.push_back(dots[i].depth);
  }
  r.typedCount = Zorvo.typedCount;
  if (Zorvo.typedCount > 0) r.typedTop = Zorvo.typed[Zorvo.typedCount - 1];
  r.escapePressed = escapePressed;
  records.push_back(std::move(r));
}

class DotfieldSim : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    records.clear();
    drawOrderObserver = &RecordFrame;
  }
  void TearDown() override {
    drawOrderObserver = nullptr;
    SimTest::TearDown();
  }

  // Puts the demo's dot image, as the build made it, in the working directory.
  static void InstallDotImage() {
    const std::string bytes = ReadFile(DOTFIELD_DOT_FILE);
    ASSERT_FALSE(bytes.empty()) << "cannot read " << DOTFIELD_DOT_FILE;
    WriteFile("dotfield-dot.tif", bytes);
  }

  // Runs the demo through the entry point; a user closes the window after
  // `frames` frames unless the demo ends itself first.
  static int Run(int frames) {
    sim::StopAfterFrames(frames);
    return WinMain(nullptr, nullptr, nullptr, platform::SW_SHOWNORMAL);
  }
};

// The window's part of the last presented desktop, as 800 x 400 pixels.
std::vector<uint16_t> PresentedClientArea() {
  const sim::Snapshot& desktop = sim::LastDesktop();
  std::vector<uint16_t> out;
  if (desktop.empty()) return out;
  const int left = desktop.changed.left, top = desktop.changed.top;
  for (int y = 0; y < expect::kHeight; ++y) {
    for (int x = 0; x < expect::kWidth; ++x) out.push_back(desktop.Pixel16(left + x, top + y));
  }
  return out;
}

// The back buffer the frame should leave: cleared, then the prepared dot
// image drawn at each position in turn, its zero pixels left out, clipped
// to the window.
std::vector<uint16_t> Render(const std::vector<int>& order,
                             const std::vector<expect::Projection>& at) {
  std::vector<uint16_t> buffer(expect::kWidth * expect::kHeight, 0);
  const int w = dotImage.width, h = dotImage.height;
  for (int n : order) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        uint16_t pixel;
        std::memcpy(&pixel, dotImage.pixels + (static_cast<size_t>(y) * w + x) * 2, 2);
        const int sx = at[n].x + x, sy = at[n].y + y;
        if (pixel == 0 || sx < 0 || sy < 0 || sx >= expect::kWidth || sy >= expect::kHeight)
          continue;
        buffer[static_cast<size_t>(sy) * expect::kWidth + sx] = pixel;
      }
    }
  }
  return buffer;
}

int CountLit(const std::vector<uint16_t>& pixels) {
  int lit = 0;
  for (uint16_t p : pixels) lit += p != 0;
  return lit;
}

TEST(DotfieldClosedForm, ReproducesKnownProjectionsAtYawZero) {
  const expect::View view = expect::OrbitView(0);
  const struct {
    expect::V3 point;
    int x, y;
  } cases[] = {{{0, 0, 0}, 400, 200}, {{12, 12, 12}, 491, 75}, {{-12, -12, -12}, 300, 337}};
  for (const auto& c : cases) {
    const expect::Projection p = expect::Project(view, c.point);
    EXPECT_EQ(p.x, c.x) << c.point.x;
    EXPECT_EQ(p.y, c.y) << c.point.x;
  }
  EXPECT_NEAR(expect::Project(view, {0, 0, 0}).depth, 100.02, 1e-3);
}

TEST_F(DotfieldSim, InitializePlacesTheLatticeAndLoadsTheDotImage) {
  InstallDotImage();
  ASSERT_EQ(Run(1), 0);

  ASSERT_EQ(dotCount, 343);
  const struct {
    int n;
    double x, y, z;
  } named[] = {{0, -12, -12, -12},
               {1, -12, -12, -8},
               {7, -12, -8, -12},
               {49, -8, -12, -12},
               {342, 12, 12, 12}};
  for (const auto& c : named) {
    EXPECT_EQ(dots[c.n].pos.x, c.x) << "dot " << c.n;
    EXPECT_EQ(dots[c.n].pos.y, c.y) << "dot " << c.n;
    EXPECT_EQ(dots[c.n].pos.z, c.z) << "dot " << c.n;
  }
  for (int n = 0; n < dotCount; ++n) {
    const expect::V3 p = expect::LatticePoint(n);
    ASSERT_TRUE(dots[n].pos.x == p.x && dots[n].pos.y == p.y && dots[n].pos.z == p.z)
        << "dot " << n;
  }

  // A masked 16-bit image with transparent corners and an opaque middle.
  EXPECT_EQ(dotImage.purpose, DRAW_MASKED);
  ASSERT_GT(dotImage.width, 2);
  ASSERT_GT(dotImage.height, 2);
  ASSERT_TRUE(dotImage.HasWords());
  const auto* words = reinterpret_cast<const uint16_t*>(dotImage.pixels);
  EXPECT_EQ(words[0], 0);
  EXPECT_NE(words[(dotImage.height / 2) * dotImage.width + dotImage.width / 2], 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

// Frames to run: the last one's picture is compared whole. Yaw 0 and 90 have
// many exactly equal depths, so the tie rule decides much of the order.
class DotfieldFrames : public DotfieldSim, public ::testing::WithParamInterface<int> {};

TEST_P(DotfieldFrames, ProjectSortAndDrawFollowTheOrbit) {
  const int frames = GetParam();
  InstallDotImage();
  ASSERT_EQ(Run(frames), 0);
  EXPECT_EQ(frameCount, frames);
  ASSERT_EQ(static_cast<int>(records.size()), frames);

  std::vector<int> expectedOrder;
  std::vector<expect::Projection> expected(expect::kDots);
  for (int f = 0; f < frames; ++f) {
    const FrameRecord& r = records[f];
    ASSERT_EQ(r.frameCount, f);
    ASSERT_EQ(r.order.size(), static_cast<size_t>(expect::kDots));
    ASSERT_EQ(r.depth.size(), static_cast<size_t>(expect::kDots));
    const expect::View view = expect::OrbitView(f);
    std::vector<double> depths(expect::kDots);
    for (int n = 0; n < expect::kDots; ++n) {
      expected[n] = expect::Project(view, expect::LatticePoint(n));
      depths[n] = expected[n].depth;
      ASSERT_TRUE(expect::PixelMatches(r.screenX[n], 400, expected[n].exactX - 400, 1))
          << "frame " << f << " dot " << n << ": x " << r.screenX[n] << ", expected "
          << expected[n].exactX;
      ASSERT_TRUE(expect::PixelMatches(r.screenY[n], 200, 200 - expected[n].exactY, -1))
          << "frame " << f << " dot " << n << ": y " << r.screenY[n] << ", expected "
          << expected[n].exactY;
      ASSERT_NEAR(r.depth[n], expected[n].depth, 1e-9 * std::fabs(expected[n].depth))
          << "frame " << f << " dot " << n;
      // The library's own pixel where the closed form sits on a boundary.
      expected[n].x = r.screenX[n];
      expected[n].y = r.screenY[n];
    }

    // A permutation, farthest first by the scene's own depths, lower number
    // first among equal depths.
    std::vector<bool> seen(expect::kDots, false);
    for (int i = 0; i < expect::kDots; ++i) {
      const int n = r.order[i];
      ASSERT_TRUE(n >= 0 && n < expect::kDots && !seen[n]) << "frame " << f << " position " << i;
      seen[n] = true;
      if (i == 0) continue;
      const int before = r.order[i - 1];
      ASSERT_GE(r.depth[before], r.depth[n]) << "frame " << f << " position " << i;
      if (r.depth[before] == r.depth[n]) {
        ASSERT_LT(before, n) << "frame " << f << " position " << i;
      }
    }
    expectedOrder = expect::DrawOrder(depths);
    ASSERT_EQ(r.order, expectedOrder) << "frame " << f;
  }

  // The picture of the last frame: every dot at its projected place, nearer
  // dots over farther ones.
  const std::vector<uint16_t> want = Render(expectedOrder, expected);
  const std::vector<uint16_t> got = PresentedClientArea();
  ASSERT_EQ(got.size(), want.size());
  EXPECT_GT(CountLit(want), 343 * 10);
  std::vector<int> reversed(expectedOrder.rbegin(), expectedOrder.rend());
  ASSERT_NE(Render(reversed, expected), want) << "no dots overlap: the order would not show";
  for (size_t i = 0; i < want.size(); ++i) {
    ASSERT_EQ(got[i], want[i]) << "pixel (" << i % expect::kWidth << ", " << i / expect::kWidth
                               << ")";
  }
}

INSTANTIATE_TEST_SUITE_P(Yaws, DotfieldFrames, ::testing::Values(1, 2, 46, 91, 200));

TEST_F(DotfieldSim, TypedKeysAreTakenNewestFirstOnePerFrame) {
  InstallDotImage();
  sim::TypeText("abc", 2);  // arrives after frame 1, before frame 2
  ASSERT_EQ(Run(6), 0);
  ASSERT_EQ(records.size(), 6u);
  const struct {
    int waiting;
    int next;
  } want[] = {{0, 0}, {3, 'c'}, {2, 'b'}, {1, 'a'}, {0, 0}, {0, 0}};
  for (int f = 0; f < 6; ++f) {
    EXPECT_EQ(records[f].typedCount, want[f].waiting) << "frame " << f + 1;
    if (want[f].waiting > 0) {
      EXPECT_EQ(records[f].typedTop, want[f].next) << "frame " << f + 1;
    }
  }
  EXPECT_EQ(Zorvo.typedCount, 0);
  EXPECT_EQ(escapePressed, 0);
}

TEST_F(DotfieldSim, EscapeSetsTheFlagAndEndsWithZeroWhenItsTurnComes) {
  InstallDotImage();
  // Escape first, then 'x' on top of it: 'x' goes in frame 3, Escape in frame 4.
  sim::TypeText("\x1bx", 3);
  ASSERT_EQ(Run(100), 0);
  EXPECT_EQ(sim::FramesRun(), 4);
  EXPECT_EQ(frameCount, 4);
  ASSERT_EQ(records.size(), 4u);
  EXPECT_EQ(records[3].escapePressed, 0);
  EXPECT_EQ(escapePressed, 1);
}

TEST_F(DotfieldSim, RefusedLockReportsAndSkipsThatFramesDrawing) {
  InstallDotImage();
  // Let frame 1 draw, then refuse the next lock (frame 2's).
  drawOrderObserver = [](const int* order, int count) {
    if (frameCount == 0) sim::FailOperation("Lock", platform::DDERR_SURFACEBUSY);
    RecordFrame(order, count);
  };
  ASSERT_EQ(Run(3), 0);
  ASSERT_EQ(records.size(), 2u);
  EXPECT_EQ(records[0].frameCount, 0);
  EXPECT_EQ(records[1].frameCount, 2);
  EXPECT_EQ(frameCount, 3);
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].caption, "Zorvo");
  EXPECT_NE(ReadFile("debug.txt").find("Zorvo Error: LOCK_FAILED"), std::string::npos);
  EXPECT_EQ(Zorvo.status, LOCK_FAILED);
}

TEST_F(DotfieldSim, MissingDotImageIsReportedAndTheDemoRunsOnBlack) {
  ASSERT_EQ(Run(5), 0);

  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
  EXPECT_EQ(
      box.text,
      ".TIF File Not Found: dotfield-dot.tif\n\nMake sure paths and names of TIF images are "
      "correct. If you started the game outside of Visual C++, make sure the executable is in "
      "the correct location to find images.");
  EXPECT_EQ(box.caption, "Zorvo Error");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type, platform::MB_OK);
  EXPECT_NE(ReadFile("debug.txt").find("File::Open: File does not exist for read.\n"),
            std::string::npos);

  // Every frame still projects and sorts, and shows nothing.
  EXPECT_EQ(sim::FramesRun(), 5);
  EXPECT_EQ(records.size(), 5u);
  EXPECT_EQ(dotImage.pixels, nullptr);
  const std::vector<uint16_t> shown = PresentedClientArea();
  ASSERT_EQ(shown.size(), static_cast<size_t>(expect::kWidth * expect::kHeight));
  EXPECT_EQ(CountLit(shown), 0);
  EXPECT_EQ(sim::PresentCount(), 5);
}

// A dot image that is there but cannot be used: one box, whoever shows it,
// and the demo runs on with black frames.
struct UnusableDot {
  const char* name;
  std::string bytes;  // written as the dot image; empty: a folder of that name
  const char* boxStart;
};

std::string WithCompression(uint32_t compression) {
  // Strip bytes that begin as LZW data of the pre-6.0 form does.
  tiff_builder::FileLayout layout =
      tiff_builder::Image(false, 2, 1, 8, 3, std::string("\0\x01\0\0\0\0", 6));
  layout.fields[3].value = compression;
  return tiff_builder::Build(layout);
}

class DotfieldUnusableDot : public DotfieldSim,
                            public ::testing::WithParamInterface<UnusableDot> {};

TEST_P(DotfieldUnusableDot, IsReportedOnceAndTheDemoRunsOnBlack) {
  const UnusableDot& c = GetParam();
  if (c.bytes.empty()) {
    ASSERT_EQ(std::system("mkdir dotfield-dot.tif"), 0);
  } else {
    WriteFile("dotfield-dot.tif", c.bytes);
  }
  ASSERT_EQ(Run(4), 0);
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
  EXPECT_EQ(box.text.rfind(c.boxStart, 0), 0u) << box.text;
  EXPECT_EQ(box.caption, "Zorvo Error");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type, platform::MB_OK);
  EXPECT_EQ(sim::FramesRun(), 4);
  EXPECT_EQ(records.size(), 4u);
  EXPECT_EQ(dotImage.pixels, nullptr);
  EXPECT_EQ(CountLit(PresentedClientArea()), 0);
}

INSTANTIATE_TEST_SUITE_P(
    Shapes, DotfieldUnusableDot,
    ::testing::Values(
        UnusableDot{"NotATiff", "\x89PNG\r\n\x1a\n and the rest of a picture",
                    ".TIF File Not Loaded: dotfield-dot.tif\n\nLoad:Tiff: File is corrupted, or "
                    "is not a .TIFF file.\n"},
        UnusableDot{"UnknownCompression", WithCompression(7),
                    ".TIF File Not Loaded: dotfield-dot.tif\n\nLoad:Tiff: Compression is not "
                    "supported"},
        UnusableDot{"OldStyleLzw", WithCompression(5),
                    "TIF Load Error: LZW Compression not supported."},
        UnusableDot{"Folder", "", ".TIF File Cannot Be Read: dotfield-dot.tif"}),
    [](const ::testing::TestParamInfo<UnusableDot>& info) { return std::string(info.param.name); });

}  // namespace
