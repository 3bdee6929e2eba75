// A small DrawTarget of the tests' own: w x h pixels inside a guard band that
// no routine may touch, with helpers to read pixels and collect pixel sets.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <utility>
#include <vector>

#include "draw/draw_target.h"

namespace draw_testing {

// The constructor floods the whole store with the guard word, then fills only the inner w x h
// pixels, so the band keeps kGuardWord until something writes past an edge. target_.pixels points
// into store_, so the store must not be resized once the constructor has run.
class Canvas {
 public:
  static constexpr uint16_t kGuardWord = 0xA5C3;
  static constexpr int kBand = 16;

  Canvas(int w, int h, uint16_t fill = 0)
      : w_(w), h_(h), stride_(w + 2 * kBand), store_(static_cast<size_t>(stride_) * (h + 2 * kBand), kGuardWord) {
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) At(x, y) = fill;
    }
    // Pixel (0, 0) lies kBand rows down and kBand columns in: with w = 4 the stride is 36 and the
    // index is 16 * 36 + 16 = 592.
    target_.pixels = store_.data() + kBand * stride_ + kBand;
    target_.stride = stride_;
    target_.width = w;
    target_.height = h;
    Clip(0, 0, w - 1, h - 1);
  }

  // All four edges are inclusive, and nothing is clamped, so a test can set a rectangle that
  // reaches past the pixels.
  void Clip(int l, int t, int r, int b) {
    target_.clipLeft = l;
    target_.clipTop = t;
    target_.clipRight = r;
    target_.clipBottom = b;
  }
  const DrawTarget& Target() const { return target_; }
  int Width() const { return w_; }
  int Height() const { return h_; }
  // There is no range check: x from -16 to w + 15 and y from -16 to h + 15 stay inside the store,
  // and coordinates outside the image reach the guard band.
  uint16_t& At(int x, int y) { return store_[static_cast<size_t>(y + kBand) * stride_ + x + kBand]; }
  uint16_t At(int x, int y) const {
    return store_[static_cast<size_t>(y + kBand) * stride_ + x + kBand];
  }
  void Fill(uint16_t v) {
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) At(x, y) = v;
    }
  }
  // The pixels that differ from `background`, offset by (dx, dy).
  std::set<std::pair<int, int>> Lit(uint16_t background = 0, int dx = 0, int dy = 0) const {
    std::set<std::pair<int, int>> lit;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) {
        if (At(x, y) != background) lit.insert({x + dx, y + dy});
      }
    }
    return lit;
  }
  int Count(uint16_t value) const {
    int n = 0;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) n += At(x, y) == value;
    }
    return n;
  }
  // Row by row without the band, so pixel (x, y) is element y * w + x.
  std::vector<uint16_t> Pixels() const {
    std::vector<uint16_t> out;
    for (int y = 0; y < h_; ++y) {
      for (int x = 0; x < w_; ++x) out.push_back(At(x, y));
    }
    return out;
  }
  bool GuardsIntact() const {
    for (int y = 0; y < h_ + 2 * kBand; ++y) {
      for (int x = 0; x < stride_; ++x) {
        const bool inside = y >= kBand && y < h_ + kBand && x >= kBand && x < w_ + kBand;
        if (!inside && store_[static_cast<size_t>(y) * stride_ + x] != kGuardWord) return false;
      }
    }
    return true;
  }

 private:
  // stride_ must stay declared before store_, because members are initialised in this order and
  // the store's size is computed from the stride.
  int w_, h_, stride_;
  std::vector<uint16_t> store_;
  DrawTarget target_;
};

}  // namespace draw_testing
