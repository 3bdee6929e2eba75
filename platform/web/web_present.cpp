// Surfaces and presentation of the web backend: the 16-bit 5-6-5 surface
// format, full screen through the canvas's requestFullscreen, and one 16-bit
// to RGBA expansion onto the canvas per present.
//
// As in the sdl backend, surfaces are plain memory that the shared layer owns
// and every present is finished when the call returns: no surface is ever
// busy or lost here. The browser paces the frames (one pass of the loop per
// animation frame), so presenting never waits.
#include <emscripten.h>

#include <algorithm>

#include "platform/web/web_internal.h"
#include "platform/widen.h"

namespace platform::web {
namespace {

// ---------------------------------------------------------------------------
// Types

constexpr PixelFormat kFormat565{16, 0xF800, 0x07E0, 0x001F};
constexpr uint32_t kOpaqueBlack = 0xFF000000u;

// ---------------------------------------------------------------------------
// Internal helpers

// clang-format off
// A resizable canvas follows the page's size: the largest whole multiple of
// its pixels that fits beside what is above it, or scaled down (aspect kept)
// when not even one does.
EM_JS(void, zorvo_size_canvas, (int width, int height, int scale, int resizable), {
  var c = Module.canvas;
  if (!c) return;
  if (c.width != width || c.height != height) { c.width = width; c.height = height; }
  Module.zorvoFitCanvas = resizable ? function() {
    var top = c.getBoundingClientRect().top + window.scrollY;
    var room = Math.min(document.documentElement.clientWidth / c.width,
                        (window.innerHeight - top) / c.height);
    var factor = room >= 1 ? Math.floor(room) : Math.max(room, 0.1);
    c.style.width = Math.floor(c.width * factor) + "px";
  } : null;
  if (resizable && !Module.zorvoFitListening) {
    Module.zorvoFitListening = true;
    window.addEventListener("resize", function() {
      if (Module.zorvoFitCanvas) Module.zorvoFitCanvas();
    });
  }
  if (Module.zorvoFitCanvas) Module.zorvoFitCanvas();
  else c.style.width = scale > 1 ? width * scale + "px" : "";
});

// Puts `width` x `height` RGBA pixels at `pixels` onto the canvas.
EM_JS(void, zorvo_put_pixels, (const void* pixels, int width, int height), {
  var c = Module.canvas;
  if (!c) return;
  var context = Module.zorvoContext;
  if (!context || context.canvas !== c) {
    context = Module.zorvoContext = c.getContext("2d", { alpha: false });
  }
  if (!context) return;
  // One ImageData over the pixels, made again only when they move, change
  // size or the memory grows (which replaces its buffer).
  var image = Module.zorvoImage;
  if (!image || image.buffer !== HEAPU8.buffer || image.at !== pixels ||
      image.data.width !== width || image.data.height !== height) {
    var bytes = new Uint8ClampedArray(HEAPU8.buffer, pixels, width * height * 4);
    image = Module.zorvoImage = { buffer: HEAPU8.buffer, at: pixels,
                                  data: new ImageData(bytes, width, height) };
  }
  context.putImageData(image.data, 0, 0);
});

// Asks for the canvas to fill the screen, or to leave full screen. Browsers
// grant full screen only inside a user's input event: refused now, it is
// asked again at the next key press or click.
EM_JS(void, zorvo_request_fullscreen, (int on), {
  var c = Module.canvas;
  if (!c || !c.requestFullscreen) return;
  if (Module.zorvoFullscreenRetry) {
    window.removeEventListener("keydown", Module.zorvoFullscreenRetry, true);
    window.removeEventListener("mousedown", Module.zorvoFullscreenRetry, true);
    Module.zorvoFullscreenRetry = null;
  }
  if (!on) {
    if (document.fullscreenElement === c) document.exitFullscreen().catch(function() {});
    return;
  }
  if (document.fullscreenElement === c) return;
  c.requestFullscreen().catch(function() {
    var retry = Module.zorvoFullscreenRetry = function() {
      window.removeEventListener("keydown", retry, true);
      window.removeEventListener("mousedown", retry, true);
      Module.zorvoFullscreenRetry = null;
      c.requestFullscreen().catch(function() {});
    };
    window.addEventListener("keydown", retry, true);
    window.addEventListener("mousedown", retry, true);
  });
});
// clang-format on

// Expands the `width` x `height` area of `view` at (left, top) onto the
// canvas; the parts outside the view are black.
void PutArea(const PixelView& view, int64_t left, int64_t top, int width, int height) {
  WebState& s = State();
  if (view.format.bitsPerPixel != 16 || width <= 0 || height <= 0) return;
  const PixelFormat& f = view.format;
  if (s.expandMasks[0] != f.redMask || s.expandMasks[1] != f.greenMask ||
      s.expandMasks[2] != f.blueMask) {
    // The table serves layouts other than 5-6-5, which has kernels of its own.
    if (f.redMask != 0xF800 || f.greenMask != 0x07E0 || f.blueMask != 0x001F) {
      BuildRgbaTable(&s.expand, f.redMask, f.greenMask, f.blueMask);
    }
    s.expandMasks[0] = f.redMask;
    s.expandMasks[1] = f.greenMask;
    s.expandMasks[2] = f.blueMask;
  }
  s.rgba.resize(static_cast<size_t>(width) * static_cast<size_t>(height));
  const int64_t x0 = std::clamp<int64_t>(-left, 0, width);
  const int64_t x1 = std::clamp<int64_t>(view.width - left, x0, width);
  for (int y = 0; y < height; ++y) {
    uint32_t* out = s.rgba.data() + static_cast<size_t>(y) * width;
    const int64_t row = top + y;
    if (row < 0 || row >= view.height || x0 == x1) {
      std::fill(out, out + width, kOpaqueBlack);
      continue;
    }
    std::fill(out, out + x0, kOpaqueBlack);
    const auto* in =
        reinterpret_cast<const uint16_t*>(view.pixels + static_cast<size_t>(row) * view.pitch) +
        (left + x0);
    ExpandRow(s.expand, s.expandMasks, in, out + x0, static_cast<int>(x1 - x0));
    std::fill(out + x1, out + width, kOpaqueBlack);
  }
  SizeCanvas(width, height);
  zorvo_put_pixels(s.rgba.data(), width, height);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void SizeCanvas(int width, int height) {
  WebState& s = State();
  if (s.canvasWidth == width && s.canvasHeight == height) return;
  s.canvasWidth = width;
  s.canvasHeight = height;
  zorvo_size_canvas(width, height, s.scale, s.resizable && !s.canvas.fullscreen ? 1 : 0);
}

void BuildRgbaTable(std::vector<uint32_t>* table, uint32_t redMask, uint32_t greenMask,
                    uint32_t blueMask) {
  table->resize(65536);
  for (uint32_t p = 0; p < 65536; ++p) {
    (*table)[p] = kOpaqueBlack | (WidenChannel(p, blueMask) << 16) |
                  (WidenChannel(p, greenMask) << 8) | WidenChannel(p, redMask);
  }
}

// ---------------------------------------------------------------------------
// Backend operations

PixelFormat WebBackend::SurfaceFormat(SurfaceRole) {
  return kFormat565;
}

// Every surface is plain memory; only the canvas belongs to the browser.
bool WebBackend::InVideoMemory(SurfaceRole) {
  return false;
}

// Full screen is the canvas filling the screen, its picture scaled with the
// aspect kept (the page's CSS); leaving it gives the page back as it was.
HRESULT WebBackend::SetCooperativeLevel(HWND window, DWORD flags) {
  WebState& s = State();
  const bool fullscreen = (flags & DDSCL_FULLSCREEN) != 0;
  if (window == nullptr || !IsLiveWindow(window)) return fullscreen ? DDERR_NOHWND : DD_OK;
  if (s.canvas.handle != window) return DD_OK;  // not the window the canvas shows
  if (s.canvas.fullscreen == fullscreen) return DD_OK;
  s.canvas.fullscreen = fullscreen;
  zorvo_request_fullscreen(fullscreen ? 1 : 0);
  return DD_OK;
}

// The screen's mode stays; the requested size becomes the canvas's, which the
// browser scales to the screen.
HRESULT WebBackend::SetDisplayMode(int width, int height, int) {
  if (State().canvas.fullscreen) SizeCanvas(width, height);
  return DD_OK;
}

bool WebBackend::PresentDesktop(const PixelView& desktop, const RECT& changed) {
  const CanvasWindow& c = State().canvas;
  if (c.handle == nullptr || c.fullscreen) return true;
  if (c.client.right <= changed.left || changed.right <= c.client.left ||
      c.client.bottom <= changed.top || changed.bottom <= c.client.top) {
    return true;  // the change is not under the canvas
  }
  PutArea(desktop, c.client.left, c.client.top, c.client.right - c.client.left,
          c.client.bottom - c.client.top);
  return true;
}

bool WebBackend::PresentFront(const PixelView& front) {
  const CanvasWindow& c = State().canvas;
  if (c.handle == nullptr || !c.fullscreen) return true;
  PutArea(front, 0, 0, front.width, front.height);
  return true;
}

}  // namespace platform::web
