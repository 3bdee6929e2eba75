// Image: planes, pixel access and preparation for a drawing purpose.
//
// Every pass over a plane first checks that the plane really holds the bytes
// the pass touches (pixelBytes / alphaBytes), so that a plane in a one-byte
// format, relabelled as 16-bit by Convert, is never read or written past its
// end.
#include "draw/image.h"

#include <cstddef>
#include <cstring>
#include <initializer_list>
#include <limits>
#include <new>

#include "core/pixel_layout.h"
#include "draw/blit_internal.h"

namespace {

// Largest plane we allocate: keeps every pixel offset of the draw routines
// inside a signed 32-bit integer.
constexpr int64_t kMaxPlaneBytes = std::numeric_limits<int32_t>::max();

// The first format bit set in `flags`, in the order 0x04, 0x08, 0x10, 0x20; 0
// when there is none.
uint8_t FormatBit(uint8_t flags) {
  for (uint8_t bit : {IMAGE_8A, IMAGE_8B, IMAGE_16, IMAGE_24}) {
    if (flags & bit) return bit;
  }
  return 0;
}

// Bytes per pixel of the pixel plane for `flags`. The second one-byte format
// takes one byte like the first; with IMAGE_EXTRA both take two.
int BytesPerPixel(uint8_t flags) {
  const bool extra = (flags & IMAGE_EXTRA) != 0;
  switch (FormatBit(flags)) {
    case IMAGE_8A:
    case IMAGE_8B:
      return extra ? 2 : 1;
    case IMAGE_16:
      return extra ? 3 : 2;
    case IMAGE_24:
      return extra ? 4 : 3;
    default:
      return 0;
  }
}

// A zeroed block of `bytes` bytes, or null when there is nothing to allocate
// or the memory is not there.
uint8_t* AllocatePlane(size_t bytes) {
  if (bytes == 0) return nullptr;
  uint8_t* plane = new (std::nothrow) uint8_t[bytes];
  if (plane != nullptr) std::memset(plane, 0, bytes);
  return plane;
}

// The 16-bit word of Fill and SetPixel: the three channels shifted into place
// and added, so that an out-of-range value runs into its neighbour.
uint16_t PackWord(int32_t r, int32_t g, int32_t b) {
  const uint32_t word = (static_cast<uint32_t>(b) << BlueShift) +
                        (static_cast<uint32_t>(g) << GreenShift) +
                        (static_cast<uint32_t>(r) << RedShift);
  return static_cast<uint16_t>(word);
}

uint16_t LoadWord(const uint8_t* plane, size_t index) {
  uint16_t word;
  std::memcpy(&word, plane + 2 * index, 2);
  return word;
}

void StoreWord(uint8_t* plane, size_t index, uint16_t word) {
  std::memcpy(plane + 2 * index, &word, 2);
}

// Scales each channel of a screen-layout word by a / 256 (truncating) and
// rebuilds the word from the three scaled channels.
uint16_t ScaleWord(uint16_t p, uint32_t a) {
  const uint32_t r = ((p & RedMask) >> RedShift) * a >> 8;
  const uint32_t g = ((p & GreenMask) >> GreenShift) * a >> 8;
  const uint32_t b = ((p & BlueMask) >> BlueShift) * a >> 8;
  return static_cast<uint16_t>((r << RedShift) + (g << GreenShift) + (b << BlueShift));
}

}  // namespace

// ---- construction

Image::Image()
    : pixels(nullptr),
      alpha(nullptr),
      width(0),
      height(0),
      purpose(0),
      flags(0),
      unprepared(1),
      pixelBytes(0),
      alphaBytes(0) {}

Image::Image(int32_t width, int32_t height, uint8_t flags) : Image() {
  Create(width, height, flags);
}

Image::~Image() {
  ReleasePlanes();
  flags = 0;
}

void Image::ReleasePlanes() {
  DropSteps();
  delete[] pixels;
  delete[] alpha;
  pixels = nullptr;
  alpha = nullptr;
  pixelBytes = 0;
  alphaBytes = 0;
  width = 0;
  height = 0;
}

// ---- planes

