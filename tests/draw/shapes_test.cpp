// Lines, outlines, circles, ellipses, triangles and polygons on small guarded
// canvases: pixel sets under reflection and reversal, areas, exact tiling
// counted with the blended form, and clipping anywhere.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <functional>
#include <set>
#include <string>
#include <vector>

#include "draw/blit.h"
#include "draw/shapes.h"
#include "tests/draw/canvas.h"
#include "tests/support/test_support.h"

namespace {

using draw_testing::Canvas;
using PixelSet = std::set<std::pair<int, int>>;
using testing_support::SeededRandom;

constexpr uint16_t kInk = 0xFFFF;

// The pixels of a line drawn on a canvas centred on the origin.
PixelSet LinePixels(int x1, int y1, int x2, int y2) {
  Canvas c(161, 161);
  EXPECT_TRUE(draw::Line(c.Target(), x1 + 80, y1 + 80, x2 + 80, y2 + 80, kInk));
  EXPECT_TRUE(c.GuardsIntact());
  return c.Lit(0, -80, -80);
}

PixelSet Mapped(const PixelSet& s, const std::function<std::pair<int, int>(int, int)>& f) {
  PixelSet out;
  for (auto [x, y] : s) out.insert(f(x, y));
  return out;
}

// The value one blended pass of kInk at level 128 leaves on black.
uint16_t OnceBlended() {
  Canvas c(1, 1);
  draw::FillBox(c.Target(), 0, 0, 0, 0, kInk, 128);
  return c.At(0, 0);
}

// ---------------------------------------------------------------------------
// Lines

TEST(Lines, EveryOctantAndBothDirectionsGiveTheSamePixels) {
  // Odd lengths along the major axis: no point of the line lies half-way
  // between two pixels, so every reflection gives the reflected set.
  const int bases[][2] = {{7, 2}, {9, 9}, {11, 0}, {21, 8}, {5, 4}, {31, 30}, {1, 1}, {3, 1}};
  for (auto [dx, dy] : bases) {
    SCOPED_TRACE(std::to_string(dx) + "," + std::to_string(dy));
    const PixelSet base = LinePixels(0, 0, dx, dy);
    EXPECT_EQ(static_cast<int>(base.size()), std::max(dx, dy) + 1);  // one pixel per step
    EXPECT_TRUE(base.count({0, 0}) && base.count({dx, dy}));         // both end points
    for (int sx : {1, -1}) {
      for (int sy : {1, -1}) {
        for (bool swap : {false, true}) {
          auto f = [&](int x, int y) {
            return swap ? std::make_pair(sy * y, sx * x) : std::make_pair(sx * x, sy * y);
          };
          const auto [ex, ey] = f(dx, dy);
          EXPECT_EQ(LinePixels(0, 0, ex, ey), Mapped(base, f)) << sx << " " << sy << " " << swap;
          EXPECT_EQ(LinePixels(ex, ey, 0, 0), Mapped(base, f)) << "reversed";
        }
      }
    }
  }
}

TEST(Lines, ReversedLinesMatchAlsoWhereThePixelIsATie) {
  // Even lengths put points exactly between two pixels.
  SeededRandom random(7);
  for (int i = 0; i < 300; ++i) {
    const int x1 = random.Int(-70, 70), y1 = random.Int(-70, 70);
    const int x2 = random.Int(-70, 70), y2 = random.Int(-70, 70);
    const PixelSet forward = LinePixels(x1, y1, x2, y2);
    ASSERT_EQ(forward, LinePixels(x2, y2, x1, y1)) << x1 << "," << y1 << " " << x2 << "," << y2;
    ASSERT_EQ(static_cast<int>(forward.size()), std::max(std::abs(x2 - x1), std::abs(y2 - y1)) + 1);
  }
}

TEST(Lines, FarEndsAreClippedToTheSamePixelsAsNearOnes) {
  // A line from far outside crosses the canvas where its near part does.
  Canvas far(64, 48), near(64, 48);
  draw::Line(far.Target(), -2000000000, -1000000000, 2000000000, 1000000000, kInk);
  draw::Line(near.Target(), -1000, -500, 1000, 500, kInk);
  EXPECT_EQ(far.Lit(), near.Lit());
  EXPECT_FALSE(far.Lit().empty());
  EXPECT_TRUE(far.GuardsIntact());
}

TEST(Boxes, OutlineIsTheEdgeOfTheFilledBoxDrawnOnce) {
  const int boxes[][4] = {{2, 3, 20, 15}, {5, 5, 5, 5}, {1, 4, 30, 4}, {7, 2, 7, 22}, {9, 9, 8, 9}};
  const uint16_t once = OnceBlended();
  for (auto& b : boxes) {
    Canvas outline(40, 30), filled(40, 30);
    draw::Box(outline.Target(), b[0], b[1], b[2], b[3], kInk);
    draw::FillBox(filled.Target(), b[0], b[1], b[2], b[3], kInk, 128);
    PixelSet edge;
    for (auto [x, y] : filled.Lit()) {
      if (x == b[0] || x == b[2] || y == b[1] || y == b[3]) edge.insert({x, y});
    }
    EXPECT_EQ(outline.Lit(), edge) << b[0] << "," << b[1] << " " << b[2] << "," << b[3];
    EXPECT_EQ(filled.Count(once), static_cast<int>(filled.Lit().size()));
  }
}

TEST(Boxes, SolidSpansOfEveryLengthFillExactlyTheirPixels) {
  // Short solid spans are written in overlapping stores of several pixels:
  // every length and start column against the box's own pixel set.
  for (int w = 1; w <= 80; ++w) {
    for (int x = 0; x < 8; ++x) {
      Canvas c(100, 3, 0x1111);
      ASSERT_TRUE(draw::FillBox(c.Target(), x, 1, x + w - 1, 1, kInk));
      PixelSet box;
      for (int i = x; i < x + w; ++i) box.insert({i, 1});
      ASSERT_EQ(c.Lit(0x1111), box) << w << " from " << x;
      ASSERT_TRUE(c.GuardsIntact());
    }
  }
}

// ---------------------------------------------------------------------------
// Circles and ellipses

TEST(Ellipses, AreSymmetricAndTheirOutlineIsTheEdgeOfTheFill) {
  const int radii[][2] = {{0, 0}, {1, 1}, {2, 2}, {0, 6}, {6, 0}, {5, 3}, {3, 17}, {20, 20},
                          {37, 11}, {1, 30}, {45, 44}};
  for (auto [rx, ry] : radii) {
    SCOPED_TRACE(std::to_string(rx) + "x" + std::to_string(ry));
    Canvas filled(101, 101), outline(101, 101);
    ASSERT_TRUE(draw::FillEllipse(filled.Target(), 50, 50, rx, ry, kInk));
    ASSERT_TRUE(draw::Ellipse(outline.Target(), 50, 50, rx, ry, kInk));
    const PixelSet fill = filled.Lit(0, -50, -50);
    for (const PixelSet* s : {&fill}) {
      EXPECT_EQ(Mapped(*s, [](int x, int y) { return std::make_pair(-x, y); }), *s);
      EXPECT_EQ(Mapped(*s, [](int x, int y) { return std::make_pair(x, -y); }), *s);
    }
    // The outline: exactly the filled pixels with a neighbour outside.
    PixelSet edge;
    for (auto [x, y] : fill) {
      if (!fill.count({x + 1, y}) || !fill.count({x - 1, y}) || !fill.count({x, y + 1}) ||
          !fill.count({x, y - 1})) {
        edge.insert({x, y});
      }
    }
    EXPECT_EQ(outline.Lit(0, -50, -50), edge);
    EXPECT_TRUE(fill.count({rx, 0}) && fill.count({0, -ry}));  // reaches its radii
    EXPECT_FALSE(fill.count({rx + 1, 0}) || fill.count({0, ry + 1}));
  }
}

TEST(Ellipses, FilledAreasAreCloseToTheTrueArea) {
  // Within 1 % from radius 13 on; below that no set of whole pixels
  // symmetric about the centre can be (radius 1: 1, 5 or 9 pixels against
  // 3.14), so there the bound is one pixel per unit of radius.
  Canvas c(1003, 1003);
  const uint16_t once = OnceBlended();
  auto check = [&](int rx, int ry) {
    c.Fill(0);
    ASSERT_TRUE(draw::FillEllipse(c.Target(), 501, 501, rx, ry, kInk, 128));
    const double area = M_PI * rx * ry;
    const int pixels = c.Count(once);
    ASSERT_EQ(pixels, 1003 * 1003 - c.Count(0)) << "a pixel drawn twice";
    const double bound = std::min(rx, ry) >= 13 ? 0.01 * area : 2.0 * std::max(rx, ry);
    EXPECT_LE(std::abs(pixels - area), bound) << rx << "x" << ry << ": " << pixels;
  };
  for (int r = 1; r <= 500; r += (r < 40 ? 1 : 23)) check(r, r);
  check(500, 500);
  for (auto [rx, ry] : {std::make_pair(200, 30), std::make_pair(17, 480), std::make_pair(333, 250)}) {
    check(rx, ry);
  }
}

TEST(Ellipses, RefuseNegativeAndHugeRadii) {
  Canvas c(10, 10);
  EXPECT_FALSE(draw::FillEllipse(c.Target(), 5, 5, -1, 3, kInk));
  EXPECT_FALSE(draw::Ellipse(c.Target(), 5, 5, 3, -2, kInk));
  EXPECT_FALSE(draw::FillEllipse(c.Target(), 5, 5, draw::kMaxRadius + 1, 3, kInk));
  EXPECT_TRUE(c.Lit().empty());
  // The largest accepted radius covers the canvas without trouble.
  EXPECT_TRUE(draw::FillEllipse(c.Target(), 5, 5, draw::kMaxRadius, draw::kMaxRadius, kInk));
  EXPECT_EQ(c.Count(kInk), 100);
  EXPECT_TRUE(c.GuardsIntact());
}

// ---------------------------------------------------------------------------
// Triangles and polygons

TEST(Polygons, TrianglesSharingEdgesTileTheRegionExactlyOnce) {
  // A lattice of jittered points over the canvas (little enough that every
  // cell stays convex), each cell cut into two triangles; the region's edge
  // points stay where they are.
  SeededRandom random(23);
  const uint16_t once = OnceBlended();
  for (int trial = 0; trial < 6; ++trial) {
    const int n = 3 + trial * 2, cell = 12;
    const int size = n * cell;
    std::vector<std::pair<int, int>> p((n + 1) * (n + 1));
    for (int j = 0; j <= n; ++j) {
      for (int i = 0; i <= n; ++i) {
        const bool inner = i > 0 && i < n && j > 0 && j < n;
        p[j * (n + 1) + i] = {i * cell + (inner ? random.Int(-3, 3) : 0),
                              j * cell + (inner ? random.Int(-3, 3) : 0)};
      }
    }
    Canvas c(size + 8, size + 8);
    for (int j = 0; j < n; ++j) {
      for (int i = 0; i < n; ++i) {
        auto a = p[j * (n + 1) + i], b = p[j * (n + 1) + i + 1];
        auto d = p[(j + 1) * (n + 1) + i], e = p[(j + 1) * (n + 1) + i + 1];
        if ((i + j + trial) % 2 == 0) {  // both diagonals, both windings
          draw::FillTriangle(c.Target(), a.first, a.second, b.first, b.second, e.first, e.second, kInk, 128);
          draw::FillTriangle(c.Target(), a.first, a.second, d.first, d.second, e.first, e.second, kInk, 128);
        } else {
          draw::FillTriangle(c.Target(), b.first, b.second, d.first, d.second, a.first, a.second, kInk, 128);
          draw::FillTriangle(c.Target(), b.first, b.second, e.first, e.second, d.first, d.second, kInk, 128);
        }
      }
    }
    // Pixel centres in [0, size) x [0, size), each once, nothing else.
    EXPECT_EQ(c.Count(once), size * size) << "trial " << trial;
    EXPECT_EQ(static_cast<int>(c.Lit().size()), size * size) << "trial " << trial;
    EXPECT_EQ(c.At(size - 1, size - 1), once);
    EXPECT_EQ(c.At(size, size - 1), 0);
  }
}

TEST(Polygons, PolygonsSharingEdgesTileExactlyOnceAlsoWhenClipped) {
  // A fan of pentagons and quadrilaterals around a centre, with steep, flat
  // and horizontal edges, drawn whole and through clip rectangles.
  const int cx = 40, cy = 37;
  const int ring[][2] = {{0, 0}, {25, 0}, {50, 3}, {79, 0}, {79, 30}, {70, 74}, {41, 74}, {0, 74}, {4, 40}};
  const int k = sizeof ring / sizeof ring[0];
  const uint16_t once = OnceBlended();
  auto drawAll = [&](Canvas& c) {
    for (int i = 0; i < k; i += 2) {
      std::vector<int> xy = {cx, cy};
      for (int j = i; j <= std::min(i + 2, k); ++j) {
        xy.push_back(ring[j % k][0]);
        xy.push_back(ring[j % k][1]);
      }
      draw::FillPolygon(c.Target(), xy.data(), static_cast<int>(xy.size() / 2), kInk, 128);
    }
  };
  Canvas whole(90, 80);
  drawAll(whole);
  EXPECT_EQ(whole.Count(once), static_cast<int>(whole.Lit().size()));
  EXPECT_GT(whole.Count(once), 79 * 74 * 9 / 10);
  const int clips[][4] = {{10, 10, 30, 20}, {39, 36, 41, 38}, {-5, -5, 200, 3}, {60, 0, 60, 79}};
  for (auto& r : clips) {
    Canvas clipped(90, 80);
    clipped.Clip(r[0], r[1], r[2], r[3]);
    drawAll(clipped);
    for (int y = 0; y < 80; ++y) {
      for (int x = 0; x < 90; ++x) {
        const bool inside = x >= r[0] && x <= r[2] && y >= r[1] && y <= r[3];
        ASSERT_EQ(clipped.At(x, y), inside ? whole.At(x, y) : 0) << x << "," << y;
      }
    }
    EXPECT_TRUE(clipped.GuardsIntact());
  }
}

TEST(Polygons, SelfCrossingPolygonsFollowTheEvenOddRule) {
  // A five-pointed star: the tips are inside, the centre pentagon is not.
  std::vector<int> star;
  for (int i = 0; i < 5; ++i) {
    const double a = -M_PI / 2 + i * 4 * M_PI / 5;
    star.push_back(static_cast<int>(std::lround(50 + 45 * std::cos(a))));
    star.push_back(static_cast<int>(std::lround(50 + 45 * std::sin(a))));
  }
  Canvas c(100, 100);
  const uint16_t once = OnceBlended();
  ASSERT_TRUE(draw::FillPolygon(c.Target(), star.data(), 5, kInk, 128));
  EXPECT_EQ(c.At(50, 50), 0);     // the centre: crossed twice
  EXPECT_EQ(c.At(50, 12), once);  // the top tip
  EXPECT_EQ(c.Count(once), static_cast<int>(c.Lit().size()));
  // A bow tie: two triangles meeting at a point.
  const int bow[] = {0, 0, 40, 40, 40, 0, 0, 40};
  Canvas b(41, 41);
  draw::FillPolygon(b.Target(), bow, 4, kInk);
  EXPECT_EQ(b.At(5, 20), kInk);  // the left and right triangles
  EXPECT_EQ(b.At(36, 20), kInk);
  EXPECT_EQ(b.At(20, 5), 0);  // above and below the crossing
  EXPECT_EQ(b.At(20, 36), 0);
}

TEST(Polygons, DegenerateAndRefusedPointLists) {
  Canvas c(20, 20);
  const int line[] = {1, 1, 10, 10, 19, 19};
  const int flat[] = {1, 5, 10, 5, 18, 5};
  EXPECT_TRUE(draw::FillPolygon(c.Target(), line, 3, kInk));
  EXPECT_TRUE(draw::FillPolygon(c.Target(), flat, 3, kInk));
  EXPECT_TRUE(draw::FillPolygon(c.Target(), line, 2, kInk));
  EXPECT_TRUE(c.Lit().empty());
  EXPECT_FALSE(draw::FillPolygon(c.Target(), nullptr, 3, kInk));
  EXPECT_FALSE(draw::FillPolygon(c.Target(), line, -1, kInk));
  EXPECT_FALSE(draw::FillPolygon(c.Target(), line, draw::kMaxPolygonPoints + 1, kInk));
}

// ---------------------------------------------------------------------------
// Every shape clipped anywhere; levels

TEST(Shapes, ClipRectanglesCutEveryShapeAnywhere) {
  SeededRandom random(41);
  const int w = 48, h = 40;
  using Draw = std::function<void(const DrawTarget&, int, int, int, int)>;
  const std::pair<const char*, Draw> shapes[] = {
      {"line", [](const DrawTarget& t, int a, int b, int c, int d) { draw::Line(t, a, b, c, d, kInk); }},
      {"box", [](const DrawTarget& t, int a, int b, int c, int d) { draw::Box(t, a, b, a + std::abs(c), b + std::abs(d), kInk); }},
      {"fill box", [](const DrawTarget& t, int a, int b, int c, int d) { draw::FillBox(t, a, b, a + std::abs(c), b + std::abs(d), kInk, 77); }},
      {"ellipse", [](const DrawTarget& t, int a, int b, int c, int d) { draw::Ellipse(t, a, b, std::abs(c), std::abs(d), kInk); }},
      {"fill ellipse", [](const DrawTarget& t, int a, int b, int c, int d) { draw::FillEllipse(t, a, b, std::abs(c), std::abs(d), kInk, 200); }},
      {"triangle", [](const DrawTarget& t, int a, int b, int c, int d) { draw::FillTriangle(t, a, b, c, d, a + d, b - c, kInk); }},
      {"polygon", [](const DrawTarget& t, int a, int b, int c, int d) {
         const int xy[] = {a, b, c, d, a + 30, d, c - 20, b + 25, (a + c) / 2, (b + d) / 2 - 30};
         draw::FillPolygon(t, xy, 5, kInk, 128);
       }},
  };
  for (const auto& [name, drawShape] : shapes) {
    SCOPED_TRACE(name);
    for (int trial = 0; trial < 150; ++trial) {
      const int a = random.Int(-60, 100), b = random.Int(-60, 100);
      const int c = random.Int(-60, 100), d = random.Int(-60, 100);
      const int l = random.Int(-10, w + 5), t = random.Int(-10, h + 5);
      const int r = random.Int(l - 3, w + 10), bottom = random.Int(t - 3, h + 10);
      Canvas whole(w, h, 0x1234), clipped(w, h, 0x1234);
      clipped.Clip(l, t, r, bottom);
      drawShape(whole.Target(), a, b, c, d);
      drawShape(clipped.Target(), a, b, c, d);
      ASSERT_TRUE(clipped.GuardsIntact() && whole.GuardsIntact());
      for (int y = 0; y < h; ++y) {
        for (int x = 0; x < w; ++x) {
          const bool inside = x >= l && x <= r && y >= t && y <= bottom;
          ASSERT_EQ(clipped.At(x, y), inside ? whole.At(x, y) : 0x1234) << x << "," << y << " trial " << trial;
        }
      }
    }
  }
}

TEST(Shapes, LevelZeroDrawsNothingAndFullLevelIsThePlainColour) {
  for (int level : {0, -40}) {
    Canvas c(30, 30, 0x4321);
    draw::FillEllipse(c.Target(), 15, 15, 10, 7, kInk, level);
    draw::FillTriangle(c.Target(), 0, 0, 29, 3, 4, 29, kInk, level);
    draw::FillBox(c.Target(), 2, 2, 20, 20, kInk, level);
    EXPECT_TRUE(c.Lit(0x4321).empty());
  }
  Canvas plain(30, 30, 0x4321), full(30, 30, 0x4321);
  draw::FillTriangle(plain.Target(), 0, 0, 29, 3, 4, 29, 0x07E0);
  draw::FillTriangle(full.Target(), 0, 0, 29, 3, 4, 29, 0x07E0, 999);
  EXPECT_EQ(plain.Pixels(), full.Pixels());
  EXPECT_FALSE(plain.Lit(0x4321).empty());
}

TEST(Shapes, FastAndPlainKernelsDrawTheSameScreens) {
  // Blended spans of every length over a random background, both layouts.
  for (const bool layout565 : {true, false}) {
    std::vector<uint16_t> screens[2];
    for (int fast = 0; fast < 2; ++fast) {
      SetBlitFastPaths(fast == 1);
      SeededRandom shapes(19);
      Canvas c(200, 120);
      DrawTarget t = c.Target();
      if (!layout565) t.redMask = 0x7C00, t.greenMask = 0x03E0, t.blueMask = 0x001F;
      for (int y = 0; y < 120; ++y) {
        for (int x = 0; x < 200; ++x) c.At(x, y) = static_cast<uint16_t>((x * 7919 + y * 104729) & 0xFFFF);
      }
      for (int i = 0; i < 60; ++i) {
        const uint16_t color = static_cast<uint16_t>(shapes.Int(0, 0xFFFF));
        const int level = shapes.Int(0, 3) == 0 ? 255 : shapes.Int(0, 255);
        draw::FillEllipse(t, shapes.Int(-20, 220), shapes.Int(-20, 140), shapes.Int(0, 90),
                          shapes.Int(0, 60), color, level);
        draw::FillTriangle(t, shapes.Int(-20, 220), shapes.Int(-20, 140), shapes.Int(-20, 220),
                           shapes.Int(-20, 140), shapes.Int(-20, 220), shapes.Int(-20, 140), color,
                           level);
      }
      screens[fast] = c.Pixels();
    }
    EXPECT_EQ(screens[0], screens[1]) << (layout565 ? "5-6-5" : "5-5-5");
  }
  SetBlitFastPaths(true);
}

}  // namespace
