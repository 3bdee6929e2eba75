/*
 * Checks that a camera turns its eye, target, up hint, viewport and projection settings into the
 * right screen position and depth. Hand-worked tests set up a camera, often the 800 x 400 one from
 * OrbitCamera, and read results through ProjectOf or the public fields. Their expected pixels
 * follow from offset = width * scale * side / distance ahead, where the scale is nearZ / viewSize.
 * A randomised test recomputes that formula independently, and the last test counts live matrix
 * blocks across thousands of setter calls.
 */
#include "math/camera.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <limits>
#include <vector>

#include "math/matrix_internal.h"
#include "tests/math/math_test_support.h"
#include "tests/support/test_support.h"

namespace {

// Gathers the three outputs of Project so that a test can use them in one expression. Screen y
// grows downward, so a point above the target has the smaller y.
struct Projected {
  int x, y;
  double depth;
};

Projected ProjectOf(const Camera& camera, const Vec3F& p) {
  Projected r{};
  camera.Project(p, r.x, r.y, r.depth);
  return r;
}

// Takes a copy, so a snapshot made before a setter call survives the matrix being rebuilt. The
// matrix must own a block, as data is read unchecked.
std::vector<double> Elements(const MatrixF& m) {
  return std::vector<double>(m.data, m.data + m.count);
}

// A tolerance of 0 demands equal values, although 0 and -0 still match; a NaN fails at any
// tolerance.
void ExpectNearVec(const Vec3F& v, double x, double y, double z, double tolerance) {
  EXPECT_NEAR(v.x, x, tolerance);
  EXPECT_NEAR(v.y, y, tolerance);
  EXPECT_NEAR(v.z, z, tolerance);
}

// The demo's setting: viewport 800 x 400 around a target at the origin.
Camera OrbitCamera(double yaw, double pitch, double distance) {
  Camera camera;
  camera.SetViewport(0, 0, 800, 400);
  // The vector carries yaw and pitch in degrees, then the distance. The eye lands at target +
  // distance * (-sin yaw cos pitch, -cos yaw cos pitch, sin pitch), so (0, 0, 100) gives (0, -100,
  // 0).
  camera.SetOrbit(Vec3F(yaw, pitch, distance));
  return camera;
}

using CameraTest = MathLogTest;

TEST_F(CameraTest, ConstructionState) {
  Camera camera;
  ExpectNearVec(camera.from, -150, -150, 40, 0);
  ExpectNearVec(camera.to, 0, 0, 0, 0);
  ExpectNearVec(camera.up, 0, 0, 1, 0);
  // This is (150, 150, -40) divided by its length, sqrt(46600) = 215.87; 5e-8 is half a unit in
  // the last digit written.
  ExpectNearVec(camera.direction, 0.6948616, 0.6948616, -0.1852964, 5e-8);
  ExpectNearVec(camera.right, 0.7071068, -0.7071068, 0, 5e-8);
  EXPECT_EQ(camera.nearZ, 1.0);
  EXPECT_EQ(camera.farZ, 5000.0);
  EXPECT_EQ(camera.viewSize, 1.0);
  EXPECT_EQ(camera.customProjection, 0);
  const int viewport[] = {camera.x1,    camera.y1,     camera.x2,      camera.y2,
                          camera.width, camera.height, camera.centerX, camera.centerY};
  EXPECT_EQ(std::vector<int>(std::begin(viewport), std::end(viewport)),
            (std::vector<int>{0, 0, 800, 600, 800, 600, 400, 300}));
  for (const MatrixF* m : {&camera.view, &camera.projection, &camera.viewProjection}) {
    EXPECT_EQ(m->rows, 4);
    EXPECT_EQ(m->cols, 4);
  }
  // In storage order: nearZ / viewSize at (0, 0) and (1, 1), farZ / (farZ - nearZ) at (2, 2), 1 at
  // (2, 3), and -nearZ times that quotient at (3, 2).
  EXPECT_EQ(Elements(camera.projection),
            (std::vector<double>{1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 5000.0 / 4999, 1, 0, 0,
                                 -5000.0 / 4999, 0}));
  // The eye looks at the target: it projects to the centre.
  Projected target = ProjectOf(camera, Vec3F(0, 0, 0));
  EXPECT_EQ(target.x, 400);
  EXPECT_EQ(target.y, 300);
  // Matrices report bad indices and failed allocations to the log, so an empty log shows that
  // neither happened.
  EXPECT_EQ(Log(), "");
}

TEST_F(CameraTest, OrbitAtZeroPitch) {
  Camera camera = OrbitCamera(0, 0, 100);
  ExpectNearVec(camera.from, 0, -100, 0, 1e-12);
  ExpectNearVec(camera.direction, 0, 1, 0, 1e-12);
  ExpectNearVec(camera.right, 1, 0, 0, 1e-12);
  ExpectNearVec(camera.to, 0, 0, 0, 0);
  ExpectNearVec(camera.up, 0, 0, 1, 0);

  struct Case {
    Vec3F p;
    int x, y;
    double depth;
  };
  // The eye is 100 away and the scale is 1, so 10 units to the right give 800 * 10 / 100 = 80
  // pixels and x = 480, while 10 units up give y = 200 - 80 = 120. Depth is the distance ahead
  // times farZ / (farZ - nearZ); the projection's constant at (3, 2) does not enter.
  const Case cases[] = {
      {Vec3F(10, 0, 0), 480, 200, 100 * 5000.0 / 4999},
      {Vec3F(0, 0, 10), 400, 120, 100 * 5000.0 / 4999},
      {Vec3F(-10, 0, -10), 320, 280, 100 * 5000.0 / 4999},
      {Vec3F(0.7, 0, 0), 405, 200, 100 * 5000.0 / 4999},     // 5.6 truncates to 5
      {Vec3F(-0.7, 0, 0), 395, 200, 100 * 5000.0 / 4999},    // -5.6 truncates to -5
      {Vec3F(0, 4900, 0), 400, 200, -5000 * 5000.0 / 4999},  // beyond farZ: negated
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.p.x << ", " << c.p.y << ", " << c.p.z << ")");
    Projected r = ProjectOf(camera, c.p);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
    EXPECT_NEAR(r.depth, c.depth, 1e-9 * std::fabs(c.depth));
  }
  EXPECT_NEAR(ProjectOf(camera, Vec3F(0, 4900, 0)).depth, -5001.0002, 1e-4);
}

