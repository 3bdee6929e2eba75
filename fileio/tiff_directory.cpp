// The TIFF reader's directory: each entry as stored, the SHORT and LONG value
// arrays it points at, and the description of the image decided from the
// whole directory (colour mode, samples, compression, strip layout).
#include <cstring>
#include <new>
#include <vector>

#include "fileio/byte_order.h"
#include "fileio/file.h"
#include "fileio/tiff.h"
#include "fileio/tiff_lines_internal.h"
#include "fileio/tiff_read_internal.h"

using namespace tiff_read;

// Reads the first `n` values of a SHORT or LONG entry into `out`, from the
// value field when they fit there, else from the array it points at (which
// the caller has checked lies inside the file), through `buffer` of
// TIFF_ROW_BUFFER bytes. Null, or the refusal's message.
const char* TiffFile::ReadValues(File& file, const ByteOrder& order, uint8_t* buffer,
                                 const DirectoryEntry& entry, uint32_t n,
                                 std::vector<uint32_t>& out) {
  const size_t size = TypeSize(entry.type);
  out.clear();
  try {
    out.reserve(n);
  } catch (const std::bad_alloc&) {
    return tiff_lines::kNoMemory;
  }
  if (size * entry.count <= 4) {
    for (uint32_t i = 0; i < n; ++i) {
      uint16_t s;
      std::memcpy(&s, entry.field + 2 * i, 2);
      out.push_back(size == 2 ? order.ReadUS(s) : entry.value);
    }
    return nullptr;
  }
  const uint32_t perRead = static_cast<uint32_t>(TIFF_ROW_BUFFER / size);
  file.Seek(static_cast<int32_t>(entry.value));
  for (uint32_t first = 0; first < n; first += perRead) {
    const uint32_t k = n - first < perRead ? n - first : perRead;
    if (file.Read(static_cast<int>(k * size), buffer) != FILE_OK) {
      return tiff_lines::kEndedEarly;
    }
    for (uint32_t i = 0; i < k; ++i) {
      if (size == 2) {
        uint16_t s;
        std::memcpy(&s, buffer + 2 * i, 2);
        out.push_back(order.ReadUS(s));
      } else {
        uint32_t l;
        std::memcpy(&l, buffer + 4 * i, 4);
        out.push_back(order.ReadUL(l));
      }
    }
  }
  return nullptr;
}

// True when the entry is SHORT or LONG, has at least `n` values, and those
// that do not fit in its value field lie inside a file of `fileSize` bytes.
bool TiffFile::ValuesFit(const DirectoryEntry& entry, uint32_t n, int64_t fileSize) {
  if (entry.type != kTypeShort && entry.type != kTypeLong) return false;
  if (entry.count < n) return false;
  const size_t size = TypeSize(entry.type);
  return size * entry.count <= 4 || Inside(entry.value, size * n, fileSize);
}

bool TiffFile::Values(Reader& reader, const DirectoryEntry& entry, uint32_t n,
                      std::vector<uint32_t>& out) {
  reader.position = -1;
  const char* failure = ReadValues(reader.file, reader.order, reader.rowBuffer, entry, n, out);
  return failure == nullptr || RefuseFile(failure);
}

bool TiffFile::ReadEntry(Reader& reader) {
  File& file = reader.file;
  const ByteOrder& order = reader.order;
  uint16_t rawTag = 0, rawType = 0;
  uint32_t rawCount = 0, rawValue = 0;
  if (file.ReadShort(rawTag) != FILE_OK || file.ReadShort(rawType) != FILE_OK ||
      file.ReadLong(rawCount) != FILE_OK || file.ReadLong(rawValue) != FILE_OK) {
    return ShortRead();
  }
  DirectoryEntry entry;
  entry.present = true;
  entry.type = order.ReadUS(rawType);
  entry.count = order.ReadUL(rawCount);
  std::memcpy(entry.field, &rawValue, 4);
  if (entry.type == kTypeShort && entry.count == 1) {
    // The first 2 bytes of the field; the last 2 are dropped.
    uint16_t low;
    std::memcpy(&low, entry.field, 2);
    entry.value = order.ReadUS(low);
  } else {
    entry.value = order.ReadUL(rawValue);
  }
  const int32_t v = static_cast<int32_t>(entry.value);

  // Entries are only noted here: what they mean is decided once the whole
  // directory is read, whatever their order.
  const uint16_t tag = order.ReadUS(rawTag);
  switch (tag) {
    case kTagImageWidth:
      width = v;
      break;
    case kTagImageLength:
      height = v;
      break;
    case kTagBitsPerSample:
      reader.bitsPerSample = entry;
      break;
    case kTagCompression:
      reader.compression = entry;
      compression = v;
      break;
    case kTagPhotometric:
      reader.photometric = entry;
      photometric = v;
      break;
    case kTagFillOrder:
      reader.fillOrder = entry;
      break;
    case kTagStripOffsets:
      reader.stripOffsets = entry;
      stripOffsets = v;
      break;
    case kTagSamplesPerPixel:
      reader.samplesPerPixel = entry;
      break;
    case kTagRowsPerStrip:
      reader.rowsPerStrip = entry;
      break;
    case kTagStripByteCounts:
      reader.stripByteCounts = entry;
      stripByteCounts = v;
      break;
    case kTagPlanarConfiguration:
      reader.planar = entry;
      break;
    case kTagPredictor:
      reader.predictor = entry;
      break;
    case kTagExtraSamples:
      reader.extraSamples = entry;
      extraSamples = 1;
      break;
    case kTagSampleFormat:
      reader.sampleFormat = entry;
      break;
    case kTagColorMap:
      reader.colorMap = entry;
      break;
    case kTagTileWidth:
      reader.tileWidth = entry;
      break;
    case kTagTileLength:
      reader.tileLength = entry;
      break;
    case kTagTileOffsets:
      reader.tileOffsets = entry;
      break;
    case kTagTileByteCounts:
      reader.tileByteCounts = entry;
      break;
    default:
      break;
  }
  return true;
}

