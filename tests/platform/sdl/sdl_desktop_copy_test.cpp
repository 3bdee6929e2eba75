// A window shown 1:1 on SDL's off-screen video driver: the copy of the back
// buffer onto the desktop writes the desktop and the window surface in one
// pass, only where pixels changed. Whatever the program did to the desktop
// in between, the window surface shows what the desktop holds and the
// desktop holds what was copied.
#include <gtest/gtest.h>

#include <SDL.h>

#include <cstdlib>
#include <functional>
#include <string>
#include <vector>

#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/sdl/sdl_internal.h"
#include "tests/platform/sdl/offscreen_leaks.h"

namespace {

using namespace platform;

constexpr int kWidth = 320, kHeight = 200;

using Picture = std::function<uint16_t(int x, int y)>;

uint16_t Gradient(int x, int y) {
  return static_cast<uint16_t>((x / 10) << 11 | (y % 64) << 5 | (y / 10));
}

// The gradient with 9 x 9 squares of colour `colour` at the places of `seed`.
Picture Dots(int seed, uint16_t colour) {
  return [=](int x, int y) {
    for (int i = 0; i < 40; ++i) {
      const int dx = (seed * 37 + i * 53) % (kWidth - 9), dy = (seed * 11 + i * 29) % (kHeight - 9);
      if (x >= dx && x < dx + 9 && y >= dy && y < dy + 9) return colour;
    }
    return Gradient(x, y);
  };
}

void Pump() {
  MSG m{};
  while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE) != 0) {
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
}

void Draw(const Picture& picture) {
  ASSERT_TRUE(Zorvo.LockScreen());
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(Zorvo.GetScreen() + y * Zorvo.GetPitch());
    for (int x = 0; x < kWidth; ++x) row[x] = picture(x, y);
  }
  Zorvo.UnlockScreen();
}

// The copy ViewUpdate makes (without its wait for the input focus, which
// windows of the off-screen driver never get), of all of the back buffer or
// of `part` of it to the same place.
void Copy(const RECT* part = nullptr) {
  const DWORD x = static_cast<DWORD>(Zorvo.windowX + (part != nullptr ? part->left : 0));
  const DWORD y = static_cast<DWORD>(Zorvo.windowY + (part != nullptr ? part->top : 0));
  RECT from = part != nullptr ? *part : RECT{0, 0, kWidth, kHeight};
  ASSERT_EQ(Zorvo.primarySurface->BltFast(x, y, Zorvo.backSurface, &from,
                                          DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY),
            DD_OK);
}

uint32_t Expanded(uint16_t p) {
  uint32_t out = 0;
  sdl::Expand565Scalar(&p, &out, 1);
  return out & 0xFFFFFFu;
}

// The first pixel where the window surface does not show `picture`, as text;
// empty when it shows it all.
std::string ShownDiffers(sdl::SdlWindow* w, const Picture& picture) {
  SDL_Surface* s = SDL_GetWindowSurface(w->window);
  if (s == nullptr || s->w != kWidth || s->h != kHeight) return "no surface of the client's size";
  for (int y = 0; y < kHeight; ++y) {
    const auto* row = reinterpret_cast<const uint32_t*>(static_cast<const uint8_t*>(s->pixels) +
                                                        y * s->pitch);
    for (int x = 0; x < kWidth; ++x) {
      if ((row[x] & 0xFFFFFFu) != Expanded(picture(x, y))) {
        return "shown at " + std::to_string(x) + "," + std::to_string(y);
      }
    }
  }
  return "";
}

// Locks the desktop and calls `visit` with each pixel of the client area.
void OnDesktop(const std::function<void(int x, int y, uint16_t& pixel)>& visit) {
  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  ASSERT_EQ(Zorvo.primarySurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr), DD_OK);
  auto* base = static_cast<uint8_t*>(desc.lpSurface);
  for (int y = 0; y < kHeight; ++y) {
    auto* row = reinterpret_cast<uint16_t*>(base + (Zorvo.windowY + y) * desc.lPitch) +
                Zorvo.windowX;
    for (int x = 0; x < kWidth; ++x) visit(x, y, row[x]);
  }
  ASSERT_EQ(Zorvo.primarySurface->Unlock(nullptr), DD_OK);
}

// The first pixel where the desktop's client area does not hold `picture`.
std::string DesktopDiffers(const Picture& picture) {
  std::string first;
  OnDesktop([&](int x, int y, uint16_t& pixel) {
    if (first.empty() && pixel != picture(x, y)) {
      first = "desktop at " + std::to_string(x) + "," + std::to_string(y);
    }
  });
  return first;
}

class SdlDesktopCopyTest : public testing::Test {
 protected:
  void SetUp() override {
    UseOffscreenSdl();
    ASSERT_TRUE(Zorvo.Initialize(0, kWidth, kHeight));
    w_ = sdl::Find(Zorvo.window);
    ASSERT_TRUE(w_ != nullptr && w_->window != nullptr && w_->useSurface);
    ASSERT_GE(Zorvo.windowX, 0);
    ASSERT_GE(Zorvo.windowY, 0);
    Pump();
  }

  sdl::SdlWindow* w_ = nullptr;
};

