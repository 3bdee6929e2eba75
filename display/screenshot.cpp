// SaveScreenshot: the locked back buffer expanded to 24 bits and written with
// the library's TIFF writer.
#include "display/screenshot.h"

#include <cstdio>
#include <cstring>

#include "core/pixel_layout.h"
#include "display/windx.h"
#include "draw/image.h"
#include "fileio/tiff.h"

using namespace platform;

namespace {

// A channel of `bits` bits widened to 8 by repeating its bit pattern
// (5 bits abcde become abcdeabc), so 0 stays 0 and the maximum becomes 255.
uint8_t Expand(uint32_t value, int32_t bits) {
  if (bits <= 0) return 0;
  if (bits >= 8) return static_cast<uint8_t>(value >> (bits - 8));
  uint32_t out = 0;
  for (int32_t shift = 8 - bits; shift > -bits; shift -= bits) {
    out |= shift >= 0 ? value << shift : value >> -shift;
  }
  return static_cast<uint8_t>(out & 0xFF);
}

}  // namespace

bool SaveScreenshot(const char* path) {
  if (path == nullptr || path[0] == '\0' || Zorvo.backSurface == nullptr) return false;

  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  if (Zorvo.backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK) return false;
  const auto* base = static_cast<const uint8_t*>(desc.lpSurface);
  const int64_t width = desc.dwWidth;
  const int64_t height = desc.dwHeight;
  const int64_t pitch = desc.lPitch;

  Image picture;
  bool ok = base != nullptr && width > 0 && height > 0 && width <= 65535 && height <= 65535 &&
            pitch >= 2 * width;
  if (ok) {
    picture.Create(static_cast<int32_t>(width), static_cast<int32_t>(height), IMAGE_24);
    ok = picture.pixels != nullptr && picture.pixelBytes >= static_cast<size_t>(3 * width * height);
  }
  if (ok) {
    const auto redMask = static_cast<uint32_t>(RedMask);
    const auto greenMask = static_cast<uint32_t>(GreenMask);
    const auto blueMask = static_cast<uint32_t>(BlueMask);
    uint8_t* out = picture.pixels;
    for (int64_t y = 0; y < height; ++y) {
      const uint8_t* row = base + y * pitch;
      for (int64_t x = 0; x < width; ++x) {
        uint16_t p;
        std::memcpy(&p, row + 2 * x, sizeof p);
        *out++ = Expand((p & redMask) >> RedShift, RedBits);
        *out++ = Expand((p & greenMask) >> GreenShift, GreenBits);
        *out++ = Expand((p & blueMask) >> BlueShift, BlueBits);
      }
    }
  }
  // The back buffer is given back before the disk is touched.
  Zorvo.backSurface->Unlock(desc.lpSurface);
  if (!ok) return false;

  TiffFile tiff;
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 8;
  // The writer checks every write and the close, says why on a line of its
  // own and removes a file it could not finish.
  tiff.SaveTiff(path, picture);
  return tiff.loaded == 1;
}

// Named by zorvo.pc's link flags (-Wl,--undefined) so this file is always
// taken from the archive: the headless entry point, which saves screenshots,
// then links even when its archive comes after the library's.
extern "C" const int zorvo_screenshot_kept = 1;
