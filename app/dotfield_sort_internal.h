// Internal: the forms of Dotfield's depth sort, one per instruction set, and
// the shape they all share. Every form makes the same comparisons in effect
// and leaves the same order and depths bit for bit; the SIMD forms compare a
// block of neighbour pairs at once and take the plain step only where a pair
// of the block calls for a move.
#pragma once

#include "draw/blit_internal.h"

namespace dotfield {

using SortForm = void (*)(double* depth, int* order, int count);
using SortEntry = blit::TableEntry<SortForm>;
using SortList = blit::TableList<SortForm>;

// Every form the table lists, the fastest first, the plain one last.
SortList SortForms();
// The form in use: the first of the list the processor runs, or the plain
// one when ZORVO_NO_SIMD asks for the plain kernels. Chosen on first use.
const SortEntry& ChosenSortForm();

void SortByDepthPlain(double* depth, int* order, int count);
#ifndef __EMSCRIPTEN__
void SortByDepthSse2(double* depth, int* order, int count);
void SortByDepthAvx2(double* depth, int* order, int count);
void SortByDepthAvx512(double* depth, int* order, int count);
#endif

// The SIMD forms over one vector type: `V::kLanes` doubles a step, with
//   V::Splat(x), V::Load(p) (unaligned), V::Store(p, v),
//   V::GreaterMask(a, b): bit k set where a[k] > b[k] (false for NaN),
//   V::MoveOrder(from, to): copies kLanes ints from `from` to `to`, which is
//   one entry above it (the ranges overlap; all are read before any write).
template <typename V>
inline void SortByDepthBlocks(double* depth, int* order, int count) {
  constexpr int kLanes = V::kLanes;
  constexpr unsigned kAll = (1u << kLanes) - 1;
  for (int i = 0; i <= count - 2; ++i) {
    const double moving = depth[i + 1];
    const int movingDot = order[i + 1];
    int j = i;
    // Whole blocks the entry passes, all of whose entries are shallower: the
    // block moves up one place.
    const auto m = V::Splat(moving);
    while (j >= kLanes - 1) {
      const auto d = V::Load(depth + j - (kLanes - 1));
      if (V::GreaterMask(m, d) != kAll) break;
      V::Store(depth + j - (kLanes - 2), d);
      V::MoveOrder(order + j - (kLanes - 1), order + j - (kLanes - 2));
      j -= kLanes;
    }
    for (; j >= 0; --j) {
      const double d = depth[j];
      if (!(moving > d)) break;
      depth[j + 1] = d;
      order[j + 1] = order[j];
    }
    depth[j + 1] = moving;
    order[j + 1] = movingDot;
    // The pairs below the place where the entry stopped, (k + 1, k) for k
    // from j - 1 down to 0, a block of kLanes pairs at a time; a block with
    // a pair out of order is run pair by pair, top down, as the plain form
    // runs it, and the next block reads what it left.
    int k = j - 1;
    while (k >= 0) {
      if (k >= kLanes - 1) {
        const auto lower = V::Load(depth + k - (kLanes - 1));
        const auto upper = V::Load(depth + k - (kLanes - 2));
        if (V::GreaterMask(upper, lower) == 0) {
          k -= kLanes;
          continue;
        }
      }
      const int end = k >= kLanes - 1 ? k - kLanes : -1;
      for (; k > end; --k) {
        const double upper = depth[k + 1], lower = depth[k];
        if (upper > lower) {
          depth[k] = upper;
          depth[k + 1] = lower;
          const int t = order[k];
          order[k] = order[k + 1];
          order[k + 1] = t;
        }
      }
    }
  }
}

}  // namespace dotfield
