// The TIFF reader's strips: every strip checked to lie inside the file,
// compressed strips decoded in full before the image is touched, and raw
// strips read (or taken from the mapped file) row by row into the converter.
#include <new>
#include <vector>

#include "fileio/file.h"
#include "fileio/tiff.h"
#include "fileio/tiff_lines_internal.h"
#include "fileio/tiff_read_internal.h"
#include "platform/platform.h"

using namespace tiff_read;

// Every strip that ReadStrips will read lies inside the file.
bool TiffFile::CheckStrips(Reader& reader) {
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const uint32_t count = static_cast<uint32_t>(stripCount);
  const bool stored = reader.codec != tiff_decode::kNone;
  const uint64_t rawTotal = total * static_cast<uint64_t>(rowLength);
  // The raw rows together fit in the file (strips do not share their data),
  // or in what the compression can make of it: which bounds the image to
  // what the file can describe.
  if (rawTotal > tiff_decode::MaxRatio(reader.codec) * static_cast<uint64_t>(reader.fileSize)) {
    return RefuseFile(tiff_lines::kDataLargerThanFile);
  }
  if (!reader.stripOffsets.present) return RefuseFile(tiff_lines::kNoStripOffsets);
  const DirectoryEntry& table = reader.stripOffsets;
  if (table.type != kTypeShort && table.type != kTypeLong) {
    return RefuseFile(tiff_lines::kStripOffsetsType);
  }
  if (table.count < count) return RefuseFile(tiff_lines::kFewerStripOffsets);
  if (!ValuesFit(table, count, reader.fileSize)) {
    return RefuseFile(tiff_lines::kStripOffsetsOutside);
  }
  if (!Values(reader, table, count, reader.offsets)) return false;
  if (stored) {
    const DirectoryEntry& sizes = reader.stripByteCounts;
    if (!sizes.present || (sizes.type != kTypeShort && sizes.type != kTypeLong) ||
        sizes.count < count) {
      return RefuseFile(tiff_lines::kNoByteCounts);
    }
    if (!ValuesFit(sizes, count, reader.fileSize)) {
      return RefuseFile(tiff_lines::kStripByteCountsOutside);
    }
    if (!Values(reader, sizes, count, reader.counts)) return false;
  }
  for (uint32_t i = 0; i < count; ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;  // nothing is read
    const uint64_t last = first + rows < total ? first + rows : total;
    const uint64_t bytes = stored ? reader.counts[i] : (last - first) * rowLength;
    if (!Inside(reader.offsets[i], bytes, reader.fileSize)) {
      return RefuseFile(tiff_lines::kStripOutside);
    }
  }
  return true;
}

// Decodes every strip into one block of raw rows before the image is
// touched, so that damaged data is refused with the picture kept.
bool TiffFile::DecodeStrips(Reader& reader) {
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const size_t length = static_cast<uint32_t>(rowLength);
  const bool stored = reader.codec != tiff_decode::kNone;
  uint32_t largest = 0;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;
    const uint64_t last = first + rows < total ? first + rows : total;
    const uint64_t bytes = stored ? reader.counts[i] : (last - first) * length;
    if (bytes > largest) largest = static_cast<uint32_t>(bytes);
  }
  std::vector<uint8_t> in;
  try {
    in.resize(largest);
  } catch (const std::bad_alloc&) {
    return RefuseFile(tiff_lines::kNoMemory);
  }
  reader.raw = new (std::nothrow) uint8_t[total * length];
  if (reader.raw == nullptr) return RefuseFile(tiff_lines::kNoMemory);

  tiff_decode::StripDecoder decoder;
  const bool bigEndian = reader.order.variant != LBF;
  for (uint32_t i = 0; i < reader.offsets.size(); ++i) {
    const uint64_t first = i * rows;
    if (first >= total) break;
    const uint64_t last = first + rows < total ? first + rows : total;
    const size_t bytes = stored ? reader.counts[i] : (last - first) * length;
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
    uint8_t* out = reader.raw + first * length;
    if (!decoder.Decode(reader.codec, in.data(), bytes, out, (last - first) * length)) {
      return RefuseFile(tiff_lines::kDamagedStrip);
    }
    if (reader.differences) {
      for (uint64_t r = first; r < last; ++r, out += length) {
        tiff_decode::UndoHorizontalDifferences(out, static_cast<uint32_t>(width), reader.samples,
                                               reader.sampleBits / 8, bigEndian);
      }
    }
  }
  reader.position = -1;
  return true;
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
  // copying every byte through the stream; CheckStrips has made sure that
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
