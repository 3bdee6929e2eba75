// Surfaces and presentation of the sdl backend: the 16-bit 5-6-5 surface
// format, full screen on the desktop's own mode, the expansion of 16-bit pixels
// into a streaming 32-bit texture, and the pacing of presentation to the
// display's refresh.
//
// The layer's surfaces are plain memory that the shared layer owns, and every
// present here is finished when the call returns. So this backend never makes
// a surface busy (no DDERR_WASSTILLDRAWING, DDERR_SURFACEBUSY from it) or lost
// (it never calls MarkSurfacesLost): a reset render device only costs the
// texture, which is made again at the next present.
#include <SDL.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <thread>

#include "platform/sdl/sdl_internal.h"
#include "platform/widen.h"

namespace platform::sdl {
namespace {

// ---------------------------------------------------------------------------
// Types

using Clock = std::chrono::steady_clock;

constexpr PixelFormat kFormat565{16, 0xF800, 0x07E0, 0x001F};
constexpr int kDefaultRefreshHz = 60;

// ---------------------------------------------------------------------------
// Internal helpers

// The 8-bit value of the `mask` field of `pixel`, by bit replication.
uint32_t Expand(uint32_t pixel, uint32_t mask) {
  return WidenChannel(pixel, mask);
}

// A texture of the given size for `w`, made when missing or of another size.
bool EnsureTexture(SdlWindow* w, int width, int height) {
  if (w->renderer == nullptr || width <= 0 || height <= 0) return false;
  if (w->texture != nullptr && w->textureWidth == width && w->textureHeight == height) return true;
  if (w->texture != nullptr) SDL_DestroyTexture(w->texture);
  w->texture = SDL_CreateTexture(w->renderer, SDL_PIXELFORMAT_ARGB8888, SDL_TEXTUREACCESS_STREAMING,
                                 width, height);
  w->textureWidth = w->texture != nullptr ? width : 0;
  w->textureHeight = w->texture != nullptr ? height : 0;
  w->presented = false;
  if (w->texture == nullptr) {
    std::fprintf(stderr, "sdl: cannot create a %dx%d texture: %s\n", width, height, SDL_GetError());
    return false;
  }
  SDL_SetTextureBlendMode(w->texture, SDL_BLENDMODE_NONE);
  return true;
}

// Copies the `w` x `h` area of `view` at (left, top) into the locked texture of
// `w`; the parts outside the view are black.
bool UploadArea(SdlWindow* w, const PixelView& view, int64_t left, int64_t top, int width,
                int height) {
  SdlState& s = State();
  if (view.format.bitsPerPixel != 16) return false;
  if (s.expand.argb.empty() || s.expand.redMask != view.format.redMask ||
      s.expand.greenMask != view.format.greenMask || s.expand.blueMask != view.format.blueMask) {
    BuildExpandTable(&s.expand, view.format.redMask, view.format.greenMask, view.format.blueMask);
  }
  void* texels = nullptr;
  int texPitch = 0;
  if (SDL_LockTexture(w->texture, nullptr, &texels, &texPitch) != 0) return false;
  // Columns of the area that lie on the view.
  const int64_t x0 = std::clamp<int64_t>(-left, 0, width);
  const int64_t x1 = std::clamp<int64_t>(view.width - left, x0, width);
  for (int y = 0; y < height; ++y) {
    auto* out = reinterpret_cast<uint32_t*>(static_cast<uint8_t*>(texels) +
                                            static_cast<size_t>(y) * texPitch);
    const int64_t row = top + y;
    if (row < 0 || row >= view.height || x0 == x1) {
      std::fill(out, out + width, 0xFF000000u);
      continue;
    }
    std::fill(out, out + x0, 0xFF000000u);
    const auto* in =
        reinterpret_cast<const uint16_t*>(view.pixels + static_cast<size_t>(row) * view.pitch) +
        (left + x0);
    ExpandRow(s.expand, in, out + x0, static_cast<int>(x1 - x0));
    std::fill(out + x1, out + width, 0xFF000000u);
  }
  SDL_UnlockTexture(w->texture);
  return true;
}

int RefreshRate(SdlWindow* w) {
  int display = 0;
  if (w != nullptr && w->window != nullptr)
    display = std::max(0, SDL_GetWindowDisplayIndex(w->window));
  SDL_DisplayMode mode;
  if (SDL_GetCurrentDisplayMode(display, &mode) == 0 && mode.refresh_rate > 0) {
    return mode.refresh_rate;
  }
  return kDefaultRefreshHz;
}

void Present(SdlWindow* w) {
  ShowTexture(w);
  w->presented = true;
  ++State().pacing.presents;
  PaceToRefresh(w);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void BuildExpandTable(ExpandTable* table, uint32_t redMask, uint32_t greenMask, uint32_t blueMask) {
  table->redMask = redMask;
  table->greenMask = greenMask;
  table->blueMask = blueMask;
  table->argb.resize(65536);
  for (uint32_t p = 0; p < 65536; ++p) {
    table->argb[p] = 0xFF000000u | (Expand(p, redMask) << 16) | (Expand(p, greenMask) << 8) |
                     Expand(p, blueMask);
  }
}

void ExpandRow(const ExpandTable& table, const uint16_t* in, uint32_t* out, int count) {
  const uint32_t* lut = table.argb.data();
  for (int i = 0; i < count; ++i) out[i] = lut[in[i]];
}

void ShowTexture(SdlWindow* w) {
  if (w->renderer == nullptr || w->texture == nullptr) return;
  SDL_SetRenderDrawColor(w->renderer, 0, 0, 0, 255);
  SDL_RenderClear(w->renderer);
  if (w->fullscreen) {
    // The logical size scales the frame to fit the screen with its aspect
    // kept (bars where it does not fill), and maps mouse positions back.
    SDL_RenderCopy(w->renderer, w->texture, nullptr, nullptr);
  } else {
    const SDL_Rect area{0, 0, w->textureWidth, w->textureHeight};
    SDL_RenderCopy(w->renderer, w->texture, nullptr, &area);
  }
  SDL_RenderPresent(w->renderer);
}

// Presentation waits for the display's refresh where the driver gives vsync.
// Where it does not (or presentation returned at once for another reason), the
// wait happens here: until one refresh period after the last tick. A present
// that already took about a period re-anchors the ticks instead.
void PaceToRefresh(SdlWindow* w) {
  Pacing& p = State().pacing;
  p.presentedSinceIdle = true;
  const auto period = std::chrono::duration_cast<Clock::duration>(
      std::chrono::duration<double>(1.0 / RefreshRate(w)));
  const auto now = Clock::now();
  const auto next = p.lastTick + period;
  if (p.lastTick != Clock::time_point{} && now < next - period / 8) {
    std::this_thread::sleep_until(next);
    p.lastTick = next;
    ++p.waits;
  } else {
    p.lastTick = now;
  }
}

// ---------------------------------------------------------------------------
// Backend operations

PixelFormat SdlBackend::SurfaceFormat(SurfaceRole role) {
  (void)role;
  return kFormat565;
}

// Every surface is plain memory; the texture is the only thing the display
// device holds.
bool SdlBackend::InVideoMemory(SurfaceRole role) {
  (void)role;
  return false;
}

// Full screen is the desktop's own mode: the window covers the display and the
// flip chain's frames are scaled to it, so leaving restores the desktop as it
// was.
HRESULT SdlBackend::SetCooperativeLevel(HWND window, DWORD flags) {
  SdlWindow* w = Find(window);
  const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
  if (w == nullptr) return fullscreen ? DDERR_NOHWND : DD_OK;
  if (w->fullscreen == fullscreen) return DD_OK;
  w->fullscreen = fullscreen;
  if (w->window != nullptr &&
      SDL_SetWindowFullscreen(w->window, fullscreen ? SDL_WINDOW_FULLSCREEN_DESKTOP : 0) != 0) {
    std::fprintf(stderr, "sdl: cannot change to full screen: %s\n", SDL_GetError());
    w->fullscreen = false;
    return DDERR_NOEXCLUSIVEMODE;
  }
  if (!fullscreen) ApplyWindowScale(w);
  return DD_OK;
}

// The desktop's mode stays as it is; the requested size becomes the size the
// full-screen window's frames are scaled from, and mouse positions are mapped
// back to it from now on.
HRESULT SdlBackend::SetDisplayMode(int width, int height, int bitsPerPixel) {
  (void)bitsPerPixel;
  for (auto& entry : State().windows) {
    SdlWindow* w = entry.second.get();
    if (w->fullscreen && w->renderer != nullptr)
      SDL_RenderSetLogicalSize(w->renderer, width, height);
  }
  return DD_OK;
}

void SdlBackend::PresentDesktop(const PixelView& desktop, const RECT& changed) {
  SdlState& s = State();
  if (s.quit) return;
  bool shown = false;
  for (auto& entry : s.windows) {
    SdlWindow* w = entry.second.get();
    if (w->window == nullptr || w->fullscreen) continue;
    const RECT& c = w->client;
    if (c.right <= changed.left || changed.right <= c.left || c.bottom <= changed.top ||
        changed.bottom <= c.top) {
      continue;  // the change is not under this window
    }
    const int width = c.right - c.left, height = c.bottom - c.top;
    if (!EnsureTexture(w, width, height) || !UploadArea(w, desktop, c.left, c.top, width, height)) {
      continue;
    }
    Present(w);
    shown = true;
  }
  if (!shown) PaceToRefresh(nullptr);
}

void SdlBackend::PresentFront(const PixelView& front) {
  SdlState& s = State();
  if (s.quit) return;
  for (auto& entry : s.windows) {
    SdlWindow* w = entry.second.get();
    if (w->window == nullptr || !w->fullscreen) continue;
    if (!EnsureTexture(w, front.width, front.height)) continue;
    SDL_RenderSetLogicalSize(w->renderer, front.width, front.height);
    if (!UploadArea(w, front, 0, 0, front.width, front.height)) continue;
    Present(w);
    return;
  }
  PaceToRefresh(nullptr);
}

// A frame that presented nothing (the window is inactive or behind another)
// still waits for the refresh, so the loop does not spin while it is hidden.
void SdlBackend::QueueEmpty() {
  SdlState& s = State();
  if (!s.videoReady || s.quit) return;
  if (!s.pacing.presentedSinceIdle && !s.windows.empty()) PaceToRefresh(nullptr);
  s.pacing.presentedSinceIdle = false;
}

}  // namespace platform::sdl
