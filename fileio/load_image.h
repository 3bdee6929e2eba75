// LoadImage: one call that reads a picture file, TIFF or PNG, into an Image
// and prepares it for the way it will be drawn.
//
//   Image ship;
//   if (!LoadImage("ship.png", ship, DRAW_ALPHA)) { /* ship is as it was */ }
//
// The format is told by the file's first bytes, not its name. TIFF files go
// through the library's own reader (TiffFile, which lists what it takes);
// PNG files of every colour type and bit depth (grey 1, 2, 4, 8 and 16 bits,
// grey with alpha, RGB 8 and 16, RGBA 8 and 16, palette, each with its
// transparency, interlaced or not) are decoded to 24-bit red, green, blue
// pixels with an alpha plane when the file has alpha, the form the TIFF
// reader gives (16-bit samples keep their high byte, as there), and then
// prepared as TiffFile::Load does.
#pragma once

#include <cstdint>

#include "draw/image.h"

// Largest picture LoadImage takes, in pixels (width * height): 2^26, an
// 8192 x 8192 picture. Its planes then take 4 bytes a pixel (256 MiB).
constexpr uint64_t LOAD_IMAGE_MAX_PIXELS = uint64_t{1} << 26;

// Reads the TIFF or PNG file `path` into `image` and runs
// image.Prepare(purpose) on it. True on success. On failure (no such file, a
// format other than TIFF and PNG, a damaged, truncated or unsupported file, a
// picture larger than LOAD_IMAGE_MAX_PIXELS, no memory) a line
// "LoadImage: <path>: <reason>" goes to standard output and the debug log,
// and `image` is left exactly as it was: the file is decoded into an image of
// its own, which replaces `image` only once it is complete and prepared.
// A refused TIFF file has the reader's own "Load:Tiff: ..." line with the
// reason before it; a refused PNG file names the decoder's first error.
// No message box is shown for a missing file: the result tells the caller,
// who decides what the player sees. A TIFF file of the old (pre-6.0) form of
// LZW shows the reader's box about it, as TiffFile::LoadTiff does.
bool LoadImage(const char* path, Image& image, int purpose);
