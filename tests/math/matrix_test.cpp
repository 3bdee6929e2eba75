/*
 * Checks the matrix class through its shape fields, its raw block and the exact text it leaves in
 * the debug log. Blocks are filled with 1, 2, 3, ... so that elements stay recognisable after a
 * copy, product or transpose, and block addresses tell reuse from reallocation. Failures are
 * provoked with an allocation switch: 0 makes the following allocations fail, 1 lets one through
 * first, and -1 turns it off. The log accumulates, so it is cleared where only the messages of a
 * later step matter.
 */
#include "math/matrix.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstdlib>
#include <vector>

#include "math/vector.h"
#include "tests/math/math_test_support.h"

namespace {

// These are compared byte for byte, so the newlines and the single colon in two of the prefixes
// belong to the expected text.
constexpr const char* kSizeOutOfMemory = "MatrixF::Size: Out of memory for construction.\n";
constexpr const char* kOpNull = "MatrixF::op(): Matrix data is null\n";
constexpr const char* kOpRow = "MatrixF:op(): Row is out of bounds\n";
constexpr const char* kOpCol = "MatrixF:op(): Col is out of bounds\n";

// Fills a matrix with 1, 2, 3, ... in storage order.
void FillCounting(MatrixF& m) {
  // Storage runs row by row, so (row, col) receives row * cols + col + 1. The matrix must own a
  // block.
  for (int32_t i = 0; i < m.count; ++i) m.data[i] = i + 1;
}

std::vector<double> Elements(const MatrixF& m) {
  // A matrix without a block gives an empty vector instead of a read through null.
  return m.data ? std::vector<double>(m.data, m.data + m.count) : std::vector<double>();
}

using MatrixTest = MathLogTest;

TEST_F(MatrixTest, SizeKeepsBlockOfSameShapeButAlwaysClears) {
  MatrixF m(3, 2);
  FillCounting(m);
  double* block = m.data;
  m.Size(3, 2);
  // An unchanged shape reuses the block, so pointers into it stay valid although the values are
  // lost.
  EXPECT_EQ(m.data, block);
  EXPECT_EQ(Elements(m), std::vector<double>(6, 0.0));

  FillCounting(m);
  m.Size(2, 4);
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 4);
  EXPECT_EQ(m.count, 8);
  EXPECT_EQ(Elements(m), std::vector<double>(8, 0.0));
  EXPECT_EQ(Log(), "");
}

TEST_F(MatrixTest, ZeroByZeroOwnsABlockAndEveryIndexIsOutOfBounds) {
  MatrixF m(0, 0);
  // Even an empty shape gets a block, which keeps null as the sign of a failed or refused
  // allocation.
  EXPECT_NE(m.data, nullptr);
  EXPECT_EQ(m.count, 0);
  MatrixF copy(2, 2);
  copy = m;
  copy *= m;  // 0 x 0 times 0 x 0
  EXPECT_EQ(Log(), "");
  m(0, 0) = 1.0;
  EXPECT_EQ(Log(), Entries({kOpRow, kOpCol}));
}

TEST_F(MatrixTest, ElementAccessChecksEachIndexSigned) {
  struct Case {
    int row, col;
    std::string log;
  };
  // The column needs its own check: (0, 4) would compute offset 4, which is inside the block but
  // belongs to (1, 0). When both indices are wrong, the row is reported first.
  const Case cases[] = {
      {0, 0, ""},
      {2, 3, ""},
      {3, 0, Entries({kOpRow})},
      {-1, 0, Entries({kOpRow})},
      {0, 4, Entries({kOpCol})},
      {0, -1, Entries({kOpCol})},
      {INT_MIN, INT_MAX, Entries({kOpRow, kOpCol})},
  };
  MatrixF m(3, 4);
  FillCounting(m);
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "(" << c.row << ", " << c.col << ")");
    ClearLog();
    double value = m(c.row, c.col);
    EXPECT_EQ(Log(), c.log);
    EXPECT_EQ(value, c.log.empty() ? c.row * 4 + c.col + 1 : 0.0);
  }
}

