// The lower bound of presenting a frame: one copy of an 800 x 400 32-bit
// frame from memory that is not in any cache. Prints the median over many
// copies in microseconds (scripts/present_cost.sh reads it).
//   present_floor [copies]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <vector>

int main(int argc, char** argv) {
  const int copies = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;
  constexpr size_t kFrame = 800 * 400 * 4;
  // Far more frames than the caches hold, visited in turn: each copy reads and
  // writes memory last touched many megabytes ago.
  constexpr int kFrames = 96;
  std::vector<unsigned char> from(kFrame * kFrames, 1), to(kFrame * kFrames, 2);
  std::vector<double> times;
  times.reserve(copies);
  for (int i = 0; i < copies; ++i) {
    const size_t slot = static_cast<size_t>(i % kFrames) * kFrame;
    const auto start = std::chrono::steady_clock::now();
    std::memcpy(to.data() + slot, from.data() + slot, kFrame);
    const auto end = std::chrono::steady_clock::now();
    times.push_back(std::chrono::duration<double, std::micro>(end - start).count());
    if (to[slot + (i * 4099) % kFrame] != 1) return 1;  // keep the copy
  }
  std::nth_element(times.begin(), times.begin() + copies / 2, times.end());
  std::printf("%.1f\n", times[copies / 2]);
  return 0;
}
