/*
 * Checks the camera's single transform stages one by one: world to view, view to clip, clip to
 * screen, and the way back through Unproject. The fixture's simple orbit and viewport let the
 * expected numbers be worked out by hand. Several tests pin down surprising results, such as a
 * constant depth and points handled as directions, so a change to the camera math that looks
 * harmless can fail here.
 */
#include <gtest/gtest.h>

#include <climits>
#include <limits>
#include <vector>

#include "math/camera.h"

namespace {

// f / (f - n) for a near plane of 1 and a far plane of 5000, the factor that ViewToClip applies to
// z.
constexpr double kDepthScale = 5000.0 / 4999;

struct Screen {
  int x, y;
  double depth;
};

Screen ToScreen(const Camera& camera, const Vec4F& v) {
  Screen s{};
  camera.ClipToScreen(v, s.x, s.y, s.depth);
  return s;
}

void ExpectNear4(const Vec4F& v, double x, double y, double z, double w) {
  EXPECT_NEAR(v.x, x, 1e-12);
  EXPECT_NEAR(v.y, y, 1e-12);
  EXPECT_NEAR(v.z, z, 1e-12);
  EXPECT_NEAR(v.w, w, 1e-12);
}

// Viewport 800 x 400, orbit (0, 0, 100) around the origin: from (0, -100, 0),
// direction (0, 1, 0), right (1, 0, 0), true up (0, 0, 1).
class CameraStages : public ::testing::Test {
 protected:
  void SetUp() override {
    camera.SetViewport(0, 0, 800, 400);
    camera.SetOrbit(Vec3F(0, 0, 100));
  }
  Camera camera;
};

TEST_F(CameraStages, WorldToViewToClipToScreen) {
  Vec4F v;
  // The view result has w = 0, so ViewToClip adds no near-plane offset: clip z is just 100 *
  // kDepthScale, and clip w is the view z.
  ExpectNear4(camera.WorldToView(Vec3F(10, 0, 0), v), 10, 0, 100, 0);
  ExpectNear4(camera.ViewToClip(v), 10, 0, 100 * kDepthScale, 100);
  Screen s = ToScreen(camera, v);
  // 400 + 10 / 100 * 800 = 480.
  EXPECT_EQ(s.x, 480);
  EXPECT_EQ(s.y, 200);
  EXPECT_NEAR(s.depth, 1.00020004, 1e-8);
  EXPECT_NEAR(s.depth, kDepthScale, 1e-15);

  // y is scaled by the viewport's height here, unlike Project.
  camera.WorldToView(Vec3F(0, 0, 10), v);
  s = ToScreen(camera, camera.ViewToClip(v));
  EXPECT_EQ(s.x, 400);
  // 200 - 10 / 100 * 400 = 160, whereas Project scales by the width: 200 - 10 / 100 * 800 = 120.
  EXPECT_EQ(s.y, 160);
  int px, py;
  double depth;
  camera.Project(Vec3F(0, 0, 10), px, py, depth);
  EXPECT_EQ(py, 120);
}

TEST_F(CameraStages, EveryPointOfTheChainGetsTheSameDepth) {
  camera.SetOrbit(Vec3F(37, 21, 250));
  for (const Vec3F& p : {Vec3F(0, 0, 0), Vec3F(12, -12, 12), Vec3F(-40, 30, 5), Vec3F(0, 600, 0)}) {
    Vec4F v;
    camera.ViewToClip(camera.WorldToView(p, v));
    // Clip z is the view z times kDepthScale and clip w is the view z itself, so the division
    // cancels the distance. Depths from this chain cannot order points.
    EXPECT_NEAR(ToScreen(camera, v).depth, kDepthScale, 1e-12);
  }
}

TEST_F(CameraStages, WorldToClipTreatsThePointAsADirection) {
  Vec4F v;
  // The eye is 100 units away, yet w is 10 and not 110: the camera position does not enter.
  ExpectNear4(camera.WorldToClip(Vec3F(0, 10, 0), v), 0, 0, 10 * kDepthScale, 10);
  ExpectNear4(camera.WorldToClip(Vec3F(0, 0, 0), v), 0, 0, 0, 0);
}

TEST_F(CameraStages, StagesChangeNoMatrix) {
  auto snapshot = [this] {
    std::vector<double> all;
    for (const MatrixF* m : {&camera.view, &camera.projection, &camera.viewProjection}) {
      all.insert(all.end(), m->data, m->data + m->count);
    }
    return all;
  };
  const std::vector<double> before = snapshot();
  Vec4F v;
  camera.ViewToClip(camera.WorldToView(Vec3F(1, 2, 3), v));
  camera.WorldToClip(Vec3F(1, 2, 3), v);
  // Unproject writes to its first argument, so it needs a variable here and not a temporary.
  Vec3F p(0.5, 0.5, 0);
  camera.Unproject(p, v);
  EXPECT_EQ(snapshot(), before);
}

TEST_F(CameraStages, ClipToScreenUsesTheCornersAndNoSignRule) {
  camera.SetViewport(10, 20, 5, 0);  // spans -5 and -20
  Screen s = ToScreen(camera, Vec4F(1, 1, -9000, 2));
  // The two roundings differ: truncating both would give 6 and rounding both down would give 4.
  EXPECT_EQ(s.x, 10 + (-2) + (-3));  // trunc(-5 / 2) + floor(-5 / 2)
  EXPECT_EQ(s.y, 20 + (-10) - (-10));
  EXPECT_EQ(s.depth, -4500.0);

  camera.SetViewport(0, 0, 800, 400);
  s = ToScreen(camera, Vec4F(7, -0.7, 9000, 1000));  // -0.28 truncates to 0
  EXPECT_EQ(s.x, 405);
  // Rounding -0.28 down to -1 would give 201 here.
  EXPECT_EQ(s.y, 200);
  EXPECT_EQ(s.depth, 9.0);
}

TEST_F(CameraStages, ClipToScreenWithZeroOrTinyWDoesNotFault) {
  Screen s = ToScreen(camera, Vec4F(5, -3, 1, 0));
  // With w = 0 no offset is applied and the point lands on the viewport centre.
  EXPECT_EQ(s.x, 400);
  EXPECT_EQ(s.y, 200);
  s = ToScreen(camera, Vec4F(5, -3, 1, 1e-300));
  // The quotient is far beyond the int range and is clamped. The negative y reaches INT_MAX too,
  // because screen y grows downwards.
  EXPECT_EQ(s.x, INT_MAX);
  EXPECT_EQ(s.y, INT_MAX);
  s = ToScreen(camera, Vec4F(std::numeric_limits<double>::quiet_NaN(), 1, 1, 1));
  EXPECT_EQ(s.x, 400);
  camera.SetViewport(INT_MIN, INT_MIN, INT_MAX, INT_MAX);  // spans beyond 32 bits
  s = ToScreen(camera, Vec4F(0, 0, 0, 1));
  EXPECT_EQ(s.x, -1);  // INT_MIN + (2^32 - 1) / 2
  EXPECT_EQ(s.y, -1);
}

TEST_F(CameraStages, UnprojectGivesAWorldDirectionAndSetsTheArgumentsZ) {
  Vec3F p(0.1, 0, 7);
  Vec4F out;
  camera.Unproject(p, out);
  EXPECT_EQ(p.x, 0.1);
  EXPECT_EQ(p.y, 0.0);
  EXPECT_EQ(p.z, 1.0);
  // 0.1 along right plus n (f - n) / f = 4999 / 5000 along the direction.
  ExpectNear4(out, 0.1, 0.9998, 0, 0);

  // out = (x vs / n) right + (y vs / n) U + (n (f - n) / f) direction.
  camera.SetNear(2.0);
  camera.SetViewSize(4.0);
  camera.SetFrom(Vec3F(-100, 0, 0));  // direction (1, 0, 0), right (0, -1, 0)
  p.Set(0.5, -0.25, 0);
  camera.Unproject(p, out);
  EXPECT_EQ(p.z, 2.0);
  // By the formula above, 0.5 * 4 / 2 = 1 along right gives y = -1, and -0.25 * 4 / 2 = -0.5 along
  // up gives z.
  ExpectNear4(out, 2.0 * 4998 / 5000, -1.0, -0.5, 0);
}

TEST_F(CameraStages, UnprojectRefreshesRightFromUpAndDirection) {
  camera.right.Set(7, 8, 9);
  camera.up.Set(0, 0, -3);  // a hint changed behind the setters' back
  Vec3F p(1, 1, 0);
  Vec4F out;
  camera.Unproject(p, out);
  // Right is direction x up, normalized: (0, 1, 0) x (0, 0, -3) = (-3, 0, 0), which becomes (-1,
  // 0, 0). The stale (7, 8, 9) is overwritten.
  EXPECT_NEAR(camera.right.x, -1, 1e-15);
  EXPECT_NEAR(camera.right.y, 0, 1e-15);
  EXPECT_NEAR(camera.right.z, 0, 1e-15);
  ExpectNear4(out, -1, 0.9998, -1, 0);
}

TEST_F(CameraStages, CopyVector) {
  Vec3F a(1, 2, 3), b;
  camera.CopyVector(a, b);
  EXPECT_EQ(b.x, 1.0);
  EXPECT_EQ(b.z, 3.0);
  // Source and target may be the same vector.
  camera.CopyVector(a, a);
  EXPECT_EQ(a.y, 2.0);
}

}  // namespace
