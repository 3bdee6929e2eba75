// Dotfield's depth sort: the plain form, the table of forms and the choice.
#include "app/dotfield.h"
#include "app/dotfield_sort_internal.h"
#include "platform/fast_paths.h"

namespace dotfield {

void SortByDepthPlain(double* depth, int* order, int count) {
  // Pass i inserts the entry at i + 1 into the run 0..i, which the earlier
  // passes left with no neighbour pair out of order. The entry moves down
  // while it is strictly deeper than its neighbour; it is carried in
  // registers and the entries it passes are shifted up, which makes the same
  // swaps as exchanging it pair by pair without storing it at every step.
  // Once it stops, the rest of the pass compares the untouched pairs below,
  // none of which swaps; those comparisons still run, so that every pass
  // makes its i + 1 comparisons whatever the depths (NaN included).
  for (int i = 0; i <= count - 2; ++i) {
    const double moving = depth[i + 1];
    const int movingDot = order[i + 1];
    int j = i;
    for (; j >= 0; --j) {
      const double d = depth[j];
      if (!(moving > d)) break;
      depth[j + 1] = d;
      order[j + 1] = order[j];
    }
    depth[j + 1] = moving;
    order[j + 1] = movingDot;
    // The comparison that stopped the entry was this pass's at j; the pairs
    // below it are compared as they are.
    double upper = j >= 0 ? depth[j] : 0.0;
    for (--j; j >= 0; --j) {
      const double lower = depth[j];
      if (upper > lower) {
        depth[j] = upper;
        depth[j + 1] = lower;
        const int t = order[j];
        order[j] = order[j + 1];
        order[j + 1] = t;
      } else {
        upper = lower;
      }
    }
  }
}

namespace {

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
