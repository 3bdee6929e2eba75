// Internal to the library: the PNG decoder behind LoadImage.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "draw/image.h"

namespace png_read {

// The eight bytes every PNG file starts with.
constexpr uint8_t kSignature[8] = {0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n'};

// True when `bytes` starts with the PNG signature.
inline bool IsPng(const uint8_t* bytes, size_t size) {
  return size >= sizeof kSignature && std::memcmp(bytes, kSignature, sizeof kSignature) == 0;
}

// Decodes the PNG file held in `bytes` into `out`, an empty image, as 24-bit
// red, green, blue pixels (IMAGE_24) and, when the file has alpha (an alpha
// channel or a transparency chunk), an alpha plane (IMAGE_ALPHA, 255 opaque).
// 16-bit samples keep their high byte. False with the reason in
// `why` (a sentence ending in a period) when the file is damaged, truncated,
// larger than `maxPixels` or the memory is not there; `out` then holds no
// planes.
bool Decode(const uint8_t* bytes, size_t size, uint64_t maxPixels, Image& out, std::string& why);

// Gives `out`, an empty image, the decoded planes as Decode hands them back:
// `rgb` (3 bytes a pixel) and `alpha` (one byte a pixel, or null), both owned
// by `out` from now on.
inline void Install(Image& out, uint8_t* rgb, uint8_t* alpha, uint64_t width, uint64_t height) {
  const size_t pixels = static_cast<size_t>(width * height);
  out.pixels = rgb;
  out.pixelBytes = 3 * pixels;
  out.alpha = alpha;
  out.alphaBytes = alpha != nullptr ? pixels : 0;
  out.width = static_cast<int32_t>(width);
  out.height = static_cast<int32_t>(height);
  out.flags = static_cast<uint8_t>(IMAGE_24 | (alpha != nullptr ? IMAGE_ALPHA : 0));
}

}  // namespace png_read
