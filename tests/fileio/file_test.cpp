/*
 * Checks File against real files in a temporary work directory: how the flags given to Open decide
 * the mode, what each operation returns, and what is written to the debug log. Open has three
 * kinds of outcome: contradictory flags end the process, a file that is missing or cannot be
 * opened gives a status and leaves the object at FILE_NOTOPEN, and odd but usable flags only log a
 * warning. Later operations check the open mode and refuse what it does not allow. Many tests let
 * a File go out of scope before reading the file back, because buffered writes reach it at the
 * close.
 */
#include "fileio/file.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <string>

#include "core/debug_log.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::ReadFile;
using testing_support::ScopedWorkDir;
using testing_support::WriteFile;

// A work directory whose debug.txt receives this process's log entries.
class FileTest : public ::testing::Test {
 protected:
  // The directory member is built before SetUp and destroyed after TearDown, so the log is opened
  // and closed while its directory exists.
  void SetUp() override { debugLog.Open("debug.txt"); }
  void TearDown() override { debugLog.Close(); }
  std::string Log() { return ReadFile("debug.txt"); }
  ScopedWorkDir dir;
};

// Whether the file exists is part of the case because Open makes its checks in a fixed order. The
// APPEND and WRITE case has no file, yet reports the flag conflict, so that check comes before the
// existence check.
struct FatalCase {
  int32_t flags;
  bool fileExists;
  const char* message;
};

class FileFatalTest : public FileTest, public ::testing::WithParamInterface<FatalCase> {};

TEST_P(FileFatalTest, LogsAndEndsWithMinusOne) {
  const FatalCase& c = GetParam();
  if (c.fileExists) WriteFile("data.bin", "abc");
  // The exit happens in a child process, so the test itself goes on. An exit code of -1 is seen as
  // 255, because only the low 8 bits are kept.
  EXPECT_EXIT(
      {
        File file;
        file.Open("data.bin", c.flags);
      },
      ::testing::ExitedWithCode(255), "");
  // The log puts two spaces after each entry, so finding them shows that the message was logged to
  // its end.
  EXPECT_NE(Log().find(std::string(c.message) + "  "), std::string::npos) << Log();
}

INSTANTIATE_TEST_SUITE_P(
    Flags, FileFatalTest,
    ::testing::Values(
        // The READ test comes before the WRITE test.
        FatalCase{FILE_APPEND | FILE_READ | FILE_WRITE | RANDOM, true,
                  "File::Open: Cannot open file in both APPEND and READ modes.\n"},
        FatalCase{FILE_APPEND | FILE_WRITE | RANDOM, false,
                  "File::Open: Cannot open file in both APPEND and WRITE modes.\n"},
        FatalCase{RANDOM, true,
                  "File::Open: Must open file using FILE_APPEND, FILE_READ, or FILE_WRITE.\n"},
        FatalCase{FILE_NOTOPEN | FILE_READ | RANDOM, true,
                  "File::Open: Cannot open a file using FILE_NOTOPEN command!!\n"},
        FatalCase{FILE_READ | RANDOM | SEQUENTIAL, true,
                  "File::Open: Cannot open in SEQUENTIAL and RANDOM access modes.\n"},
        FatalCase{FILE_READ, true,
                  "File::Open: Must open in SEQUENTIAL or RANDOM access mode.\n"}));

