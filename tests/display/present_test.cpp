// Screen access and presentation: lock, clear, unlock, every ViewUpdate
// branch, the clip rectangle and text.
#include <cstring>

#include "draw/image.h"
#include "tests/display/display_fixture.h"
#include "tests/display/expected_texts.h"

namespace display_test {
namespace {

using namespace platform;

using PresentTest = DisplayTest;

// Locks the back buffer, paints its first and last visible pixel, unlocks.
void PaintCorners(uint16_t value, int visibleWidth) {
  // A failed ASSERT in a helper returns from the helper only; the calling test goes on.
  ASSERT_TRUE(Zorvo.LockScreen());
  uint8_t* first = Zorvo.GetScreen();
  std::memcpy(first, &value, 2);
  // Offsets are in bytes and a pixel takes two: at 800 x 400 the last pixel lies 2 * 799 = 1598
  // bytes into row 399. The row start comes from rowOffset because a row in memory can be longer
  // than its visible pixels.
  uint8_t* last = first + Zorvo.rowOffset[Zorvo.GetHeight() - 1] + 2 * (visibleWidth - 1);
  std::memcpy(last, &value, 2);
  Zorvo.UnlockScreen();
}

TEST_F(PresentTest, ClearScreenZeroesWholeRowsIncludingThePadding) {
  // 800 pixels of 16 bits take 1600 bytes, so a pitch of 1664 leaves 64 bytes of padding in each
  // row. It is set before Start, which brings up the screen.
  sim::SetRowPitch(800, 1664);
  Start(0, 800, 400);
  ASSERT_TRUE(Zorvo.LockScreen());
  uint8_t* screen = Zorvo.GetScreen();
  ASSERT_NE(screen, nullptr);
  const size_t bytes = static_cast<size_t>(Zorvo.GetPitch()) * Zorvo.GetHeight();
  // Fills the padding too: a clear that stopped at the visible width would leave 64 bytes of 0xAB
  // per row for the count below to find.
  std::memset(screen, 0xAB, bytes);
  Zorvo.ClearScreen();
  size_t nonZero = 0;
  for (size_t i = 0; i < bytes; ++i) nonZero += screen[i] != 0;
  EXPECT_EQ(nonZero, 0u);
  EXPECT_TRUE(Zorvo.UnlockScreen());
}

TEST_F(PresentTest, WindowedCopyShowsEveryRowAndColumnAtTheClientPosition) {
  Start(0, 800, 400);
  PaintCorners(0xF81F, 800);
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  ASSERT_EQ(sim::PresentCount(), 1);
  const sim::Snapshot& desktop = sim::LastDesktop();
  EXPECT_EQ(desktop.Pixel16(Zorvo.windowX, Zorvo.windowY), 0xF81F);
  EXPECT_EQ(desktop.Pixel16(Zorvo.windowX + 799, Zorvo.windowY + 399), 0xF81F);
  // One pixel past the right edge and one before the left must still be 0, which catches a copy
  // that is too wide or shifted.
  EXPECT_EQ(desktop.Pixel16(Zorvo.windowX + 800, Zorvo.windowY + 399), 0);
  EXPECT_EQ(desktop.Pixel16(Zorvo.windowX - 1, Zorvo.windowY), 0);
}

TEST_F(PresentTest, NothingIsPresentedWhileInactiveOrNotInFront) {
  Start(0, 320, 200);
  Zorvo.active = 0;
  // A skipped frame returns 1 just as a shown one does, so only the present count tells them
  // apart.
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 0);

  // Active again, so the foreign foreground window is the one reason left for showing nothing.
  Zorvo.active = 1;
  sim::SetForeground(ForeignWindow());
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 0);
  EXPECT_TRUE(sim::LastDesktop().empty());

  sim::FollowShownWindow();
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 1);
}

TEST_F(PresentTest, BusyBlitterReturnsZeroAndTheNextFrameTriesAgain) {
  Start(0, 320, 200);
  // Without a count the fault hits a single call, so the second ViewUpdate below gets through. A
  // result of 0 means the frame was not shown because the blitter was busy, unlike the 1 of other
  // copy failures.
  sim::FailOperation("BltFast", DDERR_WASSTILLDRAWING);
  EXPECT_EQ(Zorvo.ViewUpdate(), 0);
  EXPECT_EQ(sim::PresentCount(), 0);
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 1);
}

