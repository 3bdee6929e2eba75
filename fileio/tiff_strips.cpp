// The TIFF reader's stored data: every strip or tile checked to lie inside
// the file; tiles, separate sample planes and compressed or bit-reversed
// strips decoded in full into raw rows before the image is touched; and raw
// strips of one plane read (or taken from the mapped file) row by row into
// the converter.
#include <cstring>
#include <new>
#include <vector>

#include "fileio/file.h"
#include "fileio/tiff.h"
#include "fileio/tiff_lines_internal.h"
#include "fileio/tiff_read_internal.h"
#include "platform/platform.h"

using namespace tiff_read;

namespace {

// The lines of the checks that strips and tiles share.
struct ChunkLines {
  const char* noOffsets;
  const char* offsetsType;
  const char* fewerOffsets;
  const char* offsetsOutside;
  const char* noByteCounts;
  const char* byteCountsOutside;
  const char* outside;
  const char* damaged;
  const char* computedCounts;
};

constexpr ChunkLines kStripLines = {
    tiff_lines::kNoStripOffsets,    tiff_lines::kStripOffsetsType,
    tiff_lines::kFewerStripOffsets, tiff_lines::kStripOffsetsOutside,
    tiff_lines::kNoByteCounts,      tiff_lines::kStripByteCountsOutside,
    tiff_lines::kStripOutside,      tiff_lines::kDamagedStrip,
    tiff_lines::kComputedByteCounts};
constexpr ChunkLines kTileLines = {
    tiff_lines::kNoTileOffsets,         tiff_lines::kTileOffsetsType,
    tiff_lines::kFewerTileOffsets,      tiff_lines::kTileOffsetsOutside,
    tiff_lines::kNoTileByteCounts,      tiff_lines::kTileByteCountsOutside,
    tiff_lines::kTileOutside,           tiff_lines::kDamagedTile,
    tiff_lines::kComputedTileByteCounts};

// Value `x` of a row of `bits`-bit values packed from the most significant
// bit, written as value `to` of another such row.
inline void CopyPacked(const uint8_t* in, uint64_t x, uint8_t* out, uint64_t to, int bits) {
  const uint64_t from = x * bits, at = to * bits;
  const unsigned mask = (1u << bits) - 1;
  const unsigned v = (in[from / 8] >> (8 - bits - from % 8)) & mask;
  const unsigned shift = static_cast<unsigned>(8 - bits - at % 8);
  out[at / 8] = static_cast<uint8_t>((out[at / 8] & ~(mask << shift)) | (v << shift));
}

}  // namespace

// Every strip or tile that will be read lies inside the file.
bool TiffFile::CheckChunks(Reader& reader) {
  const ChunkLines& lines = reader.tiled ? kTileLines : kStripLines;
  const uint64_t total = static_cast<uint32_t>(height);
  const uint32_t count = static_cast<uint32_t>(stripCount);
  const bool stored = reader.codec != tiff_decode::kNone;
  // A row of a chunk holds every sample of its pixels, or one sample of each
  // in a plane of its own.
  const uint64_t chunkBits = reader.planes > 1 ? static_cast<uint64_t>(reader.sampleBits)
                                               : static_cast<uint64_t>(bitsPerPixel);
  reader.chunkRow = (static_cast<uint64_t>(reader.chunkWidth) * chunkBits + 7) / 8;
  // The raw rows together fit in the file (chunks do not share their data),
  // or in what the compression can make of it: which bounds the image to
  // what the file can describe.
  const unsigned __int128 rawTotal =
      reader.tiled ? static_cast<unsigned __int128>(count) * reader.chunkLength * reader.chunkRow
                   : static_cast<unsigned __int128>(total) * reader.chunkRow * reader.planes;
  if (rawTotal > tiff_decode::MaxRatio(reader.codec) * static_cast<uint64_t>(reader.fileSize)) {
    return RefuseFile(tiff_lines::kDataLargerThanFile);
  }
  const DirectoryEntry& table = reader.tiled ? reader.tileOffsets : reader.stripOffsets;
  if (!table.present) return RefuseFile(lines.noOffsets);
  if (table.type != kTypeShort && table.type != kTypeLong) return RefuseFile(lines.offsetsType);
  if (table.count < count) return RefuseFile(lines.fewerOffsets);
  if (!ValuesFit(table, count, reader.fileSize)) return RefuseFile(lines.offsetsOutside);
  if (!Values(reader, table, count, reader.offsets)) return false;
  const DirectoryEntry& sizes = reader.tiled ? reader.tileByteCounts : reader.stripByteCounts;
  if (stored) {
    if (!sizes.present || (sizes.type != kTypeShort && sizes.type != kTypeLong) ||
        sizes.count < count) {
      return RefuseFile(lines.noByteCounts);
    }
    if (!ValuesFit(sizes, count, reader.fileSize)) return RefuseFile(lines.byteCountsOutside);
    if (!Values(reader, sizes, count, reader.counts)) return false;
  } else if (!sizes.present) {
    // Stored rows need no counts: each chunk's size follows from the layout.
    Say(lines.computedCounts);
  }
  for (uint32_t i = 0; i < count; ++i) {
    const Reader::Chunk chunk = reader.ChunkAt(i, total);
    if (chunk.rows == 0) continue;  // nothing is read
    const uint64_t bytes = stored ? reader.counts[i] : chunk.rows * reader.chunkRow;
    if (!Inside(reader.offsets[i], bytes, reader.fileSize)) return RefuseFile(lines.outside);
  }
  return true;
}