// Decides, from the whole directory, what the file holds and whether the
// reader takes it; sets the mode and the sample fields.
bool TiffFile::DecideLayout(Reader& reader) {
  // Compression (1 when absent).
  const uint32_t codec = reader.compression.present ? reader.compression.value : 1;
  if (!tiff_decode::Supported(codec)) {
    return RefuseFile(tiff_lines::kCompression);
  }
  reader.codec = codec;

  // BitsPerSample: one width for every sample, or one per sample.
  const DirectoryEntry& bits = reader.bitsPerSample;
  const uint32_t bitsCount = bits.present ? bits.count : 1;
  if (bitsCount < 1 || bitsCount > 4) return RefuseFile(tiff_lines::kUnknownMode);
  samplesPerPixel = static_cast<int32_t>(bitsCount);
  bitsOffset = bitsCount == 1 ? 0 : static_cast<int32_t>(bits.value);
  const uint32_t samples =
      reader.samplesPerPixel.present ? reader.samplesPerPixel.value : bitsCount;
  if (samples < 1 || samples > 4 || (bitsCount != 1 && bitsCount != samples)) {
    return RefuseFile(tiff_lines::kBitsCount);
  }
  std::vector<uint32_t> widths;
  if (!bits.present) {
    widths.push_back(1);
  } else {
    if (bits.type != kTypeShort && bits.type != kTypeLong) {
      return RefuseFile(tiff_lines::kUnknownMode);
    }
    if (!ValuesFit(bits, bitsCount, reader.fileSize)) {
      return RefuseFile(tiff_lines::kBitsOutside);
    }
    if (!Values(reader, bits, bitsCount, widths)) return false;
  }
  while (widths.size() < samples) widths.push_back(widths[0]);

  // The colour mode, from the photometric value; without one, from the
  // number of samples.
  const bool hasPhotometric = reader.photometric.present;
  const uint32_t photometricValue = reader.photometric.value;
  if (hasPhotometric && photometricValue == 3) {
    if (!ReadPalette(reader, samples, widths[0])) return false;
  } else {
    if (hasPhotometric && photometricValue > 3) {
      return RefuseFile(tiff_lines::kPhotometric);
    }
    const int colours = hasPhotometric ? (photometricValue == 2 ? 3 : 1) : (samples >= 3 ? 3 : 1);
    if (static_cast<int>(samples) < colours) {
      return RefuseFile(tiff_lines::kTooFewSamples);
    }
    const bool extra = reader.extraSamples.present;
    if (extra && static_cast<int>(samples) == colours) {
      return RefuseFile(tiff_lines::kExtraSamples);
    }
    reader.samples = static_cast<int>(samples);
    reader.colours = colours;
    reader.withAlpha = extra;
    if (extra) {
      std::vector<uint32_t> kinds;
      if (ValuesFit(reader.extraSamples, 1, reader.fileSize)) {
        if (!Values(reader, reader.extraSamples, 1, kinds)) return false;
      }
      reader.associated = !kinds.empty() && kinds[0] == 1;
    }

    if (colours == 3) {
      mode = TIFF_RGB;
      redBits = static_cast<int32_t>(widths[0]);
      greenBits = static_cast<int32_t>(widths[1]);
      blueBits = static_cast<int32_t>(widths[2]);
      alphaBits = extra ? static_cast<int32_t>(widths[3]) : 0;
    } else {
      greyBits = static_cast<int32_t>(widths[0]);
      mode = greyBits == 1 ? TIFF_BILEVEL : TIFF_GREY;
      alphaBits = extra ? static_cast<int32_t>(widths[1]) : 0;
    }
    reader.sampleBits = static_cast<int>(widths[0]);
    // WhiteIsZero grey; bilevel images without a photometric value read so too.
    reader.invert = hasPhotometric ? photometricValue == 0 : mode == TIFF_BILEVEL;
  }

  // Planes matter only to pixels of more than one sample.
  if (reader.planar.present && samples > 1) {
    if (reader.planar.value != 1 && reader.planar.value != 2) {
      return RefuseFile(tiff_lines::kPlanarConfiguration);
    }
    if (reader.planar.value == 2) reader.planes = static_cast<int>(samples);
  }
  if (reader.sampleFormat.present) {
    std::vector<uint32_t> formats;
    const uint32_t n = reader.sampleFormat.count < samples ? reader.sampleFormat.count : samples;
    if (!ValuesFit(reader.sampleFormat, n, reader.fileSize)) {
      return RefuseFile(tiff_lines::kSampleFormatOutside);
    }
    if (!Values(reader, reader.sampleFormat, n, formats)) return false;
    for (uint32_t f : formats) {
      if (f != 1) return RefuseFile(tiff_lines::kSampleFormat);
    }
  }
  if (reader.fillOrder.present) {
    if (reader.fillOrder.value != 1 && reader.fillOrder.value != 2) {
      return RefuseFile(tiff_lines::kFillOrder);
    }
    reader.reverseBits = reader.fillOrder.value == 2;
  }
  if (reader.predictor.present && reader.predictor.value != 1 &&
      (codec == tiff_decode::kDeflate || codec == tiff_decode::kDeflateOld ||
       codec == tiff_decode::kLzw)) {
    if (reader.predictor.value != 2 || reader.sampleBits < 8) {
      return RefuseFile(tiff_lines::kPredictor);
    }
    reader.differences = true;
  }

  // Tiles, or strips: one for the whole image without a RowsPerStrip entry.
  reader.tiled = reader.tileWidth.present || reader.tileLength.present ||
                 reader.tileOffsets.present || reader.tileByteCounts.present;
  if (reader.tiled) {
    if (!reader.tileWidth.present || !reader.tileLength.present || reader.tileWidth.value == 0 ||
        reader.tileLength.value == 0) {
      return RefuseFile(tiff_lines::kTileSize);
    }
    reader.chunkWidth = reader.tileWidth.value;
    reader.chunkLength = reader.tileLength.value;
    rowsPerStrip = static_cast<int32_t>(reader.chunkLength);
  } else if (reader.rowsPerStrip.present) {
    const uint32_t rows = reader.rowsPerStrip.value;
    if (rows == 0) return RefuseFile(tiff_lines::kRowsPerStripZero);
    rowsPerStrip = static_cast<int32_t>(rows);
    reader.chunkLength = rows;
  } else {
    rowsPerStrip = height;
    reader.chunkLength = static_cast<uint32_t>(height);
  }
  // Computed on unsigned values: RowsPerStrip of height or more is one strip.
  const uint64_t w = static_cast<uint32_t>(width);
  const uint64_t h = static_cast<uint32_t>(height);
  reader.chunkWidth = reader.tiled ? reader.chunkWidth : static_cast<uint32_t>(width);
  const uint64_t across = reader.tiled ? (w + reader.chunkWidth - 1) / reader.chunkWidth : 1;
  // One strip of no rows for an image of no height (refused once the size is checked).
  const uint64_t down =
      reader.chunkLength == 0 ? 1 : (h + reader.chunkLength - 1) / reader.chunkLength;
  const uint64_t chunks = across * down * static_cast<uint64_t>(reader.planes);
  if (chunks > UINT32_MAX) return RefuseFile(tiff_lines::kTooManyChunks);
  reader.across = static_cast<uint32_t>(across);
  reader.down = static_cast<uint32_t>(down);
  stripCount = static_cast<int32_t>(chunks);
  return true;
}