TEST_F(MatrixTest, FailedCheckGivesAHarmlessElement) {
  MatrixF m(2, 2);
  FillCounting(m);
  // A rejected write lands in a spare element outside the block, and that element reads as 0 again
  // on the next failed access.
  m(2, 0) = 42.0;
  m(0, -1) = 43.0;
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 2, 3, 4}));
  EXPECT_EQ(m(5, 5), 0.0);  // not the 43 written before
  const MatrixF& constant = m;
  EXPECT_EQ(constant(1, 0), 3.0);
}

TEST_F(MatrixTest, NullBlockWithBothIndicesOutWritesThreeMessagesInOrder) {
  matrix_internal::FailAllocationsAfter(0);
  MatrixF m(2, 2);
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(Log(), Entries({kSizeOutOfMemory}));
  ClearLog();
  m(2, -1) = 5.0;
  EXPECT_EQ(Log(), Entries({kOpNull, kOpRow, kOpCol}));
  ClearLog();
  // The shape stays 2 x 2 without a block, so these indices pass their checks and only the null
  // message appears.
  m(0, 0) = 5.0;
  EXPECT_EQ(Log(), Entries({kOpNull}));
}

TEST_F(MatrixTest, ShapesThatCannotBeAllocatedAreRefused) {
  // Checking the product alone would miss some of these: -2 * -2 is a positive 4, and 65536 *
  // 65536 = 2^32 wraps to 0 in 32 bits.
  const int shapes[][2] = {{-1, 4}, {4, -1}, {-2, -2}, {65536, 65536}, {INT_MAX, 2}};
  for (const auto& shape : shapes) {
    SCOPED_TRACE(testing::Message() << shape[0] << " x " << shape[1]);
    ClearLog();
    MatrixF m(shape[0], shape[1]);
    EXPECT_EQ(m.data, nullptr);
    EXPECT_EQ(Log(), Entries({kSizeOutOfMemory}));
  }
  // A refused matrix recovers with the next Size that can be allocated.
  MatrixF m(-1, -1);
  m.Size(2, 2);
  ASSERT_NE(m.data, nullptr);
  EXPECT_EQ(Elements(m), std::vector<double>(4, 0.0));
}