void Image::Create(int32_t newWidth, int32_t newHeight, uint8_t newFlags) {
  const int bpp = BytesPerPixel(newFlags);
  // Each factor is bounded before the next product is formed, so no size
  // computation can overflow, whatever the two numbers are.
  const int64_t unit = bpp > 1 ? bpp : 1;
  const bool fits = newWidth >= 0 && newHeight >= 0 &&
                    (newWidth == 0 || newHeight <= kMaxPlaneBytes / unit / newWidth);
  const int64_t count = fits ? static_cast<int64_t>(newWidth) * newHeight : 0;
  if (!fits) {
    // An impossible size makes an empty image rather than a short plane.
    ReleasePlanes();
    flags = newFlags;
    return;
  }

  DropSteps();
  delete[] pixels;
  pixelBytes = static_cast<size_t>(count) * bpp;
  pixels = AllocatePlane(pixelBytes);
  if (pixels == nullptr) pixelBytes = 0;

  if (newFlags != 0) {
    delete[] alpha;
    alphaBytes = static_cast<size_t>(count);
    alpha = AllocatePlane(alphaBytes);
    if (alpha == nullptr) alphaBytes = 0;
  }

  width = newWidth;
  height = newHeight;
  flags = newFlags;
  if ((count > 0 && bpp > 0 && pixels == nullptr) ||
      (newFlags != 0 && count > 0 && alpha == nullptr)) {
    // Out of memory: leave a consistent, empty image.
    delete[] pixels;
    delete[] alpha;
    pixels = nullptr;
    alpha = nullptr;
    pixelBytes = 0;
    alphaBytes = 0;
    width = 0;
    height = 0;
  }
}

void Image::CreateBlank(int32_t newWidth, int32_t newHeight, int32_t newPurpose) {
  if (newPurpose == DRAW_PLAIN) {
    Create(newWidth, newHeight, IMAGE_16);
  } else if (newPurpose >= DRAW_MASKED && newPurpose <= DRAW_ADDITIVE) {
    Create(newWidth, newHeight, IMAGE_16 | IMAGE_ALPHA);
  }
  Fill(0, 0, 0);
  purpose = static_cast<uint8_t>(newPurpose);
  unprepared = 0;
}

// ---- pixel access

void Image::Fill(int32_t r, int32_t g, int32_t b) {
  if (!HasWords()) return;
  const uint16_t word = PackWord(r, g, b);
  const size_t count = PixelCount();
  for (size_t i = 0; i < count; ++i) StoreWord(pixels, i, word);
}

void Image::SetPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b) {
  if (x < 0 || x >= width || y < 0 || y >= height || !HasWords()) return;
  StoreWord(pixels, static_cast<size_t>(y) * width + x, PackWord(r, g, b));
}

void Image::GetPixel(int32_t x, int32_t y, int32_t& r, int32_t& g, int32_t& b) const {
  r = g = b = 0;
  if (x < 0 || x >= width || y < 0 || y >= height || !HasWords()) return;
  const uint16_t p = LoadWord(pixels, static_cast<size_t>(y) * width + x);
  r = (p & RedMask) >> RedShift;
  g = (p & GreenMask) >> GreenShift;
  b = (p & BlueMask) >> BlueShift;
}

// ---- preparation

void Image::Convert(uint8_t target) {
  const bool from24 = (flags & (IMAGE_8A | IMAGE_8B | IMAGE_16)) == 0 && (flags & IMAGE_24) != 0;
  const bool to16 = (target & (IMAGE_8A | IMAGE_8B)) == 0 && (target & IMAGE_16) != 0;
  const size_t count = PixelCount();
  if (from24 && to16 && pixels != nullptr && count > 0 && pixelBytes >= 3 * count) {
    const size_t newBytes = count * ((target & IMAGE_EXTRA) ? 3 : 2);
    uint8_t* converted = AllocatePlane(newBytes);
    if (converted != nullptr) {
      const uint8_t* source = pixels;
      for (size_t i = 0; i < count; ++i, source += 3) {
        const uint32_t r = (static_cast<uint32_t>(source[0]) << RedBits) >> 8;
        const uint32_t g = (static_cast<uint32_t>(source[1]) << GreenBits) >> 8;
        const uint32_t b = (static_cast<uint32_t>(source[2]) << BlueBits) >> 8;
        StoreWord(converted, i,
                  static_cast<uint16_t>((r << RedShift) | (g << GreenShift) | (b << BlueShift)));
      }
      delete[] pixels;
      pixels = converted;
      pixelBytes = newBytes;
    }
  }
  // Relabel the format whether or not the pixels were converted.
  flags = static_cast<uint8_t>(flags & ~FormatBit(flags));
  flags = static_cast<uint8_t>(flags | FormatBit(target));
}

