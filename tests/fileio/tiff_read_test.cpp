/*
 * Checks what loading a TIFF file does to an image, to the loader's own fields, to standard output
 * and to the message boxes. Most tests describe a file as a FileLayout, often change one of its
 * fields, build the bytes and pass them to the fixture's Load, which goes through a real file on
 * disk. The fixture's image and loader live for a whole test, so a later load starts from what the
 * earlier one left. The refusal tests use this: they put a marked 1x1 image in place first and
 * then check that it survived.
 */
#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "fileio/tiff.h"
#include "tests/fileio/tiff_builder.h"
#include "tests/fileio/tiff_support.h"

namespace {

using testing_support::WriteFile;
using tiff_builder::Build;
using tiff_builder::Field;
using tiff_builder::FileLayout;
using Bytes = std::vector<uint8_t>;

// Each test gets a fresh fixture, but within a test the image, the loader and the count of message
// boxes carry over from one load to the next.
class TiffReadTest : public tiff_support::TiffTest {
 protected:
  // Writes the file and loads it; returns what went to standard output.
  std::string Load(const std::string& bytes) {
    // The file stays on disk after the call, so a test can load "in.tif" again by another route
    // without writing it a second time.
    WriteFile("in.tif", bytes);
    ::testing::internal::CaptureStdout();
    tiff.LoadTiff("in.tif", image);
    return ::testing::internal::GetCapturedStdout();
  }
  // A copy with its length, so that a comparison also fails on a plane of the wrong size; an image
  // without a plane gives an empty vector.
  Bytes Pixels() const {
    return image.pixels ? Bytes(image.pixels, image.pixels + image.pixelBytes) : Bytes();
  }
  Bytes Alpha() const {
    return image.alpha ? Bytes(image.alpha, image.alpha + image.alphaBytes) : Bytes();
  }
  Image image;
  TiffFile tiff;
};

// Builds the string from a range, not from a C string, so zero bytes in the sample data are kept.
std::string Str(std::initializer_list<uint8_t> bytes) {
  return std::string(bytes.begin(), bytes.end());
}

TEST_F(TiffReadTest, LoadsRgbAndRgbaInEitherByteOrder) {
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    EXPECT_EQ(Load(Build(tiff_builder::Image(big, 2, 2, 8, 3,
                                             Str({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12})))),
              "");
    EXPECT_EQ(tiff.loaded, 1);
    EXPECT_EQ(tiff.format, IMAGE_24);
    EXPECT_EQ(image.flags, IMAGE_24);
    // The length of a row in the file: 2 pixels of 3 one-byte samples. With the alpha sample below
    // it becomes 8, although the colour plane in memory still has 6 bytes a row.
    EXPECT_EQ(tiff.rowLength, 6);
    EXPECT_EQ(tiff.mode, TIFF_RGB);
    EXPECT_EQ(image.width, 2);
    EXPECT_EQ(image.height, 2);
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    // The fourth sample of each pixel goes to the alpha plane and the other three close up: 1, 2,
    // 3, 200 gives the colour 1, 2, 3 and the alpha 200.
    EXPECT_EQ(Load(Build(tiff_builder::Image(
                  big, 2, 2, 8, 4, Str({1, 2, 3, 200, 4, 5, 6, 0, 7, 8, 9, 255, 10, 11, 12, 9}), 0,
                  true))),
              "");
    EXPECT_EQ(tiff.format, IMAGE_24 | IMAGE_ALPHA);
    EXPECT_EQ(image.flags, IMAGE_24 | IMAGE_ALPHA);
    EXPECT_EQ(tiff.rowLength, 8);
    EXPECT_EQ(tiff.alphaBits, 8);
    EXPECT_EQ(Pixels(), (Bytes{1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12}));
    EXPECT_EQ(Alpha(), (Bytes{200, 0, 255, 9}));
  }
  // Loaded again at the same size and format, the image keeps its planes and
  // holds the new pixels.
  const uint8_t* planes = image.pixels;
  // The last turn of the loop left a 2x2 image with alpha, so nothing about the planes has to
  // change. The 16 bytes split into 12 of colour and 4 of alpha.
  Load(Build(tiff_builder::Image(false, 2, 2, 8, 4, std::string(16, '\x33'), 0, true)));
  EXPECT_EQ(image.pixels, planes);
  EXPECT_EQ(Pixels(), Bytes(12, 0x33));
  EXPECT_EQ(Alpha(), Bytes(4, 0x33));
  // The same TiffFile loads a file without ExtraSamples afterwards: cleared.
  Load(Build(tiff_builder::Image(false, 1, 1, 8, 3, Str({1, 2, 3}))));
  EXPECT_EQ(tiff.extraSamples, 0);
  EXPECT_EQ(image.flags, IMAGE_24);
}

