/*
 * Saves pictures through TiffFile and checks the bytes on disk, the messages printed and the exit
 * status. A test sets mode and bitsPerPixel on the fixture's TiffFile and then calls Save, which
 * captures stdout and turns the exception of the exit hook into a status. Results are held against
 * a layout built by hand, libtiff's decoding or plain file sizes. The later tests cover fatal
 * modes, refused images, failing writes and names that cannot be opened.
 */
#include <gtest/gtest.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <tiffio.h>

#include <csignal>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

#include "fileio/tiff.h"
#include "tests/fileio/libtiff_reference.h"
#include "tests/fileio/tiff_builder.h"
#include "tests/fileio/tiff_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::WriteFile;
using tiff_builder::Put16;
using tiff_builder::Put32;
using tiff_support::Exited;
using Bytes = std::vector<uint8_t>;

class TiffWriteTest : public tiff_support::TiffTest {
 protected:
  // An IMAGE_24 image of seeded random pixels.
  void Fill(Image& image, int32_t width, int32_t height, uint32_t seed) {
    image.Create(width, height, IMAGE_24);
    testing_support::SeededRandom random(seed);
    for (size_t i = 0; i < image.pixelBytes; ++i)
      image.pixels[i] = static_cast<uint8_t>(random.Int(0, 255));
  }
  // Saves with the hook installed; the exit status, or 0 when none.
  int Save(const char* name, Image& image, std::string* out = nullptr) {
    ::testing::internal::CaptureStdout();
    // Stays 0 both for a successful save and for a refusal that merely returns, so tests have to
    // tell these apart by the printed text or by tiff.loaded.
    int status = 0;
    try {
      tiff.SaveTiff(name, image);
    } catch (const Exited& e) {
      status = e.status;
    }
    // Reached on the normal path and after the catch alike. GoogleTest allows one stdout capture
    // at a time, so a capture left open would break the next Save.
    std::string printed = ::testing::internal::GetCapturedStdout();
    if (out) *out = printed;
    return status;
  }
  // Shared by all saves of one test: mode, bitsPerPixel and loaded carry over from one call to the
  // next.
  TiffFile tiff;
};

// The fixed layout for an RGB image of 8-bit samples.
std::string ExpectedRgbFile(uint32_t width, uint32_t height, const std::string& pixels) {
  std::string f = "II";
  Put16(f, false, 42);
  Put32(f, false, 8);
  Put16(f, false, 14);
  // Each row is tag, type, count and value or offset. The offsets follow from the sizes: 8 header
  // + 2 count + 14 * 12 entries + 4 next offset = 182 for the three sample depths, 188 and 196 for
  // the two resolutions, and 204 for the pixels.
  const uint32_t entries[14][4] = {{254, 4, 1, 0},      {256, 3, 1, width},
                                   {257, 3, 1, height}, {258, 3, 3, 182},
                                   {259, 3, 1, 1},      {262, 3, 1, 2},
                                   {273, 4, 1, 204},    {277, 3, 1, 3},
                                   {278, 3, 1, height}, {279, 4, 1, 3 * width * height},
                                   {282, 5, 1, 188},    {283, 5, 1, 196},
                                   {296, 3, 1, 2},      {297, 3, 2, 0x00010000}};
  for (const auto& e : entries) {
    Put16(f, false, e[0]);
    Put16(f, false, e[1]);
    Put32(f, false, e[2]);
    // A single 16-bit value fills the first two bytes of the four-byte field and the rest is zero.
    // Tag 297 holds two such values, so it goes out as one 32-bit number: 0x00010000 in
    // little-endian order reads as 0, then 1.
    if (e[1] == 3 && e[2] == 1) {
      Put16(f, false, e[3]);
      Put16(f, false, 0);
    } else {
      Put32(f, false, e[3]);
    }
  }
  // A next-directory offset of zero ends the chain, so the file holds one picture.
  Put32(f, false, 0);
  for (int i = 0; i < 3; ++i) Put16(f, false, 8);
  // Two rationals of 1/1, 8 bytes each, fill bytes 188 to 203.
  for (int i = 0; i < 4; ++i) Put32(f, false, 1);
  return f + pixels;
}

