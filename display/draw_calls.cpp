// The shape, sprite and sized-text calls of WinDX: each checks that there is
// a locked back buffer and hands it, as a DrawTarget, to draw/.
#include <cstdio>

#include "core/debug_log.h"
#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/image.h"
#include "draw/shapes.h"
#include "draw/sprites_internal.h"

namespace {

// The routines that have written their "not drawn" line, one bit each.
enum Routine : uint32_t {
  kLine = 1, kBox = 2, kCircle = 4, kEllipse = 8, kFillBox = 16, kFillCircle = 32,
  kFillEllipse = 64, kTriangle = 128, kPolygon = 256, kSprite = 512, kText = 1024,
  kMeasure = 2048,
};
uint32_t logged = 0;

// True when there is a back buffer to draw into; otherwise writes the
// routine's line to the debug log the first time.
bool Drawable(const WinDX& z, Routine routine, const char* name) {
  if (z.backSurface != nullptr && z.screen != nullptr) return true;
  if ((logged & routine) == 0) {
    logged |= routine;
    char line[160];
    std::snprintf(line, sizeof line,
                  "<Zorvo::%s> No locked back buffer (before Initialize, after CleanUp or "
                  "outside LockScreen): nothing drawn.\n",
                  name);
    debugLog.Write(line, "");
  }
  return false;
}

// Measuring needs no locked buffer, only a started display.
bool Started(const WinDX& z) {
  if (z.backSurface != nullptr) return true;
  if ((logged & kMeasure) == 0) {
    logged |= kMeasure;
    debugLog.Write("<Zorvo::MeasureText> Called before Initialize or after CleanUp: 0 x 0.\n", "");
  }
  return false;
}

}  // namespace

namespace {

// The locked back buffer as a DrawTarget (WinDX::Target), inline for the
// calls that read only a part of it.
[[gnu::always_inline]] inline DrawTarget TargetOf(const WinDX& z) {
  DrawTarget t;
  if (z.screen == nullptr || z.pitch < 2) return t;
  t.pixels = reinterpret_cast<uint16_t*>(z.screen);
  t.stride = z.pitch / 2;
  t.width = z.width < t.stride ? z.width : t.stride;
  t.height = z.height;
  if (static_cast<int64_t>(z.rowOffset.size()) < z.height) t.height = static_cast<int32_t>(z.rowOffset.size());
  t.clipLeft = z.clipLeft;
  t.clipTop = z.clipTop;
  t.clipRight = z.clipRight;
  t.clipBottom = z.clipBottom;
  t.redMask = static_cast<uint16_t>(RedMask);
  t.greenMask = static_cast<uint16_t>(GreenMask);
  t.blueMask = static_cast<uint16_t>(BlueMask);
  return t;
}

// DrawSprite apart from its straight case: the refusals (with their log line
// or error) and the general path. Out of line, so the straight case keeps a
// small frame.
[[gnu::noinline]] bool SpriteOtherwise(WinDX& z, int x, int y, Image* image, const SpriteDraw& how) {
  if (!Drawable(z, kSprite, "DrawSprite")) return false;
  if (image == nullptr || image->purpose < DRAW_PLAIN || image->purpose > DRAW_ADDITIVE) {
    z.SetError(IMAGEUSE_FAILED);
    return false;
  }
  return draw::Sprite(TargetOf(z), x, y, *image, how);
}

}  // namespace

DrawTarget WinDX::Target() const {
  return TargetOf(*this);
}

bool WinDX::DrawLine(int x1, int y1, int x2, int y2, uint16_t color) {
  return Drawable(*this, kLine, "DrawLine") && draw::Line(Target(), x1, y1, x2, y2, color);
}

bool WinDX::DrawBox(int x1, int y1, int x2, int y2, uint16_t color) {
  return Drawable(*this, kBox, "DrawBox") && draw::Box(Target(), x1, y1, x2, y2, color);
}

bool WinDX::DrawCircle(int cx, int cy, int radius, uint16_t color) {
  return Drawable(*this, kCircle, "DrawCircle") &&
         draw::Ellipse(Target(), cx, cy, radius, radius, color);
}

bool WinDX::DrawEllipse(int cx, int cy, int rx, int ry, uint16_t color) {
  return Drawable(*this, kEllipse, "DrawEllipse") && draw::Ellipse(Target(), cx, cy, rx, ry, color);
}

bool WinDX::FillBox(int x1, int y1, int x2, int y2, uint16_t color, int alpha) {
  return Drawable(*this, kFillBox, "FillBox") &&
         draw::FillBox(Target(), x1, y1, x2, y2, color, alpha);
}

bool WinDX::FillCircle(int cx, int cy, int radius, uint16_t color, int alpha) {
  return Drawable(*this, kFillCircle, "FillCircle") &&
         draw::FillEllipse(Target(), cx, cy, radius, radius, color, alpha);
}

bool WinDX::FillEllipse(int cx, int cy, int rx, int ry, uint16_t color, int alpha) {
  return Drawable(*this, kFillEllipse, "FillEllipse") &&
         draw::FillEllipse(Target(), cx, cy, rx, ry, color, alpha);
}