TEST_F(TiffReadTest, DeepSamplesGiveTheirMostSignificantByte) {
  using tiff_builder::Put16;
  using tiff_builder::Put32;
  for (bool big : {false, true}) {
    SCOPED_TRACE(big ? "MM" : "II");
    std::string s16, s32, g16;
    // Put16 stores 0x12AB as 12 AB in an MM file and as AB 12 in an II file; both must give 0x12.
    // A reader that took the first byte whatever the order would fail on the II file.
    for (uint32_t v : {0x12ABu, 0x34CDu, 0x56EFu, 0x7801u}) Put16(s16, big, v);
    for (uint32_t v : {0x12345678u, 0x9ABCDEF0u, 0x0FEDCBA9u}) Put32(s32, big, v);
    // The two samples differ in which byte is set, so taking the low byte would swap white and
    // black.
    for (uint32_t v : {0xFF00u, 0x00FFu}) Put16(g16, big, v);

    Load(Build(tiff_builder::Image(big, 1, 1, 16, 4, s16, 0, true)));
    EXPECT_EQ(Pixels(), (Bytes{0x12, 0x34, 0x56}));
    EXPECT_EQ(Alpha(), (Bytes{0x78}));
    Load(Build(tiff_builder::Image(big, 1, 1, 32, 3, s32)));
    EXPECT_EQ(Pixels(), (Bytes{0x12, 0x9A, 0x0F}));
    Load(Build(tiff_builder::Image(big, 2, 1, 16, 1, g16)));
    EXPECT_EQ(tiff.mode, TIFF_GREY);
    EXPECT_EQ(Pixels(), (Bytes{0xFF, 0xFF, 0xFF, 0, 0, 0}));
  }
}

TEST_F(TiffReadTest, EachStripLandsAtItsRows) {
  std::string pixels;
  // Each row holds ten times its own number, so a strip put at the wrong row shows up in the
  // values.
  for (int i = 0; i < 10; ++i) pixels += static_cast<char>(10 * i);
  for (bool big : {false, true}) {
    Load(Build(tiff_builder::Image(big, 1, 10, 8, 1, pixels, 4)));
    // Ten rows at 4 a strip make strips of 4, 4 and 2 rows; the short last one must not be read as
    // a full strip.
    EXPECT_EQ(tiff.stripCount, 3);
    // The loop below indexes the plane up to row 9, so a wrong height has to end the test here.
    ASSERT_EQ(image.height, 10);
    for (int y = 0; y < 10; ++y) EXPECT_EQ(image.pixels[3 * y], 10 * y) << y;
  }
  // A RowsPerStrip of the height or more, up to 2^32 - 1, is one strip.
  FileLayout layout = tiff_builder::Image(false, 1, 10, 8, 1, pixels);
  // Inserted before the last entry, 279, to keep the tags in ascending order. The value also tests
  // the strip count: rounding up in 32 bits, 10 + 4294967295 - 1 wraps to 8, which divides to 0
  // strips instead of 1.
  layout.fields.insert(layout.fields.end() - 1, Field{278, 4, 1, 0xFFFFFFFFu});
  Load(Build(layout));
  EXPECT_EQ(tiff.stripCount, 1);
  EXPECT_EQ(image.pixels[27], 90);
}