TEST_F(MatrixTest, AssignmentIsADeepCopyThatTakesTheShape) {
  MatrixF a(2, 3);
  FillCounting(a);
  MatrixF b(4, 4);
  b = a;
  EXPECT_EQ(b.rows, 2);
  EXPECT_EQ(b.cols, 3);
  EXPECT_EQ(b.count, 6);
  EXPECT_NE(b.data, a.data);
  EXPECT_EQ(Elements(b), Elements(a));

  MatrixF sameShape(2, 3);
  double* block = sameShape.data;
  sameShape = a;
  EXPECT_EQ(sameShape.data, block);
  a(0, 0) = 99.0;
  EXPECT_EQ(sameShape(0, 0), 1.0);

  MatrixF constructed(a);
  EXPECT_NE(constructed.data, a.data);
  EXPECT_EQ(Elements(constructed), Elements(a));

  // Assignment resizes through Size, which clears even a block of the same shape, so a
  // self-assignment that got that far would lose the 99.
  a = a;
  EXPECT_EQ(a(0, 0), 99.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(MatrixTest, AssignmentFromANullOperandReportsAndLeavesZeros) {
  matrix_internal::FailAllocationsAfter(0);
  MatrixF empty(3, 3);
  // Only empty is to stay null; m needs a real block for FillCounting.
  matrix_internal::FailAllocationsAfter(-1);
  MatrixF m(2, 2);
  FillCounting(m);
  ClearLog();
  m = empty;
  EXPECT_EQ(Log(), Entries({"MatrixF::m=op: Operand matrix (op) data is null\n"}));
  EXPECT_EQ(m.rows, 3);
  EXPECT_EQ(Elements(m), std::vector<double>(9, 0.0));
}

TEST_F(MatrixTest, AssignmentWhoseResizeFailsReportsAndCopiesNothing) {
  MatrixF a(2, 2);
  FillCounting(a);
  MatrixF m(3, 3);
  matrix_internal::FailAllocationsAfter(0);
  m = a;
  EXPECT_EQ(Log(), Entries({kSizeOutOfMemory}));
  // The old 3 x 3 block is gone too: a failed resize does not preserve the previous contents.
  EXPECT_EQ(m.data, nullptr);
  EXPECT_EQ(Elements(a), (std::vector<double>{1, 2, 3, 4}));
}

TEST_F(MatrixTest, MultiplicationInOrderAndIntoANewBlock) {
  MatrixF a(2, 3), b(3, 2);
  FillCounting(a);                                // 1 2 3 / 4 5 6
  for (int i = 0; i < 6; ++i) b.data[i] = 7 + i;  // 7 8 / 9 10 / 11 12
  a *= b;
  EXPECT_EQ(a.rows, 2);
  EXPECT_EQ(a.cols, 2);
  EXPECT_EQ(a.count, 4);
  // The first element is 1 * 7 + 2 * 9 + 3 * 11 = 58.
  EXPECT_EQ(Elements(a), (std::vector<double>{58, 64, 139, 154}));

  // The k terms are added in ascending order, starting from 0.0.
  MatrixF row(1, 3), column(3, 1);
  row.data[0] = 1e16, row.data[1] = 1.0, row.data[2] = -1e16;
  column.data[0] = column.data[1] = column.data[2] = 1.0;
  row *= column;
  EXPECT_EQ(row.data[0], 0.0);  // (1e16 + 1) - 1e16 rounds to 0
  EXPECT_EQ(Log(), "");
}

TEST_F(MatrixTest, SquareFourByFourBySelf) {
  MatrixF m(4, 4);
  FillCounting(m);
  double* old = m.data;
  // Here m is both operands, so results written into its own block would overwrite elements still
  // to be read. The first is 1 * 1 + 2 * 5 + 3 * 9 + 4 * 13 = 90.
  m *= m;
  EXPECT_NE(m.data, old);  // a new block even for an unchanged shape
  EXPECT_EQ(Elements(m), (std::vector<double>{90, 100, 110, 120, 202, 228, 254, 280, 314, 356, 398,
                                              440, 426, 484, 542, 600}));
  EXPECT_EQ(Log(), "");
}

TEST_F(MatrixTest, IncompatibleShapesLeaveTheMatrixUntouched) {
  // Both have 4 columns, but the product needs op to have 4 rows and it has 3.
  MatrixF m(4, 4), op(3, 4);
  FillCounting(m);
  double* block = m.data;
  m *= op;
  EXPECT_EQ(Log(), Entries({"MatrixF::m*=op: Matricies not compatible (m.cols != op.rows)\n"}));
  EXPECT_EQ(m.data, block);
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(m.cols, 4);
  EXPECT_EQ(m(3, 3), 16.0);
}

TEST_F(MatrixTest, MultiplicationWithNullBlocksReportsBothAndGivesZeros) {
  matrix_internal::FailAllocationsAfter(0);
  MatrixF m(2, 3), op(3, 2);
  // The product needs a block of its own; with the switch still on, the multiplication would end
  // the process.
  matrix_internal::FailAllocationsAfter(-1);
  ClearLog();
  m *= op;
  EXPECT_EQ(Log(), Entries({"MatrixF::m*=op: Matrix data is null\n",
                            "MatrixF::m*=op: Operand matrix (op) data is null\n"}));
  ASSERT_NE(m.data, nullptr);
  EXPECT_EQ(Elements(m), std::vector<double>(4, 0.0));
}

// Registers an exit handler that leaves a mark, then multiplies with every
// allocation failing.
void MultiplyWithoutMemory() {
  // Exit handlers run on a call to exit but not on an abort, so the mark tells the two apart.
  std::atexit([] { testing_support::WriteFile("exit-handlers-ran", "yes"); });
  MatrixF a(4, 4);
  MatrixF b(4, 4);
  // Set after both operands are built, so that the product's block is the allocation that fails.
  matrix_internal::FailAllocationsAfter(0);
  a *= b;
}

TEST_F(MatrixTest, FailedAllocationInMultiplicationEndsTheProcessNormally) {
  // The statement runs in a child process. The files it writes can be read here afterwards, while
  // its allocation switch does not affect this process.
  EXPECT_EXIT(MultiplyWithoutMemory(), testing::ExitedWithCode(255), "");
  EXPECT_EQ(Log(), Entries({"MatrixF::m*=op: Cannot allocate new matrix.\n"}));
  EXPECT_EQ(testing_support::ReadFile("exit-handlers-ran"), "yes");
}

TEST_F(MatrixTest, TransposeGeneralCase) {
  MatrixF m(2, 3);
  FillCounting(m);  // 1 2 3 / 4 5 6
  m.Transpose();
  EXPECT_EQ(m.rows, 3);
  EXPECT_EQ(m.cols, 2);
  EXPECT_EQ(m.count, 6);
  // Element (i, j) moves to (j, i), so the 6 goes from (1, 2) to (2, 1).
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 4, 2, 5, 3, 6}));
  EXPECT_EQ(m(2, 1), 6.0);
  EXPECT_EQ(Log(), "");
}

