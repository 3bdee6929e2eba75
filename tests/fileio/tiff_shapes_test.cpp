// Files in every shape ImageMagick and libtiff's tools write, and files that
// are not TIFF at all: each one loads to the pixels libtiff decodes or is
// refused with a line that names the reason; the process goes on, and a
// refused reload keeps the picture that was there.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <random>
#include <string>
#include <vector>

#include "fileio/tiff.h"
#include "tests/fileio/libtiff_reference.h"
#include "tests/fileio/tiff_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using tiff_support::Shell;
using Bytes = std::vector<uint8_t>;

// Edits of a little-endian file's first directory, for the shapes no tool
// writes: entries out of order, strip arrays of SHORT values.
struct RawEntry {
  uint16_t tag, type;
  uint32_t count, value;
};

uint32_t Get(const std::string& b, size_t at, int bytes) {
  uint32_t v = 0;
  for (int i = bytes - 1; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + i]);
  return v;
}

void Set(std::string& b, size_t at, int bytes, uint32_t v) {
  for (int i = 0; i < bytes; ++i, v >>= 8) b[at + i] = static_cast<char>(v & 0xFF);
}

std::vector<RawEntry> Entries(const std::string& b) {
  const size_t dir = Get(b, 4, 4);
  std::vector<RawEntry> out;
  for (uint32_t i = 0; i < Get(b, dir, 2); ++i) {
    const size_t e = dir + 2 + 12 * i;
    out.push_back({static_cast<uint16_t>(Get(b, e, 2)), static_cast<uint16_t>(Get(b, e + 2, 2)),
                   Get(b, e + 4, 4), Get(b, e + 8, 4)});
  }
  return out;
}

void PutEntries(std::string& b, const std::vector<RawEntry>& entries) {
  const size_t dir = Get(b, 4, 4);
  for (size_t i = 0; i < entries.size(); ++i) {
    const size_t e = dir + 2 + 12 * i;
    Set(b, e, 2, entries[i].tag);
    Set(b, e + 2, 2, entries[i].type);
    Set(b, e + 4, 4, entries[i].count);
    Set(b, e + 8, 4, entries[i].value);
  }
}

// The directory's entries in reverse order.
void Reverse(const std::string& path) {
  std::string b = ReadFile(path);
  std::vector<RawEntry> entries = Entries(b);
  std::reverse(entries.begin(), entries.end());
  PutEntries(b, entries);
  WriteFile(path, b);
}

// The value of every entry of `tag` (a single SHORT or LONG) set to `value`.
void SetValue(const std::string& path, uint16_t tag, uint32_t value) {
  std::string b = ReadFile(path);
  std::vector<RawEntry> entries = Entries(b);
  for (RawEntry& e : entries) {
    if (e.tag == tag) e.value = value;
  }
  PutEntries(b, entries);
  WriteFile(path, b);
}

// StripOffsets and StripByteCounts as SHORT values: two fit in the value
// field, more go to a new array at the end of the file.
void ShortStripArrays(const std::string& path) {
  std::string b = ReadFile(path);
  std::vector<RawEntry> entries = Entries(b);
  for (RawEntry& e : entries) {
    if ((e.tag != 273 && e.tag != 279) || e.type != 4) continue;
    std::vector<uint32_t> values;
    if (e.count == 1) {
      values.push_back(e.value);
    } else {
      for (uint32_t i = 0; i < e.count; ++i) values.push_back(Get(b, e.value + 4 * i, 4));
    }
    e.type = 3;
    if (e.count <= 2) {
      e.value = values[0] | (e.count == 2 ? values[1] << 16 : 0);
    } else {
      if (b.size() % 2) b += '\0';
      e.value = static_cast<uint32_t>(b.size());
      for (uint32_t v : values) {
        ASSERT_LT(v, 65536u);
        b += std::string(2, '\0');
        Set(b, b.size() - 2, 2, v);
      }
    }
  }
  PutEntries(b, entries);
  WriteFile(path, b);
}

struct Shape {
  const char* name;
  const char* make;                 // shell command writing <name>.tif from the sources
  const char* refusal;              // null: loads as libtiff decodes it
  const char* warning = "";         // what a load prints
  const char* reference = nullptr;  // the file libtiff decodes, when not <name>.tif
};