TEST_F(FileTest, AStreamThatCannotBeOpenedIsAFailureNotTheEnd) {
  // Mode 500 leaves the directory readable but not writable, so creating a file in it fails for a
  // normal user.
  ASSERT_EQ(std::system("mkdir locked && chmod 500 locked"), 0);
  const bool root = geteuid() == 0;  // permissions do not stop root
  const struct {
    const char* name;
    int32_t flags;
    const char* reason;
  } cases[] = {
      {"no-such-dir/out.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM, "No such file or directory"},
      {"no-such-dir/out.bin", FILE_APPEND | FILE_AUTOCREATE | RANDOM, "No such file or directory"},
      {".", FILE_WRITE | FILE_AUTOCREATE | RANDOM, "Is a directory"},
      {"locked/out.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM, "Permission denied"},
  };
  for (const auto& c : cases) {
    if (root && std::string(c.reason) == "Permission denied") continue;
    SCOPED_TRACE(c.name);
    File file;
    // FILE_AUTOCREATE is set in each case so that Open gets past the existence check; without it a
    // missing file would give FILE_NOTFOUND before a stream is tried.
    EXPECT_EQ(file.Open(c.name, c.flags), FILE_OPENERROR);
    EXPECT_EQ(file.stream, nullptr);
    EXPECT_EQ(file.flags, FILE_NOTOPEN);
    // The failed Open leaves the flags at FILE_NOTOPEN, and the write is refused because of them.
    EXPECT_EQ(file.Write(4, "abcd"), FILE_NOTWRITE);
    EXPECT_NE(Log().find(std::string("File::Open: Unable to open file (") + c.reason + ")\n"),
              std::string::npos)
        << Log();
  }
}

TEST_F(FileTest, WritesThatDoNotReachAFullDiskFailTheClose) {
  File file;
  ASSERT_EQ(file.Open("/dev/full", FILE_WRITE | RANDOM), FILE_OK);
  file.Write(4, "abcd");  // buffered: the failure shows when it is stored
  // Close is where a caller learns that buffered data was lost, so its status must be checked even
  // after writes that reported no error.
  EXPECT_EQ(file.Close(), FILE_WRITEERROR);
  // A file read, or written where there is room, closes cleanly.
  ASSERT_EQ(file.Open("fine.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM), FILE_OK);
  EXPECT_EQ(file.Write(4, "abcd"), FILE_OK);
  EXPECT_EQ(file.Close(), FILE_OK);
  ASSERT_EQ(file.Open("fine.bin", FILE_READ | RANDOM), FILE_OK);
  char buffer[8];
  // Asking for 8 bytes where 4 exist gives FILE_EOF, which does not count as an error at the
  // close. The same object is also usable again after the earlier failed close.
  EXPECT_EQ(file.Read(8, buffer), FILE_EOF);
  EXPECT_EQ(file.Close(), FILE_OK);
}

TEST_F(FileTest, MissingFileIsNotFoundAndLogged) {
  const struct {
    int32_t flags;
    const char* message;
  } cases[] = {
      {FILE_READ | RANDOM, "File::Open: File does not exist for read.\n"},
      // No access mode: the existence check comes before that refusal.
      {FILE_READ, "File::Open: File does not exist for read.\n"},
      {FILE_READ | FILE_WRITE | RANDOM,
       "File::Open: File does not exist for read/write. (Use FILE_AUTOCREATE if desired)\n"},
      {FILE_WRITE | RANDOM,
       "File::Open: File does not exist for write (Use FILE_AUTOCREATE is desired).\n"},
      {FILE_APPEND | SEQUENTIAL,
       "File::Open: File does not exist for append. (Use FILE_AUTOCREATE if desired)\n"},
  };
  for (const auto& c : cases) {
    // Opening the log again empties it, so the exact comparison below sees the message of this
    // case alone.
    debugLog.Open("debug.txt");
    File file;
    EXPECT_EQ(file.Open("missing.bin", c.flags), FILE_NOTFOUND) << c.flags;
    EXPECT_EQ(file.flags, FILE_NOTOPEN);
    EXPECT_EQ(Log(), std::string(c.message) + "  ") << c.flags;
    EXPECT_EQ(file.Exists("missing.bin"), FILE_NOTFOUND);
  }
  // A constructor has no status to return, so the flags are the way to tell that the open failed.
  File constructed("missing.bin", FILE_READ | RANDOM);
  EXPECT_EQ(constructed.flags, FILE_NOTOPEN);
}

TEST_F(FileTest, WarningsDoNotStopTheOpen) {
  WriteFile("data.bin", "xyz");
  File file;
  ASSERT_EQ(file.Open("data.bin", FILE_READ | FILE_LEAVEEOF | RANDOM), FILE_OK);
  char buffer[3];
  EXPECT_EQ(file.Read(3, buffer), FILE_OK);
  EXPECT_EQ(std::string(buffer, 3), "xyz");
  file.Close();
  ASSERT_EQ(file.Open("data.bin", FILE_READ | FILE_AUTOCREATE | RANDOM), FILE_OK);
  // The whole log is compared, so each open gave exactly one warning, in this order, and nothing
  // else was logged.
  EXPECT_EQ(Log(),
            "File::Open: (Warning only) FILE_LEAVEEOF only has meaning with FILE_APPEND.\n  "
            "File::Open: (Warning only) FILE_AUTOCREATE has no meaning when using FILE_READ "
            "without FILE_APPEND or FILE_WRITE.\n  ");
  // Asking about existence does not disturb an open File: its flags and path are still those of
  // the last Open.
  EXPECT_EQ(file.Exists("data.bin"), FILE_FOUND);
  EXPECT_EQ(file.flags, FILE_READ | FILE_AUTOCREATE | RANDOM);
  EXPECT_STREQ(file.path, "data.bin");
}

TEST_F(FileTest, WriteModesEmptyOrKeepTheFile) {
  WriteFile("data.bin", "old contents");
  {
    File file("data.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM);
    ASSERT_EQ(file.flags, FILE_WRITE | FILE_AUTOCREATE | RANDOM);
    EXPECT_EQ(file.Write(3, "new"), FILE_OK);
    char c;
    // A file opened only for writing refuses to read.
    EXPECT_EQ(file.Read(1, &c), FILE_NOTREAD);
  }
  EXPECT_EQ(ReadFile("data.bin"), "new");
  {
    File file("data.bin", FILE_READ | FILE_WRITE | RANDOM);  // r+: kept
    // The write starts at the beginning and replaces one byte, so "new" becomes "New" and keeps
    // its length.
    EXPECT_EQ(file.Write(1, "N"), FILE_OK);
  }
  EXPECT_EQ(ReadFile("data.bin"), "New");
  {
    File file("data.bin", FILE_READ | FILE_WRITE | FILE_AUTOCREATE | RANDOM);  // w+: emptied
    EXPECT_EQ(file.Write(2, "ab"), FILE_OK);
    // Seek(-1) goes to the start. A C stream also needs a repositioning between a write and a
    // following read.
    EXPECT_EQ(file.Seek(-1), 0);
    char buffer[2];
    EXPECT_EQ(file.Read(2, buffer), FILE_OK);
    EXPECT_EQ(std::string(buffer, 2), "ab");
  }
  EXPECT_EQ(ReadFile("data.bin"), "ab");
}

TEST_F(FileTest, AppendModesWithAndWithoutLeaveEof) {
  WriteFile("data.txt", "one");
  char buffer[3] = {0, 0, 0};
  {
    // "a+t": appends; the stream can also read, though Read reports NOTREAD.
    File file("data.txt", FILE_APPEND | SEQUENTIAL);
    ASSERT_NE(file.flags, FILE_NOTOPEN);
    EXPECT_EQ(file.Write(3, "two"), FILE_OK);
    EXPECT_EQ(file.Seek(-1), 0);
    // The status depends on the open flags, not on the transfer: the bytes arrive although
    // FILE_NOTREAD is returned, so this status does not prove that the buffer is unchanged.
    EXPECT_EQ(file.Read(3, buffer), FILE_NOTREAD);
    EXPECT_EQ(std::string(buffer, 3), "one");
  }
  EXPECT_EQ(ReadFile("data.txt"), "onetwo");
  {
    // "at": append only; the attempted read transfers nothing.
    File file("data.txt", FILE_APPEND | FILE_LEAVEEOF | SEQUENTIAL);
    ASSERT_NE(file.flags, FILE_NOTOPEN);
    EXPECT_EQ(file.Seek(-1), 0);
    // The buffer still holds "one" from the block above; clearing it lets the zeros show that this
    // read brought nothing.
    std::memset(buffer, 0, sizeof buffer);
    EXPECT_EQ(file.Read(3, buffer), FILE_NOTREAD);
    EXPECT_EQ(std::string(buffer, 3), std::string(3, '\0'));
    // The seek to the start has no effect on where this lands: an append stream writes at the end,
    // giving "onetwo3!".
    EXPECT_EQ(file.WriteString("3"), 0);
    EXPECT_EQ(file.WriteChar('!'), FILE_OK);
  }
  EXPECT_EQ(ReadFile("data.txt"), "onetwo3!");
  {
    File file("new.txt", FILE_APPEND | FILE_AUTOCREATE | RANDOM);
    EXPECT_EQ(file.Write(1, "x"), FILE_OK);
  }
  EXPECT_EQ(ReadFile("new.txt"), "x");
}

TEST_F(FileTest, ReadStatusesAndPositions) {
  WriteFile("data.bin", std::string("\x01\x02\x03\x04\x05\x06\x07", 7));
  File file("data.bin", FILE_READ | RANDOM);
  uint16_t s = 0;
  uint32_t l = 0;
  EXPECT_EQ(file.ReadShort(s), FILE_OK);
  EXPECT_EQ(s, 0x0201);  // raw bytes in file order on a little-endian host
  EXPECT_EQ(file.Tell(), 2);
  EXPECT_EQ(file.Write(1, "x"), FILE_NOTWRITE);
  EXPECT_EQ(file.Seek(3), 0);
  char rest[4] = {0, 0, 0, 0};
  EXPECT_EQ(file.ReadLong(l), FILE_OK);
  // After Seek(3) the bytes are 04 05 06 07, and the first one becomes the lowest.
  EXPECT_EQ(l, 0x07060504u);
  EXPECT_EQ(file.Seek(4), 0);
  EXPECT_EQ(file.Read(4, rest), FILE_EOF);  // 3 bytes left
  EXPECT_EQ(std::string(rest, 3), "\x05\x06\x07");
  char c = 0;
  EXPECT_EQ(file.ReadChar(c), FILE_EOF);
  // At the end of the file the character is still overwritten, with 0xFF. A real 0xFF byte looks
  // the same, so only the status tells them apart.
  EXPECT_EQ(static_cast<uint8_t>(c), 0xFF);
  // Seek(-2) goes to the end, position 7 of 7 bytes, and Seek(-1) to the start, where reading
  // works again after the earlier FILE_EOF.
  EXPECT_EQ(file.Seek(-2), 0);
  EXPECT_EQ(file.Tell(), 7);
  EXPECT_EQ(file.Seek(-1), 0);
  EXPECT_EQ(file.ReadChar(c), FILE_OK);
  EXPECT_EQ(c, 1);
}

TEST_F(FileTest, WriteShortAndLongAreLeastSignificantByteFirst) {
  {
    File file("out.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM);
    EXPECT_EQ(file.WriteShort(0x12345678), FILE_OK);  // low 2 bytes only
    EXPECT_EQ(file.WriteLong(-2), FILE_OK);
    EXPECT_EQ(file.WriteChar(0xAB), FILE_OK);
    char c;
    EXPECT_EQ(file.ReadChar(c), FILE_NOTREAD);
  }
  // Seven bytes in all: 0x5678 as 78 56, then -2 as FE FF FF FF, then the single AB. No padding
  // comes between them.
  EXPECT_EQ(ReadFile("out.bin"), std::string("\x78\x56\xFE\xFF\xFF\xFF\xAB", 7));
}

TEST_F(FileTest, ReadLineStopsAt499Characters) {
  const std::string longLine(600, 'q');
  WriteFile("lines.txt", longLine + "\nshort\nlast");
  File file("lines.txt", FILE_READ | SEQUENTIAL);
  // Callers must provide FILE_LINE_LIMIT characters, since ReadLine is given no size; 499
  // characters and the terminator take 500.
  char buffer[FILE_LINE_LIMIT];
  EXPECT_EQ(file.ReadLine(buffer), 0);
  EXPECT_EQ(std::string(buffer), std::string(499, 'q'));
  EXPECT_EQ(file.ReadLine(buffer), 0);
  // The rest of a long line is not dropped: 600 - 499 = 101 characters come with the next call. A
  // missing newline is the sign that a line was cut.
  EXPECT_EQ(std::string(buffer), std::string(101, 'q') + "\n");
  EXPECT_EQ(file.ReadLine(buffer), 0);
  EXPECT_STREQ(buffer, "short\n");
  // The last line has no newline, so the end is met while reading it and 1 is returned together
  // with valid text. A loop must use the buffer before it stops on 1.
  EXPECT_EQ(file.ReadLine(buffer), 1);
  EXPECT_STREQ(buffer, "last");
  EXPECT_EQ(file.ReadLine(buffer), 1);
  EXPECT_STREQ(buffer, "");
}

TEST_F(FileTest, OperationsOnAClosedFileAreRefused) {
  File file;
  char buffer[FILE_LINE_LIMIT] = "untouched";
  char c = 0;
  EXPECT_EQ(file.Read(4, buffer), FILE_NOTREAD);
  EXPECT_EQ(file.Write(4, buffer), FILE_NOTWRITE);
  EXPECT_EQ(file.ReadChar(c), FILE_NOTREAD);
  EXPECT_EQ(file.WriteChar('a'), FILE_NOTWRITE);
  // A closed file gives the same 1 as the end of a file, so a reading loop ends in both cases.
  EXPECT_EQ(file.ReadLine(buffer), 1);
  EXPECT_EQ(file.Seek(0), -1);
  EXPECT_EQ(file.Tell(), -1);
  file.Close();
  EXPECT_EQ(file.flags, FILE_NOTOPEN);
  // Reopening an open File releases its first stream.
  WriteFile("a.bin", "a");
  WriteFile("b.bin", "b");
  ASSERT_EQ(file.Open("a.bin", FILE_READ | RANDOM), FILE_OK);
  ASSERT_EQ(file.Open("b.bin", FILE_READ | RANDOM), FILE_OK);
  EXPECT_EQ(file.Read(1, buffer), FILE_OK);
  EXPECT_EQ(buffer[0], 'b');
  // A negative count is an error of its own, distinct from FILE_EOF.
  EXPECT_EQ(file.Read(-1, buffer), FILE_READERROR);
}

TEST_F(FileTest, MapShowsTheWholeFileUntilClose) {
  WriteFile("data.bin", "mapped bytes");
  File file("data.bin", FILE_READ | RANDOM);
  // The size starts at -1 so that the results below must come from Map itself.
  int64_t size = -1;
  const uint8_t* bytes = file.Map(size);
  ASSERT_NE(bytes, nullptr);
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(bytes), size), "mapped bytes");
  // A repeated call makes no second mapping, so pointers from the first call stay good. They end
  // with Close, which also resets the field.
  EXPECT_EQ(file.Map(size), bytes);  // the same mapping again
  file.Close();
  EXPECT_EQ(file.mapping, nullptr);
  WriteFile("empty.bin", "");
  File empty("empty.bin", FILE_READ | RANDOM);
  // Null does not always mean failure: an empty file also gives null, with the size set to 0.
  EXPECT_EQ(empty.Map(size), nullptr);
  EXPECT_EQ(size, 0);
  File writeOnly("out.bin", FILE_WRITE | FILE_AUTOCREATE | RANDOM);
  EXPECT_EQ(writeOnly.Map(size), nullptr);
}

}  // namespace
