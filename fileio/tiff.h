// TiffFile: reads the first image of a TIFF file into an Image as 24-bit red,
// green, blue pixels (with an alpha plane when the file has an extra sample),
// and writes an Image as a little-endian single-strip TIFF.
//
// The reader takes the first image file directory of a file in either byte
// order: grey, RGB or palette (1 to 8-bit indices), with or without an alpha
// sample (associated alpha is divided out), samples of 8, 16, 32 or 64 bits
// or 1, 2 or 4-bit grey, stored in strips or tiles (tiles may overhang the
// image's right and bottom edges), with every sample of a pixel together or
// each sample in a plane of its own (PlanarConfiguration 2), uncompressed,
// PackBits, LZW or Deflate compressed. Uncompressed strips or tiles need no
// byte counts: without them their sizes follow from the layout (after a
// warning line). Anything else (other colour spaces, floating-point samples,
// JPEG, pre-6.0 LZW, compressed data without byte counts...) and any file
// whose directory, strips, tiles or sizes do not fit in the file is refused
// with one line on standard output, before the image is touched. Reading a
// file never ends the program.
//
//   Image dot;
//   TiffFile tiff;
//   tiff.Load("dot.tif", dot, DRAW_MASKED);
#pragma once

#include <cstdint>
#include <vector>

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

// Most pixels the reader takes in one image (16384 x 16384).
constexpr uint64_t TIFF_MAX_PIXELS = 1ull << 28;

class TiffFile {
 public:
  TiffFile();                        // Every field zero, no image.
  explicit TiffFile(Image& target);  // A reader or writer pointed at `target`.
  ~TiffFile();                       // Releases nothing: the image is not owned.
  TiffFile(const TiffFile&) = delete;
  TiffFile& operator=(const TiffFile&) = delete;

  // Reads the named file into `target` and sets `loaded` to 1 when it ran to
  // its end; `loaded` is 0 from the start of every load. A missing file, or
  // one that cannot be read (a folder, no permission), shows a message box.
  // A file that is not a TIFF, or one the reader does not take, is refused
  // with a "Load:Tiff: ..." line on standard output (also in `refusal`); a
  // file of pre-6.0 LZW data shows a message box as well. Every failure leaves the image as
  // it was, and shows at most one message box.
  void LoadTiff(const char* name, Image& target);
  // LoadTiff, then target.Prepare(purpose) when the file loaded; after a
  // failure the image is left as it was.
  void Load(const char* name, Image& target, int32_t purpose);
  // Writes `target` (24-bit pixels) as a little-endian TIFF with the fixed
  // 14-entry layout; `mode` and `bitsPerPixel` (the sample width) are set
  // beforehand. An existing file is emptied first. A name that cannot be
  // opened for writing gets a line on standard output and nothing is written.
  // A mode other than TIFF_BILEVEL, TIFF_GREY and TIFF_RGB, or TIFF_RGB with
  // samples other than 8 bits, is a programming error: it ends the process
  // with status -1 after a line on standard output.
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
  int32_t stripCount;       // number of strips, or of tiles, in every plane together
  int32_t stripOffsets;     // StripOffsets value (or offset of its array)
  int32_t stripByteCounts;  // StripByteCounts value (or offset of its array)
  int32_t rowsPerStrip;     // RowsPerStrip (TileLength of a tiled file)
  int32_t bitsPerPixel;     // sum of the sample widths read; the sample width to write
  int32_t rowLength;        // bytes of one raw row
  const char* refusal;      // the line of the last LoadTiff's refusal, or null
  int32_t reported;         // 1 when the last LoadTiff showed a message box

 private:
  struct DirectoryEntry;
  struct Reader;
  static const char* ReadValues(File& file, const ByteOrder& order, uint8_t* buffer,
                                const DirectoryEntry& entry, uint32_t n,
                                std::vector<uint32_t>& out);
  static bool ValuesFit(const DirectoryEntry& entry, uint32_t n, int64_t fileSize);
  bool RefuseFile(const char* message);
  bool ShortRead();
  bool Values(Reader& reader, const DirectoryEntry& entry, uint32_t n, std::vector<uint32_t>& out);
  bool ReadDirectory(Reader& reader);
  bool ReadEntry(Reader& reader);
  bool DecideLayout(Reader& reader);
  bool ReadPalette(Reader& reader, uint32_t samples, uint32_t depth);
  bool SetUpImage(Reader& reader);
  bool CheckChunks(Reader& reader);
  bool DecodeChunks(Reader& reader);
  void PutChunk(Reader& reader, const uint8_t* in, int plane, uint64_t x0, uint64_t y0,
                uint64_t rows);
  bool ReadStrips(Reader& reader);
  bool ReadStrip(Reader& reader, uint32_t offset, uint64_t firstRow);
  void ConvertRow(Reader& reader, const uint8_t* in, uint64_t row);
};
