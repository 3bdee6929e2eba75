// LoadImage against files written by ImageMagick: PNG files of every colour
// type and bit depth decode to the pixels ImageMagick reads from them and are
// prepared as a TIFF image would be; TIFF files load as the TIFF reader loads
// them; whatever cannot be loaded leaves the image as it was.
#include "fileio/load_image.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <string>
#include <vector>

#include "core/pixel_layout.h"
#include "fileio/png_read_internal.h"
#include "fileio/tiff.h"
#include "tests/fileio/tiff_builder.h"
#include "tests/fileio/tiff_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using tiff_support::Shell;
using Bytes = std::vector<uint8_t>;

class LoadImageTest : public tiff_support::TiffTest {
 protected:
  void SetUp() override {
    TiffTest::SetUp();
    SetPixelLayout(0xF800, 0x07E0, 0x001F);
  }
};

// Every field and plane byte of an image, to tell whether anything changed.
struct Snapshot {
  explicit Snapshot(const Image& image)
      : width(image.width),
        height(image.height),
        purpose(image.purpose),
        flags(image.flags),
        unprepared(image.unprepared),
        pixels(image.pixels),
        alpha(image.alpha),
        pixelBytes(image.pixels, image.pixels + image.pixelBytes),
        alphaBytes(image.alpha, image.alpha + image.alphaBytes) {}
  bool operator==(const Snapshot&) const = default;
  int32_t width, height;
  uint8_t purpose, flags, unprepared;
  const uint8_t* pixels;
  const uint8_t* alpha;
  Bytes pixelBytes, alphaBytes;
};

// A picture with colour and a smooth alpha; a second one with colour only.
const std::string kAlphaSource =
    "-seed 4 -size 37x23 plasma: \\( -size 37x23 gradient: \\) -alpha off -compose CopyOpacity "
    "-composite";
const std::string kColourSource = "-seed 3 -size 37x23 plasma:";

struct PngCase {
  const char* name;
  std::string options;  // ImageMagick's arguments before the output file
  int depth;            // what the file's header must say
  int colourType;
  bool transparency;  // a tRNS chunk
  bool interlaced;
};

const PngCase kPngCases[] = {
    {"grey1", kColourSource + " -colorspace Gray -define png:color-type=0 -define png:bit-depth=1",
     1, 0, false, false},
    {"grey2", kColourSource + " -colorspace Gray -define png:color-type=0 -define png:bit-depth=2",
     2, 0, false, false},
    {"grey4", kColourSource + " -colorspace Gray -define png:color-type=0 -define png:bit-depth=4",
     4, 0, false, false},
    {"grey8", kColourSource + " -colorspace Gray -define png:color-type=0 -define png:bit-depth=8",
     8, 0, false, false},
    {"grey16",
     kColourSource +
         " -colorspace Gray -depth 16 -define png:color-type=0 -define png:bit-depth=16",
     16, 0, false, false},
    {"grey8-key",
     kColourSource + " -colorspace Gray -depth 8 -fill black -draw 'point 1 1' -transparent black "
                     "-define png:color-type=0",
     8, 0, true, false},
    {"grey4-key",
     kColourSource + " -colorspace Gray -fill black -draw 'point 1 1' -transparent black "
                     "-define png:color-type=0 -define png:bit-depth=4",
     4, 0, true, false},
    {"grey-alpha8",
     kAlphaSource + " -colorspace Gray -define png:color-type=4 -define png:bit-depth=8", 8, 4,
     false, false},
    {"grey-alpha16",
     kAlphaSource + " -colorspace Gray -depth 16 -define png:color-type=4 -define png:bit-depth=16",
     16, 4, false, false},
    {"rgb8", kColourSource + " PNG24:", 8, 2, false, false},
    {"rgb16", kColourSource + " -depth 16 PNG48:", 16, 2, false, false},
    {"rgb8-key",
     kColourSource + " -depth 8 -fill blue -draw 'point 1 1' -draw 'point 5 7' -transparent blue "
                     "-define png:color-type=2",
     8, 2, true, false},
    {"rgb16-key",
     kColourSource + " -depth 16 -fill blue -draw 'point 1 1' -transparent blue "
                     "-define png:color-type=2 -define png:bit-depth=16",
     16, 2, true, false},
    {"rgba8", kAlphaSource + " PNG32:", 8, 6, false, false},
    {"rgba16", kAlphaSource + " -depth 16 PNG64:", 16, 6, false, false},
    {"palette2", kColourSource + " +dither -colors 3 -define png:color-type=3", 2, 3, false, false},
    {"palette4", kColourSource + " +dither -colors 12 -define png:color-type=3", 4, 3, false,
     false},
    {"palette8", kColourSource + " -colors 200 PNG8:", 8, 3, false, false},
    {"palette8-alpha", kAlphaSource + " PNG8:", 8, 3, true, false},
    {"rgba8-interlaced", kAlphaSource + " -interlace PNG PNG32:", 8, 6, false, true},
    {"grey2-interlaced",
     kColourSource + " -colorspace Gray -interlace PNG -define png:color-type=0 "
                     "-define png:bit-depth=2",
     2, 0, false, true},
    {"rgb16-interlaced", kColourSource + " -depth 16 -interlace PNG PNG48:", 16, 2, false, true},
};

