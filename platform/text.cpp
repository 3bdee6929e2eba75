// Text rasterisation: the glyph coverage of the build's font (text_font.h)
// blended into 16-bit pixels, clipped to the buffer.
#include "platform/text.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <string>

#include "platform/text_font.h"

namespace platform::text {
namespace {

// ---------------------------------------------------------------------------
// Types

// One colour channel of a 16-bit pixel: where it sits and how wide it is.
struct Channel {
  uint32_t mask = 0;
  int shift = 0;
  int bits = 0;
};

// ---------------------------------------------------------------------------
// Internal helpers

// A contiguous mask of at most 8 bits (or none); false for anything else.
bool MakeChannel(uint32_t mask, Channel* channel) {
  channel->mask = mask;
  if (mask == 0) return true;
  channel->shift = std::countr_zero(mask);
  const uint32_t field = mask >> channel->shift;
  if ((field & (field + 1)) != 0) return false;  // holes in the mask
  channel->bits = std::popcount(field);
  return channel->bits <= 8;
}

// Blends the 8-bit `source` channel value over the channel of `pixel` with
// coverage `alpha` (0..255); returns the channel's new bits in place.
inline uint32_t BlendChannel(uint32_t pixel, const Channel& c, uint32_t source, uint32_t alpha) {
  if (c.mask == 0) return 0;
  const uint32_t max = (1u << c.bits) - 1;
  const uint32_t src = source >> (8 - c.bits);
  const uint32_t dst = (pixel & c.mask) >> c.shift;
  const uint32_t value = (src * alpha + dst * (255 - alpha) + 127) / 255;
  return (std::min(value, max) << c.shift) & c.mask;
}

// The part of a w x h box at (x, y) that lies inside a width x height buffer,
// as [x0, x1) x [y0, y1); false when nothing does. 64-bit so that no position
// overflows.
bool ClipBox(int64_t x, int64_t y, int64_t w, int64_t h, int width, int height, int* x0, int* y0,
             int* x1, int* y1) {
  const int64_t left = std::max<int64_t>(x, 0);
  const int64_t top = std::max<int64_t>(y, 0);
  const int64_t right = std::min<int64_t>(x + w, width);
  const int64_t bottom = std::min<int64_t>(y + h, height);
  if (left >= right || top >= bottom) return false;
  *x0 = static_cast<int>(left);
  *y0 = static_cast<int>(top);
  *x1 = static_cast<int>(right);
  *y1 = static_cast<int>(bottom);
  return true;
}

inline uint16_t* Row(uint8_t* pixels, int pitchBytes, int y) {
  return reinterpret_cast<uint16_t*>(pixels + static_cast<size_t>(y) * pitchBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Public operations

bool MeasureText(const char* text, int length, int* width, int* height) {
  if (text == nullptr || length < 0) return false;
  const std::string line(text, strnlen(text, static_cast<size_t>(length)));
  int w = 0, h = 0;
  if (!LineBox(line, &w, &h)) return false;
  if (width != nullptr) *width = w;
  if (height != nullptr) *height = h;
  return true;
}

bool DrawText16(uint8_t* pixels, int width, int height, int pitchBytes, uint32_t redMask,
                uint32_t greenMask, uint32_t blueMask, int x, int y, const char* text, int length,
                uint32_t color, bool transparent) {
  if (pixels == nullptr || text == nullptr || length < 0 || width < 0 || height < 0) return false;
  if (static_cast<int64_t>(pitchBytes) < static_cast<int64_t>(width) * 2) return false;
  if (((redMask | greenMask | blueMask) & ~0xFFFFu) != 0) return false;
  Channel red, green, blue;
  if (!MakeChannel(redMask, &red) || !MakeChannel(greenMask, &green) ||
      !MakeChannel(blueMask, &blue)) {
    return false;
  }
  if (!FontReady()) return false;

  const std::string line(text, strnlen(text, static_cast<size_t>(length)));
  if (line.empty()) return true;  // an empty line box: nothing to draw or fill

  LineCoverage glyphs;
  if (!RenderLine(line, &glyphs)) return false;
  if (glyphs.width < 0 || glyphs.height < 0 ||
      glyphs.alpha.size() <
          static_cast<size_t>(glyphs.width) * static_cast<size_t>(glyphs.height)) {
    return false;
  }

  int x0, y0, x1, y1;
  if (ClipBox(x, y, glyphs.width, glyphs.height, width, height, &x0, &y0, &x1, &y1)) {
    const uint32_t r = color & 0xFF, g = (color >> 8) & 0xFF, b = (color >> 16) & 0xFF;
    const uint32_t keep = ~(redMask | greenMask | blueMask) & 0xFFFFu;
    for (int row = y0; row < y1; ++row) {
      uint16_t* out = Row(pixels, pitchBytes, row);
      const uint8_t* in =
          glyphs.alpha.data() + static_cast<size_t>(row - y) * static_cast<size_t>(glyphs.width);
      for (int col = x0; col < x1; ++col) {
        uint32_t pixel = transparent ? out[col] : 0u;
        const uint32_t alpha = in[col - x];
        if (alpha == 0) {
          out[col] = static_cast<uint16_t>(pixel);
          continue;
        }
        pixel = (pixel & keep) | BlendChannel(pixel, red, r, alpha) |
                BlendChannel(pixel, green, g, alpha) | BlendChannel(pixel, blue, b, alpha);
        out[col] = static_cast<uint16_t>(pixel);
      }
    }
  }
  return true;
}

}  // namespace platform::text
