// The PNG decoder behind LoadImage: libspng expands every colour type and bit
// depth (and the transparency chunk) to RGBA samples of 8 or 16 bits, row by
// row; each row is split here into the image's red, green, blue plane and
// its alpha plane.
//
// The planes are allocated without clearing and every byte of them is
// written before the image is handed back, so that a file claiming a large
// size costs no more than the rows it really holds.
#include <spng.h>

#include <cstring>
#include <memory>
#include <new>
#include <vector>

#include "fileio/png_read_internal.h"

namespace {

// ---------------------------------------------------------------------------
// Internal helpers

struct ContextDeleter {
  void operator()(spng_ctx* ctx) const { spng_ctx_free(ctx); }
};
using Context = std::unique_ptr<spng_ctx, ContextDeleter>;

// Memory for ancillary chunks (text, colour profiles) that the decoder keeps.
constexpr size_t kChunkLimit = size_t{1} << 24;

// The 8-bit value of a 16-bit sample: its high byte, as the TIFF reader
// takes it.
inline uint8_t To8(uint16_t v) {
  return static_cast<uint8_t>(v >> 8);
}

// Splits `width` RGBA pixels into 3 bytes each of `rgb` and, when `alpha` is
// not null, one byte each of `alpha`.
void SplitRow8(const uint8_t* in, uint8_t* rgb, uint8_t* alpha, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, in += 4, rgb += 3) {
    rgb[0] = in[0];
    rgb[1] = in[1];
    rgb[2] = in[2];
    if (alpha != nullptr) alpha[x] = in[3];
  }
}

void SplitRow16(const uint8_t* bytes, uint8_t* rgb, uint8_t* alpha, uint32_t width) {
  for (uint32_t x = 0; x < width; ++x, bytes += 8, rgb += 3) {
    uint16_t in[4];
    std::memcpy(in, bytes, sizeof in);
    rgb[0] = To8(in[0]);
    rgb[1] = To8(in[1]);
    rgb[2] = To8(in[2]);
    if (alpha != nullptr) alpha[x] = To8(in[3]);
  }
}

bool Fail(std::string& why, const char* reason, int error = 0) {
  why = reason;
  if (error != 0) {
    why.pop_back();  // the period
    why += " (";
    why += spng_strerror(error);
    why += ").";
  }
  return false;
}

}  // namespace

namespace png_read {

bool Decode(const uint8_t* bytes, size_t size, uint64_t maxPixels, Image& out, std::string& why) {
  Context ctx(spng_ctx_new(0));
  if (ctx == nullptr) return Fail(why, "Not enough memory to decode the PNG file.");
  int error = spng_set_png_buffer(ctx.get(), bytes, size);
  if (error == 0) error = spng_set_chunk_limits(ctx.get(), kChunkLimit, kChunkLimit);
  spng_ihdr ihdr{};
  if (error == 0) error = spng_get_ihdr(ctx.get(), &ihdr);
  if (error != 0) return Fail(why, "PNG file is damaged or truncated.", error);

  const uint64_t width = ihdr.width;
  const uint64_t height = ihdr.height;
  if (width == 0 || height == 0 || width * height > maxPixels) {
    return Fail(why, "PNG image is larger than an image can be.");
  }
  const size_t pixels = static_cast<size_t>(width * height);

  // Alpha from an alpha channel, or from a transparency chunk (a palette's
  // alphas, or one colour of a grey or RGB image that is transparent).
  // Reading it reads every chunk before the image data: an error there
  // (other than there being no such chunk) is the file's, and the reason to
  // give, since every later call only reports the decoder's dead state.
  spng_trns trns{};
  error = spng_get_trns(ctx.get(), &trns);
  if (error != 0 && error != SPNG_ECHUNKAVAIL) {
    return Fail(why, "PNG file is damaged or truncated.", error);
  }
  const bool hasTrns = error == 0;
  const bool hasAlpha = ihdr.color_type == SPNG_COLOR_TYPE_GRAYSCALE_ALPHA ||
                        ihdr.color_type == SPNG_COLOR_TYPE_TRUECOLOR_ALPHA || hasTrns;

  const bool deep = ihdr.bit_depth == 16;
  const int format = deep ? SPNG_FMT_RGBA16 : SPNG_FMT_RGBA8;
  error =
      spng_decode_image(ctx.get(), nullptr, 0, format, SPNG_DECODE_TRNS | SPNG_DECODE_PROGRESSIVE);
  if (error != 0) return Fail(why, "PNG file is damaged or truncated.", error);

  // An interlaced image arrives in passes that each fill some pixels of
  // many rows, so it is collected whole; other images one row at a time.
  const size_t rowBytes = static_cast<size_t>(width) * (deep ? 8 : 4);
  const bool interlaced = ihdr.interlace_method != SPNG_INTERLACE_NONE;
  std::unique_ptr<uint8_t[]> rows(new (std::nothrow)
                                      uint8_t[interlaced ? rowBytes * height : rowBytes]);
  std::unique_ptr<uint8_t[]> rgb(new (std::nothrow) uint8_t[3 * pixels]);
  std::unique_ptr<uint8_t[]> alpha(hasAlpha ? new (std::nothrow) uint8_t[pixels] : nullptr);
  if (rows == nullptr || rgb == nullptr || (hasAlpha && alpha == nullptr)) {
    return Fail(why, "Not enough memory for the PNG image.");
  }
  if (interlaced) std::memset(rows.get(), 0, rowBytes * height);

  auto split = [&](const uint8_t* row, uint64_t y) {
    uint8_t* rgbRow = rgb.get() + 3 * width * y;
    uint8_t* alphaRow = hasAlpha ? alpha.get() + width * y : nullptr;
    if (deep) {
      SplitRow16(row, rgbRow, alphaRow, static_cast<uint32_t>(width));
    } else {
      SplitRow8(row, rgbRow, alphaRow, static_cast<uint32_t>(width));
    }
  };

  uint64_t rowsDone = 0;
  for (;;) {
    spng_row_info info{};
    error = spng_get_row_info(ctx.get(), &info);
    if (error != 0) break;
    if (info.row_num >= height) return Fail(why, "PNG file is damaged or truncated.");
    uint8_t* row = interlaced ? rows.get() + rowBytes * info.row_num : rows.get();
    error = spng_decode_row(ctx.get(), row, rowBytes);
    if (error != 0 && error != SPNG_EOI) break;
    if (!interlaced) split(row, info.row_num);
    ++rowsDone;
    if (error == SPNG_EOI) break;
  }
  // The chunks after the image data, up to the end chunk: a file cut short
  // there is refused like one cut short in its pixels.
  if (error == SPNG_EOI) error = spng_decode_chunks(ctx.get());
  if (error != 0) return Fail(why, "PNG file is damaged or truncated.", error);
  // Each row of an image that is not interlaced arrives once.
  if (!interlaced && rowsDone != height) return Fail(why, "PNG file is damaged or truncated.");
  if (interlaced) {
    for (uint64_t y = 0; y < height; ++y) split(rows.get() + rowBytes * y, y);
  }

  Install(out, rgb.release(), alpha.release(), width, height);
  return true;
}

}  // namespace png_read