// A palette image: one index of 1, 2, 4 or 8 bits a pixel into a ColorMap of
// 16-bit red, then green, then blue values, of which the most significant
// byte is taken (a map whose values all lie under 256 was written with 8-bit
// values and is taken as it is).
bool TiffFile::ReadPalette(Reader& reader, uint32_t samples, uint32_t depth) {
  mode = TIFF_PALETTE;
  if (samples != 1 || reader.extraSamples.present ||
      (depth != 1 && depth != 2 && depth != 4 && depth != 8)) {
    return RefuseFile(tiff_lines::kPaletteDepth);
  }
  const uint32_t entries = 1u << depth;
  const DirectoryEntry& map = reader.colorMap;
  if (!map.present || map.type != kTypeShort || map.count != 3 * entries) {
    return RefuseFile(tiff_lines::kNoColourMap);
  }
  if (!ValuesFit(map, 3 * entries, reader.fileSize)) {
    return RefuseFile(tiff_lines::kColourMapOutside);
  }
  std::vector<uint32_t> values;
  if (!Values(reader, map, 3 * entries, values)) return false;
  bool eightBit = true;
  for (uint32_t v : values) eightBit = eightBit && v < 256;
  for (uint32_t i = 0; i < entries; ++i) {
    for (int c = 0; c < 3; ++c) {
      const uint32_t v = values[c * entries + i];
      reader.colourMap[i][c] = static_cast<uint8_t>(eightBit ? v : v >> 8);
    }
  }
  reader.palette = true;
  reader.samples = 1;
  reader.colours = 1;
  reader.sampleBits = static_cast<int>(depth);
  greyBits = static_cast<int32_t>(depth);
  alphaBits = 0;
  return true;
}
