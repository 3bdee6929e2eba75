// Internal to the math folder and its tests: the block allocator's controls
// and the safe 4 x 4 reading used by the vector and camera transforms.
#pragma once

#include <cstdint>

#include "math/matrix.h"

namespace matrix_internal {

// Lets the next `allowed` block allocations succeed and makes every later one
// fail, until called again; a negative value turns failures off (the default).
void FailAllocationsAfter(int allowed);

// Number of element blocks currently allocated by all matrices.
int64_t LiveBlocks();

// Fills `out` with the matrix read as a 4 x 4 block: element (r, c) of the
// matrix where it exists, 0.0 elsewhere (and everywhere without data).
void PadTo4x4(const MatrixF& m, double out[16]);

// The matrix's block when it is a 4 x 4 matrix with data, otherwise `scratch`
// filled by PadTo4x4. Never reads outside the matrix's block.
inline const double* Block4x4(const MatrixF& m, double scratch[16]) {
  if (m.rows == 4 && m.cols == 4 && m.data != nullptr) return m.data;
  PadTo4x4(m, scratch);
  return scratch;
}

}  // namespace matrix_internal
