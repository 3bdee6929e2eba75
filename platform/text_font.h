// The font behind the shared text rasteriser (internal to the platform layer).
//
// platform/text.cpp blends and clips; what it asks of a font is here: whether
// one is there, the size of a line's box, and a line's glyph coverage. Each
// build has one implementation: text_font_ttf.cpp (SDL2_ttf over the file
// fontconfig finds) natively, web/web_text.cpp (the canvas 2D context over a
// font the page loads) in the browser. Both give DejaVu Sans at 13 points in
// a 16-pixel line box.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace platform::text {

// The coverage of one line of text: `width` x `height` bytes, row by row, each
// 0 (no ink) to 255 (full ink).
struct LineCoverage {
  int width = 0;
  int height = 0;
  std::vector<uint8_t> alpha;
};

// True when the font is available; opened on the first call and kept.
bool FontReady();
// The line box of `line` (Latin-1, no NUL): its advance width and the font's
// line height (also for an empty line). False when no font is available.
bool LineBox(const std::string& line, int* width, int* height);
// The coverage of a non-empty `line`, its top-left corner at the line box's.
// False when no font is available or the line cannot be rendered.
bool RenderLine(const std::string& line, LineCoverage* out);

}  // namespace platform::text
