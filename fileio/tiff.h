// TiffFile: reads the first image of an uncompressed TIFF file into an Image
// as 24-bit red, green, blue pixels (with an alpha plane when the file has an
// extra sample), and writes an Image as a little-endian single-strip TIFF.
//
// The reader takes one image file directory, uncompressed strips, samples of
// 8, 16 or 32 bits (1 bit for bilevel), grey or RGB, in either byte order.
// Everything else is refused with a message on standard output, or ignored.
// A file whose directory, strips or sizes do not fit in the file is refused
// before the image is touched.
//
//   Image dot;
//   TiffFile tiff;
//   tiff.Load("dot.tif", dot, DRAW_MASKED);
#pragma once

#include <cstdint>

#include "draw/image.h"

class File;
class ByteOrder;

// Colour modes.
constexpr int32_t TIFF_BILEVEL = 0;
constexpr int32_t TIFF_GREY = 1;
constexpr int32_t TIFF_RGB = 2;
constexpr int32_t TIFF_PALETTE = 3;

// Longest raw row the reader takes, in bytes (a 4096-pixel row of 16-bit RGBA
// samples fits twice). Bilevel rows may hold an eighth of this: each byte
// expands to 8 values in a second buffer of the same size. The writer has no
// such limit.
constexpr int32_t TIFF_ROW_BUFFER = 65536;

class TiffFile {
 public:
  TiffFile();                        // Every field zero, no image.
  explicit TiffFile(Image& target);  // A reader or writer pointed at `target`.
  ~TiffFile();                       // Releases nothing: the image is not owned.
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Reads the named file into `target` and sets `loaded` when it ran to its
  // end. A missing file shows a message box and leaves the image untouched.
  // A version other than 42, or a BitsPerSample count outside 1 to 4, ends
  // the process with status -1 (fileio::Exit) after a line on standard output.
  void LoadTiff(const char* name, Image& target);
  // LoadTiff, then target.Prepare(purpose) (also when the file was missing).
  void Load(const char* name, Image& target, int32_t purpose);
  // Writes `target` (24-bit pixels) as a little-endian TIFF with the fixed
  // 14-entry layout; `mode` and `bitsPerPixel` (the sample width) are set
  // beforehand. An existing file is emptied first. A mode other than
  // TIFF_BILEVEL, TIFF_GREY and TIFF_RGB, or TIFF_RGB with samples other than
  // 8 bits, ends the process with status -1 after a line on standard output.
  void SaveTiff(const char* name, Image& target);

  Image* image;             // not owned
  char path[100];           // name of the last file, cut to 99 characters
  int32_t loaded;           // 1 after a read or write that ran to its end
  int32_t width;            // ImageWidth
  int32_t height;           // ImageLength
  int32_t format;           // byte order of the file read
  int32_t mode;             // TIFF_BILEVEL, TIFF_GREY, TIFF_RGB or TIFF_PALETTE
  int32_t extraSamples;     // ExtraSamples count (an alpha sample)
  int32_t samplesPerPixel;  // SamplesPerPixel
  int32_t bitsOffset;       // file offset of the BitsPerSample values
  int32_t redBits;          // bits of the red sample
  int32_t greenBits;        // bits of the green sample
  int32_t blueBits;         // bits of the blue sample
  int32_t alphaBits;        // bits of the alpha sample
  int32_t greyBits;         // bits of the grey sample
  int32_t compression;      // Compression (1: none)
  int32_t photometric;      // PhotometricInterpretation
  int32_t stripCount;       // number of strips
  int32_t stripOffsets;     // StripOffsets value (or offset of its array)
  int32_t stripByteCounts;  // StripByteCounts value (or offset of its array)
  int32_t rowsPerStrip;     // RowsPerStrip
  int32_t bitsPerPixel;     // sum of the sample widths read; the sample width to write
  int32_t rowLength;        // bytes of one raw row

 private:
  struct Reader;
  bool ReadDirectory(Reader& reader);
  bool ReadEntry(Reader& reader);
  bool SetUpImage(Reader& reader);
  bool CheckStrips(Reader& reader);
  bool ReadStrips(Reader& reader);
  bool ReadStrip(Reader& reader, uint32_t offset, uint64_t firstRow);
};
