// The PNG decoder behind LoadImage in the browser build: the browser's own.
// The page preloads its PNG files with the browser's image decoder (the
// build's --use-preload-plugins), which turns each into a canvas before the
// program starts; Decode finds the preloaded file whose bytes are the ones
// given and reads its pixels. A PNG the page did not preload (one written or
// fetched at run time) is refused: the browser decodes only asynchronously.
//
// The browser applies the file's gamma and colour chunks, and keeps pixels
// with their alpha premultiplied, so half-transparent pixels may differ by a
// step from what libspng gives natively.
#include <emscripten.h>

#include <cstring>
#include <memory>
#include <new>

#include "fileio/png_read_internal.h"

namespace {

// clang-format off
// Looks for a preloaded image whose file holds exactly `size` bytes at
// `bytes`; 1 with its size in wh[0], wh[1] when found.
EM_JS(int, zorvo_png_find, (const uint8_t* bytes, int size, int* wh), {
  var images = Module.preloadedImages;
  if (!images) return 0;
  var want = HEAPU8.subarray(bytes, bytes + size);
  for (var name in images) {
    var held;
    try { held = FS.readFile(name); } catch (e) { continue; }
    if (held.length !== size) continue;
    var same = true;
    for (var i = 0; i < size && same; ++i) same = held[i] === want[i];
    if (!same) continue;
    Module.zorvoPngFound = images[name];
    HEAP32[wh >> 2] = images[name].width;
    HEAP32[(wh >> 2) + 1] = images[name].height;
    return 1;
  }
  return 0;
});

// Copies the found image's RGBA pixels to `out`.
EM_JS(int, zorvo_png_pixels, (uint8_t* out, int width, int height), {
  var image = Module.zorvoPngFound;
  Module.zorvoPngFound = null;
  if (!image || image.width !== width || image.height !== height) return 0;
  var context = image.getContext("2d");
  if (!context) return 0;
  HEAPU8.set(context.getImageData(0, 0, width, height).data, out);
  return 1;
});
// clang-format on

constexpr uint8_t kIhdr[4] = {'I', 'H', 'D', 'R'};
constexpr uint8_t kTrns[4] = {'t', 'R', 'N', 'S'};
constexpr uint8_t kIdat[4] = {'I', 'D', 'A', 'T'};
constexpr int kGreyAlpha = 4;
constexpr int kRgbAlpha = 6;

uint32_t Big32(const uint8_t* p) {
  return uint32_t{p[0]} << 24 | uint32_t{p[1]} << 16 | uint32_t{p[2]} << 8 | p[3];
}

// Whether the file gives its pixels alpha: an alpha colour type, or a
// transparency chunk before the image data. False when the header is
// missing.
bool HeaderSaysAlpha(const uint8_t* bytes, size_t size, bool* alpha) {
  size_t at = sizeof png_read::kSignature;
  if (size < at + 8 + 13 || std::memcmp(bytes + at + 4, kIhdr, 4) != 0) return false;
  const int colourType = bytes[at + 8 + 9];
  *alpha = colourType == kGreyAlpha || colourType == kRgbAlpha;
  while (!*alpha && at + 8 <= size) {
    const uint64_t length = Big32(bytes + at);
    if (std::memcmp(bytes + at + 4, kIdat, 4) == 0) break;
    if (std::memcmp(bytes + at + 4, kTrns, 4) == 0) *alpha = true;
    at += 12 + length;  // length, type, data, check
  }
  return true;
}

}  // namespace

namespace png_read {

bool Decode(const uint8_t* bytes, size_t size, uint64_t maxPixels, Image& out, std::string& why) {
  bool hasAlpha = false;
  if (!HeaderSaysAlpha(bytes, size, &hasAlpha)) {
    why = "PNG file is damaged or truncated.";
    return false;
  }
  int wh[2] = {0, 0};
  if (size > 0x7FFFFFFF || zorvo_png_find(bytes, static_cast<int>(size), wh) == 0) {
    why = "PNG file was not preloaded by the page, so the browser has not decoded it.";
    return false;
  }
  const uint64_t width = static_cast<uint32_t>(wh[0]);
  const uint64_t height = static_cast<uint32_t>(wh[1]);
  if (width == 0 || height == 0) {
    why = "PNG file is damaged or truncated.";
    return false;
  }
  if (width * height > maxPixels) {
    why = "PNG image is larger than an image can be.";
    return false;
  }
  const size_t pixels = static_cast<size_t>(width * height);
  std::unique_ptr<uint8_t[]> rgba(new (std::nothrow) uint8_t[4 * pixels]);
  std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[3 * pixels]);
  std::unique_ptr<uint8_t[]> alpha(hasAlpha ? new (std::nothrow) uint8_t[pixels] : nullptr);
  if (rgba == nullptr || rgb == nullptr || (hasAlpha && alpha == nullptr)) {
    why = "Not enough memory for the PNG image.";
    return false;
  }
  if (zorvo_png_pixels(rgba.get(), wh[0], wh[1]) == 0) {
    why = "PNG image could not be read back from the browser.";
    return false;
  }
  for (size_t p = 0; p < pixels; ++p) {
    std::memcpy(rgb.get() + 3 * p, rgba.get() + 4 * p, 3);
    if (hasAlpha) alpha[p] = rgba[4 * p + 3];
  }
  Install(out, rgb.release(), alpha.release(), width, height);
  return true;
}

}  // namespace png_read
