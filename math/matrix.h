// MatrixF: a matrix of doubles whose shape is chosen at run time.
//
// Storage is row-major: element (r, c) is data[r * cols + c]. Points and
// vectors are rows on the left of the matrix (v x M), so a translation sits in
// row 3 of a 4 x 4 matrix and the columns carry the axes.
//
// Every misuse is reported as one line in the debug log and the operation goes
// on where it can; only a failed allocation in `*=` ends the process. A matrix
// whose block could not be allocated has no data; every operation on it
// reports that and touches no memory outside a valid block.
#pragma once

#include <cstdint>

class Vec3F;

class MatrixF {
 public:
  double* data;   // the owned block of `count` doubles, or null
  int32_t rows;   // number of rows
  int32_t cols;   // number of columns
  int32_t count;  // rows * cols

  // Makes a rows x cols matrix of zeros (see Size).
  MatrixF(int rows, int cols);
  // Deep copy, by the rules of `=`.
  MatrixF(const MatrixF& other);
  ~MatrixF();

  // Gives the matrix the shape rows x cols and sets every element to 0.0. The
  // block is kept when the shape is unchanged and the matrix has data. A
  // negative shape, or one of more than 2^31 - 1 elements, cannot be allocated.
  MatrixF& Size(int rows, int cols);

  // Element (row, col). A null block or an index out of range is reported
  // (every failed check, in order) and the result is then a scratch element
  // outside every matrix, reset to 0.0 on each such call.
  double& operator()(int row, int col);
  const double& operator()(int row, int col) const;

  // Deep copy: takes op's shape (resizing when it differs) and its elements.
  MatrixF& operator=(const MatrixF& op);

  // this = this x op, always into a newly allocated block. Incompatible shapes
  // are reported and leave the matrix unchanged; a failed allocation is
  // reported and ends the process with exit status -1. A missing block on
  // either side counts as all zeros.
  MatrixF& operator*=(const MatrixF& op);

  // Swaps rows and columns. A single row or column only swaps the shape; the
  // general case builds a new block (kept unchanged if that cannot be
  // allocated).
  MatrixF& Transpose();

  // Makes the matrix 4 x 4 with a, b and c as its first three columns (rows
  // 0 to 2); row 3 and column 3 are all zero, element (3, 3) included.
  MatrixF& SetBasis(const Vec3F& a, const Vec3F& b, const Vec3F& c);

 private:
  double* Element(int row, int col) const;
};
