#include "math/vector.h"

#include <gtest/gtest.h>

#include <cmath>
#include <limits>

#include "math/matrix.h"
#include "math/matrix_internal.h"

namespace {

void ExpectVec(const Vec3F& v, double x, double y, double z) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
}

void ExpectVec(const Vec4F& v, double x, double y, double z, double w) {
  EXPECT_EQ(v.x, x);
  EXPECT_EQ(v.y, y);
  EXPECT_EQ(v.z, z);
  EXPECT_EQ(v.w, w);
}

// The identity, with row 3 = (5, 6, 7, 1) and, optionally, a column 3 that a
// point transform must ignore.
MatrixF Translation(bool junkInColumn3 = false) {
  MatrixF m(4, 4);
  for (int i = 0; i < 4; ++i) m(i, i) = 1.0;
  m(3, 0) = 5.0, m(3, 1) = 6.0, m(3, 2) = 7.0;
  if (junkInColumn3) m(0, 3) = 11.0, m(1, 3) = -3.0, m(2, 3) = 0.5, m(3, 3) = 8.0;
  return m;
}

TEST(Vec3F, ConstructionSetAndChainedArithmetic) {
  ExpectVec(Vec3F(), 0, 0, 0);
  Vec3F v;
  (v.Set(4, 5, 6) -= Vec3F(1, 1, 1)) *= 2.0;
  ExpectVec(v, 6, 8, 10);
}

TEST(Vec3F, CrossTakesTheReceiverAsTheLeftOperand) {
  ExpectVec(Vec3F(1, 0, 0).Cross(Vec3F(0, 1, 0)), 0, 0, 1);
  ExpectVec(Vec3F(0, 1, 0).Cross(Vec3F(1, 0, 0)), 0, 0, -1);
  ExpectVec(Vec3F(2, 3, 4).Cross(Vec3F(5, 6, 7)), -3, 6, -3);
  Vec3F v(2, -3, 4);
  v.Cross(v);
  ExpectVec(v, 0, 0, 0);
}

TEST(Vec3F, NormalizeDividesByTheLengthUnlessItIsZero) {
  ExpectVec(Vec3F(3, 0, 4).Normalize(), 0.6, 0, 0.8);
  ExpectVec(Vec3F(0, 0, 0).Normalize(), 0, 0, 0);
  ExpectVec(Vec3F(0, -2, 0).Normalize(), 0, -1, 0);
  // No threshold: a tiny vector is normalised as long as its square is not 0.
  ExpectVec(Vec3F(1e-150, 0, 0).Normalize(), 1, 0, 0);
  ExpectVec(Vec3F(1e-170, 0, 0).Normalize(), 1e-170, 0, 0);  // square underflows
  Vec3F nan(std::numeric_limits<double>::quiet_NaN(), 1, 1);
  nan.Normalize();
  EXPECT_TRUE(std::isnan(nan.x));
  EXPECT_EQ(nan.y, 1.0);
}

TEST(Vec3F, PointTransformAddsRowThreeAndIgnoresColumnThree) {
  MatrixF identity(4, 4);
  for (int i = 0; i < 4; ++i) identity(i, i) = 1.0;
  Vec3F v(1.5, -2, 3);
  ExpectVec(v *= identity, 1.5, -2, 3);
  ExpectVec(Vec3F(1, 2, 3) *= Translation(), 6, 8, 10);
  ExpectVec(Vec3F(1, 2, 3) *= Translation(true), 6, 8, 10);
}

TEST(Vec3F, PointTransformAddsInTheOrderWritten) {
  // x' = ((x*M00 + y*M10) + z*M20) + M30 with terms 1e16, 1, -1e16, 1:
  // 1e16 + 1 rounds to 1e16, so the result is 1 (other orders give 0 or 2).
  MatrixF m(4, 4);
  m(0, 0) = 1e16, m(1, 0) = 1.0, m(2, 0) = -1e16, m(3, 0) = 1.0;
  Vec3F v(1, 1, 1);
  v *= m;
  EXPECT_EQ(v.x, 1.0);
}

TEST(Vec4F, AssignmentFromVec3FClearsW) {
  Vec4F v(9, 9, 9, 9);
  v = Vec3F(1, 2, 3);
  ExpectVec(v, 1, 2, 3, 0);
}

TEST(Vec4F, FullTransformScalesRowThreeByW) {
  ExpectVec(Vec4F(1, 2, 3, 2) *= Translation(), 11, 14, 17, 2);
  ExpectVec(Vec4F(1, 2, 3, 0) *= Translation(), 1, 2, 3, 0);
  // Column 3 gives w: ((1*11 + 2*-3) + 3*0.5) + 2*8.
  ExpectVec(Vec4F(1, 2, 3, 2) *= Translation(true), 11, 14, 17, 22.5);
  MatrixF m(4, 4);
  m(0, 3) = 1e16, m(1, 3) = 1.0, m(2, 3) = -1e16, m(3, 3) = 1.0;
  EXPECT_EQ((Vec4F(1, 1, 1, 1) *= m).w, 1.0);
}

TEST(VectorTransforms, OperandsOtherThanFourByFourReadOnlyTheirOwnElements) {
  // A 3 x 3 block is read as the top-left of a zero 4 x 4 matrix; the
  // sanitizer build would catch a read past its nine elements.
  MatrixF rotation(3, 3);
  rotation(0, 1) = 1.0, rotation(1, 0) = -1.0, rotation(2, 2) = 1.0;
  ExpectVec(Vec3F(1, 2, 3) *= rotation, -2, 1, 3);
  ExpectVec(Vec4F(1, 2, 3, 4) *= rotation, -2, 1, 3, 0);

  MatrixF wide(2, 8);
  for (int i = 0; i < 16; ++i) wide.data[i] = 1.0;
  ExpectVec(Vec3F(1, 2, 3) *= wide, 3, 3, 3);

  matrix_internal::FailAllocationsAfter(0);
  MatrixF empty(4, 4);
  matrix_internal::FailAllocationsAfter(-1);
  ASSERT_EQ(empty.data, nullptr);
  ExpectVec(Vec3F(1, 2, 3) *= empty, 0, 0, 0);
  ExpectVec(Vec4F(1, 2, 3, 4) *= empty, 0, 0, 0, 0);
}

}  // namespace
