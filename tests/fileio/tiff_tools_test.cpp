// The reader and the codecs against files made by other programs: ImageMagick
// and libtiff's own tools write the fixtures, libtiff decodes the reference.
#include <gtest/gtest.h>
#include <tiffio.h>

#include <string>
#include <vector>

#include "fileio/packbits.h"
#include "fileio/tiff.h"
#include "tests/fileio/libtiff_reference.h"
#include "tests/fileio/tiff_support.h"

namespace {

using tiff_support::Shell;
using Bytes = std::vector<uint8_t>;

// Adds nothing to the base fixture but a suite name of its own. The tests still depend on the base
// set-up: the sim backend for the reader's message boxes and the exit hook for its fatal refusals.
class TiffToolsTest : public tiff_support::TiffTest {};

// The source pictures, made by ImageMagick (uncompressed, one strip).
const char* const kSources[][2] = {
    {"rgb8", "-seed 1 -size 37x23 plasma: -depth 8"},
    {"rgba8",
     "-seed 2 -size 37x23 plasma: \\( -size 37x23 gradient: \\) -alpha off -compose CopyOpacity "
     "-composite -depth 8"},
    {"rgb16", "-seed 3 -size 29x17 plasma: -depth 16"},
    {"rgba16",
     "-seed 4 -size 29x17 plasma: \\( -size 29x17 radial-gradient: \\) -alpha off -compose "
     "CopyOpacity -composite -depth 16"},
    {"grey8", "-seed 5 -size 41x13 plasma: -colorspace Gray -depth 8"},
    {"grey16", "-seed 6 -size 41x13 plasma: -colorspace Gray -depth 16"},
    {"bilevel", "-seed 7 -size 45x19 plasma: -monochrome -depth 1"},
    // Raw data beyond one row buffer: converted in place from the mapped file.
    {"rgba8-large",
     "-seed 8 -size 301x80 plasma: \\( -size 301x80 gradient: \\) -alpha off -compose "
     "CopyOpacity -composite -depth 8"},
    {"rgb16-large", "-seed 9 -size 203x90 plasma: -depth 16"},
};

// Re-encodings by tiffcp: byte order, strip layout and tiles.
const char* const kVariants[][2] = {
    {"", ""},  // as ImageMagick wrote it: little-endian, one strip
    {"mm", "-B"},
    {"strips", "-L -r 4"},
    {"mm-strips", "-B -r 5"},
    {"tiles", "-t -w 32 -l 16"},
    {"mm-tiles", "-B -t -w 16 -l 48"},
};

// Decodes the file with libtiff first, then loads it with our reader and compares size, pixels,
// flags and alpha. A failed ASSERT leaves only this helper, so the caller's loop goes on to the
// next file. The caller passes the TiffFile in so that it can look at fields such as stripCount
// afterwards.
void ExpectLoadsAsLibtiffDecodes(const std::string& path, TiffFile& tiff) {
  SCOPED_TRACE(path);
  const libtiff_reference::Decoded want = libtiff_reference::Decode(path);
  ASSERT_TRUE(want.ok);
  Image image;
  tiff.LoadTiff(path.c_str(), image);
  EXPECT_EQ(tiff.loaded, 1);
  ASSERT_EQ(image.width, static_cast<int32_t>(want.width));
  ASSERT_EQ(image.height, static_cast<int32_t>(want.height));
  ASSERT_NE(image.pixels, nullptr);
  // Compares 3 bytes per pixel with no padding between rows, so 37x23 gives 2553 bytes. 16-bit
  // sources go through the same comparison, so the reader has to reduce them to 8 bits exactly as
  // the reference does.
  EXPECT_EQ(Bytes(image.pixels, image.pixels + 3 * want.width * want.height), want.rgb);
  // Alpha is a separate plane of one byte per pixel. The flags are compared as a whole, so a file
  // without extra samples must not come back with IMAGE_ALPHA set.
  if (want.extra > 0) {
    EXPECT_EQ(image.flags, IMAGE_24 | IMAGE_ALPHA);
    ASSERT_NE(image.alpha, nullptr);
    EXPECT_EQ(Bytes(image.alpha, image.alpha + want.width * want.height), want.alpha);
  } else {
    EXPECT_EQ(image.flags, IMAGE_24);
  }
}

TEST_F(TiffToolsTest, LoadsWhatLibtiffDecodes) {
  for (const auto& source : kSources) {
    const std::string base = source[0];
    Shell("convert " + std::string(source[1]) + " -compress none " + base + ".tif");
    // Only a copy gets its photometric tag (262) changed, because bilevel.tif is still the tiffcp
    // source for the variants below.
    if (base == "bilevel") {
      // The same bits read as WhiteIsZero.
      Shell("cp bilevel.tif bilevel0.tif && tiffset -s 262 0 bilevel0.tif");
      TiffFile tiff;
      ExpectLoadsAsLibtiffDecodes("bilevel0.tif", tiff);
    }
    for (const auto& variant : kVariants) {
      std::string path = base + ".tif";
      // The empty variant name stands for the file as convert wrote it, so tiffcp is skipped and
      // the base file itself is loaded.
      if (*variant[0] != '\0') {
        path = base + "-" + variant[0] + ".tif";
        // With -c none all variants stay uncompressed, so only byte order and layout differ, as in
        // rgb8-mm-strips.tif.
        Shell(std::string("tiffcp -c none ") + variant[1] + " " + base + ".tif " + path);
      }
      // A new TiffFile for each variant keeps loaded and stripCount of the previous file from
      // satisfying the checks.
      TiffFile tiff;
      ExpectLoadsAsLibtiffDecodes(path, tiff);
      // Matches both "strips" and "mm-strips" and proves that several strips were really read. The
      // lowest source has 13 rows, which still makes 4 strips at 4 rows each and 3 strips at 5.
      if (std::string(variant[0]).find("strips") != std::string::npos) {
        EXPECT_GT(tiff.stripCount, 1) << path;
      }
    }
  }
}

// The raw bytes of every strip of a file, as stored.
std::vector<Bytes> RawStrips(const std::string& path) {
  std::vector<Bytes> strips;
  TIFF* tif = TIFFOpen(path.c_str(), "r");
  // Failures show only as a short or empty result, so callers have to check the number of strips
  // before they index it.
  if (tif == nullptr) return strips;
  for (tstrip_t s = 0; s < TIFFNumberOfStrips(tif); ++s) {
    // The raw size is the stored, possibly compressed, length of the strip and not its decoded
    // length.
    Bytes strip(TIFFRawStripSize(tif, s));
    if (TIFFReadRawStrip(tif, s, strip.data(), static_cast<tmsize_t>(strip.size())) < 0) break;
    strips.push_back(strip);
  }
  TIFFClose(tif);
  return strips;
}

// Checks both directions: our decoder on strips packed by libtiff's tool, then libtiff's decoder
// on strips packed by ours. The uncompressed file with the same strip layout supplies the expected
// bytes for both.
TEST_F(TiffToolsTest, PackBitsAgreesWithLibtiff) {
  Shell("convert -seed 8 -size 61x9 plasma: -depth 8 -compress none rgb.tif");
  Shell("convert -seed 9 -size 200x9 plasma: -monochrome -depth 1 -compress none bw.tif");
  for (const std::string base : {"rgb", "bw"}) {
    SCOPED_TRACE(base);
    Shell("tiffcp -c packbits -r 3 " + base + ".tif " + base + "-pb.tif");
    Shell("tiffcp -c none -r 3 " + base + ".tif " + base + "-raw.tif");
    const std::vector<Bytes> packed = RawStrips(base + "-pb.tif");
    const std::vector<Bytes> plain = RawStrips(base + "-raw.tif");
    // 9 rows at 3 rows per strip give 3 strips. The loops below use one index for both lists, so
    // the counts must agree.
    ASSERT_EQ(packed.size(), 3u);
    ASSERT_EQ(plain.size(), 3u);
    for (size_t s = 0; s < plain.size(); ++s) {
      Bytes out(plain[s].size());
      // The return value must equal the whole output size, so a decode that stops short fails even
      // if the bytes it wrote are right.
      EXPECT_EQ(PackBitsDecode(packed[s].data(), out.data(), static_cast<int>(packed[s].size()),
                               static_cast<int>(out.size())),
                static_cast<int>(out.size()));
      EXPECT_EQ(out, plain[s]) << "strip " << s;
    }

    // Our encoding of the same strips, stored by libtiff as compression
    // 32773, decodes with libtiff to the plain bytes.
    TIFF* in = TIFFOpen((base + "-raw.tif").c_str(), "r");
    TIFF* out = TIFFOpen((base + "-ours.tif").c_str(), "w");
    ASSERT_NE(in, nullptr);
    ASSERT_NE(out, nullptr);
    uint32_t width = 0, height = 0, rows = 0;
    uint16_t bits = 0, samples = 0, photometric = 0;
    TIFFGetField(in, TIFFTAG_IMAGEWIDTH, &width);
    TIFFGetField(in, TIFFTAG_IMAGELENGTH, &height);
    TIFFGetField(in, TIFFTAG_ROWSPERSTRIP, &rows);
    // The Defaulted getter fills in the standard's default when a file leaves the tag out, which a
    // plain TIFFGetField would not.
    TIFFGetFieldDefaulted(in, TIFFTAG_BITSPERSAMPLE, &bits);
    TIFFGetFieldDefaulted(in, TIFFTAG_SAMPLESPERPIXEL, &samples);
    TIFFGetField(in, TIFFTAG_PHOTOMETRIC, &photometric);
    TIFFClose(in);
    // The layout tags have to be set before the first strip is written, since libtiff works out
    // the number of strips from them.
    TIFFSetField(out, TIFFTAG_IMAGEWIDTH, width);
    TIFFSetField(out, TIFFTAG_IMAGELENGTH, height);
    TIFFSetField(out, TIFFTAG_ROWSPERSTRIP, rows);
    TIFFSetField(out, TIFFTAG_BITSPERSAMPLE, bits);
    TIFFSetField(out, TIFFTAG_SAMPLESPERPIXEL, samples);
    TIFFSetField(out, TIFFTAG_PHOTOMETRIC, photometric);
    TIFFSetField(out, TIFFTAG_PLANARCONFIG, PLANARCONFIG_CONTIG);
    // This only labels the data: TIFFWriteRawStrip below stores the bytes as given and does not
    // run libtiff's own encoder.
    TIFFSetField(out, TIFFTAG_COMPRESSION, COMPRESSION_PACKBITS);
    for (size_t s = 0; s < plain.size(); ++s) {
      // PackBits can make data that does not repeat longer than its input, so the buffer is sized
      // by the bound and only the n bytes produced are written.
      Bytes encoded(PackBitsEncodeBound(static_cast<int>(plain[s].size())));
      const int n =
          PackBitsEncode(plain[s].data(), encoded.data(), static_cast<int>(plain[s].size()));
      ASSERT_EQ(TIFFWriteRawStrip(out, static_cast<tstrip_t>(s), encoded.data(), n), n);
    }
    // Closing writes the directory, so it has to come before the file is opened again for reading.
    TIFFClose(out);
    TIFF* back = TIFFOpen((base + "-ours.tif").c_str(), "r");
    ASSERT_NE(back, nullptr);
    for (size_t s = 0; s < plain.size(); ++s) {
      Bytes decoded(plain[s].size());
      // Unlike the raw read in RawStrips, this call runs libtiff's PackBits decoder on our bytes.
      EXPECT_EQ(TIFFReadEncodedStrip(back, static_cast<tstrip_t>(s), decoded.data(),
                                     static_cast<tmsize_t>(decoded.size())),
                static_cast<tmsize_t>(decoded.size()));
      EXPECT_EQ(decoded, plain[s]) << "strip " << s;
    }
    TIFFClose(back);
  }
}

}  // namespace