TEST_F(TiffReadTest, BilevelFollowsThePhotometricValue) {
  for (uint32_t photometric : {0u, 1u}) {
    // The bits are 10100000 01, then six bits of padding, because ten 1-bit pixels take two whole
    // bytes. The last two pixels come from the second byte, so the test also covers the step
    // between bytes.
    FileLayout layout = tiff_builder::Image(false, 10, 1, 1, 1, Str({0xA0, 0x40}));
    // Fields are edited by position. Image always begins with tags 256, 257, 258, 259, 262, 273
    // and 277 in that order, so index 3 is Compression, 4 is PhotometricInterpretation and 5 is
    // StripOffsets; a change to that order breaks these tests.
    layout.fields[4].value = photometric;
    Load(Build(layout));
    EXPECT_EQ(tiff.mode, TIFF_BILEVEL);
    EXPECT_EQ(tiff.rowLength, 2);
    Bytes grey;
    // Grey is stored as three equal bytes a pixel, so every third byte is enough.
    for (int x = 0; x < 10; ++x) grey.push_back(image.pixels[3 * x]);
    if (photometric == 0) {  // WhiteIsZero: set bits are black
      EXPECT_EQ(grey, (Bytes{0, 255, 0, 255, 255, 255, 255, 255, 255, 0}));
    } else {
      EXPECT_EQ(grey, (Bytes{255, 0, 255, 0, 0, 0, 0, 0, 0, 255}));
    }
  }
}

TEST_F(TiffReadTest, OldStyleLzwIsRefusedWithOneBoxHoweverManyEntries) {
  // The clear code 256 least significant bit first: 00 01.
  FileLayout layout = tiff_builder::Image(false, 1, 1, 8, 3, Str({0x00, 0x01, 0x00}));
  layout.fields[3].value = 5;
  // With the entry already there, 51 entries ask for LZW; a box shown for each entry would give 51
  // instead of one.
  for (int i = 0; i < 50; ++i) layout.fields.push_back(Field{259, 3, 1, 5});
  image.Create(1, 1, IMAGE_24);
  // A mark that a refused load must leave in place; it is checked at the end.
  image.pixels[0] = 42;
  EXPECT_EQ(Load(Build(layout)), "Load:Tiff: LZW compression of this old form is not supported.\n");
  ASSERT_EQ(Boxes(), 1u);
  const auto& box = platform::sim::MessageBoxes()[0];
  EXPECT_EQ(box.text,
            "TIF Load Error: LZW Compression not supported.\n\nZorvo does not support LZW "
            "compressed TIF images. Save your TIF image again and be sure that the LZW "
            "compression option is turned off.\n");
  EXPECT_EQ(box.caption, "Zorvo Error");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type, platform::MB_OK);
  EXPECT_EQ(tiff.loaded, 0);
  EXPECT_EQ(tiff.reported, 1);
  EXPECT_EQ(image.pixels[0], 42);
}

TEST_F(TiffReadTest, PackBitsStripsAreDecoded) {
  // A run of 128 where the strip needs 3 bytes: the rest is dropped.
  FileLayout layout = tiff_builder::Image(false, 1, 1, 8, 3, Str({0x81, 0x07, 0x00}));
  layout.fields[3].value = 32773;
  EXPECT_EQ(Load(Build(layout)), "");
  EXPECT_EQ(Boxes(), 0u);
  EXPECT_EQ(Pixels(), (Bytes{7, 7, 7}));
  EXPECT_EQ(tiff.loaded, 1);
  // Two rows in one strip, one packet each.
  layout = tiff_builder::Image(false, 1, 2, 8, 3, Str({0xFE, 0x05, 0x02, 1, 2, 3}));
  layout.fields[3].value = 32773;
  EXPECT_EQ(Load(Build(layout)), "");
  EXPECT_EQ(Pixels(), (Bytes{5, 5, 5, 1, 2, 3}));
}

