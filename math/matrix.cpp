/*
 * Keeps each matrix in one heap block that it owns, and implements reshaping, element access and
 * arithmetic on it. Blocks are obtained and released through AllocateBlock and FreeBlock, which
 * share a failure countdown and a live count across all matrices, without locking. Construction,
 * copying and SetBasis rely on Size for shape and zeroing. Product and the general transpose
 * instead fill a new block first and release the old one afterwards, because they still read from
 * it.
 */
#include "math/matrix.h"

#include <cstdlib>
#include <cstring>
#include <new>

#include "core/debug_log.h"
#include "math/matrix_internal.h"
#include "math/vector.h"

namespace {

// ---- Block allocation --------------------------------------------------------

int allocationsAllowed = -1;  // negative: no failures
// Stays right only while every block passes through both AllocateBlock and FreeBlock.
int64_t liveBlocks = 0;

// Number of elements of a rows x cols matrix, or -1 when no block of that
// shape can exist (a negative dimension or more than INT32_MAX elements).
int64_t ShapeCount(int rows, int cols) {
  if (rows < 0 || cols < 0) return -1;
  // Widened before multiplying: 65536 x 65536 is 4294967296, which 32 bits cannot hold, and so
  // gives -1.
  int64_t n = static_cast<int64_t>(rows) * cols;
  return n > INT32_MAX ? -1 : n;
}

// The elements come back uninitialised, so callers must fill them. A count of 0 still yields a
// non-null block, so an empty matrix is not mistaken for a failed allocation.
double* AllocateBlock(int64_t n) {
  if (n < 0) return nullptr;
  // The shape test above comes first, so an impossible shape uses up no allowance. With 2 allowed,
  // two requests pass and later ones fail until the allowance is set again.
  if (allocationsAllowed == 0) return nullptr;
  if (allocationsAllowed > 0) --allocationsAllowed;
  double* block = new (std::nothrow) double[static_cast<size_t>(n)];
  if (block != nullptr) ++liveBlocks;
  return block;
}

void FreeBlock(double* block) {
  if (block == nullptr) return;
  delete[] block;
  --liveBlocks;
}

// What op() hands out after a failed check: an element of no matrix.
double scratchElement = 0.0;

}  // namespace

// ---- Internal controls ---------------------------------------------------------

namespace matrix_internal {

void FailAllocationsAfter(int allowed) {
  allocationsAllowed = allowed < 0 ? -1 : allowed;
}

int64_t LiveBlocks() {
  return liveBlocks;
}

void PadTo4x4(const MatrixF& m, double out[16]) {
  for (int r = 0; r < 4; ++r) {
    for (int c = 0; c < 4; ++c) {
      // A larger matrix is cut to its upper left corner. A 2 x 3 one fills out[0..2] and
      // out[4..6].
      bool inside = m.data != nullptr && r < m.rows && c < m.cols;
      out[r * 4 + c] = inside ? m.data[static_cast<int64_t>(r) * m.cols + c] : 0.0;
    }
  }
}

}  // namespace matrix_internal

// ---- Construction and shape ---------------------------------------------------

MatrixF::MatrixF(int rows, int cols) : data(nullptr), rows(0), cols(0), count(0) {
  // The members are cleared first because Size reads them and frees any block it finds.
  Size(rows, cols);
}

MatrixF::MatrixF(const MatrixF& other) : data(nullptr), rows(0), cols(0), count(0) {
  *this = other;
}

MatrixF::~MatrixF() {
  FreeBlock(data);
  data = nullptr;
}

MatrixF& MatrixF::Size(int newRows, int newCols) {
  if (data == nullptr || newRows != rows || newCols != cols) {
    // The old block goes before the new one is requested. If that request fails, the matrix keeps
    // the requested shape with null data, and the next Size call tries again.
    FreeBlock(data);
    data = nullptr;
    int64_t n = ShapeCount(newRows, newCols);
    rows = newRows;
    cols = newCols;
    count = n < 0 ? 0 : static_cast<int32_t>(n);
    data = AllocateBlock(n);
  }
  if (data == nullptr) {
    debugLog.Write("MatrixF::Size: Out of memory for construction.\n");
    return *this;
  }
  // Needed on both paths: a new block is uninitialised and a kept one holds old values.
  for (int32_t i = 0; i < count; ++i) data[i] = 0.0;
  return *this;
}

// ---- Element access -------------------------------------------------------------

double* MatrixF::Element(int row, int col) const {
  bool valid = true;
  if (data == nullptr) {
    debugLog.Write("MatrixF::op(): Matrix data is null\n");
    valid = false;
  }
  if (row < 0 || row >= rows) {
    debugLog.Write("MatrixF:op(): Row is out of bounds\n");
    valid = false;
  }
  if (col < 0 || col >= cols) {
    debugLog.Write("MatrixF:op(): Col is out of bounds\n");
    valid = false;
  }
  if (!valid) {
    // Every failed access shares this element, so the reset stops a value written through an
    // earlier one from being read back.
    scratchElement = 0.0;
    return &scratchElement;
  }
  return data + static_cast<int64_t>(row) * cols + col;
}