TEST_F(PresentTest, OtherCopyFailuresReturnOne) {
  Start(0, 320, 200);
  sim::FailOperation("BltFast", DDERR_GENERIC);
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 0);
  EXPECT_TRUE(sim::MessageBoxes().empty());
}

TEST_F(PresentTest, PresentationThatKeepsFailingIsLoggedOncePerKind) {
  struct Case {
    const char* label;
    int fullscreen;
    const char* operation;  // the sim fault
    HRESULT result;
    const char* line;         // what the log holds once
    const char* description;  // the result's description right after it
  };
  // In the two Present rows the logged description is not that of the injected E_FAIL, which would
  // read "Generic failure" as in the first row. The log names the presentation path in brackets
  // instead: Fast blit in a window, Flip in full screen.
  const Case cases[] = {
      {"fast blit", 0, "BltFast", DDERR_GENERIC,
       "<WinDX::ViewUpdate> Fast blit failed with 0x80004005; frames are not shown.\n",
       "DirectX: Generic failure.\n"},
      {"flip", 1, "Flip", DDERR_NOTFLIPPABLE,
       "<WinDX::ViewUpdate> Flip failed with 0x88760246; frames are not shown.\n",
       "DirectX: An attempt has been made to flip a surface that is not flippable.\n"},
      {"window not shown", 0, "Present", E_FAIL,
       "<WinDX::ViewUpdate> The window cannot show frames (Fast blit); frames are not shown.\n",
       "DirectX: Support is currently not available.\n"},
      {"full-screen window not shown", 1, "Present", E_FAIL,
       "<WinDX::ViewUpdate> The window cannot show frames (Flip); frames are not shown.\n",
       "DirectX: Support is currently not available.\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // Each case needs a fresh log: the last two share a description, and each expects to find it
    // once.
    Restart();
    Start(c.fullscreen, 320, 200);
    sim::FailOperation(c.operation, c.result, sim::kAlways);
    for (int frame = 0; frame < 5; ++frame) EXPECT_EQ(Zorvo.ViewUpdate(), 1);
    EXPECT_EQ(sim::PresentCount(), 0);
    std::string log = Log();
    EXPECT_EQ(Occurrences(log, c.line), 1) << log;
    EXPECT_EQ(Occurrences(log, c.description), 1) << log;
    // The description must follow its line directly, indented by two spaces; the two counts above
    // would also pass if they stood apart.
    EXPECT_NE(log.find(std::string(c.line) + "  " + c.description), std::string::npos) << log;
    EXPECT_TRUE(sim::MessageBoxes().empty());

    // Presentation comes back, and a failure of the same kind stays unwritten.
    sim::ClearFaults();
    EXPECT_EQ(Zorvo.ViewUpdate(), 1);
    EXPECT_EQ(sim::PresentCount(), 1);
    sim::FailOperation(c.operation, c.result, 3);
    for (int frame = 0; frame < 3; ++frame) Zorvo.ViewUpdate();
    EXPECT_EQ(Occurrences(Log(), c.line), 1);
  }
}

TEST_F(PresentTest, EachKindOfPresentationFailureIsLoggedOnItsOwn) {
  Start(0, 320, 200);
  sim::FailOperation("BltFast", DDERR_GENERIC, 2);
  for (int frame = 0; frame < 2; ++frame) Zorvo.ViewUpdate();
  // The same operation with another result counts as another kind, so the blit failures give two
  // lines, one per code.
  sim::FailOperation("BltFast", DDERR_INVALIDRECT, 2);
  for (int frame = 0; frame < 2; ++frame) Zorvo.ViewUpdate();
  sim::FailOperation("Present", E_FAIL, 2);
  for (int frame = 0; frame < 2; ++frame) Zorvo.ViewUpdate();
  // A busy blitter and a lost surface have their own handling and no line.
  sim::FailOperation("BltFast", DDERR_WASSTILLDRAWING, 2);
  for (int frame = 0; frame < 2; ++frame) Zorvo.ViewUpdate();
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, "<WinDX::ViewUpdate> Fast blit failed with 0x80004005"), 1) << log;
  EXPECT_EQ(Occurrences(log, "<WinDX::ViewUpdate> Fast blit failed with 0x88760096"), 1) << log;
  EXPECT_EQ(Occurrences(log, "<WinDX::ViewUpdate> The window cannot show frames"), 1) << log;
  // Two blit lines and one window line make three; a fourth would mean that the busy blitter had
  // been logged.
  EXPECT_EQ(Occurrences(log, "<WinDX::ViewUpdate>"), 3) << log;
}