// What ImageMagick reads from `path`, as 8-bit RGBA (alpha 255 where
// opaque): the samples of files up to 8 bits deep, the high byte of each
// sample of 16-bit files.
Bytes ImageMagickRgba(const std::string& path, int depth) {
  Shell("convert " + path + " -endian MSB -depth " + (depth == 16 ? "16" : "8") + " rgba:" + path +
        ".rgba");
  const std::string raw = ReadFile(path + ".rgba");
  Bytes out;
  for (size_t i = 0; i < raw.size(); i += depth == 16 ? 2 : 1) out.push_back(raw[i]);
  return out;
}

// A freshly read image made from RGBA bytes, the way the TIFF reader leaves
// one: 24-bit pixels, and the alpha plane when `withAlpha`.
void FromRgba(const Bytes& rgba, int32_t width, int32_t height, bool withAlpha, Image& out) {
  out.Create(width, height, static_cast<uint8_t>(IMAGE_24 | (withAlpha ? IMAGE_ALPHA : 0)));
  for (size_t i = 0; i < rgba.size() / 4; ++i) {
    for (int c = 0; c < 3; ++c) out.pixels[3 * i + c] = rgba[4 * i + c];
    out.alpha[i] = rgba[4 * i + 3];
  }
}

// Same size, flags, purpose and planes (the alpha plane where the flags say
// it holds alpha).
void ExpectSameImage(const Image& got, const Image& want) {
  ASSERT_EQ(got.width, want.width);
  ASSERT_EQ(got.height, want.height);
  EXPECT_EQ(got.flags, want.flags);
  EXPECT_EQ(got.purpose, want.purpose);
  EXPECT_EQ(got.unprepared, 0);
  const size_t count = want.PixelCount();
  ASSERT_NE(got.pixels, nullptr);
  ASSERT_GE(got.pixelBytes, 2 * count);
  EXPECT_EQ(Bytes(got.pixels, got.pixels + 2 * count), Bytes(want.pixels, want.pixels + 2 * count));
  if (want.flags & IMAGE_ALPHA) {
    ASSERT_NE(got.alpha, nullptr);
    ASSERT_GE(got.alphaBytes, count);
    EXPECT_EQ(Bytes(got.alpha, got.alpha + count), Bytes(want.alpha, want.alpha + count));
  }
}

