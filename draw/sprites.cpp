// DrawSprite: the visible destination rows are worked out here and each row
// is handed to the blit kernel of the image's mode (blit_dispatch.cpp). Rows
// whose source pixels lie side by side in the image are passed straight from
// it; mirrored, scaled and turned rows are gathered into a row buffer first.
#include "draw/sprites.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

#include "draw/blit_internal.h"
#include "draw/image.h"
#include "draw/sprites_internal.h"

namespace draw {
namespace {

using sprite::Drawable;
using sprite::KernelFor;
using sprite::UsesAlpha;

// ---- types

// The source rectangle and the size drawn, settled.
struct Geometry {
  int64_t sx, sy, sw, sh;  // inside the image
  int64_t dw, dh;          // size drawn
};

// The gathered row: pixels and, for the modes that use it, alpha.
struct RowBuffer {
  std::vector<uint16_t> pixels;
  std::vector<uint8_t> alpha;
  void Fit(size_t n) {
    if (pixels.size() < n) {
      pixels.resize(n);
      alpha.resize(n);
    }
  }
};

RowBuffer& Scratch() {
  thread_local RowBuffer buffer;
  return buffer;
}

// ---- internal helpers

// Cuts the source rectangle to the image and settles the size drawn; false
// for sizes that are refused. dw or dh 0: nothing to draw.
bool Settle(const Image& image, const SpriteDraw& how, Geometry& g) {
  if (how.sw < -1 || how.sh < -1 || how.width < -1 || how.height < -1) return false;
  if (how.width > kMaxSpriteSize || how.height > kMaxSpriteSize) return false;
  int64_t x0 = how.sx, y0 = how.sy;
  int64_t x1 = how.sw == -1 ? image.width : x0 + how.sw;
  int64_t y1 = how.sh == -1 ? image.height : y0 + how.sh;
  x0 = std::max<int64_t>(x0, 0);
  y0 = std::max<int64_t>(y0, 0);
  x1 = std::min<int64_t>(x1, image.width);
  y1 = std::min<int64_t>(y1, image.height);
  g.sx = x0;
  g.sy = y0;
  g.sw = std::max<int64_t>(x1 - x0, 0);
  g.sh = std::max<int64_t>(y1 - y0, 0);
  g.dw = how.width == -1 ? g.sw : how.width;
  g.dh = how.height == -1 ? g.sh : how.height;
  if (g.sw == 0 || g.sh == 0) g.dw = g.dh = 0;
  return true;
}

// The source index (0..n-1 of the source rectangle) of position i (0..d-1)
// drawn at size d: the source pixel under the centre of the drawn one.
inline int64_t Nearest(int64_t i, int64_t n, int64_t d, bool flip) {
  const int64_t k = (2 * i + 1) * n / (2 * d);
  return flip ? n - 1 - k : k;
}

// Nearest(i, n, d, flip) for i, i + 1, i + 2, ..., stepped without a division.
class NearestWalk {
 public:
  NearestWalk(int64_t i, int64_t n, int64_t d, bool flip)
      : n_(n), den_(2 * d), stepWhole_(2 * n / (2 * d)), stepRest_(2 * n % (2 * d)), flip_(flip) {
    const int64_t along = (2 * i + 1) * n;
    whole_ = along / den_;
    rest_ = along % den_;
  }
  int64_t Index() const { return flip_ ? n_ - 1 - whole_ : whole_; }
  void Next() {
    whole_ += stepWhole_;
    rest_ += stepRest_;
    if (rest_ >= den_) {
      ++whole_;
      rest_ -= den_;
    }
  }

