// Dotfield's depth sort, eight pairs a step (AVX-512).
#include <immintrin.h>

#include "app/dotfield_sort_internal.h"

namespace dotfield {
namespace {

struct Avx512 {
  static constexpr int kLanes = 8;
  static __m512d Splat(double x) { return _mm512_set1_pd(x); }
  static __m512d Load(const double* p) { return _mm512_loadu_pd(p); }
  static void Store(double* p, __m512d v) { _mm512_storeu_pd(p, v); }
  // The compare yields its eight-bit mask directly, with no movemask step; 255 means the moving
  // entry passes the whole block.
  static unsigned GreaterMask(__m512d a, __m512d b) {
    return static_cast<unsigned>(_mm512_cmp_pd_mask(a, b, _CMP_GT_OQ));
  }
  static void MoveOrder(const int* from, int* to) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(from));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(to), v);
  }
};

}  // namespace

// Run this only where CpuHas reports AVX-512, as Choose checks. Blocks start at pass i = 7, so up
// to eight dots are sorted by the scalar steps alone.
void SortByDepthAvx512(double* depth, int* order, int count) {
  SortByDepthBlocks<Avx512>(depth, order, count);
}

}  // namespace dotfield
