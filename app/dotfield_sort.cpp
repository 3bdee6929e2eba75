// Dotfield's depth sort: the plain form, the table of forms and the choice.
#include "app/dotfield.h"
#include "app/dotfield_sort_internal.h"
#include "platform/fast_paths.h"

namespace dotfield {
namespace {

// One pair a step: the blocks of SortByDepthBlocks are single pairs.
struct Plain {
  static constexpr int kLanes = 1;
  static double Splat(double x) { return x; }
  static double Load(const double* p) { return *p; }
  static void Store(double* p, double v) { *p = v; }
  static unsigned GreaterMask(double a, double b) { return a > b ? 1u : 0u; }
  static void MoveOrder(const int* from, int* to) { *to = *from; }
};

constexpr SortEntry kSortForms[] = {
#ifndef __EMSCRIPTEN__
    {"sort_depth_avx512", blit::Isa::Avx512, SortByDepthAvx512},
    {"sort_depth_avx2", blit::Isa::Avx2, SortByDepthAvx2},
    {"sort_depth_sse2", blit::Isa::Sse2, SortByDepthSse2},
#endif
    {"sort_depth_plain", blit::Isa::None, SortByDepthPlain},
};
constexpr int kSortFormCount = static_cast<int>(sizeof kSortForms / sizeof kSortForms[0]);

const SortEntry& Choose() {
  const bool fast = platform::FastPathsWanted();
  for (const SortEntry& entry : kSortForms) {
    if (entry.requires_ == blit::Isa::None || (fast && blit::CpuHas(entry.requires_))) return entry;
  }
  return kSortForms[kSortFormCount - 1];
}

}  // namespace

void SortByDepthPlain(double* depth, int* order, int count) {
  SortByDepthBlocks<Plain>(depth, order, count);
}

SortList SortForms() {
  return {kSortForms, kSortFormCount};
}

const SortEntry& ChosenSortForm() {
  static const SortEntry& chosen = Choose();
  return chosen;
}

}  // namespace dotfield

void SortByDepth(double* depth, int* order, int count) {
  dotfield::ChosenSortForm().run(depth, order, count);
}
