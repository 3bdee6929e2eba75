// The browser's font for the shared text rasteriser: DejaVu Sans, which the
// page loads with @font-face under the family name below before the program
// starts, drawn at 13 pixels (13 points at 72 dpi, as natively) by the canvas
// 2D context of an off-screen canvas. The line box is the font's rounded-up
// ascent above the baseline and its rounded-up ascent plus descent in all,
// from the font file's metrics that the page reads: 16 pixels, as natively.
#include <emscripten.h>

#include <algorithm>
#include <cstdio>
#include <mutex>
#include <string>
#include <vector>

#include "platform/text.h"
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

// ---------------------------------------------------------------------------
// Faces at any size, glyph by glyph, through the same off-screen canvas

namespace {

// clang-format off
// Makes a FontFace of the `length` bytes at `data` under the family name
// "Zorvo face N" and adds it to the page's fonts; the browser parses it after
// this call returns, so it is usable from a later frame on. 1, or 0 when the
// browser refuses it at once.
EM_JS(int, zorvo_face_add, (int handle, const unsigned char* data, int length), {
  try {
    var bytes = HEAPU8.slice(data, data + length);
    var face = new FontFace("Zorvo face " + handle, bytes.buffer);
    document.fonts.add(face);
    face.load().catch(function () {});
    Module.zorvoFaces = Module.zorvoFaces || {};
    Module.zorvoFaces[handle] = face;
    return 1;
  } catch (e) {
    return 0;
  }
});

EM_JS(void, zorvo_face_remove, (int handle), {
  var faces = Module.zorvoFaces || {};
  if (faces[handle]) {
    document.fonts.delete(faces[handle]);
    delete faces[handle];
  }
});

// The CSS font of face `handle` (0: the default font) for a line box of
// `pixels` rows, with its ascent, in Module.zorvoSized; 1, or 0 while the face
// is not loaded (or has failed).
EM_JS(int, zorvo_face_size, (int handle, int pixels), {
  var family, ascent, descent;  // as fractions of the font size
  if (handle === 0) {
    var f = Module.zorvoFontMetrics;
    family = '"Zorvo DejaVu Sans"';
    if (!Module.zorvoText) return 0;
    if (f && f.unitsPerEm > 0) {
      ascent = f.ascender / f.unitsPerEm;
      descent = -f.descender / f.unitsPerEm;
    }
  } else {
    var face = (Module.zorvoFaces || {})[handle];
    if (!face || face.status !== "loaded") return 0;
    family = '"Zorvo face ' + handle + '"';
  }
  var context = Module.zorvoText.context;
  if (ascent === undefined) {
    context.font = '100px ' + family;
    var m = context.measureText("Hg");
    ascent = m.fontBoundingBoxAscent / 100;
    descent = m.fontBoundingBoxDescent / 100;
  }
  if (!(ascent > 0 && ascent + descent > 0)) return 0;
  var px = pixels / (ascent + descent);
  Module.zorvoSized = { font: px + 'px ' + family, ascent: Math.ceil(px * ascent), height: pixels };
  return 1;
});

// Draws character `code` in the font of the last zorvo_face_size, white, with
// its pen `margin` pixels from the left of a `width` x height box, and copies
// the coverage to `out`. Returns the advance rounded, or -1.
EM_JS(int, zorvo_face_glyph, (int code, int margin, int width, unsigned char* out), {
  var t = Module.zorvoText, s = Module.zorvoSized;
  var text = String.fromCodePoint(code);
  if (t.canvas.width < width) t.canvas.width = width;
  if (t.canvas.height < s.height) t.canvas.height = s.height;
  var context = t.context;
  context.font = s.font;
  context.textBaseline = "alphabetic";
  context.fillStyle = "#fff";
  context.clearRect(0, 0, width, s.height);
  context.fillText(text, margin, s.ascent);
  var pixels = context.getImageData(0, 0, width, s.height).data;
  for (var p = 0, n = width * s.height; p < n; ++p) HEAPU8[out + p] = pixels[4 * p + 3];
  return Math.round(context.measureText(text).width) | 0;
});

EM_JS(int, zorvo_face_advance, (int code), {
  var context = Module.zorvoText.context;
  context.font = Module.zorvoSized.font;
  return Math.round(context.measureText(String.fromCodePoint(code)).width) | 0;
});
// clang-format on

// The first bytes of the font files the browser reads: TrueType, OpenType,
// collections and the two web formats.
bool LooksLikeFont(const std::vector<unsigned char>& bytes) {
  if (bytes.size() < 12) return false;
  const std::string tag(bytes.begin(), bytes.begin() + 4);
  return tag == std::string("\0\1\0\0", 4) || tag == "OTTO" || tag == "true" || tag == "ttcf" ||
         tag == "wOFF" || tag == "wOF2";
}

int32_t nextFace = 1;

}  // namespace

int32_t OpenFace(const char* path) {
  if (path == nullptr || !Ready()) return 0;
  FILE* file = std::fopen(path, "rb");
  if (file == nullptr) return 0;
  std::vector<unsigned char> bytes;
  unsigned char block[65536];
  size_t n;
  while ((n = std::fread(block, 1, sizeof block, file)) > 0 && bytes.size() < (64u << 20)) {
    bytes.insert(bytes.end(), block, block + n);
  }
  std::fclose(file);
  if (!LooksLikeFont(bytes)) return 0;
  const int32_t handle = nextFace++;
  if (zorvo_face_add(handle, bytes.data(), static_cast<int>(bytes.size())) == 0) return 0;
  return handle;
}

void CloseFace(int32_t face) {
  if (face > 0) zorvo_face_remove(face);
}

bool FaceLineHeight(int32_t face, int pixelHeight, int* lineHeight) {
  if (!Ready() || pixelHeight < 1 || zorvo_face_size(face, pixelHeight) == 0) return false;
  *lineHeight = pixelHeight;
  return true;
}

bool FaceGlyph(int32_t face, int pixelHeight, uint32_t codepoint, Glyph* out) {
  if (!Ready() || pixelHeight < 1 || zorvo_face_size(face, pixelHeight) == 0) return false;
  const int code = static_cast<int>(codepoint);
  const int advance = zorvo_face_advance(code);
  // Room for ink that reaches past the pen on either side.
  const int margin = pixelHeight / 2 + 2;
  const int width = advance + 2 * margin;
  if (width <= 0 || width > 16384) return false;
  std::vector<uint8_t> box(static_cast<size_t>(width) * pixelHeight);
  zorvo_face_glyph(code, margin, width, box.data());
  *out = Glyph{};
  out->advance = advance;
  int x0 = width, x1 = -1, y0 = pixelHeight, y1 = -1;
  for (int row = 0; row < pixelHeight; ++row) {
    for (int col = 0; col < width; ++col) {
      if (box[static_cast<size_t>(row) * width + col] == 0) continue;
      x0 = std::min(x0, col), x1 = std::max(x1, col);
      y0 = std::min(y0, row), y1 = std::max(y1, row);
    }
  }
  if (x1 < 0) return true;  // no ink: only the advance
  out->left = x0 - margin;
  out->top = y0;
  out->width = x1 - x0 + 1;
  out->height = y1 - y0 + 1;
  out->coverage.resize(static_cast<size_t>(out->width) * out->height);
  for (int row = 0; row < out->height; ++row) {
    for (int col = 0; col < out->width; ++col) {
      out->coverage[static_cast<size_t>(row) * out->width + col] =
          box[static_cast<size_t>(y0 + row) * width + x0 + col];
    }
  }
  return true;
}

}  // namespace platform::text
