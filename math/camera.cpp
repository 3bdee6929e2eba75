/*
 * Turns an eye, a target, an up hint and a viewport into matrices, and uses those to carry world
 * points to pixels. The setters for the eye and target run UpdateDirection before UpdateView,
 * because the view is built from `direction`. UpdateView and UpdateProjection both end by
 * multiplying view by projection, so either can run alone and leave viewProjection current.
 * Project applies the combined matrix and the viewport in one pass, while Unproject rebuilds the
 * axes and works backwards without the stored matrices.
 */
#include "math/camera.h"

#include <cmath>

#include "math/matrix_internal.h"

namespace {

// Degrees to radians: the double nearest 3.141592 / 180, slightly below pi / 180.
constexpr double kDegreesToRadians = 0.01745328888888889;

// trunc(numerator / denominator) for a pixel offset. A zero denominator or a
// quotient that is not a number gives 0; quotients beyond the 32-bit range
// are clamped to it.
int64_t TruncatedQuotient(double numerator, double denominator) {
  if (denominator == 0.0) return 0;
  const double q = numerator / denominator;
  if (std::isnan(q)) return 0;
  // Both limits must be tested before the cast, since converting a double outside the integer's
  // range is undefined. Infinities are caught here too.
  if (q >= 2147483647.0) return INT32_MAX;
  if (q <= -2147483648.0) return INT32_MIN;
  return static_cast<int64_t>(q);
}

// Brings a centre plus a clamped quotient back to 32 bits: 400 + 2147483647 is 2147484047, which
// becomes 2147483647.
int32_t ClampTo32(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<int32_t>(v);
}

}  // namespace

// ---- Construction ----------------------------------------------------------------

Camera::Camera()
    : customProjection(0),
      view(0, 0),
      nearZ(0.0),
      farZ(0.0),
      viewSize(0.0),
      projection(0, 0),
      viewProjection(0, 0),
      x1(0),
      y1(0),
      x2(0),
      y2(0),
      width(0),
      height(0),
      centerX(0),
      centerY(0) {
  view.Size(4, 4);
  projection.Size(4, 4);
  nearZ = 1.0;
  farZ = 5000.0;
  viewSize = 1.0;
  customProjection = 0;
  // The view is still all zeros here, so viewProjection is too; the setters below fill it. Only at
  // SetUp are eye, target and up all in place, which makes that rebuild the one that lasts.
  UpdateProjection();
  SetFrom(Vec3F(-150.0, -150.0, 40.0));
  SetTo(Vec3F(0.0, 0.0, 0.0));
  SetUp(Vec3F(0.0, 0.0, 1.0));
  SetViewport(0, 0, 800, 600);
}

// ---- Setters ---------------------------------------------------------------------

void Camera::SetFrom(const Vec3F& p) {
  from = p;
  UpdateDirection();
  UpdateView();
}

void Camera::SetTo(const Vec3F& p) {
  to = p;
  UpdateDirection();
  UpdateView();
}

void Camera::SetUp(const Vec3F& v) {
  up = v;
  UpdateView();
}

void Camera::SetOrbit(const Vec3F& orbit) {
  const double yaw = orbit.x * kDegreesToRadians;
  const double pitch = orbit.y * kDegreesToRadians;
  const double distance = orbit.z;
  // With the target at the origin and distance 10, yaw 0 and pitch 0 give (0, -10, 0); yaw 90
  // gives about (-10, 0, 0).
  from.x = to.x - (std::sin(yaw) * std::cos(pitch)) * distance;
  from.y = to.y - (std::cos(yaw) * std::cos(pitch)) * distance;
  from.z = std::sin(pitch) * distance + to.z;
  UpdateDirection();
  UpdateView();
}

void Camera::SetNear(double d) {
  nearZ = d;
  UpdateProjection();
}

void Camera::SetFar(double d) {
  farZ = d;
  UpdateProjection();
}

void Camera::SetViewSize(double s) {
  viewSize = s;
  UpdateProjection();
}

void Camera::SetCustomProjection(int flag) {
  // Only the flag changes here. After a return to 0, the built-in projection comes back at the
  // next call of UpdateProjection.
  customProjection = flag;
}

void Camera::SetProjection(const MatrixF& m) {
  projection = m;
  // The flag must be set before UpdateProjection runs, or the rebuild would overwrite the matrix
  // just copied.
  customProjection = 1;
  UpdateProjection();
}

void Camera::SetViewport(int newX1, int newY1, int newX2, int newY2) {
  x1 = newX1;
  y1 = newY1;
  x2 = newX2;
  y2 = newY2;
  // Spans and centres wrap like 32-bit arithmetic instead of overflowing.
  width = static_cast<int32_t>(static_cast<int64_t>(x2) - x1);
  height = static_cast<int32_t>(static_cast<int64_t>(y2) - y1);
  centerX = static_cast<int32_t>(static_cast<int64_t>(x1) + (width >> 1));
  centerY = static_cast<int32_t>(static_cast<int64_t>(y1) + (height >> 1));
}

// ---- Matrix upkeep -----------------------------------------------------------------

void Camera::UpdateDirection() {
  direction = to;
  direction -= from;
  direction.Normalize();
}

// Takes the part of `up` that lies along `direction` out of it, which relies on `direction` having
// unit length. With direction (0, 1, 0) and up (0, 1, 1), t is 1, the true up is (0, 0, 1) and
// right is (1, 0, 0).
Vec3F Camera::UpdateAxes() {
  const double t = (direction.z * up.z + direction.y * up.y) + direction.x * up.x;
  Vec3F along = direction;
  along *= t;
  Vec3F trueUp = up;
  trueUp -= along;
  trueUp.Normalize();
  right = direction;
  right.Cross(trueUp);
  return trueUp;
}

