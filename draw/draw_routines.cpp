// The draw routines: clipping, the four image routines and DrawPixel held in
// the WinDX slots, tiles, boxes, the drawing colour and the saturation table.
//
// Each image routine checks the purpose once, clips once and hands the visible
// rectangle to the kernel chosen for this processor (blit_dispatch.cpp).
// Besides the clip rectangle, every routine also keeps to the back buffer
// itself, so that a clip rectangle reaching past the buffer, or a box or
// pixel outside it, never writes memory the buffer does not own. A plain
// image that lies wholly inside both is handed over without the clipping.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/blit_internal.h"
#include "draw/image.h"

namespace {

// ---- clipping

struct Visible {
  int32_t destOffset;
  int32_t srcOffset;
  int32_t width;
  int32_t height;
};

// Clips an image of size imageW x imageH at (x, y) against the inclusive
// rectangle (left, top, right, bottom); `stride` is the destination's row
// length in pixels. The visible part runs from max(x, left) to
// min(x + imageW - 1, right) and likewise downwards, so the destination offset
// is max(y, top) * stride + max(x, left) and the source offset
// max(0, top - y) * imageW + max(0, left - x). Works in 64 bits so that no
// position can overflow.
inline bool ClipRect(int32_t x, int32_t y, int32_t imageW, int32_t imageH, int32_t left,
                     int32_t top, int32_t right, int32_t bottom, int32_t stride, Visible& out) {
  const int64_t x1 = static_cast<int64_t>(x) + imageW - 1;
  const int64_t y1 = static_cast<int64_t>(y) + imageH - 1;
  if (x1 < left || x > right || y1 < top || y > bottom) return false;
  const int32_t cx0 = x > left ? x : left;
  const int32_t cy0 = y > top ? y : top;
  const int64_t cx1 = x1 < right ? x1 : right;
  const int64_t cy1 = y1 < bottom ? y1 : bottom;
  out.width = static_cast<int32_t>(cx1 - cx0 + 1);
  out.height = static_cast<int32_t>(cy1 - cy0 + 1);
  out.destOffset = static_cast<int32_t>(static_cast<int64_t>(cy0) * stride + cx0);
  out.srcOffset = static_cast<int32_t>((static_cast<int64_t>(cy0) - y) * imageW +
                                       (static_cast<int64_t>(cx0) - x));
  return true;
}

// Clips against the clip rectangle cut down to the back buffer.
inline bool ClipToScreen(int32_t x, int32_t y, const Image& image, Visible& out) {
  const WinDX& z = Zorvo;
  const int32_t left = z.clipLeft > 0 ? z.clipLeft : 0;
  const int32_t top = z.clipTop > 0 ? z.clipTop : 0;
  const int32_t right = z.clipRight < z.width - 1 ? z.clipRight : z.width - 1;
  const int32_t bottom = z.clipBottom < z.height - 1 ? z.clipBottom : z.height - 1;
  if (left > right || top > bottom) return false;
  return ClipRect(x, y, image.width, image.height, left, top, right, bottom, z.width, out);
}

// ---- the shared frame of the image routines

// The routine of each purpose, as a refusal to draw names it.
constexpr const char* kImageRoutineNames[4] = {"DrawPlain", "DrawMasked", "DrawAlpha",
                                               "DrawAdditive"};

enum class Planes { Pixels, PixelsAndAlpha };

// A kernel's job of h rows of w pixels from `src` (srcStride words a row, and
// `alpha` with the same stride, or null) to `dst` on the back buffer.
inline void SetJob(blit::Job& job, uint16_t* dst, const uint16_t* src, const uint8_t* alpha,
                   int32_t srcStride, int32_t w, int32_t h) {
  job.dst = dst;
  job.src = src;
  job.alpha = alpha;
  job.dstStride = Zorvo.width;
  job.srcStride = srcStride;
  job.w = w;
  job.h = h;
  job.redMask = static_cast<uint16_t>(RedMask);
  job.greenMask = static_cast<uint16_t>(GreenMask);
  job.blueMask = static_cast<uint16_t>(BlueMask);
}

// Checks the image and clips it; false when there is nothing to draw. Sets
// `result` to what the routine returns.
inline bool BeginDraw(Image* image, uint8_t purpose, Planes planes, blit::Job& job, int32_t& result,
                      int32_t x, int32_t y) {
  if (image == nullptr || image->purpose != purpose) {
    Zorvo.SetError(IMAGEUSE_FAILED);
    result = 0;
    return false;
  }
  result = 1;
  if (image->pixels == nullptr || !image->HasWords()) return false;
  if (planes == Planes::PixelsAndAlpha && !image->HasAlphaBytes()) return false;
  // The locked screen's test inline; CanDraw says why when it fails.
  const bool locked = Zorvo.screen != nullptr && !Zorvo.rowOffset.empty();
  if (!locked && !Zorvo.CanDraw(kImageRoutineNames[(purpose - 1) & 3])) {
    result = 0;
    return false;
  }
  Visible v;
  if (!ClipToScreen(x, y, *image, v)) return false;
  SetJob(job, reinterpret_cast<uint16_t*>(Zorvo.screen) + v.destOffset,
         reinterpret_cast<const uint16_t*>(image->pixels) + v.srcOffset,
         planes == Planes::PixelsAndAlpha ? image->alpha + v.srcOffset : nullptr, image->width,
         v.width, v.height);
  return true;
}

// Division with a remainder in 1..n for negative a (0..n-1 otherwise), as the
// tiling needs it: a = q * n + r.
inline void TileDivide(int64_t a, int64_t n, int64_t& q, int64_t& r) {
  if (a >= 0) {
    q = a / n;
    r = a % n;
  } else {
    q = a / n - 1;
    r = a % n + n;
  }
}

inline void Store16(uint8_t* p, uint16_t v) {
  std::memcpy(p, &v, 2);
}
inline void Store32(uint8_t* p, uint32_t v) {
  std::memcpy(p, &v, 4);
}

}  // namespace