TEST_F(LoadImageTest, PngOfEveryColourTypeLoadsAsImageMagickReadsIt) {
  for (const PngCase& c : kPngCases) {
    SCOPED_TRACE(c.name);
    const std::string path = std::string(c.name) + ".png";
    Shell("convert " + c.options + (c.options.back() == ':' ? "" : " ") + path);
    const std::string file = ReadFile(path);
    ASSERT_GT(file.size(), 33u);
    // The fixture is of the kind the case is about.
    ASSERT_EQ(file[24], c.depth);
    ASSERT_EQ(file[25], c.colourType);
    ASSERT_EQ(file[28] != 0, c.interlaced);
    ASSERT_EQ(file.find("tRNS") != std::string::npos, c.transparency);
    const bool withAlpha = c.transparency || c.colourType == 4 || c.colourType == 6;

    const Bytes rgba = ImageMagickRgba(path, c.depth);
    ASSERT_EQ(rgba.size(), 37u * 23u * 4u);

    // The decoded pixels, before any preparation.
    Image decoded;
    std::string why;
    ASSERT_TRUE(png_read::Decode(reinterpret_cast<const uint8_t*>(file.data()), file.size(),
                                 LOAD_IMAGE_MAX_PIXELS, decoded, why))
        << why;
    ASSERT_EQ(decoded.width, 37);
    ASSERT_EQ(decoded.height, 23);
    EXPECT_EQ(decoded.flags, withAlpha ? IMAGE_24 | IMAGE_ALPHA : IMAGE_24);
    Bytes rgb, alpha;
    for (size_t i = 0; i < rgba.size(); i += 4) {
      rgb.insert(rgb.end(), rgba.begin() + i, rgba.begin() + i + 3);
      alpha.push_back(rgba[i + 3]);
    }
    ASSERT_EQ(decoded.pixelBytes, rgb.size());
    EXPECT_EQ(Bytes(decoded.pixels, decoded.pixels + decoded.pixelBytes), rgb);
    if (withAlpha) {
      ASSERT_EQ(decoded.alphaBytes, alpha.size());
      EXPECT_EQ(Bytes(decoded.alpha, decoded.alpha + decoded.alphaBytes), alpha);
    } else {
      EXPECT_EQ(alpha, Bytes(alpha.size(), 255)) << "ImageMagick sees alpha in the file";
    }

    // Loaded for each purpose, over an image that held something else.
    for (int purpose = 0; purpose <= DRAW_ADDITIVE; ++purpose) {
      SCOPED_TRACE(purpose);
      Image image;
      image.CreateBlank(5, 3, DRAW_ALPHA);
      ASSERT_TRUE(LoadImage(path.c_str(), image, purpose));
      Image want;
      FromRgba(rgba, 37, 23, withAlpha, want);
      want.Prepare(purpose);
      ExpectSameImage(image, want);
    }
  }
}

TEST_F(LoadImageTest, TiffLoadsAsTheTiffReaderLoadsIt) {
  Shell("convert " + kAlphaSource + " -depth 8 -compress none rgba.tif");
  Shell("convert " + kColourSource + " -depth 16 -compress none rgb16.tif");
  Shell("tiffcp -c none -B -r 5 rgba.tif rgba-mm.tif");
  for (const char* path : {"rgba.tif", "rgb16.tif", "rgba-mm.tif"}) {
    for (int purpose : {DRAW_PLAIN, DRAW_MASKED, DRAW_ALPHA}) {
      SCOPED_TRACE(std::string(path) + " " + std::to_string(purpose));
      Image image, want;
      ASSERT_TRUE(LoadImage(path, image, purpose));
      TiffFile tiff;
      tiff.Load(path, want, purpose);
      ExpectSameImage(image, want);
    }
  }
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(LoadImageTest, TheContentChoosesTheFormatNotTheName) {
  Shell("convert " + kAlphaSource + " PNG32:picture.png");
  Shell("convert " + kAlphaSource + " -depth 8 -compress none picture.tif");
  Shell("cp picture.png png-named.tif && cp picture.tif tiff-named.png && cp picture.png noname");
  const char* const pairs[][2] = {{"png-named.tif", "picture.png"},
                                  {"tiff-named.png", "picture.tif"},
                                  {"noname", "picture.png"}};
  for (const auto& pair : pairs) {
    SCOPED_TRACE(pair[0]);
    Image disguised, named;
    ASSERT_TRUE(LoadImage(pair[0], disguised, DRAW_ALPHA));
    ASSERT_TRUE(LoadImage(pair[1], named, DRAW_ALPHA));
    ExpectSameImage(disguised, named);
  }
}

// A PNG file with its IHDR chunk's size fields replaced and the CRC made to
// match, so that only the size is wrong.
std::string WithSize(std::string png, uint32_t width, uint32_t height) {
  for (int i = 0; i < 4; ++i) {
    png[16 + i] = static_cast<char>(width >> (24 - 8 * i));
    png[20 + i] = static_cast<char>(height >> (24 - 8 * i));
  }
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(png.data() + 12), 17);
  for (int i = 0; i < 4; ++i) png[29 + i] = static_cast<char>(crc >> (24 - 8 * i));
  return png;
}