void Image::PrepareMasked() {
  if (!(flags & IMAGE_ALPHA)) return;
  if (FormatBit(flags) == IMAGE_16 && HasWords() && HasAlphaBytes()) {
    const size_t count = PixelCount();
    for (size_t i = 0; i < count; ++i) {
      uint16_t p = LoadWord(pixels, i);
      if (p == 0) p = 1;  // opaque black must not read as transparent
      if (alpha[i] == 0) p = 0;
      StoreWord(pixels, i, p);
    }
  }
  DropSteps();
  delete[] alpha;
  alpha = nullptr;
  alphaBytes = 0;
  flags = static_cast<uint8_t>((flags & ~IMAGE_ALPHA) | IMAGE_MASKED);
}

void Image::PrepareAlpha() {
  DropSteps();
  const size_t count = PixelCount();
  const uint8_t format = FormatBit(flags);
  const bool fromColour = (flags & IMAGE_ALPHA) == 0;
  if (fromColour) {
    // The alpha is made from the brightness of each pixel.
    delete[] alpha;
    alphaBytes = count;
    alpha = AllocatePlane(alphaBytes);
    if (alpha == nullptr) alphaBytes = 0;
    flags |= IMAGE_ALPHA;
  }
  if (!HasAlphaBytes()) return;

  if (format == IMAGE_16 && HasWords()) {
    for (size_t i = 0; i < count; ++i) {
      const uint16_t p = LoadWord(pixels, i);
      uint32_t a;
      if (fromColour) {
        const uint32_t sum = ((p & RedMask) >> RedShift) + ((p & GreenMask) >> GreenShift) +
                             ((p & BlueMask) >> BlueShift);
        a = ((4 * sum) / 3) & 0xFF;
      } else {
        a = alpha[i];
      }
      StoreWord(pixels, i, ScaleWord(p, a));
      alpha[i] = static_cast<uint8_t>(255 - a);
    }
  } else if (format == IMAGE_24 && pixels != nullptr && pixelBytes >= 3 * count) {
    uint8_t* p = pixels;
    for (size_t i = 0; i < count; ++i, p += 3) {
      const uint32_t a = fromColour ? (static_cast<uint32_t>(p[0]) + p[1] + p[2]) / 3 : alpha[i];
      p[0] = static_cast<uint8_t>(p[0] * a >> 8);
      p[1] = static_cast<uint8_t>(p[1] * a >> 8);
      p[2] = static_cast<uint8_t>(p[2] * a >> 8);
      alpha[i] = static_cast<uint8_t>(255 - a);
    }
  }
}

void Image::Prepare(int32_t newPurpose) {
  purpose = static_cast<uint8_t>(newPurpose);
  Convert(IMAGE_16);
  if (newPurpose == DRAW_MASKED) {
    PrepareMasked();
  } else if (newPurpose == DRAW_ALPHA || newPurpose == DRAW_ADDITIVE) {
    PrepareAlpha();
  }
  BuildSteps();
  unprepared = 0;
}

void Image::AlphaChanged() {
  BuildSteps();
}

// ---- step tables

void Image::DropSteps() {
  delete[] stepKinds_;
  stepKinds_ = nullptr;
  stepPlane_ = nullptr;
  stepWidth_ = stepHeight_ = 0;
}

void Image::BuildSteps() {
  DropSteps();
  if (purpose != DRAW_ALPHA || !HasAlphaBytes() || width < blit::kStepPixels) return;
  const size_t count = static_cast<size_t>(width / blit::kStepPixels) * static_cast<size_t>(height);
  stepKinds_ = new (std::nothrow) uint8_t[count];
  if (stepKinds_ == nullptr) return;  // drawn without one
  blit::BuildAlphaSteps(alpha, width, height, stepKinds_);
  stepPlane_ = alpha;
  stepWidth_ = width;
  stepHeight_ = height;
}