bool WinDX::FillTriangle(int x1, int y1, int x2, int y2, int x3, int y3, uint16_t color,
                         int alpha) {
  return Drawable(*this, kTriangle, "FillTriangle") &&
         draw::FillTriangle(Target(), x1, y1, x2, y2, x3, y3, color, alpha);
}

bool WinDX::FillPolygon(const int* xy, int points, uint16_t color, int alpha) {
  return Drawable(*this, kPolygon, "FillPolygon") &&
         draw::FillPolygon(Target(), xy, points, color, alpha);
}

namespace {

// True when the frame of `how` is drawn as it stands, whole: the image can
// be drawn in its mode, the source rectangle lies inside it, and the frame
// drawn at (x, y) lies inside the clip rectangle and the writable part of
// the back buffer (TargetOf's bounds: the columns of a row the pitch holds,
// the rows the row table holds). This is the case draw::Sprite would draw
// uncut; every other case is left to the long way. Sets the frame's size
// when true.
[[gnu::always_inline]] inline bool WholeFrame(const WinDX& z, int32_t x, int32_t y,
                                              const Image* image, const SpriteDraw& how,
                                              int32_t& width, int32_t& height) {
  if (image == nullptr || z.backSurface == nullptr || z.screen == nullptr || z.pitch < 2) return false;
  const uint8_t purpose = image->purpose;
  if (static_cast<uint8_t>(purpose - DRAW_PLAIN) > DRAW_ADDITIVE - DRAW_PLAIN) return false;
  if (!draw::sprite::IsStraight(how)) return false;
  // The source rectangle inside the image (-1: to its edge): 0 <= sx < width
  // and 1 <= sw <= width - sx, in unsigned words, so that the sizes found
  // are positive 32-bit values; likewise down.
  const int32_t iw = image->width, ih = image->height;
  if (iw <= 0 || ih <= 0) return false;
  const uint32_t sx = static_cast<uint32_t>(how.sx), sy = static_cast<uint32_t>(how.sy);
  if (sx >= static_cast<uint32_t>(iw) || sy >= static_cast<uint32_t>(ih)) return false;
  const uint32_t sw = how.sw == -1 ? iw - sx : static_cast<uint32_t>(how.sw);
  const uint32_t sh = how.sh == -1 ? ih - sy : static_cast<uint32_t>(how.sh);
  if (sw - 1 >= iw - sx || sh - 1 >= ih - sy) return false;
  // The image's planes (Image::HasWords, HasAlphaBytes).
  const uint64_t count = static_cast<uint64_t>(iw) * static_cast<uint64_t>(ih);
  if (image->pixels == nullptr || image->pixelBytes < 2 * count) return false;
  if (draw::sprite::UsesAlpha(purpose) && (image->alpha == nullptr || image->alphaBytes < count)) {
    return false;
  }
  // Inside the clip rectangle and the writable part of the back buffer.
  const int64_t right = int64_t{x} + sw, bottom = int64_t{y} + sh;
  width = static_cast<int32_t>(sw);
  height = static_cast<int32_t>(sh);
  return x >= 0 && x >= z.clipLeft && right <= int64_t{z.clipRight} + 1 && right <= z.width &&
         right <= z.pitch / 2 && y >= 0 && y >= z.clipTop && bottom <= int64_t{z.clipBottom} + 1 &&
         bottom <= z.height && bottom <= static_cast<int64_t>(z.rowOffset.size());
}

}  // namespace

bool WinDX::DrawSprite(int x, int y, Image* image, const SpriteDraw& how) {
  // A whole frame as it stands, the common case of a sheet, goes from here
  // to the mode's kernel. Everything else, refusals and frames that are cut
  // or clipped too, goes the long way.
  int32_t w, h;
  if (!WholeFrame(*this, x, y, image, how, w, h)) return SpriteOtherwise(*this, x, y, image, how);
  const int32_t stride = pitch / 2;
  draw::sprite::RunKernel(*image, static_cast<ptrdiff_t>(how.sy) * image->width + how.sx,
                          reinterpret_cast<uint16_t*>(screen) + (static_cast<ptrdiff_t>(y) * stride + x),
                          stride, w, h, static_cast<uint16_t>(RedMask),
                          static_cast<uint16_t>(GreenMask), static_cast<uint16_t>(BlueMask));
  return true;
}

bool WinDX::DrawText(int x, int y, const char* text, int size, uint16_t color) {
  return Drawable(*this, kText, "DrawText") &&
         draw::Text(Target(), x, y, text, size, color, nullptr);
}

bool WinDX::DrawText(int x, int y, const char* text, int size, uint16_t color, const Font& font) {
  return Drawable(*this, kText, "DrawText") && draw::Text(Target(), x, y, text, size, color, &font);
}

TextSize WinDX::MeasureText(const char* text, int size) const {
  return Started(*this) ? draw::MeasureText(text, size, nullptr) : TextSize{};
}

TextSize WinDX::MeasureText(const char* text, int size, const Font& font) const {
  return Started(*this) ? draw::MeasureText(text, size, &font) : TextSize{};
}
