// The browser's font for the shared text rasteriser: DejaVu Sans, which the
// page loads with @font-face under the family name below before the program
// starts, drawn at 13 pixels (13 points at 72 dpi, as natively) by the canvas
// 2D context of an off-screen canvas. The line box is the font's rounded-up
// ascent above the baseline and its rounded-up ascent plus descent in all,
// from the font file's metrics that the page reads: 16 pixels, as natively.
#include <emscripten.h>

#include <mutex>
#include <string>

#include "platform/text_font.h"

namespace platform::text {
namespace {

// clang-format off
// The 2D context that draws text, made once; null without the font.
EM_JS(int, zorvo_font_open, (), {
  var font = '13px "Zorvo DejaVu Sans"';
  if (!document.fonts || !document.fonts.check(font)) {
    console.error("text: the font " + font + " is not loaded; text draws nothing");
    return 0;
  }
  var canvas = document.createElement("canvas");
  var context = canvas.getContext("2d", { willReadFrequently: true });
  if (!context) return 0;
  context.font = font;
  // From the font's own metrics when the page read them (rounded up as
  // natively), else from the browser's.
  var f = Module.zorvoFontMetrics, ascent, height;
  if (f && f.unitsPerEm > 0) {
    ascent = Math.ceil(13 * f.ascender / f.unitsPerEm);
    height = Math.ceil(13 * (f.ascender - f.descender) / f.unitsPerEm);
  } else {
    var m = context.measureText("Hg");
    ascent = Math.ceil(m.fontBoundingBoxAscent);
    height = Math.ceil(m.fontBoundingBoxAscent + m.fontBoundingBoxDescent);
  }
  if (!(ascent > 0 && height > 0)) return 0;
  Module.zorvoText = { canvas: canvas, context: context, font: font, ascent: ascent,
                       height: height };
  return 1;
});

// A JS string of `length` Latin-1 bytes.
EM_JS(int, zorvo_text_width, (const char* text, int length), {
  var t = Module.zorvoText, s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);
  return Math.ceil(t.context.measureText(s).width) | 0;
});

EM_JS(int, zorvo_text_height, (), { return Module.zorvoText.height | 0; });

// Draws the line white at the top-left of the canvas and copies the coverage
// (the alpha of each pixel) to `out`, `width` x `height` bytes.
EM_JS(int, zorvo_text_render, (const char* text, int length, int width, int height,
                               unsigned char* out), {
  var t = Module.zorvoText, s = "";
  for (var i = 0; i < length; ++i) s += String.fromCharCode(HEAPU8[text + i]);
  if (t.canvas.width < width) t.canvas.width = width;
  if (t.canvas.height < height) t.canvas.height = height;
  var context = t.context;
  context.font = t.font;  // resizing the canvas resets its state
  context.textBaseline = "alphabetic";
  context.fillStyle = "#fff";
  context.clearRect(0, 0, width, height);
  context.fillText(s, 0, t.ascent);
  var pixels = context.getImageData(0, 0, width, height).data;
  for (var p = 0, n = width * height; p < n; ++p) HEAPU8[out + p] = pixels[4 * p + 3];
  return 1;
});
// clang-format on

bool Ready() {
  static std::once_flag once;
  static bool ready = false;
  std::call_once(once, [] { ready = zorvo_font_open() != 0; });
  return ready;
}

}  // namespace

bool FontReady() {
  return Ready();
}

bool LineBox(const std::string& line, int* width, int* height) {
  if (!Ready()) return false;
  *width = line.empty() ? 0 : zorvo_text_width(line.data(), static_cast<int>(line.size()));
  *height = zorvo_text_height();
  return true;
}

bool RenderLine(const std::string& line, LineCoverage* out) {
  if (!Ready() || line.empty()) return false;
  const int width = zorvo_text_width(line.data(), static_cast<int>(line.size()));
  const int height = zorvo_text_height();
  if (width <= 0 || height <= 0 || width > 16384) return false;
  out->width = width;
  out->height = height;
  out->alpha.assign(static_cast<size_t>(width) * static_cast<size_t>(height), 0);
  return zorvo_text_render(line.data(), static_cast<int>(line.size()), width, height,
                           out->alpha.data()) != 0;
}

}  // namespace platform::text
