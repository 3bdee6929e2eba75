// The scene's depth sort, and every form of its table the processor runs,
// against the plain pairwise form they must equal: the same final order and
// depths for ties, NaN, infinities, signed zeros, sorted and reversed input,
// and short runs.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstdlib>
#include <limits>
#include <numeric>
#include <string>
#include <utility>
#include <vector>

#include "app/dotfield.h"
#include "app/dotfield_sort_internal.h"

namespace {

// Every pass i compares the pairs from i down to 0 and exchanges a pair whose
// upper entry is strictly deeper.
void PairwiseSort(std::vector<double>& depth, std::vector<int>& order) {
  const int count = static_cast<int>(depth.size());
  for (int i = 0; i <= count - 2; ++i) {
    for (int j = i; j >= 0; --j) {
      if (depth[j + 1] > depth[j]) {
        std::swap(depth[j], depth[j + 1]);
        std::swap(order[j], order[j + 1]);
      }
    }
  }
}

// Deterministic depths with many repeats (a small set of values).
std::vector<double> Scrambled(int count, uint32_t seed, int distinct) {
  std::vector<double> out(count);
  for (auto& d : out) {
    seed = seed * 1664525u + 1013904223u;
    d = static_cast<double>((seed >> 8) % static_cast<uint32_t>(distinct)) * 0.5 - 3.0;
  }
  return out;
}

TEST(DotfieldSort, MatchesThePairwiseSortOnEveryKindOfInput) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  const double inf = std::numeric_limits<double>::infinity();
  std::vector<std::vector<double>> cases = {
      {},
      {1.0},
      {1.0, 2.0},
      {2.0, 1.0},
      {5.0, 5.0, 5.0, 5.0},
      {1, 2, 3, 4, 5, 6, 7, 8},
      {8, 7, 6, 5, 4, 3, 2, 1},
      {0.0, -0.0, 0.0, -0.0, 1.0},
      {nan, 1.0, 3.0, nan, 2.0, 5.0},
      {1.0, nan, 2.0, 0.5, nan, nan, 4.0, 3.0},
      {3.0, 1.0, nan},
      {-inf, inf, 0.0, inf, -inf, nan, 1.0},
  };
  for (uint32_t seed = 1; seed <= 6; ++seed) cases.push_back(Scrambled(343, seed, 1 + 9 * seed));
  std::vector<double> withNans = Scrambled(200, 99, 20);
  for (size_t k = 0; k < withNans.size(); k += 7) withNans[k] = nan;
  cases.push_back(withNans);
  // Long rising and falling runs: entries that pass whole blocks, or none.
  std::vector<double> rising(45), falling(45);
  for (int k = 0; k < 45; ++k) rising[k] = falling[44 - k] = k * 0.25;
  cases.push_back(rising);
  cases.push_back(falling);
  // NaN between sorted runs, which leaves pairs below an entry's place out of
  // order, at every position of a block.
  for (int at = 9; at < 18; ++at) {
    std::vector<double> split = Scrambled(40, 7 + at, 40);
    split[at] = nan;
    cases.push_back(split);
  }

  std::vector<std::pair<std::string, dotfield::SortForm>> forms = {{"SortByDepth", SortByDepth}};
  const dotfield::SortList list = dotfield::SortForms();
  for (int f = 0; f < list.count; ++f) {
    if (list.entries[f].requires_ == blit::Isa::None || blit::CpuHas(list.entries[f].requires_))
      forms.emplace_back(list.entries[f].name, list.entries[f].run);
  }
  for (const auto& [name, sort] : forms) {
  SCOPED_TRACE(name);

  for (size_t c = 0; c < cases.size(); ++c) {
    std::vector<double> wantDepth = cases[c], gotDepth = cases[c];
    std::vector<int> wantOrder(cases[c].size()), gotOrder(cases[c].size());
    // Entries start out of numeric order so that moves of the dot numbers show.
    for (size_t k = 0; k < wantOrder.size(); ++k)
      wantOrder[k] = static_cast<int>((k * 37 + 11) % (wantOrder.size() * 2 + 1));
    gotOrder = wantOrder;
    PairwiseSort(wantDepth, wantOrder);
    sort(gotDepth.data(), gotOrder.data(), static_cast<int>(gotDepth.size()));
    EXPECT_EQ(gotOrder, wantOrder) << "case " << c;
    ASSERT_EQ(gotDepth.size(), wantDepth.size());
    for (size_t k = 0; k < gotDepth.size(); ++k) {
      // Bit for bit: NaN stays where it was left and -0.0 stays -0.0.
      EXPECT_EQ(std::signbit(gotDepth[k]), std::signbit(wantDepth[k])) << "case " << c << " at " << k;
      EXPECT_TRUE(gotDepth[k] == wantDepth[k] || (std::isnan(gotDepth[k]) && std::isnan(wantDepth[k])))
          << "case " << c << " at " << k;
    }
  }
  }
}

// The plain form is the one chosen when the fast paths are off, and the
// list ends with it.
TEST(DotfieldSort, PlainFormLastAndChosenWithoutFastPaths) {
  const dotfield::SortList list = dotfield::SortForms();
  ASSERT_GT(list.count, 0);
  EXPECT_EQ(list.entries[list.count - 1].run, &dotfield::SortByDepthPlain);
  const char* off = std::getenv("ZORVO_NO_SIMD");
  if (off != nullptr && off[0] != '\0' && std::string(off) != "0") {
    EXPECT_EQ(dotfield::ChosenSortForm().run, &dotfield::SortByDepthPlain);
  }
}

}  // namespace
