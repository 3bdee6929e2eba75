// The TIFF reader: header, the first image file directory, and uncompressed
// strips of 8, 16 or 32-bit samples (1-bit for bilevel) into an Image.
//
// Nothing in the file is trusted: before the image is created, the directory,
// the BitsPerSample array, the strip offset array and every strip's rows are
// checked to lie inside the file, and the row length against the row buffer.
// A file that fails a check is refused with a line on standard output and
// the image is left as it was.
#include <cstdio>
#include <cstring>

#include "fileio/byte_order.h"
#include "fileio/exit_hook.h"
#include "fileio/file.h"
#include "fileio/packbits.h"
#include "fileio/tiff.h"
#include "fileio/tiff_convert_internal.h"
#include "platform/platform.h"

// ---------------------------------------------------------------------------
// Types

// The state of one LoadTiff: the open file, its byte order, its size and the
// two row buffers (raw bytes, and the expanded bits of a bilevel row).
struct TiffFile::Reader {
  Reader(File& f, ByteOrder& o) : file(f), order(o) {}
  File& file;
  ByteOrder& order;
  int64_t fileSize = 0;
  uint32_t directoryOffset = 0;
  uint32_t entryCount = 0;
  bool rowsPerStripSeen = false;
  bool readsRows = false;        // a mode and sample width the reader converts
  int64_t position = -1;         // the file position when known, else -1
  const uint8_t* map = nullptr;  // the whole file, when large strips are read in place
  // Strip offsets are read from the file in chunks of this many.
  static constexpr uint32_t kTableChunk = 1024;
  uint32_t table[kTableChunk];
  uint8_t rowBuffer[TIFF_ROW_BUFFER];
  uint8_t bitsBuffer[TIFF_ROW_BUFFER];
};

// ---------------------------------------------------------------------------
// Internal helpers

