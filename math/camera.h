// Camera: maps world-space points to back-buffer pixels and a depth for
// sorting, through an eye point (`from`), a target (`to`) and an up hint.
//
// The camera keeps three 4 x 4 matrices current: `view` (world to camera),
// `projection` (camera to clip) and `viewProjection` (their product). Every
// setter recomputes at once what depends on the value it changed. Camera
// coordinates are x along `right`, y along the true up, z along `direction`
// (into the screen).
#pragma once

#include <cstdint>

#include "math/matrix.h"
#include "math/vector.h"

class Camera {
 public:
  int32_t customProjection;  // nonzero: `projection` is the user's, never rebuilt
  Vec3F from;                // eye position
  Vec3F to;                  // target point
  Vec3F direction;           // unit vector from `from` toward `to`
  Vec3F up;                  // up hint, stored unchanged
  Vec3F right;               // direction x true up
  MatrixF view;              // world -> camera
  double nearZ;              // near distance
  double farZ;               // also the threshold of the depth sign rule in Project
  double viewSize;           // x and y are scaled by nearZ / viewSize
  MatrixF projection;        // camera -> clip
  MatrixF viewProjection;    // view x projection
  int32_t x1, y1;            // viewport corners in pixels
  int32_t x2, y2;            // viewport corners in pixels
  int32_t width, height;     // x2 - x1, y2 - y1
  int32_t centerX, centerY;  // x1 + (width >> 1), y1 + (height >> 1)

  // Eye (-150, -150, 40) looking at the origin with up (0, 0, 1), near 1,
  // far 5000, view size 1, viewport (0, 0, 800, 600).
  Camera();

  void SetFrom(const Vec3F& p);  // Moves the eye to p and rebuilds the matrices.
  void SetTo(const Vec3F& p);    // Moves the target to p and rebuilds the matrices.
  void SetUp(const Vec3F& v);    // Sets the up hint and rebuilds the matrices.
  // Places the eye around `to`: orbit.x is the yaw and orbit.y the pitch in
  // degrees, orbit.z the distance. Yaw 0 puts the eye on the -y side of the
  // target, positive yaw moves it toward -x, positive pitch raises it.
  void SetOrbit(const Vec3F& orbit);
  void SetNear(double d);
  void SetFar(double d);
  void SetViewSize(double s);
  // Nonzero keeps `projection` as it is from now on (it stays the user's to
  // fill); the combined matrix is still rebuilt by the setters.
  void SetCustomProjection(int flag);
  // Puts a projection of the caller's own in place: copies m into
  // `projection`, sets customProjection to 1 and rebuilds `viewProjection`.
  void SetProjection(const MatrixF& m);
  // Stores the corners; changes no matrix. Nothing orders or checks them.
  void SetViewport(int x1, int y1, int x2, int y2);

  // Pixel position and depth of p: (p, 1) x viewProjection = (X, Y, Z, W),
  // screenX = centerX + trunc(width * X / W), screenY = centerY -
  // trunc(width * Y / W), depth = Z, negated when Z > farZ. A zero W lands
  // on the centre; quotients beyond the 32-bit range are clamped.
  void Project(const Vec3F& p, int& screenX, int& screenY, double& depth) const;

  // ---- The projection one stage at a time ----
  // out = (p, 1) x view: camera coordinates, with w = 0.
  Vec4F& WorldToView(const Vec3F& p, Vec4F& out) const;
  // v = v x projection.
  Vec4F& ViewToClip(Vec4F& v) const;
  // out = (p, 0) x viewProjection: p taken as a direction.
  Vec4F& WorldToClip(const Vec3F& p, Vec4F& out) const;
  // out = in.
  void CopyVector(const Vec3F& in, Vec3F& out) const;
  // Pixel position and depth of a clip-space vector, x scaled by the
  // viewport's width and y by its height; depth = v.z / v.w. A zero v.w
  // lands on the centre.
  void ClipToScreen(const Vec4F& v, int& screenX, int& screenY, double& depth) const;
  // World-space direction (not normalised, w = 0) through the view-plane
  // point (p.x, p.y). Sets p.z to nearZ and recomputes `right` from `up` and
  // `direction`; no matrix changes.
  void Unproject(Vec3F& p, Vec4F& out);

 private:
  void UpdateDirection();
  void UpdateView();
  void UpdateProjection();
  // Recomputes `right` from `up` and `direction` and returns the true up.
  Vec3F UpdateAxes();
};
