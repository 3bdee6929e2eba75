// Dotfield's depth sort, two pairs a step (SSE2).
#include <emmintrin.h>

#include "app/dotfield_sort_internal.h"

namespace dotfield {
namespace {

struct Sse2 {
  static constexpr int kLanes = 2;
  static __m128d Splat(double x) { return _mm_set1_pd(x); }
  static __m128d Load(const double* p) { return _mm_loadu_pd(p); }
  static void Store(double* p, __m128d v) { _mm_storeu_pd(p, v); }
  // Moving depth 7 against 5 and 9 gives 1, not 3, so the block stays and the scalar loop takes
  // over.
  static unsigned GreaterMask(__m128d a, __m128d b) {
    return static_cast<unsigned>(_mm_movemask_pd(_mm_cmpgt_pd(a, b)));
  }
  // The low-half load and store touch just two ints; a full 16-byte store would overwrite the two
  // entries above them or run past the array.
  static void MoveOrder(const int* from, int* to) {
    const __m128i v = _mm_loadl_epi64(reinterpret_cast<const __m128i*>(from));
    _mm_storel_epi64(reinterpret_cast<__m128i*>(to), v);
  }
};

}  // namespace

void SortByDepthSse2(double* depth, int* order, int count) {
  SortByDepthBlocks<Sse2>(depth, order, count);
}

}  // namespace dotfield