TEST_F(SdlDesktopCopyTest, FramesAfterTheFirstShowOnlyWhatChangedAndLoseNothing) {
  Draw(Gradient);
  Copy();
  EXPECT_EQ(ShownDiffers(w_, Gradient), "");
  EXPECT_TRUE(w_->mirrorsDesktop);

  // Dots that move, a frame that changes nothing, dots gone again.
  for (const Picture& picture : {Dots(1, 0xFFFF), Dots(2, 0x0001), Dots(2, 0x0001),
                                 Picture(Gradient), Dots(3, 0x0000)}) {
    Draw(picture);
    Copy();
    EXPECT_EQ(ShownDiffers(w_, picture), "");
    EXPECT_TRUE(w_->mirrorsDesktop);
  }
  EXPECT_EQ(DesktopDiffers(Dots(3, 0x0000)), "");

  // A part of the back buffer copied to its place, a rectangle whose edges
  // fall inside steps of the kernels.
  const Picture changed = Dots(4, 0xF800);
  Draw(changed);
  const RECT part{33, 17, 291, 150};
  Copy(&part);
  const Picture mixed = [&](int x, int y) {
    const bool inside = x >= part.left && x < part.right && y >= part.top && y < part.bottom;
    return inside ? changed(x, y) : Dots(3, 0x0000)(x, y);
  };
  EXPECT_EQ(ShownDiffers(w_, mixed), "");
  EXPECT_EQ(DesktopDiffers(mixed), "");
}

// The program wrote the desktop itself (a lock) with exactly the pixels of
// the next frame, so that the copy changes nothing there: the window must
// still show them.
TEST_F(SdlDesktopCopyTest, ADesktopWrittenBetweenFramesIsShownWhole) {
  Draw(Gradient);
  Copy();
  const Picture next = Dots(5, 0x07E0);
  OnDesktop([&](int x, int y, uint16_t& pixel) { pixel = next(x, y); });
  Draw(next);
  Copy();
  EXPECT_EQ(ShownDiffers(w_, next), "");
  EXPECT_EQ(DesktopDiffers(next), "");
}

// On black, a copy compares only the rows' lit parts: pixels lit on the
// desktop by earlier copies, whole or in part, or by the shared layer's copy
// of a rectangle reaching outside the window, must still go dark when the
// source goes dark there. The desktop is looked at only at the end, since a
// lock of it makes the next copy the shared layer's.
TEST_F(SdlDesktopCopyTest, OnBlackNothingLitIsLeftBehind) {
  const Picture black = [](int, int) { return uint16_t{0}; };
  const auto onBlack = [](int seed, uint16_t colour) {
    const Picture dots = Dots(seed, colour);
    return Picture([=](int x, int y) { return dots(x, y) == colour ? colour : uint16_t{0}; });
  };
  struct Point {
    int x, y;
  };
  const auto points = [](std::vector<Point> lit) {
    return Picture([=](int x, int y) {
      for (const Point& p : lit) {
        if (p.x == x && p.y == y) return uint16_t{0xFFE0};
      }
      return uint16_t{0};
    });
  };
  const auto inside = [](const RECT& r, int x, int y) {
    return x >= r.left && x < r.right && y >= r.top && y < r.bottom;
  };
  Draw(black);
  Copy();
  for (const Picture& picture :
       {onBlack(1, 0xFFFF), onBlack(2, 0x0001), Picture(black), onBlack(3, 0x8000)}) {
    Draw(picture);
    Copy();
    EXPECT_EQ(ShownDiffers(w_, picture), "");
    EXPECT_TRUE(w_->mirrorsDesktop);
  }
  const Picture lone = points({{300, 50}, {10, 60}, {200, 15}});
  Draw(lone);
  Copy();
  EXPECT_EQ(ShownDiffers(w_, lone), "");

  // Part of a frame: a row of it dark under a pixel lit beside it (50), and
  // one that lights a pixel beside another (60).
  const Picture next = points({{100, 60}});
  Draw(next);
  const RECT part{41, 23, 187, 121};
  Copy(&part);
  const Picture afterPart = [&](int x, int y) {
    return inside(part, x, y) ? next(x, y) : lone(x, y);
  };
  EXPECT_EQ(ShownDiffers(w_, afterPart), "");

  // A copy reaching past the window's left edge, which the shared layer
  // makes, lighting rows that were dark there.
  ASSERT_GE(Zorvo.windowX, 4);
  const Picture stripes = [](int x, int y) {
    return (x + y) % 3 == 0 ? uint16_t{0x001F} : uint16_t{0};
  };
  Draw(stripes);
  RECT from{0, 0, 60, 40};
  ASSERT_EQ(Zorvo.primarySurface->BltFast(static_cast<DWORD>(Zorvo.windowX - 4),
                                          static_cast<DWORD>(Zorvo.windowY + 10), Zorvo.backSurface,
                                          &from, DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY),
            DD_OK);
  const RECT reached{0, 10, 56, 50};
  const Picture afterReach = [&](int x, int y) {
    return inside(reached, x, y) ? stripes(x + 4, y - 10) : afterPart(x, y);
  };
  EXPECT_EQ(ShownDiffers(w_, afterReach), "");

  Draw(black);
  Copy();
  EXPECT_TRUE(w_->mirrorsDesktop);
  EXPECT_EQ(ShownDiffers(w_, black), "");
  // Last: looking at the desktop writes it (a lock), which ends the mirror.
  EXPECT_EQ(DesktopDiffers(black), "");
}

}  // namespace
