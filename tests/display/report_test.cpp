// Status reports: the box and log entry of every code.
#include "core/status_report.h"
#include "tests/display/display_fixture.h"
#include "tests/display/expected_texts.h"

namespace display_test {
namespace {

using namespace platform;

using ReportTest = DisplayTest;

TEST_F(ReportTest, EveryCodeShowsItsTextsAndLogsItsName) {
  std::vector<int> codes;
  for (int code = 0; code <= 34; ++code) codes.push_back(code);
  // Codes 0 to 34 are followed by the nearest value outside each end, -1 and 35, and one far
  // beyond.
  codes.insert(codes.end(), {-1, 35, 1000});
  for (int code : codes) {
    SCOPED_TRACE(code);
    // Opened again for each code, because the check below compares the whole log with a single
    // entry.
    debugLog.Open("debug.txt");
    // Boxes pile up over the loop, so each pass checks for one more than before.
    const size_t before = sim::MessageBoxes().size();
    Zorvo.status = code;
    Zorvo.ReportError();
    EXPECT_EQ(Zorvo.status, code);
    ASSERT_EQ(sim::MessageBoxes().size(), before + 1);
    const sim::MessageBoxRecord& box = sim::MessageBoxes().back();
    EXPECT_EQ(box.text, BoxTextOf(code));
    EXPECT_EQ(box.caption, "Zorvo");
    EXPECT_EQ(box.owner, nullptr);
    EXPECT_EQ(box.type, MB_OK);
    EXPECT_EQ(Log(), LogEntryOf(code));
  }
}

TEST_F(ReportTest, CodesWithoutTextsAreUnregistered) {
  for (int code : {2, 4, 19, -7, 35}) {
    EXPECT_EQ(TextsOf(code).name, "Error: UNREGISTERED");
  }
  // READY has no texts of its own, so reporting it gives the unregistered box, spelled out here in
  // full.
  Zorvo.status = READY;
  Zorvo.ReportError();
  EXPECT_EQ(sim::MessageBoxes().back().text,
            "Unable to start Zorvo.\n\nError: UNREGISTERED\n\nUnregistered error with Zorvo. "
            "Please report.");
  EXPECT_EQ(Log(), "Zorvo Error: UNREGISTERED\n  ");
}

TEST_F(ReportTest, EveryFailureThatCanBeReportedHasItsOwnTexts) {
  // The failures of start-up and of the frame: none is reported as unregistered.
  for (int code = INITCLASS_FAILED; code <= SCREENDC_FAILED; ++code) {
    // Parity matters only below READY; an even code above it is still checked.
    if (code < READY && code % 2 == 0) continue;  // the steps' success codes
    if (code == READY) continue;
    SCOPED_TRACE(code);
    EXPECT_STRNE(StatusName(code), "Error: UNREGISTERED");
  }
}

TEST_F(ReportTest, ReportingTwiceShowsTwoBoxesAndWritesTwoEntries) {
  Zorvo.status = BPP_FAILED;
  Zorvo.ReportError();
  Zorvo.ReportError();
  EXPECT_EQ(sim::MessageBoxes().size(), 2u);
  // The log is not reopened between the reports, so the second entry follows the line break and
  // two spaces that end the first.
  EXPECT_EQ(Log(),
            "Zorvo Error: BPP_FAILED (Screen depth not supported)\n  "
            "Zorvo Error: BPP_FAILED (Screen depth not supported)\n  ");
  EXPECT_EQ(Zorvo.status, BPP_FAILED);
}

TEST_F(ReportTest, SetErrorStoresTheCodeThenReportsIt) {
  // Starting from another code shows that SetError stores its argument before reporting: the box
  // and log below already carry the new one.
  Zorvo.status = READY;
  Zorvo.SetError(IMAGEUSE_FAILED);
  EXPECT_EQ(Zorvo.status, IMAGEUSE_FAILED);
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].text, BoxTextOf(33));
  EXPECT_EQ(Log(), "Zorvo Error: IMAGEUSE_FAILED (Image used incorrectly)\n  ");
}

}  // namespace
}  // namespace display_test
