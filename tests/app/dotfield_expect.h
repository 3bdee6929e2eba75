// What Dotfield should show, worked out independently of the library: the
// lattice, the orbiting camera's axes and the projection of a point in closed
// form (camera coordinates divided by depth), the draw order, and the bounds
// that every frame's dots stay inside. Shared by the sim test and the
// screenshot checker of the window test.
#pragma once

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <numeric>
#include <vector>

namespace dotfield_expect {

constexpr int kDots = 343;
constexpr int kWidth = 800;
constexpr int kHeight = 400;
constexpr double kDegree = 0.01745328888888889;
constexpr double kPitch = 30.0;
constexpr double kDistance = 100.0;
constexpr double kNear = 1.0;
constexpr double kFar = 5000.0;

struct V3 {
  double x, y, z;
};
inline V3 Sub(V3 a, V3 b) {
  return {a.x - b.x, a.y - b.y, a.z - b.z};
}
inline V3 Scale(V3 a, double s) {
  return {a.x * s, a.y * s, a.z * s};
}
inline double Dot(V3 a, V3 b) {
  return a.x * b.x + a.y * b.y + a.z * b.z;
}
inline V3 Cross(V3 a, V3 b) {
  return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}
inline V3 Unit(V3 a) {
  double length = std::sqrt(Dot(a, a));
  return length == 0.0 ? a : Scale(a, 1.0 / length);
}

// Dot n of the lattice: n = 49 i + 7 j + k sits at (-12 + 4i, -12 + 4j, -12 + 4k).
inline V3 LatticePoint(int n) {
  return {-12.0 + 4 * (n / 49), -12.0 + 4 * (n / 7 % 7), -12.0 + 4 * (n % 7)};
}

// The camera's eye and axes when it orbits the origin at `yaw` degrees,
// pitch 30 and distance 100, with up (0, 0, 1).
struct View {
  V3 from, direction, trueUp, right;
};
inline View OrbitView(double yaw) {
  const double a = yaw * kDegree, p = kPitch * kDegree;
  View v;
  v.from = {-(std::sin(a) * std::cos(p)) * kDistance, -(std::cos(a) * std::cos(p)) * kDistance,
            std::sin(p) * kDistance};
  v.direction = Unit(Sub({0, 0, 0}, v.from));
  const V3 up{0, 0, 1};
  v.trueUp = Unit(Sub(up, Scale(v.direction, Dot(v.direction, up))));
  v.right = Cross(v.direction, v.trueUp);
  return v;
}

// A projected point: the exact pixel coordinates before truncation, the
// truncated pixel, and the depth used for sorting.
struct Projection {
  double exactX, exactY;
  int x, y;
  double depth;
};
inline Projection Project(const View& v, V3 point) {
  const V3 q = Sub(point, v.from);
  const double cx = Dot(q, v.right), cy = Dot(q, v.trueUp), cz = Dot(q, v.direction);
  const double s = kNear / 1.0;  // near distance over the view size
  const double dx = kWidth * s * cx / cz, dy = kWidth * s * cy / cz;
  Projection r;
  r.exactX = kWidth / 2 + dx;
  r.exactY = kHeight / 2 - dy;
  r.x = kWidth / 2 + static_cast<int>(std::trunc(dx));
  r.y = kHeight / 2 - static_cast<int>(std::trunc(dy));
  r.depth = cz * kFar / (kFar - kNear);
  if (r.depth > kFar) r.depth = -r.depth;
  return r;
}

// True when `pixel` is what truncation toward zero of `offset` from `centre`
// gives, allowing either neighbour when `offset` lies so close to a whole
// number that the library's rounding may land on its other side.
inline bool PixelMatches(int pixel, int centre, double offset, int sign) {
  const double slack = 1e-6;
  const int low = centre + sign * static_cast<int>(std::trunc(offset - slack));
  const int high = centre + sign * static_cast<int>(std::trunc(offset + slack));
  return pixel == low || pixel == high;
}

// Depths closer than this are the same depth (the lattice's distinct depths
// are far apart; equal ones differ at most by rounding).
constexpr double kSameDepth = 1e-9;

// Farthest first; dots of the same depth in increasing number.
inline std::vector<int> DrawOrder(const std::vector<double>& depth) {
  std::vector<int> order(depth.size());
  std::iota(order.begin(), order.end(), 0);
  std::stable_sort(order.begin(), order.end(),
                   [&](int a, int b) { return depth[a] > depth[b] + kSameDepth; });
  return order;
}

// The smallest rectangle (inclusive) holding every pixel that a dot image of
// `imageWidth` x `imageHeight` can cover over yaws 0 .. `lastYaw` degrees.
struct Box {
  int left, top, right, bottom;
};
inline Box LatticeBounds(int lastYaw, int imageWidth, int imageHeight) {
  Box box{kWidth, kHeight, -1, -1};
  for (int yaw = 0; yaw <= lastYaw; ++yaw) {
    const View v = OrbitView(yaw);
    for (int n = 0; n < kDots; ++n) {
      const Projection p = Project(v, LatticePoint(n));
      box.left = std::min(box.left, p.x);
      box.top = std::min(box.top, p.y);
      box.right = std::max(box.right, p.x + imageWidth - 1);
      box.bottom = std::max(box.bottom, p.y + imageHeight - 1);
    }
  }
  return box;
}

}  // namespace dotfield_expect