TEST_F(CameraTest, OrbitAtThirtyDegreesPitch) {
  Camera camera = OrbitCamera(0, 30, 100);
  ExpectNearVec(camera.from, 0, -86.6025458, 49.9999906, 5e-8);
  EXPECT_NEAR(camera.from.z / 100, 0.4999999057, 1e-10);  // the factor is slightly below pi/180

  Projected origin = ProjectOf(camera, Vec3F(0, 0, 0));
  EXPECT_EQ(origin.x, 400);
  EXPECT_EQ(origin.y, 200);
  EXPECT_NEAR(origin.depth, 100.02, 1e-4);
  // The corner lies 12 to the right, 12 * (0.5 + 0.866) = 16.39 up and 100 + 12 * (0.866 - 0.5) =
  // 104.39 ahead. The offsets 91.96 and 125.6 are cut to 91 and 125, giving (491, 75).
  Projected corner = ProjectOf(camera, Vec3F(12, 12, 12));
  EXPECT_EQ(corner.x, 491);
  EXPECT_EQ(corner.y, 75);
  // The distance ahead is now 95.61, so the offsets grow to -100.4 and -137.2; cutting toward zero
  // gives 400 - 100 and 200 + 137.
  Projected opposite = ProjectOf(camera, Vec3F(-12, -12, -12));
  EXPECT_EQ(opposite.x, 300);
  EXPECT_EQ(opposite.y, 337);
}

TEST_F(CameraTest, OrbitDirections) {
  // Positive yaw moves the eye toward -x; positive pitch raises it.
  Camera camera = OrbitCamera(90, 0, 10);
  // The tolerance is wider because 90 degrees times the slightly small factor misses a quarter
  // turn by about 3.3e-7 radians, leaving some 3e-6 units in y.
  ExpectNearVec(camera.from, -10, 0, 0, 1e-4);
  camera.SetOrbit(Vec3F(0, 90, 10));
  ExpectNearVec(camera.from, 0, 0, 10, 1e-4);
  camera.SetTo(Vec3F(1, 2, 3));
  // SetOrbit swings around the current target, so the target must be set first: (1, 2, 3) + (0,
  // -5, 0) = (1, -3, 3).
  camera.SetOrbit(Vec3F(0, 0, 5));
  ExpectNearVec(camera.from, 1, -3, 3, 1e-12);
  ExpectNearVec(camera.to, 1, 2, 3, 0);
}