TEST_F(TiffReadTest, ASecondDirectoryIsAWarningOnly) {
  FileLayout layout = tiff_builder::Image(false, 1, 1, 8, 3, Str({1, 2, 3}));
  // A next-directory offset other than 0 brings the warning. Offset 8 holds the BitsPerSample
  // array and not a directory, so following it would read sample widths as entries.
  layout.next = 8;
  EXPECT_EQ(Load(Build(layout)),
            "Load:Tiff: (Warning only) File contains multiple tiff images - reading only first.\n");
  EXPECT_EQ(Pixels(), (Bytes{1, 2, 3}));
  EXPECT_EQ(tiff.loaded, 1);
}

TEST_F(TiffReadTest, MissingFileShowsTheNotFoundBox) {
  image.Create(1, 1, IMAGE_24);
  tiff.LoadTiff("nowhere/dot.tif", image);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(platform::sim::MessageBoxes()[0].text,
            ".TIF File Not Found: nowhere/dot.tif\n\nMake sure paths and names of TIF images are "
            "correct. If you started the game outside of Visual C++, make sure the executable is "
            "in the correct location to find images.");
  EXPECT_EQ(platform::sim::MessageBoxes()[0].caption, "Zorvo Error");
  EXPECT_EQ(tiff.loaded, 0);
  EXPECT_EQ(image.width, 1);
  EXPECT_NE(
      testing_support::ReadFile("debug.txt").find("File::Open: File does not exist for read.\n"),
      std::string::npos);

  // Load leaves the image as it was: not prepared.
  tiff.Load("nowhere/dot.tif", image, DRAW_MASKED);
  // The count runs over the whole test: one box from LoadTiff above and one from this call.
  EXPECT_EQ(Boxes(), 2u);
  EXPECT_EQ(image.flags, IMAGE_24);
  EXPECT_EQ(image.purpose, 0);
}

TEST_F(TiffReadTest, AFileThatCannotBeReadHasItsOwnBox) {
  // A folder can be opened by name but not read, even by root.
  ASSERT_EQ(std::system("mkdir folder.tif"), 0);
  image.Create(1, 1, IMAGE_24);
  // Set by hand, so that the 0 expected afterwards can only come from the failed load and not from
  // the starting value.
  tiff.loaded = 1;
  tiff.LoadTiff("folder.tif", image);
  EXPECT_EQ(tiff.loaded, 0);
  ASSERT_EQ(Boxes(), 1u);
  EXPECT_EQ(platform::sim::MessageBoxes()[0].text,
            ".TIF File Cannot Be Read: folder.tif\n\nMake sure the TIF image is a file and "
            "that the game is allowed to read it.");
  EXPECT_EQ(platform::sim::MessageBoxes()[0].caption, "Zorvo Error");
  EXPECT_EQ(image.width, 1);
}

TEST_F(TiffReadTest, AFileWithoutReadPermissionHasTheCannotBeReadBox) {
  WriteFile("locked.tif", Build(tiff_builder::Image(false, 1, 1, 8, 3, Str({1, 2, 3}))));
  ASSERT_EQ(std::system("chmod 000 locked.tif"), 0);
  if (geteuid() == 0) GTEST_SKIP() << "running as root: permission bits do not stop reads";
  tiff.LoadTiff("locked.tif", image);
  ASSERT_EQ(Boxes(), 1u);
  // Searching backwards from position 0 can match only at the start, so this compares the
  // beginning of the text and leaves the rest open.
  EXPECT_EQ(platform::sim::MessageBoxes()[0].text.rfind(".TIF File Cannot Be Read: locked.tif", 0),
            0u);
  EXPECT_EQ(tiff.loaded, 0);
}

