// Expansion of 16-bit pixels to ARGB8888 for presentation: the table for any
// set of masks, for 5-6-5 a list of kernels (and one of kernels that bring a
// copy and its expansion up to date, and one that finds the span of a row
// that is not black), and a list of kernels that scale
// an expanded row through a column table; each list is chosen from once at
// run time, the fastest this processor runs first and the plain one last. ZORVO_NO_SIMD=1 (any
// value but "0" or empty) keeps to the plain kernels, as for the blits.
#include <algorithm>
#include <cstring>

#include "platform/fast_paths.h"
#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

constexpr Expand565Kernel kKernels[] = {
    {"expand_565_avx512", "avx512", Expand565Avx512},
    {"expand_565_avx2", "avx2", Expand565Avx2},
    {"expand_565_sse2", "sse2", Expand565Sse2},
    {"expand_565_scalar", nullptr, Expand565Scalar},
};
constexpr int kKernelCount = static_cast<int>(sizeof kKernels / sizeof kKernels[0]);

constexpr Update565Kernel kUpdateKernels[] = {
    {"update_565_avx512", "avx512", Update565Avx512},
    {"update_565_avx2", "avx2", Update565Avx2},
    {"update_565_sse2", "sse2", Update565Sse2},
    {"update_565_scalar", nullptr, Update565Scalar},
};
constexpr int kUpdateKernelCount =
    static_cast<int>(sizeof kUpdateKernels / sizeof kUpdateKernels[0]);

constexpr LitSpanKernel kLitKernels[] = {
    {"lit_span_16_avx512", "avx512", LitSpanAvx512},
    {"lit_span_16_avx2", "avx2", LitSpanAvx2},
    {"lit_span_16_sse2", "sse2", LitSpanSse2},
    {"lit_span_16_scalar", nullptr, LitSpanScalar},
};
constexpr int kLitKernelCount = static_cast<int>(sizeof kLitKernels / sizeof kLitKernels[0]);

constexpr ScaleRowKernel kScaleKernels[] = {
    {"scale_row_8888_avx512", "avx512", ScaleRowAvx512},
    {"scale_row_8888_avx2", "avx2", ScaleRowAvx2},
    {"scale_row_8888_sse2", "sse2", ScaleRowSse2},
    {"scale_row_8888_scalar", nullptr, ScaleRowScalar},
};
constexpr int kScaleKernelCount = static_cast<int>(sizeof kScaleKernels / sizeof kScaleKernels[0]);

// The first entry of `list` this processor runs; the last (plain) one when
// the fast paths are off.
template <typename Kernel, int N>
const Kernel& Choose(const Kernel (&list)[N]) {
  const bool fast = FastPathsWanted();
  for (const Kernel& k : list) {
    if (k.isa == nullptr || (fast && CpuRuns(k.isa))) return k;
  }
  return list[N - 1];
}

}  // namespace

bool CpuRuns(const char* isa) {
  __builtin_cpu_init();
  if (std::strcmp(isa, "sse2") == 0) return __builtin_cpu_supports("sse2");
  if (std::strcmp(isa, "avx2") == 0) return __builtin_cpu_supports("avx2");
  if (std::strcmp(isa, "avx512") == 0) {
    return __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
           __builtin_cpu_supports("avx512vl");
  }
  return false;
}

const Expand565Kernel* Expand565Kernels(int* count) {
  *count = kKernelCount;
  return kKernels;
}

const Expand565Kernel& ActiveExpand565() {
  static const Expand565Kernel& chosen = Choose(kKernels);
  return chosen;
}

const Update565Kernel* Update565Kernels(int* count) {
  *count = kUpdateKernelCount;
  return kUpdateKernels;
}

const Update565Kernel& ActiveUpdate565() {
  static const Update565Kernel& chosen = Choose(kUpdateKernels);
  return chosen;
}

const LitSpanKernel* LitSpanKernels(int* count) {
  *count = kLitKernelCount;
  return kLitKernels;
}

const LitSpanKernel& ActiveLitSpan() {
  static const LitSpanKernel& chosen = Choose(kLitKernels);
  return chosen;
}

const ScaleRowKernel* ScaleRowKernels(int* count) {
  *count = kScaleKernelCount;
  return kScaleKernels;
}

const ScaleRowKernel& ActiveScaleRow() {
  static const ScaleRowKernel& chosen = Choose(kScaleKernels);
  return chosen;
}

void Expand565Scalar(const uint16_t* in, uint32_t* out, int count) {
  for (int i = 0; i < count; ++i) {
    const uint32_t p = in[i];
    const uint32_t r = p >> 11, g = (p >> 5) & 0x3F, b = p & 0x1F;
    out[i] = 0xFF000000u | ((r << 3 | r >> 2) << 16) | ((g << 2 | g >> 4) << 8) | (b << 3 | b >> 2);
  }
}

Span Update565Scalar(const uint16_t* in, uint16_t* copy, uint32_t* out, int count) {
  Span changed{count, 0};
  for (int i = 0; i < count; ++i) {
    if (in[i] == copy[i]) continue;
    copy[i] = in[i];
    Expand565Scalar(in + i, out + i, 1);
    changed.begin = std::min(changed.begin, i);
    changed.end = i + 1;
  }
  return changed;
}

Span LitSpanScalar(const uint16_t* in, int count) {
  int begin = 0;
  while (begin < count && in[begin] == 0) ++begin;
  if (begin == count) return {count, 0};
  int end = count;
  while (in[end - 1] == 0) --end;
  return {begin, end};
}

void ScaleRowScalar(const uint32_t* in, int inCount, const int32_t* columns, uint32_t* out,
                    int count) {
  (void)inCount;
  for (int x = 0; x < count; ++x) out[x] = in[columns[x]];
}

void ExpandRow(const ExpandTable& table, const uint16_t* in, uint32_t* out, int count) {
  if (table.redMask == 0xF800 && table.greenMask == 0x07E0 && table.blueMask == 0x001F) {
    ActiveExpand565().run(in, out, count);
    return;
  }
  const uint32_t* lut = table.argb.data();
  for (int i = 0; i < count; ++i) out[i] = lut[in[i]];
}

}  // namespace platform::sdl
