// A back buffer of the tests' own for the draw routines: Zorvo's screen
// fields point at it, with guard words before and after that no routine may
// touch, the clip rectangle covers it and the slots hold the 16-bit routines.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

#include "core/pixel_layout.h"
#include "display/windx.h"

namespace draw_testing {

constexpr uint16_t kGuard = 0xA5C3;
constexpr int kGuardWords = 64;

// The buffer and its set-up; ScreenTest below is the usual fixture.
class ScreenBuffer {
 public:
  void InstallScreen() {
    SetPixelLayout(0xF800, 0x07E0, 0x001F);
    Zorvo.pixelRoutine = DrawPixel;
    Zorvo.plainRoutine = DrawPlain;
    Zorvo.maskedRoutine = DrawMasked;
    Zorvo.alphaRoutine = DrawAlpha;
    Zorvo.additiveRoutine = DrawAdditive;
    UseScreen(800, 400);
  }

  // A w x h buffer (pitch 2w) filled with `fill`, clip rectangle all of it.
  void UseScreen(int32_t w, int32_t h, uint16_t fill = 0) {
    store.assign(static_cast<size_t>(w) * h + 2 * kGuardWords, kGuard);
    std::fill(store.begin() + kGuardWords, store.end() - kGuardWords, fill);
    Zorvo.screen = reinterpret_cast<uint8_t*>(store.data() + kGuardWords);
    Zorvo.width = w;
    Zorvo.height = h;
    Zorvo.pitch = 2 * w;
    Zorvo.rowOffset.resize(static_cast<size_t>(h) + 1);
    for (int32_t i = 0; i <= h; ++i) Zorvo.rowOffset[i] = i * 2 * w;
    Zorvo.SetClip(0, 0, w - 1, h - 1);
  }

  uint16_t* Screen() { return store.data() + kGuardWords; }
  uint16_t& At(int32_t x, int32_t y) { return Screen()[y * Zorvo.width + x]; }
  std::vector<uint16_t> Pixels() const {
    return std::vector<uint16_t>(store.begin() + kGuardWords, store.end() - kGuardWords);
  }
  bool GuardsIntact() const {
    for (int i = 0; i < kGuardWords; ++i) {
      if (store[i] != kGuard || store[store.size() - 1 - i] != kGuard) return false;
    }
    return true;
  }

  std::vector<uint16_t> store;
};

class ScreenTest : public ::testing::Test, public ScreenBuffer {
 protected:
  void SetUp() override { InstallScreen(); }
};

}  // namespace draw_testing
