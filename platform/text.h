// Text rasterisation shared by the backends: draws a line of text into a
// 16-bit pixel buffer, as the device-context text output of both backends
// does. The font is DejaVu Sans (see text_font.h for where each build gets
// it), a 16-pixel line, opened once on first use and kept for the process.
#pragma once

#include <cstdint>

namespace platform::text {

// Draws `length` single-byte (Latin-1) characters of `text` with the top-left
// corner of their line box at (x, y) into `pixels`: `height` rows of
// `pitchBytes` bytes, each holding at least `width` 16-bit pixels whose channels
// sit at `redMask`, `greenMask` and `blueMask`. The antialiased glyph coverage
// is blended over the buffer in `color` (0x00BBGGRR). With `transparent` false
// the text's line box is first filled with black. Everything is clipped to the
// buffer, so any position is safe. An embedded NUL ends the text.
//
// Returns false, drawing nothing, when the arguments are unusable (null
// pointers, a negative length, a pitch smaller than the width, masks that do
// not fit 16 bits) or when no font can be found or rendered; true otherwise,
// also when nothing of the text falls inside the buffer.
bool DrawText16(uint8_t* pixels, int width, int height, int pitchBytes, uint32_t redMask,
                uint32_t greenMask, uint32_t blueMask, int x, int y, const char* text, int length,
                uint32_t color, bool transparent);

// The size of the line box `DrawText16` would draw for the text; false when no
// font is available. Either output pointer may be null.
bool MeasureText(const char* text, int length, int* width, int* height);

}  // namespace platform::text