 private:
  int64_t n_, den_, stepWhole_, stepRest_;
  int64_t whole_ = 0, rest_ = 0;
  bool flip_;
};

blit::Job BaseJob(const DrawTarget& t) {
  blit::Job job{};
  job.dstStride = t.stride;
  job.h = 1;
  job.redMask = t.redMask;
  job.greenMask = t.greenMask;
  job.blueMask = t.blueMask;
  return job;
}

// Neither turned nor mirrored left-right and not scaled across: rows come
// straight from the image, downwards or upwards.
void DrawRows(const DrawTarget& t, const Bounds& b, int64_t x, int64_t y, const Image& image,
              const Geometry& g, bool flipY) {
  const int64_t left = std::max<int64_t>(x, b.left), right = std::min<int64_t>(x + g.dw - 1, b.right);
  const int64_t top = std::max<int64_t>(y, b.top), bottom = std::min<int64_t>(y + g.dh - 1, b.bottom);
  if (left > right || top > bottom) return;
  const auto* pixels = reinterpret_cast<const uint16_t*>(image.pixels);
  const bool alpha = UsesAlpha(image.purpose);
  blit::Job job = BaseJob(t);
  job.w = static_cast<int32_t>(right - left + 1);
  job.srcStride = image.width;
  const blit::Kernel kernel = KernelFor(image.purpose);
  const int64_t column = g.sx + (left - x);
  if (!flipY && g.dh == g.sh) {
    // The plain routines' case: one job for the whole rectangle.
    const int64_t offset = (g.sy + (top - y)) * image.width + column;
    job.dst = t.pixels + top * t.stride + left;
    job.src = pixels + offset;
    job.alpha = alpha ? image.alpha + offset : nullptr;
    job.h = static_cast<int32_t>(bottom - top + 1);
    kernel(job);
    return;
  }
  NearestWalk source(top - y, g.sh, g.dh, flipY);
  for (int64_t row = top; row <= bottom; ++row, source.Next()) {
    const int64_t offset = (g.sy + source.Index()) * image.width + column;
    job.dst = t.pixels + row * t.stride + left;
    job.src = pixels + offset;
    job.alpha = alpha ? image.alpha + offset : nullptr;
    kernel(job);
  }
}

// Mirrored left-right or scaled across, not turned: the visible rows are
// gathered into the row buffer, as many at a time as fit a block, through a
// column table (or by the mirror kernel when only mirrored), and each block
// goes to the kernel in one job.
void DrawGathered(const DrawTarget& t, const Bounds& b, int64_t x, int64_t y, const Image& image,
                  const Geometry& g, bool flipX, bool flipY) {
  const int64_t left = std::max<int64_t>(x, b.left), right = std::min<int64_t>(x + g.dw - 1, b.right);
  const int64_t top = std::max<int64_t>(y, b.top), bottom = std::min<int64_t>(y + g.dh - 1, b.bottom);
  if (left > right || top > bottom) return;
  const size_t n = static_cast<size_t>(right - left + 1);
  const bool mirrorOnly = g.dw == g.sw;  // then column i is one step left of column i - 1
  thread_local std::vector<int64_t> columns;
  if (!mirrorOnly) {
    columns.resize(n);
    NearestWalk column(left - x, g.sw, g.dw, flipX);
    for (size_t i = 0; i < n; ++i, column.Next()) columns[i] = g.sx + column.Index();
  }
  const int64_t firstColumn = g.sx + Nearest(left - x, g.sw, g.dw, flipX);
  constexpr size_t kBlock = 16384;  // pixels gathered per job
  const size_t rowsPerBlock = std::max<size_t>(1, kBlock / n);
  RowBuffer& buffer = Scratch();
  buffer.Fit(n * std::min<size_t>(rowsPerBlock, static_cast<size_t>(bottom - top + 1)));
  const auto* pixels = reinterpret_cast<const uint16_t*>(image.pixels);
  const bool alpha = UsesAlpha(image.purpose);
  blit::Job job = BaseJob(t);
  job.w = static_cast<int32_t>(n);
  job.src = buffer.pixels.data();
  job.alpha = alpha ? buffer.alpha.data() : nullptr;
  job.srcStride = static_cast<int32_t>(n);
  const blit::Kernel kernel = KernelFor(image.purpose);
  NearestWalk sourceRow(top - y, g.sh, g.dh, flipY);
  int64_t lastSource = -1;
  const uint16_t* lastOut = nullptr;
  const uint8_t* lastOutAlpha = nullptr;
  for (int64_t r0 = top; r0 <= bottom; r0 += static_cast<int64_t>(rowsPerBlock)) {
    const int64_t r1 = std::min<int64_t>(bottom, r0 + static_cast<int64_t>(rowsPerBlock) - 1);
    for (int64_t r = r0; r <= r1; ++r, sourceRow.Next()) {
      const int64_t source = (g.sy + sourceRow.Index()) * image.width;
      uint16_t* out = buffer.pixels.data() + static_cast<size_t>(r - r0) * n;
      uint8_t* outAlpha = buffer.alpha.data() + static_cast<size_t>(r - r0) * n;
      if (source == lastSource) {
        // Stretched downwards: the row gathered just before, again. (With
        // one row a block, that row is still in place.)
        if (out != lastOut) {
          std::memcpy(out, lastOut, n * sizeof *out);
          if (alpha) std::memcpy(outAlpha, lastOutAlpha, n);
        }
        continue;
      }
      lastSource = source;
      lastOut = out;
      lastOutAlpha = outAlpha;
      if (mirrorOnly) {
        // Columns firstColumn down to firstColumn - n + 1, reversed.
        const int64_t from = source + firstColumn - static_cast<int64_t>(n) + 1;
        blit::activeMirror({out, outAlpha, pixels + from, alpha ? image.alpha + from : nullptr, 0,
                            static_cast<int32_t>(n), 1});
        continue;
      }
      const uint16_t* in = pixels + source;
      for (size_t i = 0; i < n; ++i) out[i] = in[columns[i]];
      if (!alpha) continue;
      const uint8_t* inAlpha = image.alpha + source;
      for (size_t i = 0; i < n; ++i) outAlpha[i] = inAlpha[columns[i]];
    }
    job.dst = t.pixels + r0 * t.stride + left;
    job.h = static_cast<int32_t>(r1 - r0 + 1);
    kernel(job);
  }
}

// Turned: every destination pixel centre is carried back into the drawn
// rectangle (turned by `angle` about the pivot, as Image::Rotate samples)
// and from there to its source pixel. Each row's run inside the rectangle is
// gathered and drawn; in the masked and alpha modes the points just outside
// it become transparent, so a run may start a little early.
void DrawTurned(const DrawTarget& t, const Bounds& b, int64_t x, int64_t y, const Image& image,
                const Geometry& g, const SpriteDraw& how) {
  const double radians = static_cast<double>(how.angle) * (M_PI / 180.0);
  const double c = std::cos(radians), s = std::sin(radians);
  const double px = static_cast<double>(how.pivotX) * static_cast<double>(g.dw);
  const double py = static_cast<double>(how.pivotY) * static_cast<double>(g.dh);
  if (!std::isfinite(c) || !std::isfinite(s) || !std::isfinite(px) || !std::isfinite(py)) return;
  const double ox = static_cast<double>(x) + px, oy = static_cast<double>(y) + py;  // the pivot
  // The destination box of the turned rectangle: its corners carried forward.
  double minX = 1e300, maxX = -1e300, minY = 1e300, maxY = -1e300;
  for (int k = 0; k < 4; ++k) {
    const double lx = ((k & 1) ? static_cast<double>(g.dw) : 0.0) - px;
    const double ly = ((k & 2) ? static_cast<double>(g.dh) : 0.0) - py;
    const double dx = c * lx + s * ly, dy = -s * lx + c * ly;
    minX = std::min(minX, ox + dx);
    maxX = std::max(maxX, ox + dx);
    minY = std::min(minY, oy + dy);
    maxY = std::max(maxY, oy + dy);
  }
  const double left = std::max<double>(std::floor(minX), b.left);
  const double right = std::min<double>(std::ceil(maxX), b.right);
  const double top = std::max<double>(std::floor(minY), b.top);
  const double bottom = std::min<double>(std::ceil(maxY), b.bottom);
  if (!(left <= right && top <= bottom)) return;
  const int64_t x0 = static_cast<int64_t>(left), x1 = static_cast<int64_t>(right);
  const int64_t y0 = static_cast<int64_t>(top), y1 = static_cast<int64_t>(bottom);
  const size_t n = static_cast<size_t>(x1 - x0 + 1);
  RowBuffer& row = Scratch();
  row.Fit(n);
  const auto* pixels = reinterpret_cast<const uint16_t*>(image.pixels);
  const bool alpha = UsesAlpha(image.purpose);
  const bool plain = image.purpose == DRAW_PLAIN;
  blit::Job job = BaseJob(t);
  job.srcStride = static_cast<int32_t>(n);
  const blit::Kernel kernel = KernelFor(image.purpose);
  const double dw = static_cast<double>(g.dw), dh = static_cast<double>(g.dh);
  for (int64_t r = y0; r <= y1; ++r) {
    const double cy = static_cast<double>(r) + 0.5 - oy;
    int64_t first = -1, last = -1;
    for (size_t i = 0; i < n; ++i) {
      const double cx = static_cast<double>(x0 + static_cast<int64_t>(i)) + 0.5 - ox;
      const double lx = c * cx - s * cy + px, ly = s * cx + c * cy + py;
      if (lx >= 0 && lx < dw && ly >= 0 && ly < dh) {
        const int64_t u = g.sx + Nearest(std::min(static_cast<int64_t>(lx), g.dw - 1), g.sw, g.dw, how.flipX);
        const int64_t v = g.sy + Nearest(std::min(static_cast<int64_t>(ly), g.dh - 1), g.sh, g.dh, how.flipY);
        const int64_t index = v * image.width + u;
        row.pixels[i] = pixels[index];
        row.alpha[i] = alpha ? image.alpha[index] : 0;
        if (first < 0) first = static_cast<int64_t>(i);
        last = static_cast<int64_t>(i);
      } else {
        row.pixels[i] = 0;  // transparent when masked
        row.alpha[i] = 255;  // transparent in the alpha and additive modes
      }
    }
    if (first < 0) continue;
    if (plain) {
      // A plain image writes only its own run; a point between that rounding
      // put outside takes its neighbour's pixel.
      for (int64_t i = first + 1; i < last; ++i) {
        if (row.alpha[i] == 255) row.pixels[i] = row.pixels[i - 1];
      }
    }
    job.dst = t.pixels + r * t.stride + x0 + first;
    job.src = row.pixels.data() + first;
    job.alpha = alpha ? row.alpha.data() + first : nullptr;
    job.w = static_cast<int32_t>(last - first + 1);
    kernel(job);
  }
}

// Everything but the straight case below: checks the options, settles the
// geometry and picks the way the rows are made.
[[gnu::noinline]] bool SpriteReshaped(const DrawTarget& t, int32_t x, int32_t y,
                                      const Image& image, const SpriteDraw& how) {
  if (!std::isfinite(how.angle) || !std::isfinite(how.pivotX) || !std::isfinite(how.pivotY)) {
    return false;
  }
  if (!Drawable(image)) return false;
  Geometry g;
  if (!Settle(image, how, g)) return false;
  if (g.dw == 0 || g.dh == 0) return true;
  const Bounds b = WritableBounds(t);
  if (b.Empty()) return true;
  const float turns = how.angle / 360.0f;
  if (how.angle != 0.0f && turns != std::floor(turns)) {
    DrawTurned(t, b, x, y, image, g, how);
  } else if (how.flipX || g.dw != g.sw) {
    DrawGathered(t, b, x, y, image, g, how.flipX, how.flipY);
  } else {
    DrawRows(t, b, x, y, image, g, how.flipY);
  }
  return true;
}

// Not turned and not given a size (width and height -1: width & height is
// all bits set only when both are), with a source size that is not refused.
inline bool IsStanding(const SpriteDraw& how) {
  return how.angle == 0.0f && (how.width & how.height) == -1 && how.sw >= -1 && how.sh >= -1;
}

// A frame as it stands, flipped across (and perhaps upside down): the
// visible rows are mirrored into the row buffer by the mirror kernel, as
// many at a time as fit a block, and each block goes to the mode's kernel in
// one job.
[[gnu::noinline]] bool SpriteMirrored(const DrawTarget& t, int32_t x, int32_t y,
                                      const Image& image, const SpriteDraw& how) {
  if (!std::isfinite(how.pivotX) || !std::isfinite(how.pivotY) || !Drawable(image)) return false;
  sprite::Standing s;
  if (!sprite::Stand(WritableBounds(t), x, y, image, how, s)) return true;
  // Drawn column i shows source column sx + sw - 1 - i, so the visible
  // columns read, reversed, the source from this column on.
  const int64_t firstColumn = s.sx + s.sw - 1 - (s.right - x);
  // Drawn row j shows source row sy + j, or sy + sh - 1 - j upside down.
  const int64_t firstRow = how.flipY ? s.sy + s.sh - 1 - (s.top - y) : s.sy + (s.top - y);
  const ptrdiff_t rowStep = how.flipY ? -ptrdiff_t{image.width} : ptrdiff_t{image.width};
  const int32_t n = static_cast<int32_t>(s.right - s.left + 1);
  const int64_t rows = s.bottom - s.top + 1;
  constexpr int64_t kBlock = 16384;  // pixels mirrored per job
  const int64_t rowsPerBlock = std::max<int64_t>(1, kBlock / n);
  RowBuffer& buffer = Scratch();
  buffer.Fit(static_cast<size_t>(n) * static_cast<size_t>(std::min(rowsPerBlock, rows)));
  const bool alpha = UsesAlpha(image.purpose);
  blit::MirrorJob mirror;
  mirror.out = buffer.pixels.data();
  mirror.outAlpha = buffer.alpha.data();
  mirror.srcStride = rowStep;
  mirror.w = n;
  blit::Job job = BaseJob(t);
  job.w = n;
  job.src = buffer.pixels.data();
  job.alpha = alpha ? buffer.alpha.data() : nullptr;
  job.srcStride = n;
  const blit::Kernel kernel = KernelFor(image.purpose);
  const auto* pixels = reinterpret_cast<const uint16_t*>(image.pixels);
  for (int64_t done = 0; done < rows; done += rowsPerBlock) {
    const int64_t offset = firstRow * image.width + done * rowStep + firstColumn;
    mirror.src = pixels + offset;
    mirror.alpha = alpha ? image.alpha + offset : nullptr;
    mirror.h = static_cast<int32_t>(std::min(rowsPerBlock, rows - done));
    blit::activeMirror(mirror);
    job.dst = t.pixels + (s.top + done) * t.stride + s.left;
    job.h = mirror.h;
    kernel(job);
  }
  return true;
}

// A frame as it stands (sprite::IsStraight): the source rectangle, cut to
// the image and clipped, goes to the mode's kernel as one job. False when the
// image cannot be drawn or a source size is below -1 (nothing is left of
// such a rectangle), true otherwise.
bool SpriteStraight(const DrawTarget& t, int32_t x, int32_t y, const Image& image,
                    const SpriteDraw& how) {
  if (!Drawable(image)) return false;
  sprite::Standing s;
  if (!sprite::Stand(WritableBounds(t), x, y, image, how, s)) return how.sw >= -1 && how.sh >= -1;
  const int64_t from = (s.sy + (s.top - y)) * image.width + s.sx + (s.left - x);
  sprite::RunKernel(image, from, t.pixels + s.top * t.stride + s.left, t.stride,
                    static_cast<int32_t>(s.right - s.left + 1), static_cast<int32_t>(s.bottom - s.top + 1),
                    t.redMask, t.greenMask, t.blueMask);
  return true;
}

}  // namespace

bool Sprite(const DrawTarget& t, int32_t x, int32_t y, const Image& image, const SpriteDraw& how) {
  if (sprite::IsStraight(how)) return SpriteStraight(t, x, y, image, how);
  if (how.flipX && IsStanding(how)) return SpriteMirrored(t, x, y, image, how);
  return SpriteReshaped(t, x, y, image, how);
}

}  // namespace draw