// Decodes every strip or tile into one block of raw rows of whole pixels
// before the image is touched, so that damaged data is refused with the
// picture kept. Strips of one plane are decoded in place; tiles and planes
// through a buffer of one chunk, from which their pixels or samples are put
// where they belong.
bool TiffFile::DecodeChunks(Reader& reader) {
  const ChunkLines& lines = reader.tiled ? kTileLines : kStripLines;
  const uint64_t total = static_cast<uint32_t>(height);
  const size_t length = static_cast<uint32_t>(rowLength);
  const bool stored = reader.codec != tiff_decode::kNone;
  const bool direct = !reader.tiled && reader.planes == 1;
  uint64_t largest = 0, largestRows = 0;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const Reader::Chunk chunk = reader.ChunkAt(i, total);
    const uint64_t bytes = stored ? reader.counts[i] : chunk.rows * reader.chunkRow;
    if (bytes > largest) largest = bytes;
    if (chunk.rows > largestRows) largestRows = chunk.rows;
  }
  std::vector<uint8_t> in, decoded;
  try {
    in.resize(largest);
    if (!direct) decoded.resize(largestRows * reader.chunkRow);
  } catch (const std::bad_alloc&) {
    return RefuseFile(tiff_lines::kNoMemory);
  }
  // Cleared: rows of packed samples put together from tiles are written
  // value by value.
  reader.raw = new (std::nothrow) uint8_t[total * length]();
  if (reader.raw == nullptr) return RefuseFile(tiff_lines::kNoMemory);

  tiff_decode::StripDecoder decoder;
  const bool bigEndian = reader.order.variant != LBF;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const Reader::Chunk chunk = reader.ChunkAt(i, total);
    if (chunk.rows == 0) continue;
    const size_t bytes = stored ? reader.counts[i] : chunk.rows * reader.chunkRow;
    reader.file.Seek(static_cast<int32_t>(reader.offsets[i]));
    if (reader.file.Read(static_cast<int>(bytes), in.data()) != FILE_OK) return ShortRead();
    if (reader.reverseBits) tiff_decode::ReverseBits(in.data(), bytes);
    if (reader.codec == tiff_decode::kLzw && tiff_decode::IsOldStyleLzw(in.data(), bytes)) {
      platform::MessageBoxA(
          nullptr,
          "TIF Load Error: LZW Compression not supported.\n\nZorvo does not support LZW "
          "compressed TIF images. Save your TIF image again and be sure that the LZW "
          "compression option is turned off.\n",
          kCaption, platform::MB_OK);
      reported = 1;
      return RefuseFile(tiff_lines::kOldLzw);
    }
    uint8_t* out = direct ? reader.raw + chunk.y * length : decoded.data();
    if (!decoder.Decode(reader.codec, in.data(), bytes, out, chunk.rows * reader.chunkRow)) {
      return RefuseFile(lines.damaged);
    }
    if (reader.differences) {
      const int perPixel = reader.planes > 1 ? 1 : reader.samples;
      uint8_t* row = out;
      for (uint64_t r = 0; r < chunk.rows; ++r, row += reader.chunkRow) {
        tiff_decode::UndoHorizontalDifferences(row, reader.chunkWidth, perPixel,
                                               reader.sampleBits / 8, bigEndian);
      }
    }
    if (!direct) PutChunk(reader, decoded.data(), chunk.plane, chunk.x, chunk.y, chunk.rows);
  }
  reader.position = -1;
  return true;
}

