// Image: a rectangle of pixels in memory with an optional alpha plane and a
// drawing purpose. Images are created blank or filled by the TIFF reader, then
// prepared once for the one way they will be drawn (plain, masked, alpha or
// additive), which converts them to the screen's 16-bit layout.
#pragma once

#include <cstddef>
#include <cstdint>

// Purposes: which draw routine accepts the image.
constexpr uint8_t DRAW_PLAIN = 1;
constexpr uint8_t DRAW_MASKED = 2;
constexpr uint8_t DRAW_ALPHA = 3;
constexpr uint8_t DRAW_ADDITIVE = 4;

// Flag bits. 0x04, 0x08, 0x10 and 0x20 are the format bits; the first one set,
// in that order, is the image's format.
constexpr uint8_t IMAGE_ALPHA = 0x01;   // the alpha plane holds per-pixel alpha
constexpr uint8_t IMAGE_EXTRA = 0x02;   // one more byte per pixel (plane size only)
constexpr uint8_t IMAGE_8A = 0x04;      // a one-byte-per-pixel format
constexpr uint8_t IMAGE_8B = 0x08;      // a second one-byte format
constexpr uint8_t IMAGE_16 = 0x10;      // 16-bit words in the screen's layout
constexpr uint8_t IMAGE_24 = 0x20;      // three bytes red, green, blue
constexpr uint8_t IMAGE_MASKED = 0x40;  // alpha folded into pixel value 0

class Image {
 public:
  Image();  // No planes, size 0, flags 0, purpose 0, unprepared 1.
  // Default construction followed by Create(width, height, flags).
  Image(int32_t width, int32_t height, uint8_t flags);
  ~Image();  // Releases both planes.
  Image(const Image&) = delete;
  Image& operator=(const Image&) = delete;

  // (Re)allocates the planes for the given size and format (zeroed). A negative
  // or overflowing size, or memory that is not there, makes an empty image.
  void Create(int32_t width, int32_t height, uint8_t flags);
  // A black 16-bit image ready for `purpose` (with an alpha plane for 2 to 4).
  void CreateBlank(int32_t width, int32_t height, int32_t purpose);
  // Sets every pixel to one colour given in screen channel units.
  void Fill(int32_t r, int32_t g, int32_t b);
  void SetPixel(int32_t x, int32_t y, int32_t r, int32_t g, int32_t b);
  void GetPixel(int32_t x, int32_t y, int32_t& r, int32_t& g, int32_t& b) const;
  // Converts 24-bit pixels to the 16-bit screen layout and relabels the format.
  void Convert(uint8_t target);
  // Folds the alpha plane into pixel value 0 (transparent).
  void PrepareMasked();
  // Premultiplies the colour by alpha and stores the inverted alpha.
  void PrepareAlpha();
  // Converts to 16-bit and prepares for `purpose`.
  void Prepare(int32_t purpose);
  // Call after writing the alpha plane of an image prepared for DRAW_ALPHA
  // directly: the drawing then reads the plane as it is now. (Preparing makes
  // a table of which parts of each row are clear, opaque or mixed.)
  void AlphaChanged();
  // Resamples this image into `destination`, turned by `angle` degrees and scaled.
  // The destination keeps its own size and takes this image's purpose; points
  // outside this image become 0 in the colour plane and 255 in the alpha plane.
  // Does nothing when the destination has no 16-bit plane of its own size.
  void Rotate(Image& destination, float angle, float scale) const;

  // width * height, or 0 when either is not positive.
  size_t PixelCount() const {
    if (width <= 0 || height <= 0) return 0;
    return static_cast<size_t>(width) * static_cast<size_t>(height);
  }
  // True when the pixel plane holds at least one 16-bit word per pixel.
  bool HasWords() const {
    const size_t count = PixelCount();
    return pixels != nullptr && count > 0 && pixelBytes >= 2 * count;
  }
  // True when the alpha plane holds one byte per pixel.
  bool HasAlphaBytes() const {
    const size_t count = PixelCount();
    return alpha != nullptr && count > 0 && alphaBytes >= count;
  }

  uint8_t* pixels;     // pixel plane, owned; null when there is none
  uint8_t* alpha;      // alpha plane, width * height bytes, owned; null when none
  int32_t width;       // pixels per row
  int32_t height;      // rows
  uint8_t purpose;     // DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA, DRAW_ADDITIVE, or 0
  uint8_t flags;       // format and state bits (IMAGE_*)
  uint8_t unprepared;  // 1 after default construction; 0 after CreateBlank or Prepare
  // Bytes allocated for `pixels` and `alpha`. Every operation that installs a
  // plane sets them; code that installs a plane of its own must set them too.
  // Passes over the planes never touch bytes beyond these sizes.
  size_t pixelBytes;
  size_t alphaBytes;

  // The step table of an image prepared for DRAW_ALPHA (blit_internal.h's
  // StepKind, width / 16 a row), or null. Kept only while the alpha plane,
  // width and height are those it was made from.
  const uint8_t* AlphaSteps() const {
    return stepKinds_ != nullptr && stepPlane_ == alpha && stepWidth_ == width &&
                   stepHeight_ == height && purpose == DRAW_ALPHA
               ? stepKinds_
               : nullptr;
  }

 private:
  // Frees both planes and makes the image empty (0 x 0).
  void ReleasePlanes();
  // Makes the step table for the alpha plane as it is (DRAW_ALPHA only).
  void BuildSteps();
  void DropSteps();

  uint8_t* stepKinds_ = nullptr;
  const uint8_t* stepPlane_ = nullptr;
  int32_t stepWidth_ = 0;
  int32_t stepHeight_ = 0;
};
