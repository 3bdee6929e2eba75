// The TIFF writer: a little-endian, uncompressed, single-strip file with a
// fixed layout: the 8-byte header, one directory of 14 entries at offset 8,
// the BitsPerSample, XResolution and YResolution arrays at 182, 188 and 196,
// and the pixel rows from offset 204.
#include <sys/stat.h>

#include <cstdio>
#include <cstring>

#include "fileio/byte_order.h"
#include "fileio/exit_hook.h"
#include "fileio/file.h"
#include "fileio/tiff.h"

namespace {

constexpr int32_t kBitsArrayOffset = 182;
constexpr int32_t kXResolutionOffset = 188;
constexpr int32_t kYResolutionOffset = 196;
constexpr int32_t kPixelOffset = 204;
constexpr uint16_t kShort = 3;
constexpr uint16_t kLong = 4;
constexpr uint16_t kRational = 5;

[[noreturn]] void Fatal(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  fileio::Exit(-1);
}

bool Refuse(const char* message) {
  std::fputs(message, stdout);
  std::fflush(stdout);
  return false;
}

// Writes one directory entry. A SHORT of count 1 keeps its value in the first
// 2 bytes of the value field, followed by 2 zero bytes.
void Entry(File& file, const ByteOrder& order, uint16_t tag, uint16_t type, uint32_t count,
           uint32_t value) {
  file.WriteShort(order.WriteUS(tag));
  file.WriteShort(order.WriteUS(type));
  file.WriteLong(static_cast<int32_t>(order.WriteUL(count)));
  if (type == kShort && count == 1) {
    file.WriteShort(order.WriteUS(value));
    file.WriteShort(0);
  } else {
    file.WriteLong(static_cast<int32_t>(order.WriteUL(value)));
  }
}

// Removes what a failed save left at `name`, when it is a plain file: a
// device or a FIFO named as the target is never unlinked.
void RemovePartialFile(const char* name) {
  struct stat info;
  if (lstat(name, &info) == 0 && S_ISREG(info.st_mode)) std::remove(name);
}

// The grey value of a 24-bit pixel: the mean of its three channels.
uint8_t Grey(const uint8_t* rgb) {
  return static_cast<uint8_t>((rgb[0] + rgb[1] + rgb[2]) / 3);
}

}  // namespace