// Puts the decoded rows of one tile, or of one strip of a sample plane, into
// the raw rows: the pixels inside the image (a tile may overhang its right
// and bottom edges), or the plane's sample of each.
void TiffFile::PutChunk(Reader& reader, const uint8_t* in, int plane, uint64_t x0, uint64_t y0,
                        uint64_t rows) {
  const uint64_t total = static_cast<uint32_t>(height);
  const uint64_t w = static_cast<uint32_t>(width);
  const size_t length = static_cast<uint32_t>(rowLength);
  const uint64_t cols = x0 + reader.chunkWidth <= w ? reader.chunkWidth : w - x0;
  const int bits = reader.sampleBits;
  for (uint64_t r = 0; r < rows && y0 + r < total; ++r, in += reader.chunkRow) {
    uint8_t* out = reader.raw + (y0 + r) * length;
    if (reader.planes > 1) {
      // Samples of whole bytes, one of each pixel's `samples`.
      const size_t size = static_cast<size_t>(bits / 8);
      const size_t step = size * static_cast<size_t>(reader.samples);
      uint8_t* to = out + x0 * step + static_cast<size_t>(plane) * size;
      for (uint64_t x = 0; x < cols; ++x, to += step) std::memcpy(to, in + x * size, size);
    } else if (bitsPerPixel % 8 == 0) {
      const size_t pixel = static_cast<size_t>(bitsPerPixel / 8);
      std::memcpy(out + x0 * pixel, in, cols * pixel);
    } else {
      // Packed grey: whole bytes where the tile starts and ends on them.
      const uint64_t firstBit = x0 * bits, endBit = (x0 + cols) * bits;
      if (firstBit % 8 == 0 && (endBit % 8 == 0 || x0 + cols == w)) {
        std::memcpy(out + firstBit / 8, in, (cols * bits + 7) / 8);
      } else {
        for (uint64_t x = 0; x < cols; ++x) CopyPacked(in, x, out, x0 + x, bits);
      }
    }
  }
}

bool TiffFile::ReadStrips(Reader& reader) {
  File& file = reader.file;
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const size_t length = static_cast<uint32_t>(rowLength);
  if (reader.raw != nullptr) {
    for (uint64_t row = 0; row < total; ++row) ConvertRow(reader, reader.raw + row * length, row);
    return true;
  }
  // Large images are converted straight from the mapped file, which saves
  // copying every byte through the stream; CheckChunks has made sure that
  // every row lies inside it.
  if (total * length >= static_cast<uint64_t>(TIFF_ROW_BUFFER)) {
    int64_t size = 0;
    reader.map = file.Map(size);
    if (reader.map != nullptr && size != reader.fileSize) {
      file.Unmap();
      reader.map = nullptr;
    }
  }
  bool ok = true;
  for (uint32_t i = 0; ok && i < reader.offsets.size(); ++i) {
    ok = ReadStrip(reader, reader.offsets[i], i * rows);
  }
  if (reader.map != nullptr) {
    file.Unmap();
    reader.map = nullptr;
  }
  reader.position = -1;
  return ok;
}

bool TiffFile::ReadStrip(Reader& reader, uint32_t offset, uint64_t firstRow) {
  const uint64_t total = static_cast<uint32_t>(height);
  if (firstRow >= total) return true;
  uint64_t end = firstRow + static_cast<uint32_t>(rowsPerStrip);
  if (end > total) end = total;
  const uint32_t length = static_cast<uint32_t>(rowLength);

  if (reader.map != nullptr) {
    const uint8_t* in = reader.map + offset;
    for (uint64_t row = firstRow; row < end; ++row, in += length) ConvertRow(reader, in, row);
    return true;
  }

  // Strips that follow each other in the file are read without a seek, and
  // as many whole rows per read as the row buffer holds.
  if (reader.position != static_cast<int64_t>(offset)) {
    reader.file.Seek(static_cast<int32_t>(offset));
    reader.position = offset;
  }
  const uint64_t perRead = static_cast<uint64_t>(TIFF_ROW_BUFFER) / length;
  for (uint64_t row = firstRow; row < end;) {
    const uint64_t n = end - row < perRead ? end - row : perRead;
    const int bytes = static_cast<int>(n * length);
    if (reader.file.Read(bytes, reader.rowBuffer) != FILE_OK) {
      reader.position = -1;
      return ShortRead();
    }
    reader.position += bytes;
    for (uint64_t r = 0; r < n; ++r, ++row) ConvertRow(reader, reader.rowBuffer + r * length, row);
  }
  return true;
}