void Camera::UpdateView() {
  MatrixF basis(4, 4);

  for (int32_t i = 0; view.data != nullptr && i < view.count; ++i) view.data[i] = 0.0;
  view(0, 0) = 1.0;
  view(1, 1) = 1.0;
  view(2, 2) = 1.0;
  view(3, 3) = 1.0;
  // Row 3 moves the eye to the origin. This has to come before the rotation below, which turns
  // about the origin.
  view(3, 0) = -from.x;
  view(3, 1) = -from.y;
  view(3, 2) = -from.z;

  const Vec3F trueUp = UpdateAxes();
  basis.SetBasis(right, trueUp, direction);
  // The basis has a zero column 3, so the view gets one too. Row 3 of the projection therefore
  // adds nothing to viewProjection.
  view *= basis;

  viewProjection = view;
  viewProjection *= projection;
}

void Camera::UpdateProjection() {
  if (customProjection == 0) {
    for (int32_t i = 0; projection.data != nullptr && i < projection.count; ++i) {
      projection.data[i] = 0.0;
    }
    projection(0, 0) = nearZ / viewSize;
    projection(1, 1) = nearZ / viewSize;
    // With near 1 and far 5000, rows 2 and 3 take a vector with w = 1 from z 1 to 0 and from z
    // 5000 to 5000. Element (2, 3) copies z into W for the perspective divide.
    projection(2, 2) = farZ / (farZ - nearZ);
    projection(3, 2) = -(nearZ * farZ) / (farZ - nearZ);
    projection(2, 3) = 1.0;
  }
  viewProjection = view;
  viewProjection *= projection;
}

// ---- Projection ----------------------------------------------------------------------

void Camera::Project(const Vec3F& p, int& screenX, int& screenY, double& depth) const {
  // The setters keep viewProjection 4 x 4; anything else (a user's own
  // projection of another shape) is read padded with zeros.
  double scratch[16];
  const double* M = matrix_internal::Block4x4(viewProjection, scratch);

  const double X = ((p.x * M[0] + p.y * M[4]) + p.z * M[8]) + M[12];
  const double Y = ((p.x * M[1] + p.y * M[5]) + p.z * M[9]) + M[13];
  const double Z = ((p.x * M[2] + p.y * M[6]) + p.z * M[10]) + M[14];
  const double W = ((p.x * M[3] + p.y * M[7]) + p.z * M[11]) + M[15];

  const double w = static_cast<double>(width);
  // Both axes use the width, so the scale is equal in x and y whatever the height. In the default
  // viewport, X / W = 0.25 gives 400 + 200 = 600.
  screenX = ClampTo32(centerX + TruncatedQuotient(w * X, W));
  screenY = ClampTo32(centerY - TruncatedQuotient(w * Y, W));
  depth = Z > farZ ? -Z : Z;
}

// ---- Stages --------------------------------------------------------------------------

Vec4F& Camera::WorldToView(const Vec3F& p, Vec4F& out) const {
  out = Vec4F(p.x, p.y, p.z, 1.0);
  out *= view;
  return out;
}

Vec4F& Camera::ViewToClip(Vec4F& v) const {
  v *= projection;
  return v;
}

Vec4F& Camera::WorldToClip(const Vec3F& p, Vec4F& out) const {
  // The zero w keeps row 3, the translation, out of the result.
  out = Vec4F(p.x, p.y, p.z, 0.0);
  out *= viewProjection;
  return out;
}

void Camera::CopyVector(const Vec3F& in, Vec3F& out) const {
  out = in;
}

void Camera::ClipToScreen(const Vec4F& v, int& screenX, int& screenY, double& depth) const {
  // Spans are taken afresh in 64 bits because `width` and `height` may have wrapped.
  const int64_t spanX = static_cast<int64_t>(x2) - x1;
  const int64_t spanY = static_cast<int64_t>(y2) - y1;
  // A ratio v.x / v.w of 0.5 reaches the right edge: corners 100 and 300 give 100 + 100 + 100 =
  // 300.
  screenX = ClampTo32(x1 + TruncatedQuotient(static_cast<double>(spanX) * v.x, v.w) + (spanX >> 1));
  screenY = ClampTo32(y1 + (spanY >> 1) - TruncatedQuotient(static_cast<double>(spanY) * v.y, v.w));
  depth = v.z / v.w;
}

void Camera::Unproject(Vec3F& p, Vec4F& out) {
  const Vec3F trueUp = UpdateAxes();

  MatrixF axes(4, 4);
  axes.SetBasis(right, trueUp, direction);
  axes.Transpose();  // rows: right, true up, direction, zero

  MatrixF inverse(4, 4);
  // Undoes the nearZ / viewSize scale: with near 1 and view size 2, x = 3 becomes 6.
  inverse(0, 0) = viewSize / nearZ;
  inverse(1, 1) = viewSize / nearZ;
  inverse(2, 2) = (farZ - nearZ) / farZ;
  inverse(3, 2) = (farZ - nearZ) / (-(farZ * nearZ));
  inverse(2, 3) = 1.0;

  p.z = nearZ;
  out = p;
  out *= inverse;
  // The axes are orthonormal, so their transpose turns camera coordinates back into world ones.
  // Its zero row 3 drops the incoming w.
  out *= axes;
}
