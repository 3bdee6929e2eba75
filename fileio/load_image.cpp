// LoadImage: tells TIFF from PNG by the first bytes of the file, decodes it
// into an image of its own, prepares that for its purpose and only then
// swaps it into the caller's image, so that a failure changes nothing.
#include "fileio/load_image.h"

#include <cstdio>
#include <cstring>
#include <string>
#include <utility>

#include "core/debug_log.h"
#include "fileio/file.h"
#include "fileio/png_read_internal.h"
#include "fileio/tiff.h"

namespace {

// ---------------------------------------------------------------------------
// Internal helpers

constexpr uint8_t kTiffLittle[4] = {'I', 'I', 42, 0};
constexpr uint8_t kTiffBig[4] = {'M', 'M', 0, 42};
constexpr uint16_t kTagBitsPerSample = 258;

// Refuses the file: "LoadImage: <path>: <reason>" on standard output and in
// the debug log; false for the caller to return.
bool Refuse(const std::string& reason, const char* path) {
  const std::string line = std::string("LoadImage: ") + path + ": " + reason + "\n";
  std::fputs(line.c_str(), stdout);
  std::fflush(stdout);
  debugLog.Write(line.c_str());
  return false;
}

bool IsTiff(const uint8_t* bytes, size_t size) {
  return size >= 4 &&
         (std::memcmp(bytes, kTiffLittle, 4) == 0 || std::memcmp(bytes, kTiffBig, 4) == 0);
}

uint32_t Read16(const uint8_t* p, bool big) {
  return big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
}

uint32_t Read32(const uint8_t* p, bool big) {
  return big ? (uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3])
             : (uint32_t{p[3]} << 24 | uint32_t{p[2]} << 16 | uint32_t{p[1]} << 8 | p[0]);
}

// The one refusal of the TIFF reader that would end the process once the
// version is known to be 42: a BitsPerSample entry whose count is not 1 to 4.
// Looks through the entries of the first directory that lie in the file.
bool HasUnknownTiffMode(const uint8_t* bytes, size_t size) {
  const bool big = bytes[0] == 'M';
  if (size < 8) return false;
  const uint64_t directory = Read32(bytes + 4, big);
  if (directory + 2 > size) return false;
  const uint32_t count = Read16(bytes + directory, big);
  for (uint64_t i = 0, at = directory + 2; i < count && at + 12 <= size; ++i, at += 12) {
    if (Read16(bytes + at, big) != kTagBitsPerSample) continue;
    const uint32_t samples = Read32(bytes + at + 4, big);
    if (samples < 1 || samples > 4) return true;
  }
  return false;
}

// Reads the TIFF file through the library's reader into `out`, an empty
// image. False (and a line) for what the reader refuses or would read wrongly.
bool LoadTiff(const char* path, const uint8_t* bytes, size_t size, Image& out) {
  if (HasUnknownTiffMode(bytes, size)) return Refuse("TIFF file has an unknown colour mode.", path);
  TiffFile tiff;
  tiff.LoadTiff(path, out);
  if (tiff.loaded != 1) return Refuse("TIFF file is damaged or truncated.", path);
  // The reader has shown its message box about compression; the strips it
  // read as raw bytes are no picture.
  if (tiff.compression != 0 && tiff.compression != 1) {
    return Refuse("TIFF file is compressed.", path);
  }
  const int bits = tiff.mode == TIFF_RGB ? tiff.redBits : tiff.greyBits;
  const bool converted = tiff.mode == TIFF_BILEVEL
                             ? bits == 1
                             : tiff.mode != TIFF_PALETTE && (bits == 8 || bits == 16 || bits == 32);
  if (!converted || out.pixels == nullptr) {
    return Refuse("TIFF file has a colour mode or sample width that cannot be read.", path);
  }
  if (out.PixelCount() > LOAD_IMAGE_MAX_PIXELS) {
    return Refuse("TIFF image is larger than an image can be.", path);
  }
  return true;
}

// Moves every field of `from` into `to` and the old contents of `to` into
// `from`, planes included.
void SwapImages(Image& to, Image& from) {
  std::swap(to.pixels, from.pixels);
  std::swap(to.alpha, from.alpha);
  std::swap(to.width, from.width);
  std::swap(to.height, from.height);
  std::swap(to.purpose, from.purpose);
  std::swap(to.flags, from.flags);
  std::swap(to.unprepared, from.unprepared);
  std::swap(to.pixelBytes, from.pixelBytes);
  std::swap(to.alphaBytes, from.alphaBytes);
}

}  // namespace

// ---------------------------------------------------------------------------
// Loading

bool LoadImage(const char* path, Image& image, int purpose) {
  if (path == nullptr) path = "";
  File file;
  if (file.Open(path, FILE_READ | RANDOM) == FILE_NOTFOUND) return Refuse("File not found.", path);
  int64_t size = 0;
  const uint8_t* bytes = file.Map(size);
  if (bytes == nullptr) return Refuse("File is empty or cannot be read.", path);

  Image loaded;
  const size_t length = static_cast<size_t>(size);
  if (png_read::IsPng(bytes, length)) {
    std::string why;
    if (!png_read::Decode(bytes, length, LOAD_IMAGE_MAX_PIXELS, loaded, why)) {
      return Refuse(why, path);
    }
  } else if (IsTiff(bytes, length)) {
    if (!LoadTiff(path, bytes, length, loaded)) return false;
  } else {
    return Refuse("Not a PNG or TIFF file.", path);
  }
  file.Close();

  loaded.Prepare(purpose);
  SwapImages(image, loaded);
  return true;  // `loaded` now holds the old planes and frees them
}