TEST_F(TiffReadTest, LoadPreparesForThePurpose) {
  // One opaque white pixel and one black pixel with alpha 0. Loading for DRAW_MASKED must turn
  // them into 16-bit pixels and drop the alpha plane, leaving the transparency in the pixels
  // themselves.
  WriteFile("dot.tif", Build(tiff_builder::Image(false, 2, 1, 8, 4,
                                                 Str({255, 255, 255, 255, 0, 0, 0, 0}), 0, true)));
  tiff.Load("dot.tif", image, DRAW_MASKED);
  EXPECT_EQ(tiff.loaded, 1);
  EXPECT_EQ(image.flags, IMAGE_16 | IMAGE_MASKED);
  EXPECT_EQ(image.alpha, nullptr);
  EXPECT_EQ(image.purpose, DRAW_MASKED);
  EXPECT_EQ(reinterpret_cast<uint16_t*>(image.pixels)[1], 0);  // transparent
}

TEST_F(TiffReadTest, PackedGreyRepeatsItsBits) {
  // 4-bit 5 and 10 give 0x55 and 0xAA; 2-bit 0 to 3 give 0, 85, 170, 255.
  EXPECT_EQ(Load(Build(tiff_builder::Image(false, 2, 1, 4, 1, Str({0x5A})))), "");
  EXPECT_EQ(tiff.mode, TIFF_GREY);
  EXPECT_EQ(Pixels(), (Bytes{0x55, 0x55, 0x55, 0xAA, 0xAA, 0xAA}));
  // 0x1B is 00 01 10 11, the values 0 to 3 from the high bits down, and each is multiplied by 85.
  // The fifth pixel is the top two bits of 0xC0, in the second byte of the row.
  EXPECT_EQ(Load(Build(tiff_builder::Image(false, 5, 1, 2, 1, Str({0x1B, 0xC0})))), "");
  Bytes grey;
  for (int x = 0; x < 5; ++x) grey.push_back(image.pixels[3 * x]);
  EXPECT_EQ(grey, (Bytes{0, 85, 170, 255, 255}));
}

TEST_F(TiffReadTest, PaletteIndicesTakeTheirColourMapEntry) {
  for (bool eightBit : {false, true}) {
    SCOPED_TRACE(eightBit ? "8-bit map" : "16-bit map");
    // 1-bit indices 1, 0, 1; a map of red, green, blue pairs.
    FileLayout layout = tiff_builder::Image(false, 3, 1, 1, 1, Str({0xA0}));
    layout.fields[4].value = 3;
    // 257 puts the same byte in both halves of a 16-bit entry: 200 * 257 is 0xC8C8, whose high
    // byte is 200. With a scale of 1 every entry is below 256, and taking the high byte would turn
    // the whole picture black.
    const uint32_t scale = eightBit ? 1 : 257;
    layout.blocks.push_back(tiff_builder::Shorts(
        false, {10 * scale, 200 * scale, 20 * scale, 100 * scale, 30 * scale, 0}));
    // Two entries for each of three colours, stored as all reds, then all greens, then all blues.
    // Index 1 therefore takes the second value of each pair: 200, 100, 0.
    layout.fields.push_back(Field{320, 3, 6, 0, static_cast<int>(layout.blocks.size()) - 1});
    EXPECT_EQ(Load(Build(layout)), "");
    EXPECT_EQ(tiff.mode, TIFF_PALETTE);
    EXPECT_EQ(Pixels(), (Bytes{200, 100, 0, 10, 20, 30, 200, 100, 0}));
  }
}