constexpr const char* kNoByteCounts =
    "Load:Tiff: (Warning only) TIFF directory is missing required \"StripByteCounts\" field, "
    "calculating from imagelength.\n";

// The sources: uncompressed, one strip, little-endian.
const char* const kSources[] = {
    "convert -seed 1 -size 37x23 plasma: -depth 8 -compress none rgb8.tif",
    "convert -seed 2 -size 37x23 plasma: \\( -size 37x23 gradient: \\) -alpha off -compose "
    "CopyOpacity -composite -depth 8 -compress none rgba8.tif",
    "convert -seed 3 -size 29x17 plasma: -depth 16 -compress none rgb16.tif",
    "convert -seed 5 -size 41x13 plasma: -colorspace Gray -depth 8 -compress none grey8.tif",
    "convert -seed 6 -size 41x13 plasma: -colorspace Gray -depth 16 -compress none grey16.tif",
    "convert -seed 7 -size 45x19 plasma: -monochrome -depth 1 -compress none bilevel.tif",
    "convert grey8.tif \\( -size 41x13 gradient: \\) -alpha off -compose CopyOpacity -composite "
    "-compress none greya.tif",
    // Over one row buffer of raw data: compressed, and from the mapped file.
    "convert -seed 8 -size 301x80 plasma: -depth 8 -compress none large.tif",
};