TEST_F(CameraTest, DepthSignRuleIsStrictlyBeyondFarZ) {
  // With nearZ 0 the depth column is exactly the view's z, so Z can hit farZ.
  Camera camera = OrbitCamera(0, 0, 100);
  camera.SetNear(0.0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(0, 4900, 0)).depth, 5000.0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(0, 4901, 0)).depth, -5001.0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(0, 4899, 0)).depth, 4999.0);
}

TEST_F(CameraTest, ViewportCentres) {
  struct Case {
    int x1, y1, x2, y2;
    int width, height, centerX, centerY;
  };
  // A centre is the start plus the span shifted right by one: -5 >> 1 is -3, so 10 - 3 = 7, where
  // truncating division would give 8. In the last row the width 2^32 - 1 wraps to -1 and the
  // height 2^31 to INT_MIN; the centres INT_MIN - 1 and INT_MIN - 2^30 then wrap to INT_MAX and
  // 2^30.
  const Case cases[] = {
      {0, 0, 800, 400, 800, 400, 400, 200},
      {0, 0, 801, 401, 801, 401, 400, 200},
      {10, 10, 5, 5, -5, -5, 7, 7},  // negative spans halve to their floor
      {-100, 50, 100, 51, 200, 1, 0, 50},
      // Spans and centres beyond 32 bits wrap instead of overflowing.
      {INT_MIN, INT_MIN, INT_MAX, 0, -1, INT_MIN, INT_MAX, 1 << 30},
  };
  Camera camera;
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.x1 << ", " << c.y1 << ", " << c.x2 << ", " << c.y2);
    camera.SetViewport(c.x1, c.y1, c.x2, c.y2);
    const int got[] = {camera.x1,    camera.y1,     camera.x2,      camera.y2,
                       camera.width, camera.height, camera.centerX, camera.centerY};
    const int want[] = {c.x1, c.y1, c.x2, c.y2, c.width, c.height, c.centerX, c.centerY};
    EXPECT_EQ(std::vector<int>(got, got + 8), std::vector<int>(want, want + 8));
  }
}

TEST_F(CameraTest, ViewportChangesNoMatrix) {
  Camera camera = OrbitCamera(0, 0, 100);
  const std::vector<double> before = Elements(camera.viewProjection);
  camera.SetViewport(100, 50, 500, 250);  // width 400, centre (300, 150)
  EXPECT_EQ(Elements(camera.viewProjection), before);
  Projected r = ProjectOf(camera, Vec3F(10, 0, 10));
  EXPECT_EQ(r.x, 340);  // 300 + 400 * 10 / 100
  EXPECT_EQ(r.y, 110);  // 150 - 400 * 10 / 100: y is scaled by the width too
}

// Each step starts from the state the previous one left, so moving or removing a step changes the
// values expected after it.
TEST_F(CameraTest, SettersRecomputeWhatDependsOnThem) {
  Camera camera = OrbitCamera(0, 0, 100);
  camera.SetFrom(Vec3F(0, -50, 0));
  ExpectNearVec(camera.direction, 0, 1, 0, 0);
  EXPECT_NEAR(ProjectOf(camera, Vec3F(0, 0, 0)).depth, 50 * 5000.0 / 4999, 1e-9);

  camera.SetTo(Vec3F(50, -50, 0));
  // The eye stays at (0, -50, 0) when the target moves. Right is direction cross up: (1, 0, 0) x
  // (0, 0, 1) = (0, -1, 0).
  ExpectNearVec(camera.direction, 1, 0, 0, 0);
  ExpectNearVec(camera.right, 0, -1, 0, 0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(100, -50, 0)).x, 400);

  camera.SetUp(Vec3F(0, 0, -1));
  ExpectNearVec(camera.right, 0, 1, 0, 0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(100, -50, 10)).y, 280);  // up is now -z

  // Doubling viewSize halves the scale, so the 80-pixel offset of the same point shrinks to 40.
  camera.SetViewSize(2.0);
  EXPECT_EQ(camera.projection(0, 0), 0.5);
  EXPECT_EQ(ProjectOf(camera, Vec3F(100, -50, 10)).y, 240);

  camera.SetNear(10.0);
  camera.SetFar(1010.0);
  // The scale is 10 / 2 = 5, the depth factor 1010 / (1010 - 10) = 1.01, and the constant -10 *
  // 1.01 = -10.1.
  EXPECT_EQ(camera.projection(1, 1), 5.0);
  EXPECT_EQ(camera.projection(2, 2), 1.01);
  EXPECT_EQ(camera.projection(3, 2), -10.1);
  EXPECT_NEAR(ProjectOf(camera, Vec3F(100, -50, 0)).depth, 101.0, 1e-12);
  EXPECT_EQ(Log(), "");
}