TEST_F(TiffReadTest, ReadingNeverEndsTheProcess) {
  const std::string good = Build(tiff_builder::Image(true, 1, 1, 8, 3, Str({1, 2, 3})));
  // Any mark other than "II" means big-endian; the version then decides.
  std::string other = good;
  other[0] = 'X';
  other[1] = 'Y';
  EXPECT_EQ(Load(other), "");
  EXPECT_EQ(Pixels(), (Bytes{1, 2, 3}));

  std::string wrongOrder = good;
  wrongOrder[0] = wrongOrder[1] = 'I';  // 00 2A read little-endian is 10752
  FileLayout fiveSamples = tiff_builder::Image(false, 1, 1, 8, 3, Str({1, 2, 3}));
  // BitsPerSample now claims five values while the samples per pixel stay at 3. The ten bytes it
  // covers, 8 to 17, still lie inside the file, so the refusal must come from the mode and not
  // from a bounds check.
  fiveSamples.fields[2].count = 5;
  FileLayout palette = tiff_builder::Image(false, 1, 1, 8, 1, Str({5}));
  palette.fields[4].value = 3;
  // The BigTIFF header is given with its length, because a string made from the bare literal would
  // end at its first zero byte.
  const struct {
    std::string bytes;
    const char* message;
  } cases[] = {
      {wrongOrder, "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
      {"GIF89a", "Load:Tiff: File is corrupted, or is not a .TIFF file.\n"},
      {std::string("II\x2b\x00\x08\x00\x00\x00\x10\x00\x00\x00", 12),
       "Load:Tiff: BigTIFF files are not supported.\n"},
      {Build(fiveSamples), "Load:Tiff: Unknown TIFF mode.\n"},
      {Build(palette), "Load:Tiff: The palette image has no colour map of its size.\n"},
  };
  // With the default exit handler: a refusal that ended the process would
  // end this test.
  fileio::SetExitHandler(nullptr);
  for (const auto& c : cases) {
    SCOPED_TRACE(c.message);
    image.Create(1, 1, IMAGE_24);
    image.pixels[0] = 42;
    tiff.loaded = 1;
    EXPECT_EQ(Load(c.bytes), c.message);
    // The loader keeps the line it printed, newline included.
    EXPECT_EQ(tiff.refusal, std::string(c.message));
    EXPECT_EQ(tiff.loaded, 0);
    EXPECT_EQ(image.pixels[0], 42);
    // Load refuses the same way and does not prepare the image.
    ::testing::internal::CaptureStdout();
    tiff.Load("in.tif", image, DRAW_MASKED);
    EXPECT_EQ(::testing::internal::GetCapturedStdout(), c.message);
    EXPECT_EQ(image.flags, IMAGE_24);
    EXPECT_EQ(image.pixels[0], 42);
  }
  // These refusals only print their line; the whole test must pass without a box.
  EXPECT_EQ(Boxes(), 0u);
}

TEST_F(TiffReadTest, UntrustworthyFilesAreRefusedAndLeaveTheImage) {
  const std::string rgb = Str({1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12});
  const std::string good = Build(tiff_builder::Image(false, 2, 2, 8, 3, rgb));

  // The layout is taken by value, so the shared ones stay intact. Build prefers a table or a block
  // over the plain value, so both have to be cleared for the new value to reach the file.
  auto with = [](FileLayout layout, size_t field, uint32_t value) {
    layout.fields[field].value = value;
    layout.fields[field].block = -1;
    layout.fields[field].table.clear();
    return Build(layout);
  };
  const FileLayout base = tiff_builder::Image(false, 2, 2, 8, 3, rgb);
  const FileLayout grey = tiff_builder::Image(false, 2, 2, 8, 1, Str({1, 2, 3, 4}));
  const FileLayout strips = tiff_builder::Image(false, 1, 4, 8, 1, Str({1, 2, 3, 4}), 2);
  FileLayout rowsZero = grey;
  rowsZero.fields.insert(rowsZero.fields.end() - 1, Field{278, 4, 1, 0});
  FileLayout mixed = tiff_builder::Image(false, 2, 1, 16, 3, std::string(12, 'x'));
  // The widths now add up to 32 bits a pixel, where three samples of 16 bits take 48.
  mixed.blocks[0] = tiff_builder::Shorts(false, {16, 8, 8});
  std::string pastEnd = good;
  const size_t directory = static_cast<uint8_t>(good[4]) | static_cast<uint8_t>(good[5]) << 8;
  // The directory is at byte 26 and the file has 128 bytes. Nine entries instead of eight would
  // need 26 + 2 + 9 * 12 = 136.
  pastEnd[directory] = static_cast<char>(pastEnd[directory] + 1);  // one entry more than there is

  // Several values sit just past a limit. The bilevel row of 65544 pixels takes 8193 bytes, and
  // the strip cut short begins 11 bytes before the end of the file although it needs 12.
  const struct {
    const char* name;
    std::string bytes;
    const char* message;
  } cases[] = {
      {"directory outside", std::string("II\x2a\x00\xff\xff\x00\x00", 8),
       "Load:Tiff: Directory lies outside the file.\n"},
      {"entries past the end", pastEnd,
       "Load:Tiff: Directory entries run past the end of the file.\n"},
      {"cut header", good.substr(0, 6), "Load:Tiff: File ended early; the image is incomplete.\n"},
      {"empty", "", "Load:Tiff: File ended early; the image is incomplete.\n"},
      {"no version", "II\x2a", "Load:Tiff: File ended early; the image is incomplete.\n"},
      {"RowsPerStrip 0", Build(rowsZero), "Load:Tiff: RowsPerStrip of 0 is not valid.\n"},
      {"no width", with(base, 0, 0), "Load:Tiff: Image size is not valid.\n"},
      {"no height, one strip", with(base, 1, 0), "Load:Tiff: Image size is not valid.\n"},
      {"negative height", with(base, 1, 0x80000000u), "Load:Tiff: Image size is not valid.\n"},
      {"row too long", with(base, 0, 30000), "Load:Tiff: Rows are longer than the row buffer.\n"},
      {"bilevel row too long", with(tiff_builder::Image(false, 8, 1, 1, 1, Str({1})), 0, 65544),
       "Load:Tiff: Rows are longer than the row buffer.\n"},
      {"huge height", with(grey, 1, 0x7FFFFFFF),
       "Load:Tiff: Image data is larger than the file.\n"},
      {"shared strips",
       [&] {
         // Two strips of 500 rows read from the same 500 bytes.
         FileLayout s = tiff_builder::Image(false, 1, 1000, 8, 1, std::string(1000, 'x'), 500);
         // Both strips point at block 0. Each lies inside the file when checked alone, so only the
         // total of 1000 bytes can give the reuse away.
         s.fields[5].table = {0, 0};
         // Without the second block the file has 630 bytes, fewer than the 1000 the image needs;
         // with it the file would be large enough and the case would test nothing.
         s.blocks[1].clear();
         return Build(s);
       }(),
       "Load:Tiff: Image data is larger than the file.\n"},
      {"no sample bits", with(grey, 2, 0), "Load:Tiff: Samples of 0 bits are not valid.\n"},
      {"strip outside", with(base, 5, 0xFFFFFFF0u), "Load:Tiff: Strip lies outside the file.\n"},
      {"strip cut short", with(base, 5, static_cast<uint32_t>(good.size() - 11)),
       "Load:Tiff: Strip lies outside the file.\n"},
      {"strip table outside", with(strips, 5, 0x7FFFFFF0u),
       "Load:Tiff: Strip offsets lie outside the file.\n"},
      {"strip in table outside",
       [&] {
         // The table follows the two 2-byte strips; its second offset becomes absurd.
         std::string bytes = Build(strips);
         // The table begins at byte 12, and its byte 7 is the high byte of the second
         // little-endian offset, which goes from 10 to 0x7F00000A.
         bytes[8 + 2 + 2 + 7] = 0x7F;
         return bytes;
       }(),
       "Load:Tiff: Strip lies outside the file.\n"},
      {"widths outside", with(base, 2, 0xFFFFFF00u),
       "Load:Tiff: BitsPerSample values lie outside the file.\n"},
      {"widths do not fit", Build(mixed), "Load:Tiff: Sample widths do not fit the row length.\n"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    image.Create(1, 1, IMAGE_24);
    image.pixels[0] = 42;
    tiff.loaded = 0;
    EXPECT_EQ(Load(c.bytes), c.message);
    EXPECT_EQ(tiff.loaded, 0);
    EXPECT_EQ(image.width, 1);
    EXPECT_EQ(image.height, 1);
    // Ends the test before the next line reads through the pointer, in case a refusal freed the
    // plane.
    ASSERT_NE(image.pixels, nullptr);
    EXPECT_EQ(image.pixels[0], 42);
  }
}

}  // namespace