namespace {

constexpr uint16_t kTagImageWidth = 256;
constexpr uint16_t kTagImageLength = 257;
constexpr uint16_t kTagBitsPerSample = 258;
constexpr uint16_t kTagCompression = 259;
constexpr uint16_t kTagPhotometric = 262;
constexpr uint16_t kTagStripOffsets = 273;
constexpr uint16_t kTagRowsPerStrip = 278;
constexpr uint16_t kTagStripByteCounts = 279;
constexpr uint16_t kTagExtraSamples = 338;
constexpr uint16_t kTypeShort = 3;

constexpr const char* kCaption = "Zorvo Error";

void Say(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
}

[[noreturn]] void Fatal(const char* message) {
  Say(message);
  fileio::Exit(-1);
}

// Refuses the file: a line on standard output, and false for the caller to
// return.
bool Refuse(const char* message) {
  Say(message);
  return false;
}

bool ShortRead() {
  return Refuse("Load:Tiff: File ended early; the image is incomplete.\n");
}

// True when `bytes` bytes from `offset` lie inside a file of `size` bytes.
bool Inside(uint64_t offset, uint64_t bytes, int64_t size) {
  return size >= 0 && offset <= static_cast<uint64_t>(size) &&
         bytes <= static_cast<uint64_t>(size) - offset;
}

// Row conversions, straight from the row buffer into the planes.

// Deep samples of `size` bytes: each channel is the sample's most significant
// byte, at `msb` within the sample (last for "II" files, first for "MM").
void ConvertRgbDeep(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width, int size,
                    int msb) {
  const int step = size * (alpha != nullptr ? 4 : 3);
  in += msb;
  for (int32_t x = 0; x < width; ++x) {
    rgb[0] = in[0];
    rgb[1] = in[size];
    rgb[2] = in[2 * size];
    if (alpha != nullptr) alpha[x] = in[3 * size];
    rgb += 3;
    in += step;
  }
}

void ConvertGrey(const uint8_t* in, uint8_t* rgb, int32_t width, int size, int msb) {
  in += msb;
  for (int32_t x = 0; x < width; ++x) {
    rgb[0] = rgb[1] = rgb[2] = *in;
    rgb += 3;
    in += size;
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Construction

TiffFile::TiffFile()
    : image(nullptr),
      path{},
      loaded(0),
      width(0),
      height(0),
      format(0),
      mode(0),
      extraSamples(0),
      samplesPerPixel(0),
      bitsOffset(0),
      redBits(0),
      greenBits(0),
      blueBits(0),
      alphaBits(0),
      greyBits(0),
      compression(0),
      photometric(0),
      stripCount(0),
      stripOffsets(0),
      stripByteCounts(0),
      rowsPerStrip(0),
      bitsPerPixel(0),
      rowLength(0) {}

TiffFile::TiffFile(Image& target) : TiffFile() {
  image = &target;
}

TiffFile::~TiffFile() {
  image = nullptr;
}

// ---------------------------------------------------------------------------
// Loading

void TiffFile::Load(const char* name, Image& target, int32_t purpose) {
  LoadTiff(name, target);
  target.Prepare(purpose);
}

void TiffFile::LoadTiff(const char* name, Image& target) {
  image = &target;
  if (name == nullptr) name = "";
  std::snprintf(path, sizeof path, "%s", name);

  File file;
  if (file.Open(name, FILE_READ | RANDOM) == FILE_NOTFOUND) {
    char text[400];
    std::snprintf(text, sizeof text,
                  ".TIF File Not Found: %s\n\nMake sure paths and names of TIF images are "
                  "correct. If you started the game outside of Visual C++, make sure the "
                  "executable is in the correct location to find images.",
                  path);
    platform::MessageBoxA(nullptr, text, kCaption, platform::MB_OK);
    return;
  }
  width = 0;
  height = 0;
  extraSamples = 0;

  ByteOrder order;
  Reader reader(file, order);
  if (file.Seek(-2) == 0) reader.fileSize = file.Tell();
  if (reader.fileSize < 0 || file.Seek(-1) != 0) {
    Refuse("Load:Tiff: File cannot be read.\n");
    return;
  }

  uint16_t mark = 0;
  uint16_t version = 0;
  // A file too short to hold a version is truncated, not of a wrong version.
  if (file.ReadShort(mark) != FILE_OK) {
    ShortRead();
    return;
  }
  if (std::memcmp(&mark, "II", 2) != 0) order.SetOrder(MBF);
  if (file.ReadShort(version) != FILE_OK) {
    ShortRead();
    return;
  }
  if (order.ReadUS(version) != 42) Fatal("Load:Tiff: File is corrupted, or is not a .TIFF file.\n");

  uint32_t offset = 0;
  if (file.ReadLong(offset) != FILE_OK) {
    ShortRead();
    return;
  }
  reader.directoryOffset = order.ReadUL(offset);
  if (!Inside(reader.directoryOffset, 2, reader.fileSize)) {
    Refuse("Load:Tiff: Directory lies outside the file.\n");
    return;
  }
  file.Seek(static_cast<int32_t>(reader.directoryOffset));
  if (!ReadDirectory(reader)) return;
  file.Close();
  loaded = 1;
}

bool TiffFile::ReadDirectory(Reader& reader) {
  File& file = reader.file;
  uint16_t count = 0;
  if (file.ReadShort(count) != FILE_OK) return ShortRead();
  reader.entryCount = reader.order.ReadUS(count);
  // The entries and the next-directory offset after them.
  if (!Inside(reader.directoryOffset, 2 + 12ull * reader.entryCount + 4, reader.fileSize)) {
    return Refuse("Load:Tiff: Directory entries run past the end of the file.\n");
  }
  for (uint32_t i = 0; i < reader.entryCount; ++i) {
    if (!ReadEntry(reader)) return false;
  }
  if (!reader.rowsPerStripSeen) {
    // The whole image is one strip.
    rowsPerStrip = height;
    stripCount = 1;
  }

  if (mode != TIFF_PALETTE) {
    if (!SetUpImage(reader)) return false;
    if (reader.readsRows && !ReadStrips(reader)) return false;
  }

  file.Seek(static_cast<int32_t>(reader.directoryOffset + 2 + 12 * reader.entryCount));
  uint32_t next = 0;
  if (file.ReadLong(next) != FILE_OK) return ShortRead();
  if (reader.order.ReadUL(next) != 0) {
    Say("Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n");
  }
  return true;
}

bool TiffFile::ReadEntry(Reader& reader) {
  File& file = reader.file;
  const ByteOrder& order = reader.order;
  uint16_t rawTag = 0, rawType = 0, low = 0, high = 0;
  uint32_t rawCount = 0, rawValue = 0;
  if (file.ReadShort(rawTag) != FILE_OK || file.ReadShort(rawType) != FILE_OK ||
      file.ReadLong(rawCount) != FILE_OK) {
    return ShortRead();
  }
  const uint16_t tag = order.ReadUS(rawTag);
  const uint16_t type = order.ReadUS(rawType);
  const uint32_t count = order.ReadUL(rawCount);
  uint32_t value;
  if (type == kTypeShort && count == 1) {
    // The first 2 bytes of the field; the last 2 are read and dropped.
    if (file.ReadShort(low) != FILE_OK || file.ReadShort(high) != FILE_OK) return ShortRead();
    value = order.ReadUS(low);
  } else {
    if (file.ReadLong(rawValue) != FILE_OK) return ShortRead();
    value = order.ReadUL(rawValue);
  }
  const int32_t v = static_cast<int32_t>(value);

  switch (tag) {
    case kTagImageWidth:
      width = v;
      break;
    case kTagImageLength:
      height = v;
      break;
    case kTagBitsPerSample:
      samplesPerPixel = static_cast<int32_t>(count);
      if (count == 1) {
        greyBits = v;
        bitsOffset = 0;
        mode = value == 1 ? TIFF_BILEVEL : TIFF_GREY;
      } else if (count == 2) {
        greyBits = v;
        bitsOffset = v;
        mode = TIFF_GREY;
      } else if (count == 3 || count == 4) {
        bitsOffset = v;
        mode = TIFF_RGB;
      } else {
        Fatal("Load:Tiff: Unknown TIFF mode.\n");
      }
      break;
    case kTagCompression:
      compression = v;
      if (value != 1) {
        platform::MessageBoxA(
            nullptr,
            "TIF Load Error: LZW Compression not supported.\n\nZorvo does not support LZW "
            "compressed TIF images. Save your TIF image again and be sure that the LZW "
            "compression option is turned off.\n",
            kCaption, platform::MB_OK);
      }
      break;
    case kTagPhotometric:
      photometric = v;
      if (value == 3) mode = TIFF_PALETTE;
      break;
    case kTagStripOffsets:
      stripOffsets = v;
      break;
    case kTagRowsPerStrip: {
      if (value == 0) return Refuse("Load:Tiff: RowsPerStrip of 0 is not valid.\n");
      rowsPerStrip = v;
      // Computed on unsigned values: RowsPerStrip of height or more is one strip.
      const uint32_t h = static_cast<uint32_t>(height);
      stripCount = static_cast<int32_t>(h / value + (h % value != 0 ? 1 : 0));
      reader.rowsPerStripSeen = true;
      break;
    }
    case kTagStripByteCounts:
      stripByteCounts = v;
      break;
    case kTagExtraSamples:
      extraSamples = 1;
      break;
    default:
      break;
  }
  return true;
}

bool TiffFile::SetUpImage(Reader& reader) {
  File& file = reader.file;
  uint64_t pixelBits;
  int sampleBits;
  if (mode == TIFF_RGB) {
    const int samples = extraSamples == 1 ? 4 : 3;
    if (!Inside(static_cast<uint32_t>(bitsOffset), 2ull * samples, reader.fileSize)) {
      return Refuse("Load:Tiff: BitsPerSample values lie outside the file.\n");
    }
    const int32_t here = file.Tell();
    file.Seek(bitsOffset);
    uint16_t raw[4] = {0, 0, 0, 0};
    for (int i = 0; i < samples; ++i) {
      if (file.ReadShort(raw[i]) != FILE_OK) return ShortRead();
    }
    redBits = reader.order.ReadUS(raw[0]);
    greenBits = reader.order.ReadUS(raw[1]);
    blueBits = reader.order.ReadUS(raw[2]);
    alphaBits = extraSamples == 1 ? reader.order.ReadUS(raw[3]) : 0;
    file.Seek(here);
    pixelBits = static_cast<uint64_t>(redBits) + greenBits + blueBits + alphaBits;
    sampleBits = redBits;
  } else {
    pixelBits = static_cast<uint32_t>(greyBits);
    sampleBits = greyBits;
  }

  if (width <= 0 || height <= 0) return Refuse("Load:Tiff: Image size is not valid.\n");
  if (pixelBits == 0) return Refuse("Load:Tiff: Samples of 0 bits are not valid.\n");
  const uint64_t length = (static_cast<uint64_t>(width) * pixelBits + 7) / 8;
  const uint64_t limit = mode == TIFF_BILEVEL ? TIFF_ROW_BUFFER / 8 : TIFF_ROW_BUFFER;
  if (length > limit) return Refuse("Load:Tiff: Rows are longer than the row buffer.\n");
  bitsPerPixel = static_cast<int32_t>(pixelBits);
  rowLength = static_cast<int32_t>(length);

  // Only the sample width of red (or grey) selects a conversion; it must not
  // read more of a row than the row holds.
  uint64_t consumed = 0;
  if (mode == TIFF_BILEVEL) {
    reader.readsRows = sampleBits == 1;
    consumed = (static_cast<uint64_t>(width) + 7) / 8;
  } else if (sampleBits == 8 || sampleBits == 16 || sampleBits == 32) {
    reader.readsRows = true;
    const int samples = mode == TIFF_RGB ? (extraSamples == 1 ? 4 : 3) : 1;
    consumed = static_cast<uint64_t>(width) * samples * (sampleBits / 8);
  }
  if (reader.readsRows && consumed > length) {
    return Refuse("Load:Tiff: Sample widths do not fit the row length.\n");
  }
  if (!CheckStrips(reader)) return false;

  format = IMAGE_24 | (extraSamples == 1 ? IMAGE_ALPHA : 0);
  const size_t pixels = static_cast<size_t>(width) * static_cast<size_t>(height);
  // An image that already holds planes of exactly this size and format (a
  // picture loaded again) keeps them: Create would free and allocate the same
  // blocks, and every row is written anew.
  const bool samePlanes = image->width == width && image->height == height &&
                          image->flags == format && image->pixels != nullptr &&
                          image->pixelBytes == 3 * pixels && image->alpha != nullptr &&
                          image->alphaBytes == pixels;
  if (!samePlanes) image->Create(width, height, static_cast<uint8_t>(format));
  if (image->pixels == nullptr || image->pixelBytes < 3 * pixels ||
      (extraSamples == 1 && (image->alpha == nullptr || image->alphaBytes < pixels))) {
    reader.readsRows = false;
    return Refuse("Load:Tiff: Not enough memory for the image.\n");
  }
  return true;
}

// Calls visit(i, offset) for each strip i of a multi-strip image, reading
// the offset table in chunks. False after a short read or when visit says so.
template <typename Visit>
bool ForEachStrip(File& file, const ByteOrder& order, uint32_t tableOffset, uint32_t count,
                  uint32_t* chunk, uint32_t chunkSize, int64_t& position, Visit visit) {
  for (uint32_t first = 0; first < count; first += chunkSize) {
    const uint32_t n = count - first < chunkSize ? count - first : chunkSize;
    file.Seek(static_cast<int32_t>(tableOffset + 4 * first));
    position = -1;
    if (file.Read(static_cast<int>(4 * n), chunk) != FILE_OK) return ShortRead();
    for (uint32_t i = 0; i < n; ++i) {
      if (!visit(first + i, order.ReadUL(chunk[i]))) return false;
    }
  }
  return true;
}

// Every row that ReadStrips will read lies inside the file.
bool TiffFile::CheckStrips(Reader& reader) {
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  const uint64_t total = static_cast<uint32_t>(height);
  const uint32_t count = static_cast<uint32_t>(stripCount);
  auto stripFits = [&](uint32_t offset, uint64_t first) {
    if (first >= total) return true;  // nothing is read
    const uint64_t last = first + rows < total ? first + rows : total;
    return Inside(offset, (last - first) * static_cast<uint64_t>(rowLength), reader.fileSize);
  };
  // The raw rows together fit in the file (strips do not share their data),
  // which bounds the image to what the file can describe.
  if (total * static_cast<uint64_t>(rowLength) > static_cast<uint64_t>(reader.fileSize)) {
    return Refuse("Load:Tiff: Image data is larger than the file.\n");
  }
  bool fits = true;
  if (count == 1) {
    fits = stripFits(static_cast<uint32_t>(stripOffsets), 0);
  } else if (count > 1) {
    const uint32_t table = static_cast<uint32_t>(stripOffsets);
    if (!Inside(table, 4ull * count, reader.fileSize)) {
      return Refuse("Load:Tiff: Strip offsets lie outside the file.\n");
    }
    const int32_t here = reader.file.Tell();
    bool complete =
        ForEachStrip(reader.file, reader.order, table, count, reader.table, Reader::kTableChunk,
                     reader.position, [&](uint32_t i, uint32_t offset) {
                       fits = stripFits(offset, i * rows);
                       return fits;
                     });
    if (!complete && fits) return false;  // a short read, already reported
    reader.file.Seek(here);
    reader.position = -1;
  }
  if (!fits) return Refuse("Load:Tiff: Strip lies outside the file.\n");
  return true;
}

bool TiffFile::ReadStrips(Reader& reader) {
  File& file = reader.file;
  const int32_t here = file.Tell();
  const uint32_t count = static_cast<uint32_t>(stripCount);
  const uint64_t rows = static_cast<uint32_t>(rowsPerStrip);
  // Large images are converted straight from the mapped file, which saves
  // copying every byte through the stream; CheckStrips has made sure that
  // every row lies inside it.
  const uint64_t rawBytes =
      static_cast<uint64_t>(static_cast<uint32_t>(height)) * static_cast<uint32_t>(rowLength);
  if (rawBytes >= static_cast<uint64_t>(TIFF_ROW_BUFFER)) {
    int64_t size = 0;
    reader.map = file.Map(size);
    if (reader.map != nullptr && size != reader.fileSize) {
      file.Unmap();
      reader.map = nullptr;
    }
  }
  bool ok = true;
  if (count == 1) {
    ok = ReadStrip(reader, static_cast<uint32_t>(stripOffsets), 0);
  } else {
    ok = ForEachStrip(file, reader.order, static_cast<uint32_t>(stripOffsets), count, reader.table,
                      Reader::kTableChunk, reader.position, [&](uint32_t i, uint32_t offset) {
                        return ReadStrip(reader, offset, i * rows);
                      });
  }
  if (reader.map != nullptr) {
    file.Unmap();
    reader.map = nullptr;
  }
  file.Seek(here);
  reader.position = -1;
  return ok;
}

bool TiffFile::ReadStrip(Reader& reader, uint32_t offset, uint64_t firstRow) {
  const uint64_t total = static_cast<uint32_t>(height);
  if (firstRow >= total) return true;
  uint64_t end = firstRow + static_cast<uint32_t>(rowsPerStrip);
  if (end > total) end = total;
  const bool withAlpha = extraSamples == 1;
  const bool bigEndian = reader.order.variant != LBF;
  const int sampleBits = mode == TIFF_RGB ? redBits : greyBits;
  const int size = sampleBits / 8;
  const int msb = bigEndian ? 0 : size - 1;
  const tiff_convert::RgbaKernel rgba = tiff_convert::BestRgbaKernel();
  const size_t rgbRow = 3 * static_cast<size_t>(width);
  uint8_t* rgb = image->pixels + firstRow * rgbRow;
  uint8_t* alpha = withAlpha ? image->alpha + firstRow * static_cast<uint64_t>(width) : nullptr;
  const uint32_t length = static_cast<uint32_t>(rowLength);
  auto convert = [&](const uint8_t* in) {
    if (mode == TIFF_RGB) {
      if (size == 1 && alpha == nullptr) {
        std::memcpy(rgb, in, rgbRow);
      } else if (size == 1) {
        rgba(in, rgb, alpha, width);
      } else {
        ConvertRgbDeep(in, rgb, alpha, width, size, msb);
      }
    } else if (mode == TIFF_GREY) {
      ConvertGrey(in, rgb, width, size, msb);
    } else {
      // Bilevel: set bits are 1; WhiteIsZero (photometric 0) turns them black.
      ExpandBits(in, reader.bitsBuffer, rowLength);
      const uint8_t flip = photometric == 0 ? 255 : 0;
      for (int32_t x = 0; x < width; ++x) {
        const uint8_t v = static_cast<uint8_t>((reader.bitsBuffer[x] * 255) ^ flip);
        rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = v;
      }
    }
    rgb += rgbRow;
    if (alpha != nullptr) alpha += width;
  };

  if (reader.map != nullptr) {
    const uint8_t* in = reader.map + offset;
    for (uint64_t row = firstRow; row < end; ++row, in += length) convert(in);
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
    for (uint64_t r = 0; r < n; ++r, ++row) convert(reader.rowBuffer + r * length);
  }
  return true;
}
