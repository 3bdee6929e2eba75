// Sized text: Font, TextSize and the glyph cache behind DrawText(x, y, text,
// size, color) and MeasureText. Glyphs are rasterised by the platform's text
// service once per font, pixel size and character, kept as coverage, and
// drawn through the coverage kernel (blit_dispatch.cpp).
#pragma once

#include <cstdint>

#include "draw/draw_target.h"

// The box, from the point text is drawn at, that holds every pixel the text
// lights: the advance of the whole line or the ink's right edge, whichever is
// further, by the line height or the ink's lower edge, whichever is lower.
struct TextSize {
  int width = 0;   // pixels across
  int height = 0;  // pixels down
};

// A TrueType or OpenType font for the sized text calls. A Font that was never
// opened (or whose Open failed) draws with the default font, the one the text
// console uses.
class Font {
 public:
  Font() = default;
  ~Font();
  Font(const Font&) = delete;
  Font& operator=(const Font&) = delete;

  // Opens the font file at `path` in place of the one held; false (keeping
  // the one held) when the file is missing or is not a font.
  bool Open(const char* path);
  bool IsOpen() const { return face_ != 0; }
  int32_t Face() const { return face_; }  // the platform's face handle; 0 is the default font

 private:
  int32_t face_ = 0;
};

namespace draw {

constexpr int kMaxTextSize = 1024;  // largest pixel height of a line of text

// Draws UTF-8 `text` with the top-left corner of its line box at (x, y), the
// line `size` pixels high, in `color` (a screen word). False, drawing
// nothing, for a null text, a size outside 1..kMaxTextSize or no usable
// font; true otherwise. Bytes that are not UTF-8 draw as U+FFFD.
bool Text(const DrawTarget& t, int32_t x, int32_t y, const char* text, int size, uint16_t color,
          const Font* font);
// The box DrawText would light; 0 x 0 when Text would return false.
TextSize MeasureText(const char* text, int size, const Font* font);
// Forgets every cached glyph (of every font and size).
void ClearGlyphCache();
// Forgets the cached glyphs of one face (Font does this when it lets go of one).
void ForgetFace(int32_t face);

}  // namespace draw
