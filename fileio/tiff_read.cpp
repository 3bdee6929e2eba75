// The TIFF reader: header, the first image file directory, and strips of 8,
// 16, 32 or 64-bit samples (1, 2 or 4-bit grey) into an Image, stored
// uncompressed, PackBits, LZW or Deflate compressed.
//
// Nothing in the file is trusted. The directory is read whole before anything
// is decided, so entries may come in any order. Before the image is created,
// the directory, the value arrays and every strip are checked to lie inside
// the file and the row length against the row buffer, and compressed strips
// are decoded in full. A file that fails a check, or that uses a part of the
// format the reader does not take, is refused with one line on standard
// output; the image is then left as it was and `loaded` stays 0.
//
// This file runs one load: the file's status, the header, the directory's
// place, and the image's set-up once the layout is known.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "fileio/byte_order.h"
#include "fileio/file.h"
#include "fileio/tiff.h"
#include "fileio/tiff_lines_internal.h"
#include "fileio/tiff_read_internal.h"
#include "platform/platform.h"

using namespace tiff_read;

// ---------------------------------------------------------------------------
// Internal helpers

namespace {

// The file's status, checked before it is opened: 0 for a regular file that
// can be read, 1 for a missing one, 2 for one that exists but cannot be read
// (a folder, a device, no permission).
int Readability(const char* name) {
  struct stat info;
  if (stat(name, &info) != 0) return 1;
  if (!S_ISREG(info.st_mode)) return 2;
  std::FILE* probe = std::fopen(name, "rb");
  if (probe == nullptr) return 2;
  std::fclose(probe);
  return 0;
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
      rowLength(0),
      refusal(nullptr),
      reported(0) {}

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
  if (loaded == 1) target.Prepare(purpose);
}

bool TiffFile::RefuseFile(const char* message) {
  Say(message);
  refusal = message;
  return false;
}

bool TiffFile::ShortRead() {
  return RefuseFile(tiff_lines::kEndedEarly);
}

void TiffFile::LoadTiff(const char* name, Image& target) {
  loaded = 0;
  refusal = nullptr;
  reported = 0;
  image = &target;
  if (name == nullptr) name = "";
  std::snprintf(path, sizeof path, "%s", name);

  // The box of a file that cannot be had: `format` takes the path.
  auto fileBox = [this](const char* format) {
    char text[400];
    std::snprintf(text, sizeof text, format, path);
    platform::MessageBoxA(nullptr, text, kCaption, platform::MB_OK);
    reported = 1;
  };
  // A name that is there but cannot be read is not reported as missing; nor
  // is it opened, since a pipe or device could block the load.
  if (Readability(name) == 2) {
    fileBox(
        ".TIF File Cannot Be Read: %s\n\nMake sure the TIF image is a file and that the game "
        "is allowed to read it.");
    return;
  }
  File file;
  if (file.Open(name, FILE_READ | RANDOM) == FILE_NOTFOUND) {
    fileBox(
        ".TIF File Not Found: %s\n\nMake sure paths and names of TIF images are correct. If "
        "you started the game outside of Visual C++, make sure the executable is in the "
        "correct location to find images.");
    return;
  }
  width = 0;
  height = 0;
  extraSamples = 0;

  ByteOrder order;
  Reader reader(file, order);
  if (file.Seek(-2) == 0) reader.fileSize = file.Tell();
  if (reader.fileSize < 0 || file.Seek(-1) != 0) {
    RefuseFile(tiff_lines::kCannotRead);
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
  const uint16_t number = order.ReadUS(version);
  if (number == 43 && (std::memcmp(&mark, "II", 2) == 0 || std::memcmp(&mark, "MM", 2) == 0)) {
    RefuseFile(tiff_lines::kBigTiff);
    return;
  }
  if (number != 42) {
    RefuseFile(tiff_lines::kNotTiff);
    return;
  }

  uint32_t offset = 0;
  if (file.ReadLong(offset) != FILE_OK) {
    ShortRead();
    return;
  }
  reader.directoryOffset = order.ReadUL(offset);
  if (!Inside(reader.directoryOffset, 2, reader.fileSize)) {
    RefuseFile(tiff_lines::kDirectoryOutside);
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
    return RefuseFile(tiff_lines::kEntriesOutside);
  }
  for (uint32_t i = 0; i < reader.entryCount; ++i) {
    if (!ReadEntry(reader)) return false;
  }
  if (!DecideLayout(reader) || !SetUpImage(reader) || !ReadStrips(reader)) return false;

  file.Seek(static_cast<int32_t>(reader.directoryOffset + 2 + 12 * reader.entryCount));
  uint32_t next = 0;
  if (file.ReadLong(next) != FILE_OK) return ShortRead();
  if (reader.order.ReadUL(next) != 0) {
    Say(tiff_lines::kMultipleImages);
  }
  return true;
}

bool TiffFile::SetUpImage(Reader& reader) {
  uint64_t pixelBits = 0;
  if (mode == TIFF_RGB) {
    pixelBits = static_cast<uint64_t>(static_cast<uint32_t>(redBits)) +
                static_cast<uint32_t>(greenBits) + static_cast<uint32_t>(blueBits) +
                static_cast<uint32_t>(alphaBits);
  } else {
    pixelBits =
        static_cast<uint64_t>(static_cast<uint32_t>(greyBits)) + static_cast<uint32_t>(alphaBits);
  }
  // Samples beyond the colours and alpha (unused extras) count too.
  const int counted = reader.colours + (reader.withAlpha ? 1 : 0);
  pixelBits +=
      static_cast<uint64_t>(reader.samples - counted) * static_cast<uint32_t>(reader.sampleBits);
  const int sampleBits = reader.sampleBits;

  if (width <= 0 || height <= 0) return RefuseFile(tiff_lines::kImageSize);
  if (pixelBits == 0 || sampleBits == 0) {
    return RefuseFile(tiff_lines::kZeroBits);
  }
  const uint64_t length = (static_cast<uint64_t>(width) * pixelBits + 7) / 8;
  const uint64_t limit = mode == TIFF_BILEVEL ? TIFF_ROW_BUFFER / 8 : TIFF_ROW_BUFFER;
  if (length > limit) return RefuseFile(tiff_lines::kRowTooLong);
  bitsPerPixel = static_cast<int32_t>(pixelBits);
  rowLength = static_cast<int32_t>(length);

  // The width of the first sample selects the conversion; it must not read
  // more of a row than the row holds, and every sample has that width.
  const bool byteSamples =
      sampleBits == 8 || sampleBits == 16 || sampleBits == 32 || sampleBits == 64;
  const bool packed =
      reader.samples == 1 && (sampleBits == 1 || sampleBits == 2 || sampleBits == 4);
  if (byteSamples) {
    const uint64_t consumed =
        static_cast<uint64_t>(width) * reader.samples * static_cast<uint32_t>(sampleBits / 8);
    if (consumed > length) return RefuseFile(tiff_lines::kWidthsExceedRow);
  }
  if (pixelBits != static_cast<uint64_t>(reader.samples) * static_cast<uint32_t>(sampleBits)) {
    return RefuseFile(tiff_lines::kMixedWidths);
  }
  if (!byteSamples && !packed) {
    return RefuseFile(tiff_lines::kSampleWidth);
  }
  if (!CheckChunks(reader)) return false;
  if (static_cast<uint64_t>(width) * static_cast<uint64_t>(height) > TIFF_MAX_PIXELS) {
    return RefuseFile(tiff_lines::kTooManyPixels);
  }
  if (reader.codec != tiff_decode::kNone || reader.reverseBits || reader.tiled ||
      reader.planes > 1) {
    if (!DecodeChunks(reader)) return false;
  }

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
    return RefuseFile(tiff_lines::kNoMemory);
  }
  return true;
}