const Shape kShapes[] = {
    // Compressed strips.
    {"packbits", "tiffcp -c packbits -r 5 rgba8.tif packbits.tif", nullptr},
    {"packbits-bilevel", "tiffcp -c packbits -r 3 bilevel.tif packbits-bilevel.tif", nullptr},
    {"deflate", "tiffcp -c zip -r 4 rgb16.tif deflate.tif", nullptr},
    {"deflate-mm", "tiffcp -B -c zip grey16.tif deflate-mm.tif", nullptr},
    {"deflate-predictor", "tiffcp -c zip:2 -r 7 rgba8.tif deflate-predictor.tif", nullptr},
    {"deflate-predictor-mm16", "tiffcp -B -c zip:2 rgb16.tif deflate-predictor-mm16.tif", nullptr},
    {"deflate-old-code",
     "tiffcp -c zip large.tif deflate-old-code.tif 2>/dev/null && tiffset -s 259 32946 "
     "deflate-old-code.tif",
     nullptr},
    {"deflate-large", "tiffcp -c zip:2 large.tif deflate-large.tif", nullptr},
    {"lzw", "tiffcp -c lzw -r 6 rgba8.tif lzw.tif", nullptr},
    {"lzw-predictor-mm16", "tiffcp -B -c lzw:2 rgb16.tif lzw-predictor-mm16.tif", nullptr},
    {"lzw-large", "tiffcp -c lzw large.tif lzw-large.tif", nullptr},
    {"lzw-bilevel", "tiffcp -c lzw bilevel.tif lzw-bilevel.tif", nullptr},
    {"jpeg", "tiffcp -c jpeg rgb8.tif jpeg.tif",
     "Load:Tiff: Compression is not supported (only none, PackBits, LZW and Deflate).\n"},
    // Layouts.
    {"fill-order-2", "tiffcp -f lsb2msb -r 6 rgb8.tif fill-order-2.tif", nullptr},
    {"fill-order-2-packbits", "tiffcp -f lsb2msb -c packbits bilevel.tif fill-order-2-packbits.tif",
     nullptr},
    {"fill-order-2-deflate", "tiffcp -f lsb2msb -c zip grey8.tif fill-order-2-deflate.tif",
     nullptr},
    {"fill-order-2-lzw", "tiffcp -f lsb2msb -c lzw rgb16.tif fill-order-2-lzw.tif", nullptr},
    // Tiles, overhanging the right and bottom edges, under every compression.
    {"tiled", "tiffcp -t -w 16 -l 16 rgb8.tif tiled.tif", nullptr},
    {"tiled-mm-wide", "tiffcp -B -t -w 64 -l 16 rgb16.tif tiled-mm-wide.tif", nullptr},
    {"tiled-packbits", "tiffcp -c packbits -t -w 32 -l 16 rgba8.tif tiled-packbits.tif", nullptr},
    {"tiled-lzw-grey", "tiffcp -c lzw -t -w 128 -l 128 grey8.tif tiled-lzw-grey.tif", nullptr},
    {"tiled-lzw-predictor", "tiffcp -c lzw:2 -t -w 16 -l 32 rgba8.tif tiled-lzw-predictor.tif",
     nullptr},
    {"tiled-deflate-predictor-mm16",
     "tiffcp -B -c zip:2 -t -w 16 -l 16 rgb16.tif tiled-deflate-predictor-mm16.tif", nullptr},
    {"tiled-deflate-large", "tiffcp -c zip -t -w 64 -l 48 large.tif tiled-deflate-large.tif",
     nullptr},
    {"tiled-bilevel", "tiffcp -c packbits -t -w 16 -l 16 bilevel.tif tiled-bilevel.tif", nullptr},
    {"tiled-grey16", "tiffcp -t -w 32 -l 16 grey16.tif tiled-grey16.tif", nullptr},
    {"tiled-fill-order-2",
     "tiffcp -f lsb2msb -c lzw -t -w 16 -l 16 greya.tif "
     "tiled-fill-order-2.tif",
     nullptr},
    // Separate sample planes, in strips and in tiles.
    {"separate-planes", "tiffcp -p separate rgb8.tif separate-planes.tif", nullptr},
    {"separate-grey-alpha", "tiffcp -p separate greya.tif separate-grey-alpha.tif", nullptr},
    {"separate-rgba-strips-mm", "tiffcp -B -p separate -r 5 rgba8.tif separate-rgba-strips-mm.tif",
     nullptr},
    {"separate-rgb16-lzw-predictor",
     "convert rgb16.tif -interlace plane -compress lzw -define tiff:predictor=2 -define "
     "tiff:rows-per-strip=4 separate-rgb16-lzw-predictor.tif",
     nullptr},
    {"separate-rgba-deflate", "tiffcp -p separate -c zip rgba8.tif separate-rgba-deflate.tif",
     nullptr},
    {"separate-tiled", "tiffcp -p separate -c packbits -t -w 16 -l 16 rgba8.tif separate-tiled.tif",
     nullptr},
    {"separate-tiled-large",
     "tiffcp -p separate -t -w 128 -l 32 large.tif "
     "separate-tiled-large.tif",
     nullptr},
    // StripByteCounts left out: computed for stored strips, needed for compressed ones.
    {"no-byte-counts", "cp rgb8.tif no-byte-counts.tif && tiffset -u 279 no-byte-counts.tif",
     nullptr, kNoByteCounts},
    // libtiff refuses several strips without their counts (ImageMagick
    // writes large.tif in several); their rows are where the offsets and the
    // row length put them, which libtiff reads from the file with counts.
    {"no-byte-counts-large",
     "cp large.tif no-byte-counts-large.tif && tiffset -u 279 "
     "no-byte-counts-large.tif",
     nullptr, kNoByteCounts, "large.tif"},
    {"no-byte-counts-separate",
     "tiffcp -p separate greya.tif no-byte-counts-separate.tif && "
     "tiffset -u 279 no-byte-counts-separate.tif",
     nullptr, kNoByteCounts},
    {"no-byte-counts-strips",
     "tiffcp -r 5 rgba8.tif no-byte-counts-strips.tif && "
     "tiffset -u 279 no-byte-counts-strips.tif 2>/dev/null",
     nullptr, kNoByteCounts, "rgba8.tif"},
    {"no-byte-counts-lzw",
     "tiffcp -c lzw rgb8.tif no-byte-counts-lzw.tif && "
     "tiffset -u 279 no-byte-counts-lzw.tif",
     "Load:Tiff: Compressed strips need their byte counts.\n"},
    {"grey-alpha", "cp greya.tif grey-alpha.tif", nullptr},
    {"grey-alpha-mm-strips", "tiffcp -B -r 3 greya.tif grey-alpha-mm-strips.tif", nullptr},
    {"associated-alpha",
     "convert rgba8.tif -define tiff:alpha=associated -compress none associated-alpha.tif",
     nullptr},
    {"white-is-zero-grey",
     "cp grey16.tif white-is-zero-grey.tif && tiffset -s 262 0 "
     "white-is-zero-grey.tif",
     nullptr},
    {"rgb-extra-unspecified",
     "cp rgba8.tif rgb-extra-unspecified.tif && tiffset -s 338 1 0 rgb-extra-unspecified.tif",
     nullptr},
    // Sample widths.
    {"grey4", "convert grey8.tif -depth 4 -compress none grey4.tif", nullptr},
    {"grey2", "convert grey8.tif -depth 2 -compress none grey2.tif", nullptr},
    {"grey3", "convert grey8.tif -depth 3 -compress none grey3.tif",
     "Load:Tiff: Sample width is not supported (1, 2 or 4-bit grey, or 8, 16, 32 or 64 bits).\n"},
    {"rgb64", "convert rgb8.tif -depth 64 -compress none rgb64.tif", nullptr},
    {"rgb32", "convert rgb16.tif -depth 32 -compress none rgb32.tif", nullptr},
    {"float",
     // ImageMagick fails on a tag it does not know after writing the file.
     "convert rgb8.tif -depth 32 -define quantum:format=floating-point -compress none float.tif "
     "2>/dev/null; test -s float.tif",
     "Load:Tiff: Only unsigned integer samples are supported.\n"},
    // Colour spaces.
    {"palette4", "convert rgb8.tif -colors 16 -type Palette -compress none palette4.tif", nullptr},
    {"palette8-lzw-mm",
     "convert large.tif -colors 200 -type Palette -compress none palette8.tif && tiffcp -B -c lzw "
     "palette8.tif palette8-lzw-mm.tif",
     nullptr},
    {"cmyk", "convert rgb8.tif -colorspace CMYK -compress none cmyk.tif",
     "Load:Tiff: Photometric interpretation is not supported (only grey and RGB).\n"},
    {"lab", "convert rgb8.tif -colorspace Lab -compress none lab.tif",
     "Load:Tiff: Photometric interpretation is not supported (only grey and RGB).\n"},
    // Not TIFF, or not this TIFF.
    {"bigtiff", "tiffcp -8 rgb8.tif bigtiff.tif", "Load:Tiff: BigTIFF files are not supported.\n"},
    {"png", "convert rgb8.tif png:png.tif",
     "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
    {"wrong-version",
     "cp rgb8.tif wrong-version.tif && printf '\\053' | dd of=wrong-version.tif "
     "bs=1 seek=2 conv=notrunc 2>/dev/null && printf '\\001' | dd "
     "of=wrong-version.tif bs=1 seek=3 conv=notrunc 2>/dev/null",
     "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
    {"text", "echo 'not a picture at all' > text.tif",
     "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
};

class TiffShapesTest : public tiff_support::TiffTest {};

Bytes Plane(const uint8_t* p, size_t n) {
  return p != nullptr ? Bytes(p, p + n) : Bytes();
}

TEST_F(TiffShapesTest, EveryShapeLoadsAsLibtiffDecodesOrIsRefused) {
  for (const char* source : kSources) Shell(source);
  // Shapes that no tool writes, made by editing a tool's file.
  Shell(
      "tiffcp -r 4 rgba8.tif out-of-order.tif && tiffcp -r 2 -c packbits rgb16.tif "
      "short-arrays.tif && tiffcp -r 7 grey8.tif short-inline.tif && cp large.tif "
      "short-mapped.tif");
  Reverse("out-of-order.tif");
  ShortStripArrays("short-arrays.tif");
  ShortStripArrays("short-inline.tif");
  ShortStripArrays("short-mapped.tif");
  // Tiles and planes with entries no tool writes.
  Shell(
      "tiffcp -c lzw -t -w 16 -l 16 grey8.tif tile-outside.tif && cp tile-outside.tif "
      "tile-damaged.tif && tiffcp -p separate rgb8.tif planar-3.tif && tiffcp -t -w 16 -l 16 "
      "rgba8.tif tiles-no-counts.tif && tiffset -u 325 tiles-no-counts.tif && tiffcp -c lzw -t -w "
      "16 -l 16 rgb8.tif tiles-no-counts-lzw.tif && tiffset -u 325 tiles-no-counts-lzw.tif && "
      "tiffcp -t -w 16 -l 16 grey8.tif tile-width-0.tif && tiffset -s 322 0 tile-width-0.tif");
  SetValue("tile-outside.tif", 324, 1u << 30);  // the first of several tile offsets: an array
  // Codes past the table's end where the first tile's data begins (tiffcp
  // writes it just after the header).
  Shell(
      "printf '\\377\\377\\377\\377' | dd of=tile-damaged.tif bs=1 seek=8 conv=notrunc "
      "2>/dev/null");
  SetValue("planar-3.tif", 284, 3);
  std::vector<Shape> shapes(std::begin(kShapes), std::end(kShapes));
  for (const char* made : {"out-of-order", "short-arrays", "short-inline", "short-mapped"}) {
    shapes.push_back({made, nullptr, nullptr});
  }
  shapes.push_back({"tile-outside", nullptr, "Load:Tiff: Tile offsets lie outside the file.\n"});
  shapes.push_back(
      {"tile-damaged", nullptr, "Load:Tiff: Compressed tile is damaged or incomplete.\n"});
  shapes.push_back({"planar-3", nullptr, "Load:Tiff: PlanarConfiguration is not valid.\n"});
  shapes.push_back({"tiles-no-counts", nullptr, nullptr,
                    "Load:Tiff: (Warning only) TIFF directory is missing required "
                    "\"TileByteCounts\" field, calculating from the tile size.\n",
                    "rgba8.tif"});
  shapes.push_back(
      {"tiles-no-counts-lzw", nullptr, "Load:Tiff: Compressed tiles need their byte counts.\n"});
  shapes.push_back(
      {"tile-width-0", nullptr, "Load:Tiff: Tiles need a width and a length above 0.\n"});
  // Random bytes, and random bytes after a TIFF header.
  std::mt19937 random(12);
  std::string noise(3000, '\0'), headed("II\x2a\x00\x08\x00\x00\x00", 8);
  for (char& c : noise) c = static_cast<char>(random());
  WriteFile("noise.tif", noise);
  WriteFile("headed-noise.tif", headed + noise);
  shapes.push_back({"noise", nullptr, "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"});
  shapes.push_back({"headed-noise", nullptr, ""});  // refused, for whatever reason it meets first

  // The picture every load starts from; a refusal must leave it.
  Image image;
  TiffFile tiff;
  size_t boxes = 0;
  // Each shape is checked on its own: a failed assertion ends only its check.
  auto check = [&](const Shape& shape) {
    const std::string path = std::string(shape.name) + ".tif";
    SCOPED_TRACE(path);
    if (shape.make != nullptr) Shell(shape.make);
    tiff.LoadTiff("rgb8.tif", image);
    ASSERT_EQ(tiff.loaded, 1);
    const Bytes before = Plane(image.pixels, image.pixelBytes);

    ::testing::internal::CaptureStdout();
    tiff.LoadTiff(path.c_str(), image);
    const std::string said = ::testing::internal::GetCapturedStdout();
    const size_t shown = platform::sim::MessageBoxes().size() - boxes;
    boxes += shown;
    EXPECT_LE(shown, 1u);

    if (shape.refusal == nullptr) {
      EXPECT_EQ(said, shape.warning);
      EXPECT_EQ(shown, 0u);
      ASSERT_EQ(tiff.loaded, 1);
      const libtiff_reference::Decoded want = libtiff_reference::Decode(
          shape.reference != nullptr ? std::string(shape.reference) : path);
      ASSERT_TRUE(want.ok);
      ASSERT_EQ(image.width, static_cast<int32_t>(want.width));
      ASSERT_EQ(image.height, static_cast<int32_t>(want.height));
      EXPECT_EQ(Plane(image.pixels, 3 * want.width * want.height), want.rgb);
      if (want.extra > 0) {
        EXPECT_EQ(image.flags, IMAGE_24 | IMAGE_ALPHA);
        EXPECT_EQ(Plane(image.alpha, want.width * want.height), want.alpha);
      } else {
        EXPECT_EQ(image.flags, IMAGE_24);
      }
    } else {
      EXPECT_EQ(tiff.loaded, 0);
      if (*shape.refusal != '\0') {
        EXPECT_EQ(said, shape.refusal);
      } else {
        EXPECT_EQ(said.rfind("Load:Tiff: ", 0), 0u) << said;
      }
      EXPECT_EQ(Plane(image.pixels, image.pixelBytes), before);
      EXPECT_EQ(image.width, 37);
    }
  };
  for (const Shape& shape : shapes) check(shape);
}

}  // namespace
