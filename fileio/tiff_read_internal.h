// Internal to the TIFF reader: the state of one load, the directory entries
// it keeps, the tags it looks at, and the small helpers every part of the
// reader shares. The reader is split by what it does: tiff_read.cpp runs a
// load and sets up the image, tiff_directory.cpp turns the directory into a
// description of the image, tiff_strips.cpp reads the stored data into raw
// rows, and tiff_samples.cpp converts raw rows into the image's planes. Every
// line the reader prints is in tiff_lines_internal.h.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "fileio/byte_order.h"
#include "fileio/file.h"
#include "fileio/tiff.h"
#include "fileio/tiff_decode_internal.h"

// One directory entry as stored: `value` as the entry's single value is read
// (a SHORT of count 1 from its first 2 bytes, else all 4 bytes), and `field`
// the 4 bytes of the value field in file order.
struct TiffFile::DirectoryEntry {
  bool present = false;
  uint16_t type = 0;
  uint32_t count = 0;
  uint32_t value = 0;
  uint8_t field[4] = {0, 0, 0, 0};
};

// The state of one LoadTiff: the open file, its byte order, its size, the
// entries the reader looks at, the layout decided from them, and the row
// buffers (raw bytes, and the expanded bits of a bilevel row).
struct TiffFile::Reader {
  Reader(File& f, ByteOrder& o) : file(f), order(o) {}
  ~Reader() { delete[] raw; }

  File& file;
  ByteOrder& order;
  int64_t fileSize = 0;
  uint32_t directoryOffset = 0;
  uint32_t entryCount = 0;

  DirectoryEntry bitsPerSample, compression, photometric, fillOrder, stripOffsets, samplesPerPixel,
      rowsPerStrip, stripByteCounts, planar, predictor, extraSamples, sampleFormat, colorMap,
      tileWidth, tileLength, tileOffsets, tileByteCounts;

  // The layout, decided once the directory is read.
  uint32_t codec = tiff_decode::kNone;
  bool reverseBits = false;  // FillOrder 2
  bool differences = false;  // Predictor 2
  int samples = 0;           // samples of one pixel
  int colours = 0;           // 1 (grey) or 3 (red, green, blue), the first samples
  int sampleBits = 0;        // width of every sample
  bool withAlpha = false;    // the first extra sample goes to the alpha plane
  bool associated = false;   // the colours were multiplied by alpha
  bool palette = false;      // samples are indices into `colours`
  uint8_t colourMap[256][3] = {};
  bool invert = false;  // WhiteIsZero: 0 is white
  // How the samples are stored: in strips (chunks as wide as the image) or
  // tiles, all samples of a pixel together or one plane per sample. Chunks
  // run left to right, top to bottom, a whole plane after the other.
  bool tiled = false;
  int planes = 1;            // 1, or `samples` for PlanarConfiguration 2
  uint32_t chunkWidth = 0;   // pixels across one strip or tile
  uint32_t chunkLength = 0;  // rows of one strip or tile
  uint32_t across = 1;       // chunks side by side in a plane
  uint32_t down = 1;         // chunks one above the other in a plane
  uint64_t chunkRow = 0;     // stored bytes of one row of a chunk

  // Chunk `i` of the layout: its plane, its first column and row in the
  // image, and the rows it holds (a strip ends at the image's last row; a
  // tile always has its full length, rows below the image included).
  struct Chunk {
    int plane;
    uint64_t x, y, rows;
  };
  Chunk ChunkAt(uint32_t i, uint64_t height) const {
    const uint64_t perPlane = static_cast<uint64_t>(across) * down;
    const uint64_t k = i % perPlane;
    Chunk c;
    c.plane = static_cast<int>(i / perPlane);
    c.x = (k % across) * chunkWidth;
    c.y = (k / across) * chunkLength;
    c.rows = chunkLength;
    if (!tiled && c.y + c.rows > height) c.rows = c.y < height ? height - c.y : 0;
    return c;
  }
  std::vector<uint32_t> offsets;  // of each chunk
  std::vector<uint32_t> counts;   // stored bytes of each chunk (compressed)

  int64_t position = -1;         // the file position when known, else -1
  const uint8_t* map = nullptr;  // the whole file, when large strips are read in place
  uint8_t* raw = nullptr;        // every decoded row, for strips that are not stored raw
  uint8_t rowBuffer[TIFF_ROW_BUFFER];
  uint8_t bitsBuffer[TIFF_ROW_BUFFER];
};

namespace tiff_read {

inline constexpr uint16_t kTagImageWidth = 256;
inline constexpr uint16_t kTagImageLength = 257;
inline constexpr uint16_t kTagBitsPerSample = 258;
inline constexpr uint16_t kTagCompression = 259;
inline constexpr uint16_t kTagPhotometric = 262;
inline constexpr uint16_t kTagFillOrder = 266;
inline constexpr uint16_t kTagStripOffsets = 273;
inline constexpr uint16_t kTagSamplesPerPixel = 277;
inline constexpr uint16_t kTagRowsPerStrip = 278;
inline constexpr uint16_t kTagStripByteCounts = 279;
inline constexpr uint16_t kTagPlanarConfiguration = 284;
inline constexpr uint16_t kTagPredictor = 317;
inline constexpr uint16_t kTagColorMap = 320;
inline constexpr uint16_t kTagTileWidth = 322;
inline constexpr uint16_t kTagTileLength = 323;
inline constexpr uint16_t kTagTileOffsets = 324;
inline constexpr uint16_t kTagTileByteCounts = 325;
inline constexpr uint16_t kTagExtraSamples = 338;
inline constexpr uint16_t kTagSampleFormat = 339;
inline constexpr uint16_t kTypeShort = 3;
inline constexpr uint16_t kTypeLong = 4;

inline constexpr const char* kCaption = "Zorvo Error";

inline void Say(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
}

// True when `bytes` bytes from `offset` lie inside a file of `size` bytes.
inline bool Inside(uint64_t offset, uint64_t bytes, int64_t size) {
  return size >= 0 && offset <= static_cast<uint64_t>(size) &&
         bytes <= static_cast<uint64_t>(size) - offset;
}

inline size_t TypeSize(uint16_t type) {
  return type == kTypeShort ? 2 : 4;
}
}  // namespace tiff_read