TEST_F(CameraTest, CustomProjectionIsKeptButStillCombined) {
  Camera camera = OrbitCamera(0, 0, 100);
  camera.SetCustomProjection(1);
  // Writing an element directly leaves viewProjection stale; the SetNear call below is what
  // combines the edited projection with the view.
  camera.projection(0, 0) = 3.0;
  camera.SetNear(2.0);
  EXPECT_EQ(camera.projection(0, 0), 3.0);
  EXPECT_EQ(camera.projection(2, 2), 5000.0 / 4999);     // not rebuilt for nearZ 2
  EXPECT_EQ(ProjectOf(camera, Vec3F(10, 0, 0)).x, 640);  // 400 + 800 * 30 / 100

  MatrixF mine(4, 4);
  mine(0, 0) = mine(1, 1) = 2.0;
  mine(2, 2) = mine(2, 3) = 1.0;
  // The flag is cleared first, so the check below proves that SetProjection sets it. With a scale
  // of 2 the offsets become 800 * 20 / 100 = 160.
  camera.SetCustomProjection(0);
  camera.SetProjection(mine);
  EXPECT_EQ(camera.customProjection, 1);
  Projected r = ProjectOf(camera, Vec3F(10, 0, 10));
  EXPECT_EQ(r.x, 560);
  EXPECT_EQ(r.y, 40);
  EXPECT_EQ(r.depth, 100.0);

  // A projection of another shape cannot make Project read past a block.
  MatrixF odd(4, 2);
  camera.SetProjection(odd);
  r = ProjectOf(camera, Vec3F(10, 0, 10));
  EXPECT_EQ(r.x, 400);
  EXPECT_EQ(r.y, 200);
}

TEST_F(CameraTest, DegenerateAxesLandOnTheCentre) {
  Camera camera = OrbitCamera(0, 0, 100);
  camera.SetUp(Vec3F(0, 5, 0));  // parallel to the direction
  // The up hint has no part perpendicular to the direction, so both side axes collapse to zero and
  // the offsets vanish wherever the point lies.
  ExpectNearVec(camera.right, 0, 0, 0, 0);
  EXPECT_EQ(camera.up.y, 5.0);  // the hint is stored unchanged
  for (const Vec3F& p : {Vec3F(10, 0, 0), Vec3F(-30, 20, 40), Vec3F(0, 0, 10)}) {
    Projected r = ProjectOf(camera, p);
    EXPECT_EQ(r.x, 400);
    EXPECT_EQ(r.y, 200);
  }

  camera.SetUp(Vec3F(0, 0, 1));
  camera.SetFrom(Vec3F(0, 0, 0));  // from == to: no direction at all
  // Normalising a zero difference leaves it zero instead of dividing by 0, so the distance ahead,
  // and with it the depth, is 0.
  ExpectNearVec(camera.direction, 0, 0, 0, 0);
  Projected r = ProjectOf(camera, Vec3F(10, 20, 30));
  EXPECT_EQ(r.x, 400);
  EXPECT_EQ(r.y, 200);
  EXPECT_EQ(r.depth, 0.0);
}

TEST_F(CameraTest, PointsInTheEyePlaneAndBehindTheEye) {
  Camera camera = OrbitCamera(0, 0, 100);
  // Dividing by a zero distance ahead has no usable result, so the centre is expected instead.
  Projected plane = ProjectOf(camera, Vec3F(10, -100, 5));  // cz = 0
  EXPECT_EQ(plane.x, 400);
  EXPECT_EQ(plane.y, 200);
  EXPECT_EQ(plane.depth, 0.0);

  // Points behind the eye are still projected, with both offsets mirrored by the negative divisor.
  // A negative depth therefore means either behind the eye or beyond farZ.
  Projected behind = ProjectOf(camera, Vec3F(10, -200, 10));  // cz = -100
  EXPECT_EQ(behind.x, 320);                                   // mirror of 480
  EXPECT_EQ(behind.y, 280);                                   // mirror of 120
  EXPECT_NEAR(behind.depth, -100 * 5000.0 / 4999, 1e-9);
}