TEST_F(PresentTest, LostSurfaceShowsItsBoxAndRestoresBothSurfaces) {
  struct Case {
    const char* label;
    int failedRestores;  // which restore fails: 0 none, 1 the primary, 2 the back buffer
    int result;
  };
  const Case cases[] = {{"restored", 0, 1}, {"primary fails", 1, 0}, {"back fails", 2, 0}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Restart();
    Start(0, 320, 200);
    sim::MarkLost(SurfaceRole::kDesktop);
    if (c.failedRestores != 0) {
      // The last argument is how many calls to let through first: 0 makes the primary's restore
      // fail, 1 lets it pass and fails the back buffer's.
      sim::FailOperation("Restore", DDERR_WRONGMODE, 1, c.failedRestores - 1);
    }
    EXPECT_EQ(Zorvo.ViewUpdate(), c.result);
    ASSERT_EQ(sim::MessageBoxes().size(), 1u);
    const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
    EXPECT_EQ(box.text, "<WinDX::ViewUpdate> Error: Surface Lost");
    EXPECT_EQ(box.caption, "");
    EXPECT_EQ(box.owner, Zorvo.window);
    EXPECT_EQ(box.type, MB_OK);
    // The primary is restored first, and its failure ends the attempt after one call. In the other
    // two cases the back buffer's turn comes as well, making two.
    EXPECT_EQ(sim::CallCount("Restore"), c.failedRestores == 1 ? 1 : 2);
    // Even a full restore, which returns 1, shows nothing in that call; the frame is skipped and
    // the next one is presented.
    EXPECT_EQ(sim::PresentCount(), 0);
  }
  // After a full restore the next frame is shown.
  Restart();
  Start(0, 320, 200);
  sim::MarkLost(SurfaceRole::kDesktop);
  Zorvo.ViewUpdate();
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 1);
  EXPECT_EQ(sim::MessageBoxes().size(), 1u);
}

TEST_F(PresentTest, FullScreenFlipsAndRestoresALostFrontSilently) {
  Start(1, 640, 480);
  PaintCorners(0x07E0, 640);
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  ASSERT_EQ(sim::PresentCount(), 1);
  EXPECT_EQ(sim::LastFront().Pixel16(0, 0), 0x07E0);
  EXPECT_EQ(sim::LastFront().Pixel16(639, 479), 0x07E0);
  // Full screen presents by flipping, so the windowed copy must not run.
  EXPECT_EQ(sim::CallCount("BltFast"), 0);

  // This call restores the front and shows nothing, and the one after it presents, so two calls
  // raise the count only from 1 to 2. One Restore is enough here, where the windowed path makes
  // two, and no box appears.
  sim::MarkLost(SurfaceRole::kFront);
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::CallCount("Restore"), 1);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  EXPECT_EQ(Zorvo.ViewUpdate(), 1);
  EXPECT_EQ(sim::PresentCount(), 2);
}

TEST_F(PresentTest, FailedLockIsReportedOncePerKindWithItsOwnTexts) {
  Start(0, 320, 200);
  // The fault covers exactly the three frames of the loop, so the LockScreen further down
  // succeeds.
  sim::FailOperation("Lock", DDERR_SURFACEBUSY, 3);
  for (int frame = 0; frame < 3; ++frame) EXPECT_FALSE(Zorvo.LockScreen());
  EXPECT_EQ(Zorvo.status, LOCK_FAILED);
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].text, BoxTextOf(LOCK_FAILED, "Lock"));
  EXPECT_EQ(sim::MessageBoxes()[0].caption, "Zorvo");
  const std::string log = Log();
  EXPECT_EQ(Occurrences(log, LogEntryOf(LOCK_FAILED, "Lock")), 1) << log;
  EXPECT_EQ(Occurrences(log, "Zorvo Lock returned 0x887601AE; reported once.\n"), 1) << log;
  EXPECT_TRUE(Zorvo.LockScreen());
  Zorvo.UnlockScreen();
  // Another kind of failure has its own report.
  sim::FailOperation("Lock", DDERR_GENERIC, 2);
  EXPECT_FALSE(Zorvo.LockScreen());
  EXPECT_FALSE(Zorvo.LockScreen());
  // Two more failures add one box, not two: the new result is reported once, like the first.
  EXPECT_EQ(sim::MessageBoxes().size(), 2u);
}