TEST_F(LoadImageTest, WhatCannotBeLoadedLeavesTheImageAsItWas) {
  Shell("convert " + kAlphaSource + " PNG32:good.png");
  Shell("convert " + kAlphaSource + " -depth 8 -compress none good.tif");
  Shell("convert " + kColourSource + " -compress jpeg jpeg.tif");
  Shell("convert " + kColourSource + " picture.gif");
  const std::string png = ReadFile("good.png");
  const std::string tif = ReadFile("good.tif");
  // The image data: its chunk's type, and the length before it.
  const size_t idat = png.find("IDAT");
  ASSERT_NE(idat, std::string::npos);
  const size_t idatLength =
      (static_cast<uint8_t>(png[idat - 2]) << 8) | static_cast<uint8_t>(png[idat - 1]);
  ASSERT_GT(idatLength, 100u);
  std::string badCrc = png;
  badCrc[idat + 10] ^= 0x55;
  // A grey 3-bit TIFF (a width the reader has no conversion for), and one
  // whose BitsPerSample count the reader does not know.
  const std::string grey3 =
      tiff_builder::Build(tiff_builder::Image(false, 4, 2, 3, 1, "\x12\x34\x56\x78"));
  tiff_builder::FileLayout fiveSamples = tiff_builder::Image(false, 2, 1, 8, 3, "abcdef");
  for (tiff_builder::Field& f : fiveSamples.fields) {
    if (f.tag == 258) f.count = 5;
  }

  const struct {
    const char* name;
    std::string bytes;  // written to `name`, unless it is null
    bool write;
  } cases[] = {
      {"missing.png", "", false},
      {"empty.png", "", true},
      {"text.png", "not a picture\n", true},
      {"picture.gif", "", false},
      {"signature.png", png.substr(0, 8), true},
      {"in-header.png", png.substr(0, 20), true},
      {"in-data.png", png.substr(0, idat + 4 + idatLength / 2), true},
      {"in-crc.png", png.substr(0, idat + 4 + idatLength + 2), true},
      {"no-end.png", png.substr(0, png.size() - 12), true},
      {"bad-crc.png", badCrc, true},
      {"huge.png", WithSize(png, 100000, 100000), true},
      {"wide.png", WithSize(png, 1u << 27, 1), true},
      {"zero.png", WithSize(png, 0, 23), true},
      {"half.tif", tif.substr(0, tif.size() / 2), true},
      {"header.tif", tif.substr(0, 8), true},
      {"jpeg.tif", "", false},
      {"grey3.tif", grey3, true},
      {"five-samples.tif", tiff_builder::Build(fiveSamples), true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    if (c.write) WriteFile(c.name, c.bytes);
    for (int purpose : {DRAW_PLAIN, DRAW_ALPHA}) {
      Image image;
      image.CreateBlank(3, 2, DRAW_MASKED);
      image.Fill(5, 6, 7);
      const Snapshot before(image);
      testing::internal::CaptureStdout();
      EXPECT_FALSE(LoadImage(c.name, image, purpose));
      const std::string out = testing::internal::GetCapturedStdout();
      EXPECT_TRUE(Snapshot(image) == before);
      EXPECT_NE(out.find(std::string("LoadImage: ") + c.name + ": "), std::string::npos) << out;
    }
  }
  // A good file with a purpose no routine draws is refused the same way.
  for (int purpose : {-1, 5, 99}) {
    SCOPED_TRACE(purpose);
    Image image;
    image.CreateBlank(3, 2, DRAW_MASKED);
    const Snapshot before(image);
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadImage("good.png", image, purpose));
    const std::string out = testing::internal::GetCapturedStdout();
    EXPECT_TRUE(Snapshot(image) == before);
    EXPECT_NE(out.find("LoadImage: good.png: Unknown purpose " + std::to_string(purpose)),
              std::string::npos)
        << out;
  }
  // Refusals are lines, never boxes; a missing file shows none either.
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_NE(ReadFile("debug.txt").find("LoadImage: missing.png: File not found."),
            std::string::npos);
}