TEST_F(CameraTest, QuotientsBeyondThirtyTwoBitsDoNotFault) {
  Camera camera = OrbitCamera(0, 0, 100);
  const double huge = std::numeric_limits<double>::max();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  struct Case {
    Vec3F p;
    int x, y;
  };
  // In the first row 800 * 1000 / 1e-9 = 8e14 clamps to INT_MAX, and adding 400 saturates there
  // again. In the second, 200 - INT_MIN is too large and is held at INT_MAX. A NaN reaches both
  // quotients, since NaN * 0 is NaN, and each offset then counts as 0.
  const Case cases[] = {
      // Just in front of the eye: the offsets clamp to the 32-bit range.
      {Vec3F(1000, -100 + 1e-9, 1000), INT_MAX, 200 - INT_MAX},
      {Vec3F(-1000, -100 + 1e-9, -1000), 400 + INT_MIN, INT_MAX},
      {Vec3F(huge, 0, -huge), INT_MAX, INT_MAX},  // width * X overflows to infinity
      {Vec3F(nan, 0, 0), 400, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.p.x << ", " << c.p.y << ", " << c.p.z);
    Projected r = ProjectOf(camera, c.p);
    EXPECT_EQ(r.x, c.x);
    EXPECT_EQ(r.y, c.y);
  }
  // Nor does the centre plus a clamped offset.
  camera.SetViewport(INT_MAX - 10, 0, INT_MAX, 0);
  EXPECT_EQ(ProjectOf(camera, Vec3F(1000, -100 + 1e-9, 0)).x, INT_MAX);
}

// Closed form: q = p - from; cx = q.right, cy = q.U, cz = q.direction;
// screenX = centerX + trunc(width s cx / cz), screenY = centerY - trunc(width
// s cy / cz), depth = cz far / (far - near), negated beyond far. Computed here
// from the orbit itself, in long double.
TEST(CameraClosedForm, ProjectAgreesOnRandomPointsAndOrbits) {
  using L = long double;
  testing_support::SeededRandom random(2024);
  // The same factor slightly below pi/180 that the camera uses; the exact one would differ by
  // about 2.6e-6 radians at 720 degrees.
  const L k = 0.01745328888888889L;
  int checked = 0;
  for (int round = 0; round < 4000; ++round) {
    // Pitch stops at 85 degrees so that the direction is never parallel to the up hint. Points lie
    // within 40 * sqrt(3) = 69.3 of the target and the eye at least 100 from it, so the distance
    // ahead stays positive.
    const double yaw = random.Real(-720, 720), pitch = random.Real(-85, 85);
    const double distance = random.Real(100, 7000);
    const Vec3F target(random.Real(-50, 50), random.Real(-50, 50), random.Real(-50, 50));
    const int vx1 = random.Int(-500, 500), vy1 = random.Int(-500, 500);
    const int vx2 = vx1 + random.Int(-100, 2000), vy2 = vy1 + random.Int(-100, 2000);
    const double nearZ = random.Real(0.1, 10), farZ = random.Real(1000, 9000);
    const double viewSize = random.Real(0.2, 5);
    const Vec3F p(target.x + random.Real(-40, 40), target.y + random.Real(-40, 40),
                  target.z + random.Real(-40, 40));

    Camera camera;
    camera.SetTo(target);
    camera.SetNear(nearZ);
    camera.SetFar(farZ);
    camera.SetViewSize(viewSize);
    camera.SetViewport(vx1, vy1, vx2, vy2);
    // The orbit comes after SetTo because it places the eye relative to the target; SetTo alone
    // would not move the eye.
    camera.SetOrbit(Vec3F(yaw, pitch, distance));
    Projected got = ProjectOf(camera, p);

    const L cp = std::cos(pitch * k), sp = std::sin(pitch * k);
    const L cyaw = std::cos(yaw * k), syaw = std::sin(yaw * k);
    const L from[3] = {target.x - syaw * cp * distance, target.y - cyaw * cp * distance,
                       sp * distance + target.z};
    L d[3] = {target.x - from[0], target.y - from[1], target.z - from[2]};
    const L dl = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    for (L& c : d) c /= dl;
    // u is the up hint minus its part along d. Once both have unit length and are perpendicular, d
    // x u is a unit vector pointing right and needs no normalising.
    const L t = d[2];  // d . (0, 0, 1)
    L u[3] = {-d[0] * t, -d[1] * t, 1 - d[2] * t};
    const L ul = std::sqrt(u[0] * u[0] + u[1] * u[1] + u[2] * u[2]);
    for (L& c : u) c /= ul;
    const L r[3] = {d[1] * u[2] - d[2] * u[1], d[2] * u[0] - d[0] * u[2],
                    d[0] * u[1] - d[1] * u[0]};
    const L q[3] = {p.x - from[0], p.y - from[1], p.z - from[2]};
    const L cx = q[0] * r[0] + q[1] * r[1] + q[2] * r[2];
    const L cy = q[0] * u[0] + q[1] * u[1] + q[2] * u[2];
    const L cz = q[0] * d[0] + q[1] * d[1] + q[2] * d[2];
    const L s = static_cast<L>(nearZ) / viewSize;
    const int width = vx2 - vx1, height = vy2 - vy1;
    const L qx = width * s * cx / cz, qy = width * s * cy / cz;
    L depth = cz * farZ / (static_cast<L>(farZ) - nearZ);

    // Quotients within rounding of an integer, or depths within rounding of
    // farZ, may fall either way; they are skipped.
    auto nearInteger = [](L v) {
      // The margin grows with the value: at 1000 pixels, quotients within about 1e-4 of an integer
      // are skipped.
      return std::fabs(v - std::round(v)) < 1e-7L * (1 + std::fabs(v));
    };
    if (nearInteger(qx) || nearInteger(qy) || std::fabs(depth - farZ) < 1e-6L * farZ) continue;
    if (depth > farZ) depth = -depth;
    ++checked;

    SCOPED_TRACE(testing::Message() << "round " << round);
    // The shift rounds a negative span down while trunc cuts toward zero, so the two cannot be
    // merged into one rounding.
    ASSERT_EQ(got.x, vx1 + (width >> 1) + static_cast<long long>(std::trunc(qx)));
    ASSERT_EQ(got.y, vy1 + (height >> 1) - static_cast<long long>(std::trunc(qy)));
    ASSERT_NEAR(got.depth, static_cast<double>(depth),
                1e-9 * std::fabs(static_cast<double>(depth)));
  }
  // Keeps the skip rule from hollowing out the test: at most 99 of the 4000 rounds may be skipped.
  EXPECT_GT(checked, 3900);
}