TEST_F(MatrixTest, TransposeOfASingleRowOrColumnOnlySwapsTheShape) {
  MatrixF m(1, 4);
  FillCounting(m);
  double* block = m.data;
  m.Transpose();
  EXPECT_EQ(m.rows, 4);
  EXPECT_EQ(m.cols, 1);
  // A single row and a single column have the same storage order, so no element has to move.
  EXPECT_EQ(m.data, block);
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 2, 3, 4}));
  m.Transpose();
  EXPECT_EQ(m.rows, 1);
  EXPECT_EQ(m.cols, 4);
}

TEST_F(MatrixTest, TransposeFailuresReportAndKeepTheMatrix) {
  matrix_internal::FailAllocationsAfter(0);
  MatrixF empty(2, 3);
  ClearLog();
  empty.Transpose();
  EXPECT_EQ(Log(), Entries({"MatrixF::Transpose: Cannot transpose a null matrix.\n"}));
  EXPECT_EQ(empty.rows, 2);
  EXPECT_EQ(empty.cols, 3);

  // The one permitted allocation builds m, and the one for the transposed copy fails. Unlike a
  // failed product, this returns with the matrix intact.
  matrix_internal::FailAllocationsAfter(1);
  MatrixF m(2, 3);
  FillCounting(m);
  ClearLog();
  m.Transpose();
  EXPECT_EQ(Log(), Entries({"MatrixF::Transpose: Out of memory for construction.\n"}));
  EXPECT_EQ(m.rows, 2);
  EXPECT_EQ(m.cols, 3);
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 2, 3, 4, 5, 6}));
}

TEST_F(MatrixTest, SetBasisPutsTheVectorsInColumnsAndLeavesRowAndColumnThreeZero) {
  MatrixF m(4, 4);
  // Filling with nines first shows that the zeros in row and column 3 are written, not left over.
  for (int i = 0; i < 16; ++i) m.data[i] = 9.0;
  double* block = m.data;
  m.SetBasis(Vec3F(1, 2, 3), Vec3F(4, 5, 6), Vec3F(7, 8, 9));
  EXPECT_EQ(m.data, block);
  EXPECT_EQ(Elements(m), (std::vector<double>{1, 4, 7, 0, 2, 5, 8, 0, 3, 6, 9, 0, 0, 0, 0, 0}));

  MatrixF other(2, 3);
  other.SetBasis(Vec3F(1, 0, 0), Vec3F(0, 1, 0), Vec3F(0, 0, 1));
  EXPECT_EQ(other.rows, 4);
  EXPECT_EQ(other.cols, 4);
  EXPECT_EQ(other(3, 3), 0.0);
  EXPECT_EQ(other(2, 2), 1.0);

  MatrixF small(2, 2);
  matrix_internal::FailAllocationsAfter(0);
  small.SetBasis(Vec3F(1, 0, 0), Vec3F(0, 1, 0), Vec3F(0, 0, 1));
  // The failed resize is the only message, so no element access is attempted on the null block.
  EXPECT_EQ(Log(), Entries({kSizeOutOfMemory}));
  EXPECT_EQ(small.data, nullptr);
}

}  // namespace