// ---- the slot routines

int32_t DrawPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  WinDX& z = Zorvo;
  if (!z.CanDraw("DrawPixel")) return 0;
  if (x < 0 || y < 0 || x >= z.width || y >= z.height ||
      static_cast<size_t>(y) >= z.rowOffset.size() || 2 * static_cast<int64_t>(x) + 1 >= z.pitch) {
    return 1;  // outside the back buffer: skipped
  }
  const uint32_t word =
      (static_cast<uint32_t>(r) << 10) + (static_cast<uint32_t>(g) << 5) + static_cast<uint32_t>(b);
  Store16(z.screen + z.rowOffset[y] + 2 * x, static_cast<uint16_t>(word));
  return 1;
}

namespace {

// Sets up `job` and returns true when `image` is a drawable plain image lying
// wholly inside the clip rectangle and the back buffer of the locked screen,
// so that it is drawn whole: what BeginDraw finds for such a draw, in fewer
// steps. Every other case (clipped, refused, nothing to draw) is left to
// BeginDraw.
inline bool WholePlainJob(int32_t x, int32_t y, const Image* image, blit::Job& job) {
  const WinDX& z = Zorvo;
  if (image == nullptr || image->purpose != DRAW_PLAIN || z.screen == nullptr ||
      z.rowOffset.empty() || image->pixels == nullptr) {
    return false;
  }
  const int32_t w = image->width, h = image->height;
  if (w <= 0 || h <= 0 || (x | y) < 0 || x < z.clipLeft || y < z.clipTop) return false;
  // All four are positive, so the ends cannot overflow 32 bits unsigned.
  const int64_t xEnd = static_cast<uint32_t>(x) + static_cast<uint32_t>(w);
  const int64_t yEnd = static_cast<uint32_t>(y) + static_cast<uint32_t>(h);
  if (xEnd > z.width || yEnd > z.height || xEnd - 1 > z.clipRight || yEnd - 1 > z.clipBottom ||
      image->pixelBytes < 2 * static_cast<uint64_t>(w) * static_cast<uint32_t>(h)) {
    return false;
  }
  SetJob(job, reinterpret_cast<uint16_t*>(z.screen) + (static_cast<ptrdiff_t>(y) * z.width + x),
         reinterpret_cast<const uint16_t*>(image->pixels), nullptr, w, w, h);
  return true;
}

// Every plain draw that WholePlainJob leaves: clipped, refused or empty. Out of
// line, so that the whole draw needs no registers saved for it.
__attribute__((noinline)) int32_t DrawPlainClipped(int32_t x, int32_t y, Image* image) {
  blit::Job job;
  int32_t result;
  if (BeginDraw(image, DRAW_PLAIN, Planes::Pixels, job, result, x, y)) blit::active.plain(job);
  return result;
}

}  // namespace

int32_t DrawPlain(int32_t x, int32_t y, Image* image) {
  blit::Job job;
  if (!WholePlainJob(x, y, image, job)) return DrawPlainClipped(x, y, image);
  blit::active.plain(job);
  return 1;
}

int32_t DrawMasked(int32_t x, int32_t y, Image* image) {
  blit::Job job;
  int32_t result;
  if (BeginDraw(image, DRAW_MASKED, Planes::Pixels, job, result, x, y)) blit::active.masked(job);
  return result;
}

