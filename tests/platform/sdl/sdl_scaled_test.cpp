// Scaled and resized windows of the sdl backend on SDL's off-screen video
// driver: the frame goes into the window surface (no renderer), scaled as
// full screen is, with the mouse mapped back into back-buffer pixels.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <string>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/platform/sdl/offscreen_leaks.h"

namespace {

using namespace platform;

constexpr int kWidth = 320, kHeight = 200;

// Takes and dispatches every waiting message, as the loop does; counts WM_SIZE.
int Pump(LPARAM* lastSize = nullptr) {
  int sizes = 0;
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != 0) {
    if (m.message == WM_SIZE) {
      ++sizes;
      if (lastSize != nullptr) *lastSize = m.lParam;
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  return sizes;
}

// A frame whose every pixel tells where it is (red the column / 10, blue the
// row / 10, in 5 bits each), presented.
void DrawAndPresent() {
  ASSERT_TRUE(Zorvo.LockScreen());
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(Zorvo.GetScreen() + y * Zorvo.GetPitch());
    for (int x = 0; x < kWidth; ++x) row[x] = static_cast<uint16_t>((x / 10) << 11 | (y / 10));
  }
  Zorvo.UnlockScreen();
  // The copy ViewUpdate makes, without its wait for the input focus, which
  // windows of the off-screen driver never get.
  ASSERT_EQ(Zorvo.primarySurface->BltFast(static_cast<DWORD>(Zorvo.windowX),
                                          static_cast<DWORD>(Zorvo.windowY), Zorvo.backSurface,
                                          nullptr, DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY),
            DD_OK);
}

// The window surface's pixel at (x, y), 0x00RRGGBB.
uint32_t Shown(sdl::SdlWindow* w, int x, int y) {
  SDL_Surface* s = SDL_GetWindowSurface(w->window);
  return reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                           y * s->pitch)[x] & 0xFFFFFFu;
}

// What the back buffer's pixel at (x, y) looks like once expanded.
uint32_t Expected(int x, int y) {
  const auto widen5 = [](uint32_t v) { return v << 3 | v >> 2; };
  return widen5(static_cast<uint32_t>(x / 10)) << 16 | widen5(static_cast<uint32_t>(y / 10));
}

class SdlScaledTest : public testing::Test {
 protected:
  void SetUp() override {
    UseOffscreenSdl();
  }
};

TEST_F(SdlScaledTest, AWindowAtTwiceTheSizeGoesThroughTheWindowSurface) {
  ASSERT_TRUE(Zorvo.SetWindowScale(2));
  ASSERT_TRUE(Zorvo.Initialize(0, kWidth, kHeight));
  sdl::SdlWindow* w = sdl::Find(Zorvo.window);
  ASSERT_TRUE(w != nullptr && w->window != nullptr);
  EXPECT_TRUE(w->useSurface);
  EXPECT_EQ(w->renderer, nullptr);
  Pump();
  DrawAndPresent();
  for (const auto& [x, y] : {std::pair{0, 0}, {1, 1}, {25, 13}, {319, 199}, {160, 100}}) {
    for (int dy = 0; dy < 2; ++dy) {
      for (int dx = 0; dx < 2; ++dx) {
        EXPECT_EQ(Shown(w, 2 * x + dx, 2 * y + dy), Expected(x, y)) << x << "," << y;
      }
    }
  }
}

TEST_F(SdlScaledTest, AResizedWindowShowsTheWholePictureAndMapsTheMouseBack) {
  ASSERT_TRUE(Zorvo.SetResizable(true));
  ASSERT_TRUE(Zorvo.Initialize(0, kWidth, kHeight));
  sdl::SdlWindow* w = sdl::Find(Zorvo.window);
  ASSERT_TRUE(w != nullptr && w->window != nullptr && w->useSurface);
  EXPECT_NE(SDL_GetWindowFlags(w->window) & SDL_WINDOW_RESIZABLE, 0u);
  Pump();

  // 1000 x 500 holds the picture twice (640 x 400), centred with bars.
  SDL_SetWindowSize(w->window, 1000, 500);
  LPARAM size = 0;
  int sizes = 0;
  for (int i = 0; i < 100 && sizes == 0; ++i) sizes = Pump(&size);
  ASSERT_GT(sizes, 0) << "no WM_SIZE";
  EXPECT_EQ(size, static_cast<LPARAM>(500 << 16 | 1000));
  DrawAndPresent();
  EXPECT_EQ(Shown(w, 179, 250), 0u);  // the bar left of the picture
  EXPECT_EQ(Shown(w, 820, 250), 0u);  // and right of it
  EXPECT_EQ(Shown(w, 500, 49), 0u);   // above
  EXPECT_EQ(Shown(w, 180, 50), Expected(0, 0));
  EXPECT_EQ(Shown(w, 180 + 2 * 137 + 1, 50 + 2 * 77), Expected(137, 77));
  EXPECT_EQ(Shown(w, 819, 449), Expected(319, 199));
  // The client area is still the back buffer's size.
  RECT client{};
  ASSERT_TRUE(GetClientRect(Zorvo.window, &client));
  EXPECT_EQ(client.right, kWidth);

  SDL_Event e{};
  e.type = SDL_MOUSEMOTION;
  e.motion.windowID = SDL_GetWindowID(w->window);
  e.motion.x = 180 + 2 * 137 + 1;
  e.motion.y = 50 + 2 * 77;
  SDL_PushEvent(&e);
  Pump();
  EXPECT_EQ(Zorvo.GetMouseX(), 137);
  EXPECT_EQ(Zorvo.GetMouseY(), 77);

  // Smaller than the back buffer: scaled down with its aspect kept.
  SDL_SetWindowSize(w->window, 160, 160);
  for (int i = 0; i < 100 && Pump() == 0; ++i) {
  }
  DrawAndPresent();
  EXPECT_EQ(Shown(w, 80, 29), 0u);  // bar above the 160 x 100 picture
  EXPECT_EQ(Shown(w, 0, 30), Expected(1, 1));
  EXPECT_EQ(Shown(w, 159, 129), Expected(318, 198));
}

}  // namespace
