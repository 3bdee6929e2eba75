// Dotfield's depth sort, four pairs a step (AVX2).
#include <immintrin.h>

#include "app/dotfield_sort_internal.h"

namespace dotfield {
namespace {

struct Avx2 {
  static constexpr int kLanes = 4;
  static __m256d Splat(double x) { return _mm256_set1_pd(x); }
  static __m256d Load(const double* p) { return _mm256_loadu_pd(p); }
  static void Store(double* p, __m256d v) { _mm256_storeu_pd(p, v); }
  // The sign bit of each lane's result lands in bits 0 to 3, so four entries shallower than the
  // moving one give 15, the value that lets the whole block shift.
  static unsigned GreaterMask(__m256d a, __m256d b) {
    return static_cast<unsigned>(_mm256_movemask_pd(_mm256_cmp_pd(a, b, _CMP_GT_OQ)));
  }
  // Four ints fill 128 bits, half the width of the depths: with j at 5, order[2..5] lands on
  // order[3..6].
  static void MoveOrder(const int* from, int* to) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(from));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(to), v);
  }
};

}  // namespace

void SortByDepthAvx2(double* depth, int* order, int count) {
  SortByDepthBlocks<Avx2>(depth, order, count);
}

}  // namespace dotfield
