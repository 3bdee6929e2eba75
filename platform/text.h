// Text rasterisation shared by the backends: draws a line of text into a
// 16-bit pixel buffer, as the device-context text output of both backends
// does. The font is DejaVu Sans (see text_font.h for where each build gets
// it), a 16-pixel line, opened once on first use and kept for the process.
#pragma once

#include <cstdint>
#include <vector>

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

// ---------------------------------------------------------------------------
// Faces at any pixel size, glyph by glyph: what the glyph cache of the sized
// text calls asks for. Face 0 is the default font above; others are opened
// from font files.
namespace platform::text {

// One glyph's coverage: `width` x `height` bytes (0 no ink, 255 full ink),
// its top-left corner `left` pixels right of the pen and `top` pixels below
// the top of the line box; `advance` moves the pen on.
struct Glyph {
  int left = 0, top = 0, width = 0, height = 0, advance = 0;
  std::vector<uint8_t> coverage;
};

// Opens a TrueType or OpenType file; its handle (above 0), or 0 when the file
// cannot be opened as a font.
int32_t OpenFace(const char* path);
// Releases a handle from OpenFace; 0 and unknown handles are ignored.
void CloseFace(int32_t face);
// The height of the line box of `face` at `pixelHeight` (1 or more): at most
// pixelHeight. False when the face is unusable or not ready yet.
bool FaceLineHeight(int32_t face, int pixelHeight, int* lineHeight);
// Renders `codepoint` of `face` at `pixelHeight`. False when the face is
// unusable or not ready yet (then nothing is to be kept).
bool FaceGlyph(int32_t face, int pixelHeight, uint32_t codepoint, Glyph* out);

}  // namespace platform::text