// Every setter rebuilds matrices into new blocks; many frames of them must
// leave exactly the camera's three blocks alive (the sanitizer build and the
// valgrind run also check this at exit).
TEST(CameraLeaks, ManyFramesOfSetterCallsReleaseEveryBlock) {
  // Taken before the camera exists, so that blocks already alive do not count against it.
  const int64_t baseline = matrix_internal::LiveBlocks();
  {
    Camera camera;
    EXPECT_EQ(matrix_internal::LiveBlocks(), baseline + 3);
    camera.SetViewport(0, 0, 800, 400);
    MatrixF mine(4, 4);
    for (int frame = 0; frame < 3000; ++frame) {
      camera.SetOrbit(Vec3F(frame, 30, 100));
      camera.SetFrom(Vec3F(frame, -100, 20));
      camera.SetTo(Vec3F(0, frame, 0));
      camera.SetUp(Vec3F(0, 0, 1));
      camera.SetNear(1.0 + frame % 3);
      camera.SetFar(5000.0 + frame);
      camera.SetViewSize(1.0 + frame % 2);
      if (frame % 100 == 0) {
        camera.SetProjection(mine);
        // SetProjection switches the custom flag on; clearing it lets later setter calls rebuild
        // the projection again.
        camera.SetCustomProjection(0);
      }
      Vec3F p(1, 2, 3);
      Vec4F out;
      camera.Unproject(p, out);
      int x, y;
      double depth;
      camera.Project(Vec3F(frame % 7, 4, 12), x, y, depth);
      if (frame % 500 == 0) {
        // The camera owns three blocks and mine the fourth.
        ASSERT_EQ(matrix_internal::LiveBlocks(), baseline + 4);
      }
    }
  }
  EXPECT_EQ(matrix_internal::LiveBlocks(), baseline);
}

}  // namespace
