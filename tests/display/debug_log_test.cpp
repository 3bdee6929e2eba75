#include "core/debug_log.h"

#include <gtest/gtest.h>

#include "tests/support/test_support.h"

using testing_support::ReadFile;
using testing_support::ScopedWorkDir;
using testing_support::WriteFile;

TEST(DebugLogTest, ConstructionEmptiesAnExistingFileAndWritesTheHeader) {
  ScopedWorkDir dir;
  WriteFile("debug.txt", "old contents that must go\n");
  {
    DebugLog log;
    EXPECT_EQ(ReadFile("debug.txt"), "* Debugging Output *\n");
  }
  EXPECT_EQ(ReadFile("debug.txt"), "* Debugging Output *\n");
}

TEST(DebugLogTest, EntriesAreMessageThenTwoSpacesThenExtraAndFlushedAtOnce) {
  ScopedWorkDir dir;
  DebugLog log;
  log.Open("debug.txt");  // re-opening empties the file and writes no header
  log.Write("first\n", "");
  log.Write("second\n");
  // Read while the log is still open: every entry is already on disk.
  EXPECT_EQ(ReadFile("debug.txt"), "first\n  second\n  ");
  log.Write("with", "extra");
  EXPECT_EQ(ReadFile("debug.txt"), "first\n  second\n  with  extra");
}

TEST(DebugLogTest, FormatDirectivesInTheMessageAreWrittenLiterally) {
  ScopedWorkDir dir;
  DebugLog log;
  log.Open("debug.txt");
  log.Write("100%d %s %n\n", "%x");
  EXPECT_EQ(ReadFile("debug.txt"), "100%d %s %n\n  %x");
}

TEST(DebugLogTest, AFileThatCannotBeOpenedSaysSoOnStandardOutputAndSkipsWrites) {
  ScopedWorkDir dir;
  DebugLog log;
  testing::internal::CaptureStdout();
  log.Open("no-such-directory/debug.txt");
  log.Write("lost\n");
  log.Close();
  EXPECT_EQ(testing::internal::GetCapturedStdout(),
            "DEBUGGER ERROR: Unable to open debug log file.\n");
  // The earlier file was closed by the failed Open and stays as it was.
  EXPECT_EQ(ReadFile("debug.txt"), "* Debugging Output *\n");
}