double& MatrixF::operator()(int row, int col) {
  return *Element(row, col);
}

const double& MatrixF::operator()(int row, int col) const {
  return *Element(row, col);
}

// ---- Copy, product, transpose, basis -------------------------------------------

MatrixF& MatrixF::operator=(const MatrixF& op) {
  if (op.data == nullptr) debugLog.Write("MatrixF::m=op: Operand matrix (op) data is null\n");
  // Assigning a matrix to itself finds equal shapes, so Size does not zero the elements.
  if (rows != op.rows || cols != op.cols || data == nullptr) Size(op.rows, op.cols);
  // Equal shapes with both blocks present mean equal counts.
  if (data != nullptr && op.data != nullptr && data != op.data) {
    std::memcpy(data, op.data, sizeof(double) * static_cast<size_t>(count));
  }
  return *this;
}

MatrixF& MatrixF::operator*=(const MatrixF& op) {
  if (data == nullptr) debugLog.Write("MatrixF::m*=op: Matrix data is null\n");
  if (op.data == nullptr) debugLog.Write("MatrixF::m*=op: Operand matrix (op) data is null\n");
  if (cols != op.rows) {
    debugLog.Write("MatrixF::m*=op: Matricies not compatible (m.cols != op.rows)\n");
    return *this;
  }

  // op may be this matrix: read everything needed before replacing the block.
  const int32_t outRows = rows;
  const int32_t inner = cols;
  const int32_t outCols = op.cols;
  const double* a = data;
  const double* b = op.data;

  int64_t n = ShapeCount(outRows, outCols);
  double* product = AllocateBlock(n);
  if (product == nullptr) {
    debugLog.Write("MatrixF::m*=op: Cannot allocate new matrix.\n");
    std::exit(-1);
  }

  for (int32_t i = 0; i < outRows; ++i) {
    for (int32_t j = 0; j < outCols; ++j) {
      double sum = 0.0;
      if (a != nullptr && b != nullptr) {
        // For 2 x 3 times 3 x 4, element (1, 2) sums a[3], a[4], a[5] times b[2], b[6], b[10] and
        // lands in product[6].
        const double* rowA = a + static_cast<int64_t>(i) * inner;
        for (int32_t k = 0; k < inner; ++k)
          sum += rowA[k] * b[static_cast<int64_t>(k) * outCols + j];
      }
      product[static_cast<int64_t>(i) * outCols + j] = sum;
    }
  }

  // Only now may the old block go, since `a`, and `b` when op is this matrix, pointed into it. The
  // row count does not change.
  FreeBlock(data);
  data = product;
  cols = outCols;
  count = static_cast<int32_t>(n);
  return *this;
}

MatrixF& MatrixF::Transpose() {
  if (data == nullptr) {
    debugLog.Write("MatrixF::Transpose: Cannot transpose a null matrix.\n");
    return *this;
  }
  if (rows == 1 || cols == 1) {
    // A single row and a single column share one storage order.
    int32_t oldRows = rows;
    rows = cols;
    cols = oldRows;
    return *this;
  }

  double* block = AllocateBlock(count);
  if (block == nullptr) {
    // Keep the matrix as it was rather than lose its elements.
    debugLog.Write("MatrixF::Transpose: Out of memory for construction.\n");
    return *this;
  }
  for (int32_t i = 0; i < rows; ++i) {
    for (int32_t j = 0; j < cols; ++j) {
      // In a 2 x 3 matrix, element (0, 2) moves from data[2] to block[4], so 1 2 3 4 5 6 is stored
      // as 1 4 2 5 3 6.
      block[static_cast<int64_t>(j) * rows + i] = data[static_cast<int64_t>(i) * cols + j];
    }
  }
  FreeBlock(data);
  data = block;
  // The shape is swapped after the loop, which indexes by the old rows and cols; `count` stays the
  // same.
  int32_t oldRows = rows;
  rows = cols;
  cols = oldRows;
  return *this;
}

MatrixF& MatrixF::SetBasis(const Vec3F& a, const Vec3F& b, const Vec3F& c) {
  Size(4, 4);
  if (data == nullptr) return *this;
  // Each vector runs down a column, so a row vector times this matrix gives its dot products with
  // a, b and c. The elements not written here keep the zeros from Size.
  data[0] = a.x, data[1] = b.x, data[2] = c.x;
  data[4] = a.y, data[5] = b.y, data[6] = c.y;
  data[8] = a.z, data[9] = b.z, data[10] = c.z;
  return *this;
}