TEST_F(PresentTest, EveryScreenCallBeforeStartUpOrAfterCleanUpDoesNothing) {
  Image image;
  image.Create(4, 4, IMAGE_16);
  image.purpose = DRAW_PLAIN;
  for (const char* when : {"before start-up", "after clean-up"}) {
    SCOPED_TRACE(when);
    if (std::strcmp(when, "after clean-up") == 0) {
      // The first round has no Start before it. The second begins with a new log, so the single
      // line expected at the end of the loop is counted afresh.
      Restart();
      Start(0, 320, 200);
      ASSERT_TRUE(Zorvo.LockScreen());  // a screen address that CleanUp must forget
      Zorvo.CleanUp();
    }
    EXPECT_FALSE(Zorvo.LockScreen());
    EXPECT_EQ(Zorvo.status, LOCK_FAILED);
    Zorvo.ClearScreen();
    EXPECT_EQ(Zorvo.DrawPixel(1, 1, 31, 31, 31), 0);
    EXPECT_EQ(Zorvo.DrawPlain(0, 0, &image), 0);
    // The purpose is switched to suit each call, so that a 0 cannot be put down to an image of the
    // wrong kind.
    image.purpose = DRAW_MASKED;
    EXPECT_EQ(Zorvo.DrawMasked(0, 0, &image), 0);
    image.purpose = DRAW_PLAIN;
    EXPECT_EQ(Zorvo.DrawTiled(0, 0, &image), 0);
    Zorvo.FillBox(0, 0, 10, 10, 31, 31, 31);
    EXPECT_TRUE(Zorvo.UnlockScreen());
    // An inactive window makes ViewUpdate return 1 early once started; with active set, the 0 must
    // come from having no screen.
    Zorvo.active = 1;
    EXPECT_EQ(Zorvo.ViewUpdate(), 0);
    EXPECT_EQ(Zorvo.DrawText(0, 0, "x"), 0);
    EXPECT_TRUE(sim::MessageBoxes().empty());
    // All the calls of a round share one log line, and none of them opens a box.
    EXPECT_EQ(Occurrences(Log(), "There is no screen to draw on"), 1) << Log();
  }
}

TEST_F(PresentTest, SetClipStoresAnyRectangle) {
  // Left lies beyond right and top is negative, yet the values are kept as given, neither swapped
  // nor limited. No screen is needed for this.
  Zorvo.SetClip(500, -20, 10, 9000);
  EXPECT_EQ(Zorvo.clipLeft, 500);
  EXPECT_EQ(Zorvo.clipTop, -20);
  EXPECT_EQ(Zorvo.clipRight, 10);
  EXPECT_EQ(Zorvo.clipBottom, 9000);
}

TEST_F(PresentTest, DrawTextWritesTextColouredPixelsIntoTheBackBuffer) {
  Start(0, 320, 200);
  // Windows colours hold red in the low byte, while the 16-bit pixels read below hold it in the
  // top bits.
  Zorvo.textColor = 0x0000FF;  // red
  ASSERT_EQ(Zorvo.DrawText(10, 10, "Hello 123"), 1);
  ASSERT_TRUE(Zorvo.LockScreen());
  int red = 0, other = 0;
  for (int y = 0; y < Zorvo.GetHeight(); ++y) {
    const uint16_t* row = reinterpret_cast<const uint16_t*>(Zorvo.GetScreen() + Zorvo.rowOffset[y]);
    for (int x = 0; x < Zorvo.GetWidth(); ++x) {
      if (row[x] == 0) continue;
      const bool inside = x >= 10 && y >= 10 && x < 120 && y < 40;
      ((row[x] & 0x07FF) == 0 && inside ? red : other)++;
    }
  }
  Zorvo.UnlockScreen();
  // Only a lower limit, since the exact number of pixels depends on the font.
  EXPECT_GT(red, 20);
  EXPECT_EQ(other, 0);
}

TEST_F(PresentTest, DrawTextWithoutADeviceContextLogsAndReturnsZero) {
  Start(0, 320, 200);
  sim::FailOperation("Surface.GetDC", DDERR_CANTCREATEDC);
  EXPECT_EQ(Zorvo.DrawText(0, 0, "text"), 0);
  // The message must be the last thing in the log, so nothing may be written after it.
  EXPECT_TRUE(EndsWith(Log(), "  WinDX::DrawText: Unable to get device context handle.\n  "))
      << Log();
}

}  // namespace
}  // namespace display_test
