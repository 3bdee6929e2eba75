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

// Refuses the file: "LoadImage: <path>: <reason>" on standard output and in
// the debug log; false for the caller to return.
bool Refuse(const std::string& reason, const char* path) {
  return LogRefusal("LoadImage", path, reason);
}

bool IsTiff(const uint8_t* bytes, size_t size) {
  return size >= 4 &&
         (std::memcmp(bytes, kTiffLittle, 4) == 0 || std::memcmp(bytes, kTiffBig, 4) == 0);
}

// Reads the TIFF file through the library's reader into `out`, an empty
// image. False (and a line) for what the reader refuses; the reader has
// printed its own line with the reason.
bool LoadTiff(const char* path, Image& out) {
  TiffFile tiff;
  tiff.LoadTiff(path, out);
  if (tiff.loaded != 1 || out.pixels == nullptr) {
    return Refuse("TIFF file cannot be loaded (see the reader's line above).", path);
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
  // A purpose no draw routine has (0 is none: a picture kept as data) would
  // leave an image nothing can draw: it is refused before the file is read,
  // and `image` stays as it was.
  if (purpose < 0 || purpose > DRAW_ADDITIVE) {
    return Refuse("Unknown purpose " + std::to_string(purpose) +
                      " (0, DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA or DRAW_ADDITIVE).",
                  path);
  }
  File file;
  if (file.Open(path, FILE_READ | RANDOM) != FILE_OK) return Refuse("File not found.", path);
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
    if (!LoadTiff(path, loaded)) return false;
  } else {
    return Refuse("Not a PNG or TIFF file.", path);
  }
  file.Close();

  loaded.Prepare(purpose);
  SwapImages(image, loaded);
  return true;  // `loaded` now holds the old planes and frees them
}