TEST_F(TiffWriteTest, WritesTheFixedLayoutByteForByte) {
  Image image(2, 1, IMAGE_24);
  const uint8_t pixels[6] = {255, 0, 0, 0, 0, 255};
  std::memcpy(image.pixels, pixels, 6);
  WriteFile("out.tif", std::string(1000, 'x'));  // longer than the new file
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 8;
  EXPECT_EQ(Save("out.tif", image), 0);
  const std::string file = ReadFile("out.tif");
  ASSERT_EQ(file.size(), 210u);
  // The explicit length 6 is needed because the pixel bytes contain zeros, which would end a C
  // string early.
  EXPECT_EQ(file, ExpectedRgbFile(2, 1, std::string("\xff\x00\x00\x00\x00\xff", 6)));
  EXPECT_EQ(tiff.stripByteCounts, 6);
  EXPECT_EQ(tiff.rowLength, 6);
  EXPECT_EQ(tiff.loaded, 1);
  EXPECT_EQ(tiff.samplesPerPixel, 3);
  EXPECT_EQ(tiff.photometric, 2);

  // Read back by our own reader: the same pixels, no alpha.
  Image back;
  // A second TiffFile does the reading, so nothing the save left in the first one can help it.
  TiffFile reader;
  reader.LoadTiff("out.tif", back);
  EXPECT_EQ(back.flags, IMAGE_24);
  EXPECT_EQ(Bytes(back.pixels, back.pixels + 6), Bytes(pixels, pixels + 6));
}

TEST_F(TiffWriteTest, LibtiffReadsEveryModeWithoutWarnings) {
  const struct {
    int32_t mode;
    int32_t width, height;
  } cases[] = {
      {TIFF_RGB, 37, 11}, {TIFF_RGB, 5000, 2},  // rows longer than 10000 bytes
      {TIFF_GREY, 19, 7}, {TIFF_BILEVEL, 21, 5}, {TIFF_BILEVEL, 16, 3},  // whole bytes
  };
  for (const auto& c : cases) {
    // Packs mode and width into one number for the trace: the last five digits are the width.
    SCOPED_TRACE(c.mode * 100000 + c.width);
    Image image;
    Fill(image, c.width, c.height, 11);
    tiff.mode = c.mode;
    tiff.bitsPerPixel = 8;
    ASSERT_EQ(Save("out.tif", image), 0);
    tiff_support::Shell("tiffinfo -D out.tif > info.txt 2> warnings.txt");
    EXPECT_EQ(ReadFile("warnings.txt"), "");
    const libtiff_reference::Decoded d = libtiff_reference::Decode("out.tif");
    ASSERT_TRUE(d.ok);
    ASSERT_EQ(d.width, static_cast<uint32_t>(c.width));
    ASSERT_EQ(d.height, static_cast<uint32_t>(c.height));
    // Rebuilds each expected pixel from the source. Grey is the integer mean, so (10, 20, 31)
    // gives 20, and bilevel turns white from 128 upwards, so 127 is black.
    for (size_t p = 0; p < static_cast<size_t>(c.width) * c.height; ++p) {
      const uint8_t* rgb = image.pixels + 3 * p;
      const int grey = (rgb[0] + rgb[1] + rgb[2]) / 3;
      Bytes want(rgb, rgb + 3);
      if (c.mode == TIFF_GREY) want.assign(3, static_cast<uint8_t>(grey));
      if (c.mode == TIFF_BILEVEL) want.assign(3, grey >= 128 ? 255 : 0);
      ASSERT_EQ(Bytes(d.rgb.begin() + 3 * p, d.rgb.begin() + 3 * p + 3), want) << "pixel " << p;
    }
  }
}

TEST_F(TiffWriteTest, FatalModesEndAfterWhatWasWritten) {
  Image image;
  Fill(image, 3, 2, 5);
  std::string printed;
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 16;
  EXPECT_EQ(Save("deep.tif", image, &printed), -1);
  EXPECT_EQ(printed, "SaveTiff: Given pixel depth and color mode not supported.\n");
  // The complete 204-byte head is on disk before the depth is refused, but no pixel follows it.
  EXPECT_EQ(ReadFile("deep.tif").size(), 204u);

  tiff.mode = TIFF_PALETTE;
  tiff.bitsPerPixel = 8;
  EXPECT_EQ(Save("palette.tif", image, &printed), -1);
  EXPECT_EQ(printed, "Save:Tiff: Unknown TIFF mode.\n");
  EXPECT_EQ(ReadFile("palette.tif").size(), 10u + 3 * 12);  // header, count, 3 entries

  // Without the hook the process really ends, so the call runs in a death-test child. The status
  // -1 arrives as 255 because only its low 8 bits are reported.
  fileio::SetExitHandler(nullptr);
  EXPECT_EXIT(tiff.SaveTiff("palette.tif", image), ::testing::ExitedWithCode(255), "");
}