// A chunk of `type` holding `data`, with its length and CRC.
std::string Chunk(const std::string& type, const std::string& data) {
  std::string chunk;
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>(data.size() >> (24 - 8 * i));
  const std::string body = type + data;
  const uLong crc = crc32(0, reinterpret_cast<const Bytef*>(body.data()), body.size());
  chunk += body;
  for (int i = 0; i < 4; ++i) chunk += static_cast<char>(crc >> (24 - 8 * i));
  return chunk;
}

// A damaged chunk before the image data is refused with what is wrong with
// it, not with the decoder's later complaint about its own dead state.
TEST_F(LoadImageTest, ADamagedPngIsRefusedWithItsFirstError) {
  Shell("convert " + kColourSource + " -colors 8 PNG8:palette.png");
  const std::string png = ReadFile("palette.png");
  const size_t afterHeader = 8 + 25;  // the signature, and the IHDR chunk
  const size_t palette = png.find("PLTE") - 4;
  ASSERT_LT(palette, png.size());
  const size_t paletteLength =
      (static_cast<uint8_t>(png[palette + 2]) << 8) | static_cast<uint8_t>(png[palette + 3]);
  std::string badCrc = png;
  badCrc[palette + 8 + paletteLength] ^= 0x5A;
  const std::string text = Chunk("tEXt", "Comment" + std::string(1, '\0') + "hello");
  const std::string huge =
      Chunk("tEXt", "Comment" + std::string(1, '\0') + std::string(17 << 20, 'x'));
  const struct {
    const char* name;
    std::string bytes;
    const char* reason;
  } cases[] = {
      {"cut-in-text.png", png.substr(0, afterHeader) + text.substr(0, 10), "end of stream"},
      {"cut-in-palette.png", png.substr(0, palette + 12), "end of stream"},
      {"palette-crc.png", badCrc, "invalid chunk checksum"},
      {"huge-text.png", png.substr(0, afterHeader) + huge + png.substr(afterHeader),
       "reached chunk/cache limits"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    WriteFile(c.name, c.bytes);
    Image image;
    testing::internal::CaptureStdout();
    EXPECT_FALSE(LoadImage(c.name, image, DRAW_PLAIN));
    EXPECT_EQ(testing::internal::GetCapturedStdout(), std::string("LoadImage: ") + c.name +
                                                          ": PNG file is damaged or truncated (" +
                                                          c.reason + ").\n");
  }
  // A good text chunk there is no error, and a file without a transparency
  // chunk loads.
  WriteFile("with-text.png", png.substr(0, afterHeader) + text + png.substr(afterHeader));
  Image image;
  EXPECT_TRUE(LoadImage("with-text.png", image, DRAW_PLAIN));
}

}  // namespace