void TiffFile::SaveTiff(const char* name, Image& target) {
  image = &target;
  if (name == nullptr) name = "";
  std::snprintf(path, sizeof path, "%s", name);

  // The image must hold 24-bit pixels: IMAGE_24 is its format (no earlier
  // format bit set) and the plane holds 3 bytes for every pixel. The fixed
  // layout stores the size in 16 bits.
  const bool is24 =
      (target.flags & (IMAGE_8A | IMAGE_8B | IMAGE_16)) == 0 && (target.flags & IMAGE_24) != 0;
  if (!is24 || target.width <= 0 || target.height <= 0 || target.pixels == nullptr ||
      target.pixelBytes < 3 * static_cast<size_t>(target.width) * target.height) {
    Refuse("SaveTiff: Image does not hold 24-bit pixels.\n");
    return;
  }
  if (target.width > 65535 || target.height > 65535) {
    Refuse("SaveTiff: Image is too large for the file layout.\n");
    return;
  }

  File file;
  if (file.Open(name, FILE_WRITE | FILE_AUTOCREATE | RANDOM) != FILE_OK) {
    Refuse("SaveTiff: Unable to open file for writing.\n");
    return;
  }
  ByteOrder order;  // LBF
  width = target.width;
  height = target.height;
  const uint32_t w = static_cast<uint32_t>(width);
  const uint32_t h = static_cast<uint32_t>(height);

  // Header.
  file.Write(2, "II");
  file.WriteShort(order.WriteUS(42));
  file.WriteLong(static_cast<int32_t>(order.WriteUL(8)));

  // Directory.
  file.WriteShort(order.WriteUS(14));
  if (mode == TIFF_BILEVEL) {
    greyBits = 1;
  } else if (mode == TIFF_GREY) {
    greyBits = bitsPerPixel;
  } else if (mode == TIFF_RGB) {
    redBits = greenBits = blueBits = bitsPerPixel;
  }
  samplesPerPixel = mode == TIFF_RGB ? 3 : 1;
  photometric = mode == TIFF_RGB ? 2 : 1;
  rowsPerStrip = height;
  stripCount = 1;
  Entry(file, order, 254, kLong, 1, 0);  // NewSubfileType
  Entry(file, order, 256, kShort, 1, w);
  Entry(file, order, 257, kShort, 1, h);
  if (mode == TIFF_RGB) {
    Entry(file, order, 258, kShort, 3, kBitsArrayOffset);
  } else if (mode == TIFF_GREY) {
    Entry(file, order, 258, kShort, 1, static_cast<uint32_t>(bitsPerPixel));
  } else if (mode == TIFF_BILEVEL) {
    Entry(file, order, 258, kShort, 1, 1);
  } else {
    Fatal("Save:Tiff: Unknown TIFF mode.\n");
  }
  Entry(file, order, 259, kShort, 1, 1);  // no compression
  Entry(file, order, 262, kShort, 1, static_cast<uint32_t>(photometric));
  Entry(file, order, 273, kLong, 1, kPixelOffset);
  Entry(file, order, 277, kShort, 1, static_cast<uint32_t>(samplesPerPixel));
  Entry(file, order, 278, kShort, 1, h);
  // Row length, truncated: bilevel rows hold ceil(width / 8) bytes, the
  // length every reader expects.
  const int64_t bits = bitsPerPixel;
  if (mode == TIFF_RGB) {
    rowLength = static_cast<int32_t>(bits * width * 3 / 8);
  } else if (mode == TIFF_GREY) {
    rowLength = static_cast<int32_t>(bits * width / 8);
  } else {
    rowLength = (width + 7) / 8;
  }
  stripByteCounts = static_cast<int32_t>(static_cast<uint32_t>(rowLength) * h);
  Entry(file, order, 279, kLong, 1, static_cast<uint32_t>(stripByteCounts));
  Entry(file, order, 282, kRational, 1, kXResolutionOffset);
  Entry(file, order, 283, kRational, 1, kYResolutionOffset);
  Entry(file, order, 296, kShort, 1, 2);  // inch
  // The last entry: PageNumber 0 of 1 (two SHORTs in the value field). A
  // ColorMap of count 0 in its place would be a malformed entry that readers
  // warn about and drop; this one is true of every file written here and
  // keeps the layout and every offset.
  Entry(file, order, 297, kShort, 2, 0x00010000u);
  file.WriteLong(0);  // no further directory

  // BitsPerSample, XResolution, YResolution.
  for (int i = 0; i < 3; ++i) file.WriteShort(order.WriteUS(static_cast<uint32_t>(bitsPerPixel)));
  for (int i = 0; i < 4; ++i) file.WriteLong(static_cast<int32_t>(order.WriteUL(1)));

  // Pixel rows.
  const uint8_t* rgb = target.pixels;
  // A failed write stops the rows: the file is removed below anyway.
  bool written = true;
  if (mode == TIFF_RGB) {
    if (redBits != 8) Fatal("SaveTiff: Given pixel depth and color mode not supported.\n");
    // Rows of the plane follow each other without gaps, as in the file.
    for (uint32_t y = 0; y < h && written; ++y, rgb += 3 * w) {
      written = file.Write(rowLength, rgb) == FILE_OK;
    }
  } else if (mode == TIFF_GREY) {
    if (greyBits != 8) Fatal("SaveTiff: Given pixel depth and color mode not supported.\n");
    uint8_t buffer[4096];
    for (uint32_t y = 0; y < h && written; ++y) {
      for (uint32_t x = 0; x < w && written;) {
        uint32_t n = 0;
        for (; n < sizeof buffer && x < w; ++n, ++x, rgb += 3) buffer[n] = Grey(rgb);
        written = file.Write(static_cast<int>(n), buffer) == FILE_OK;
      }
    }
  } else {
    // Bilevel, 1 for white: a pixel is white when its grey value is 128 or more.
    uint8_t buffer[4096];
    for (uint32_t y = 0; y < h && written; ++y) {
      for (uint32_t x = 0; x < w && written;) {
        uint32_t n = 0;
        for (; n < sizeof buffer && x < w; ++n) {
          uint8_t byte = 0;
          for (int bit = 7; bit >= 0 && x < w; --bit, ++x, rgb += 3) {
            if (Grey(rgb) >= 128) byte |= static_cast<uint8_t>(1u << bit);
          }
          buffer[n] = byte;
        }
        written = file.Write(static_cast<int>(n), buffer) == FILE_OK;
      }
    }
  }
  // Every write of the header and directory left its mark in the stream's
  // error indicator; the close stores what is still buffered and says whether
  // that worked. A file cut short is not left behind as if it were a picture.
  written = written && std::ferror(file.stream) == 0;
  if (file.Close() != FILE_OK || !written) {
    RemovePartialFile(name);
    Refuse("SaveTiff: Unable to write file (disk full?).\n");
    return;
  }
  loaded = 1;
}