int32_t DrawAlpha(int32_t x, int32_t y, Image* image) {
  blit::Job job;
  int32_t result;
  if (BeginDraw(image, DRAW_ALPHA, Planes::PixelsAndAlpha, job, result, x, y)) {
    // Whole rows drawn: the kernels may follow the image's step table.
    const uint8_t* steps = image->AlphaSteps();
    if (steps != nullptr && job.w == image->width) {
      job.stepStride = image->width / blit::kStepPixels;
      job.steps = steps + (job.alpha - image->alpha) / image->width * job.stepStride;
    }
    blit::active.alpha(job);
  }
  return result;
}

int32_t DrawAdditive(int32_t x, int32_t y, Image* image) {
  blit::Job job;
  int32_t result;
  if (BeginDraw(image, DRAW_ADDITIVE, Planes::PixelsAndAlpha, job, result, x, y)) {
    blit::active.additive(job);
  }
  return result;
}

// ---- WinDX drawing operations

bool WinDX::Clip(int32_t x, int32_t y, const Image* image, int32_t& destOffset, int32_t& srcOffset,
                 int32_t& visibleWidth, int32_t& visibleHeight) const {
  if (image == nullptr) return false;
  Visible v;
  if (!ClipRect(x, y, image->width, image->height, clipLeft, clipTop, clipRight, clipBottom, width,
                v)) {
    return false;
  }
  destOffset = v.destOffset;
  srcOffset = v.srcOffset;
  visibleWidth = v.width;
  visibleHeight = v.height;
  return true;
}

int32_t WinDX::DrawTiled(int32_t x, int32_t y, Image* image) {
  // Nothing to tile with: no division by a zero size. Before the surfaces
  // exist there is no plain routine to draw the tiles with either.
  if (!CanDraw("DrawTiled")) return 0;
  if (image == nullptr || image->width <= 0 || image->height <= 0) return 1;
  if (plainRoutine == nullptr) return 1;
  const int64_t tileW = image->width;
  const int64_t tileH = image->height;
  int64_t qx0, rx, qy0, ry, qx1, qy1, unused;
  TileDivide(x, tileW, qx0, rx);
  TileDivide(y, tileH, qy0, ry);
  TileDivide(static_cast<int64_t>(x) + width, tileW, qx1, unused);
  TileDivide(static_cast<int64_t>(y) + height, tileH, qy1, unused);
  const int64_t columns = qx1 - qx0 + 1;
  const int64_t rows = qy1 - qy0 + 1;
  for (int64_t t = 0; t < rows; ++t) {
    for (int64_t u = 0; u < columns; ++u) {
      plainRoutine(static_cast<int32_t>(u * tileW - rx), static_cast<int32_t>(t * tileH - ry),
                   image);
    }
  }
  return 1;
}

void WinDX::FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, int32_t r, int32_t g,
                    int32_t b) {
  const uint32_t colour = ((static_cast<uint32_t>(r) & ~7u) << 7) +
                          ((static_cast<uint32_t>(g) & ~7u) << 2) + (static_cast<uint32_t>(b) >> 3);
  FillBox(x1, y1, x2, y2, static_cast<uint16_t>(colour));
}

void WinDX::FillBox(int32_t x1, int32_t y1, int32_t x2, int32_t y2, uint16_t k) {
  const uint32_t pair = static_cast<uint32_t>(k) | (static_cast<uint32_t>(k) << 16);
  if (!CanDraw("FillBox")) return;
  // Only the part inside the back buffer is written.
  const int32_t rowPixels = pitch / 2 < width ? pitch / 2 : width;
  if (x1 < 0) x1 = 0;
  if (y1 < 0) y1 = 0;
  if (x2 > rowPixels - 1) x2 = rowPixels - 1;
  if (y2 > height - 1) y2 = height - 1;
  if (x1 > x2 || y1 > y2) return;
  const int32_t n = x2 - x1 + 1;
  for (int32_t y = y1; y <= y2; ++y) {
    uint8_t* p = screen + static_cast<int64_t>(y) * pitch + 2 * static_cast<int64_t>(x1);
    for (int32_t i = 0; i < n / 2; ++i, p += 4) Store32(p, pair);
    if (n & 1) Store16(p, k);
  }
}

void WinDX::SetColor(int32_t r, int32_t g, int32_t b) {
  colorRed = r;
  colorGreen = g;
  colorBlue = b;
  textColor = (static_cast<uint32_t>(r) & 255) | ((static_cast<uint32_t>(g) & 255) << 8) |
              ((static_cast<uint32_t>(b) & 255) << 16);
}

void WinDX::BuildAddTable() {
  // A table built before is replaced, not leaked.
  delete[] addTable;
  addTable = new uint16_t[1024];
  for (int i = 0; i < 32; ++i) {
    for (int j = 0; j < 32; ++j)
      addTable[i * 32 + j] = static_cast<uint16_t>(i + j < 32 ? i + j : 31);
  }
}