TEST_F(TiffWriteTest, RefusesImagesWithout24BitPixels) {
  Image converted(2, 2, IMAGE_16);
  Image empty;
  // Claims 24-bit pixels without having any, so checking the flags alone would not be enough to
  // refuse it.
  empty.flags = IMAGE_24;
  // The layout stores the width as a 16-bit value, and 70000 is beyond its limit of 65535.
  Image wide(70000, 1, IMAGE_24);
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 8;
  for (Image* image : {&converted, &empty}) {
    std::string printed;
    EXPECT_EQ(Save("out.tif", *image, &printed), 0);
    EXPECT_EQ(printed, "SaveTiff: Image does not hold 24-bit pixels.\n");
  }
  std::string printed;
  EXPECT_EQ(Save("out.tif", wide, &printed), 0);
  EXPECT_EQ(printed, "SaveTiff: Image is too large for the file layout.\n");
  EXPECT_EQ(tiff.loaded, 0);
  EXPECT_EQ(ReadFile("out.tif"), "");  // never created
}

TEST_F(TiffWriteTest, AWriteThatFailsIsReportedAndLeavesNoFileBehind) {
  Image image;
  Fill(image, 64, 64, 7);  // 12 KiB of rows after the 204-byte head
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 8;
  // A full device: every byte is refused once it is stored.
  std::string printed;
  EXPECT_EQ(Save("/dev/full", image, &printed), 0);
  EXPECT_EQ(printed, "SaveTiff: Unable to write file (disk full?).\n");
  EXPECT_EQ(tiff.loaded, 0);
  struct stat info;
  EXPECT_EQ(stat("/dev/full", &info), 0);  // a device is never removed

  // A disk that fills up part way: a 4 KiB file-size limit stands in for it.
  struct rlimit old;
  ASSERT_EQ(getrlimit(RLIMIT_FSIZE, &old), 0);
  // Writing past the limit raises SIGXFSZ, which ends the process by default. With the signal
  // ignored, the write fails with an error that SaveTiff can report.
  void (*oldHandler)(int) = std::signal(SIGXFSZ, SIG_IGN);
  struct rlimit small = old;
  // Lowers only the soft limit, so it can be raised again afterwards. 4096 lies between the
  // 204-byte head and the full 12492 bytes, so the failure comes among the rows.
  small.rlim_cur = 4096;
  ASSERT_EQ(setrlimit(RLIMIT_FSIZE, &small), 0);
  printed.clear();
  tiff.loaded = 0;
  const int status = Save("cut.tif", image, &printed);
  // The limit holds for the whole process, so it is lifted before any check gets to report
  // something.
  setrlimit(RLIMIT_FSIZE, &old);
  std::signal(SIGXFSZ, oldHandler);
  EXPECT_EQ(status, 0);
  EXPECT_EQ(printed, "SaveTiff: Unable to write file (disk full?).\n");
  EXPECT_EQ(tiff.loaded, 0);
  EXPECT_NE(stat("cut.tif", &info), 0);  // the part written is gone

  // With room, the same picture is written whole.
  EXPECT_EQ(Save("whole.tif", image), 0);
  EXPECT_EQ(tiff.loaded, 1);
  EXPECT_EQ(ReadFile("whole.tif").size(), 204u + 64 * 64 * 3);
}

TEST_F(TiffWriteTest, ANameThatCannotBeOpenedIsReportedAndNothingIsWritten) {
  Image image;
  Fill(image, 2, 2, 7);
  tiff.mode = TIFF_RGB;
  tiff.bitsPerPixel = 8;
  ASSERT_EQ(std::system("mkdir folder.tif"), 0);
  // With the default exit handler: a save that ended the process would end
  // this test.
  fileio::SetExitHandler(nullptr);
  // Three ways to fail on opening: a directory that does not exist, a name taken by a directory,
  // and an empty name.
  for (const char* name : {"missing/out.tif", "folder.tif", ""}) {
    SCOPED_TRACE(name);
    std::string printed;
    EXPECT_EQ(Save(name, image, &printed), 0);
    EXPECT_EQ(printed, "SaveTiff: Unable to open file for writing.\n");
    EXPECT_EQ(tiff.loaded, 0);
  }
  EXPECT_EQ(ReadFile("missing/out.tif"), "");
  // An existing file is written as before.
  WriteFile("old.tif", std::string(500, 'x'));
  EXPECT_EQ(Save("old.tif", image), 0);
  // 216 bytes also shows that nothing of the 500 old bytes is left behind the new picture.
  EXPECT_EQ(ReadFile("old.tif").size(), 204u + 12);
  EXPECT_EQ(tiff.loaded, 1);
}

}  // namespace
