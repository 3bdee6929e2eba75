// The TIFF reader's sample conversion: one raw row of the file into one row
// of the image's planes (24-bit colour, and alpha from the first extra
// sample).
#include <cstring>

#include "fileio/packbits.h"
#include "fileio/tiff.h"
#include "fileio/tiff_convert_internal.h"
#include "fileio/tiff_read_internal.h"

namespace {

// Row conversions, straight from the row buffer into the planes.

// Samples of `size` bytes, `samples` to a pixel: each channel is the sample's
// most significant byte, at `msb` within the sample (last for "II" files,
// first for "MM"). The first extra sample after the colours is alpha.
void ConvertDeep(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, int32_t width, int size, int msb,
                 int colours, int samples, bool invert) {
  const size_t step = static_cast<size_t>(size) * samples;
  const uint8_t flip = invert ? 0xFF : 0;
  in += msb;
  for (int32_t x = 0; x < width; ++x) {
    if (colours == 3) {
      rgb[0] = in[0];
      rgb[1] = in[size];
      rgb[2] = in[2 * size];
    } else {
      rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>(in[0] ^ flip);
    }
    if (alpha != nullptr) alpha[x] = in[colours * size];
    rgb += 3;
    in += step;
  }
}

// Value `x` of a row of `bits`-bit values (1, 2, 4 or 8) packed from the most
// significant bit.
inline unsigned PackedValue(const uint8_t* in, int32_t x, int bits) {
  const uint64_t bit = static_cast<uint64_t>(x) * bits;
  return (in[bit / 8] >> (8 - bits - bit % 8)) & ((1u << bits) - 1);
}

// Grey samples of 2 or 4 bits, packed from the most significant bit; each
// value's bits are repeated to fill the byte (15 of 4 bits gives 255).
void ConvertPackedGrey(const uint8_t* in, uint8_t* rgb, int32_t width, int bits, bool invert) {
  const unsigned scale = 255 / ((1u << bits) - 1);
  const uint8_t flip = invert ? 0xFF : 0;
  for (int32_t x = 0; x < width; ++x) {
    const unsigned v = PackedValue(in, x, bits);
    rgb[0] = rgb[1] = rgb[2] = static_cast<uint8_t>((v * scale) ^ flip);
    rgb += 3;
  }
}

// Divides associated (premultiplied) colours by their alpha, rounded and
// held to 255; a pixel of alpha 0 is black.
void Unassociate(uint8_t* rgb, const uint8_t* alpha, int32_t width) {
  for (int32_t x = 0; x < width; ++x, rgb += 3) {
    const unsigned a = alpha[x];
    if (a == 255) continue;
    for (int c = 0; c < 3; ++c) {
      const unsigned v = a == 0 ? 0 : (rgb[c] * 255u + a / 2) / a;
      rgb[c] = static_cast<uint8_t>(v > 255 ? 255 : v);
    }
  }
}

}  // namespace

// Converts one raw row of the file into row `row` of the image's planes.
void TiffFile::ConvertRow(Reader& reader, const uint8_t* in, uint64_t row) {
  const size_t rgbRow = 3 * static_cast<size_t>(width);
  uint8_t* rgb = image->pixels + row * rgbRow;
  uint8_t* alpha = reader.withAlpha ? image->alpha + row * static_cast<uint64_t>(width) : nullptr;
  const int bits = reader.sampleBits;
  if (reader.palette) {
    for (int32_t x = 0; x < width; ++x, rgb += 3) {
      std::memcpy(rgb, reader.colourMap[PackedValue(in, x, bits)], 3);
    }
    return;
  }
  if (bits == 1) {
    // Bilevel: set bits are 1; WhiteIsZero turns them black.
    ExpandBits(in, reader.bitsBuffer, rowLength);
    const uint8_t flip = reader.invert ? 255 : 0;
    for (int32_t x = 0; x < width; ++x) {
      const uint8_t v = static_cast<uint8_t>((reader.bitsBuffer[x] * 255) ^ flip);
      rgb[3 * x] = rgb[3 * x + 1] = rgb[3 * x + 2] = v;
    }
    return;
  }
  if (bits < 8) {
    ConvertPackedGrey(in, rgb, width, bits, reader.invert);
    return;
  }
  const int size = bits / 8;
  if (size == 1 && reader.colours == 3 && reader.samples == 3) {
    std::memcpy(rgb, in, rgbRow);
  } else if (size == 1 && reader.colours == 3 && reader.samples == 4 && alpha != nullptr) {
    tiff_convert::BestRgbaKernel()(in, rgb, alpha, width);
  } else {
    const int msb = reader.order.variant != LBF ? 0 : size - 1;
    ConvertDeep(in, rgb, alpha, width, size, msb, reader.colours, reader.samples,
                reader.colours == 1 && reader.invert);
  }
  if (alpha != nullptr && reader.associated) Unassociate(rgb, alpha, width);
}
