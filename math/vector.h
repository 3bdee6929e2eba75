// Vec3F and Vec4F: small vectors of doubles. Every operation works in place
// and returns the vector, so calls chain. Both multiply a 4 x 4 MatrixF as a
// row vector on its left (v x M).
#pragma once

class MatrixF;

class Vec3F {
 public:
  double x;  // first component
  double y;  // second component
  double z;  // third component

  Vec3F() : x(0.0), y(0.0), z(0.0) {}                        // The zero vector.
  Vec3F(double x, double y, double z) : x(x), y(y), z(z) {}  // The vector (x, y, z).

  // Sets all three components.
  Vec3F& Set(double nx, double ny, double nz) {
    x = nx, y = ny, z = nz;
    return *this;
  }
  // Subtracts o component by component.
  Vec3F& operator-=(const Vec3F& o) {
    x -= o.x, y -= o.y, z -= o.z;
    return *this;
  }
  // Scales by s.
  Vec3F& operator*=(double s) {
    x *= s, y *= s, z *= s;
    return *this;
  }
  // this = this x o (the receiver is the left operand).
  Vec3F& Cross(const Vec3F& o);
  // Divides by the length; a vector whose squared length is 0 (or not a
  // number) is left unchanged.
  Vec3F& Normalize();
  // Point transform: (x, y, z, 1) x M, keeping the first three components.
  // The fourth column is not read and nothing is divided by a w.
  Vec3F& operator*=(const MatrixF& m);
};

class Vec4F {
 public:
  double x;  // first component
  double y;  // second component
  double z;  // third component
  double w;  // fourth component

  Vec4F() : x(0.0), y(0.0), z(0.0), w(0.0) {}  // The zero vector.
  // The vector (x, y, z, w).
  Vec4F(double x, double y, double z, double w) : x(x), y(y), z(z), w(w) {}

  // Copies x, y, z and sets w to 0.
  Vec4F& operator=(const Vec3F& v) {
    x = v.x, y = v.y, z = v.z, w = 0.0;
    return *this;
  }
  // Full transform: (x, y, z, w) x M.
  Vec4F& operator*=(const MatrixF& m);
};
