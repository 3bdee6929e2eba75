#include "math/vector.h"

#include <cmath>

#include "math/matrix.h"
#include "math/matrix_internal.h"

// The matrix transforms read a 4 x 4 block directly; any other operand is
// read as its elements padded with zeros to 4 x 4, so nothing outside its
// block is touched. The additions run left to right as written.

Vec3F& Vec3F::Cross(const Vec3F& o) {
  // o may be this vector: read both before writing.
  const double ax = x, ay = y, az = z;
  const double bx = o.x, by = o.y, bz = o.z;
  x = ay * bz - az * by;
  y = az * bx - ax * bz;
  z = ax * by - ay * bx;
  return *this;
}

Vec3F& Vec3F::Normalize() {
  const double lengthSquared = (x * x + y * y) + z * z;
  if (lengthSquared == 0.0 || std::isnan(lengthSquared)) return *this;
  const double length = std::sqrt(lengthSquared);
  x /= length;
  y /= length;
  z /= length;
  return *this;
}

Vec3F& Vec3F::operator*=(const MatrixF& m) {
  double scratch[16];
  const double* M = matrix_internal::Block4x4(m, scratch);
  const double ox = x, oy = y, oz = z;
  x = ((ox * M[0] + oy * M[4]) + oz * M[8]) + M[12];
  y = ((ox * M[1] + oy * M[5]) + oz * M[9]) + M[13];
  z = ((ox * M[2] + oy * M[6]) + oz * M[10]) + M[14];
  return *this;
}

Vec4F& Vec4F::operator*=(const MatrixF& m) {
  double scratch[16];
  const double* M = matrix_internal::Block4x4(m, scratch);
  const double ox = x, oy = y, oz = z, ow = w;
  x = ((ox * M[0] + oy * M[4]) + oz * M[8]) + ow * M[12];
  y = ((ox * M[1] + oy * M[5]) + oz * M[9]) + ow * M[13];
  z = ((ox * M[2] + oy * M[6]) + oz * M[10]) + ow * M[14];
  w = ((ox * M[3] + oy * M[7]) + oz * M[11]) + ow * M[15];
  return *this;
}
