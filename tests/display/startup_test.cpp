// Start-up through the entry point: every failing step, the normal start, the
// window geometry, the pixel layouts and the row table, full screen, and the
// frame loop's end.
#include <functional>

#include "core/pixel_layout.h"
#include "tests/display/display_fixture.h"
#include "tests/display/expected_texts.h"

namespace display_test {
namespace {

using namespace platform;

// The log writes two spaces after each entry's newline, so an entry's indentation belongs to the
// end of the one before it. This constant therefore ends with the spaces and can be matched as a
// whole prefix.
constexpr const char* kStarted = "WindowsDX: Initialization started.\n  ";

// One way for start-up to fail: the request, the fault to set up, and the status code and platform
// call that the message box and the log must both name.
struct StartupFailure {
  const char* label;
  int fullscreen;
  int xres, yres;
  // Runs in the test body rather than when the table is built, so each fault is set only for its
  // own test.
  std::function<void()> arrange;
  int code;
  const char* call;  // the platform call the report names; "" when none
};

// GoogleTest finds this by argument-dependent lookup and prints the label instead of the raw bytes
// of the struct, so it has to stay in the struct's namespace.
void PrintTo(const StartupFailure& failure, std::ostream* out) {
  *out << failure.label;
}

class StartupFailureTest : public DisplayTest,
                           public testing::WithParamInterface<StartupFailure> {};

// Runs once for each row of kFailures and checks every trace a failed start leaves: exit code,
// status, message box and log.
TEST_P(StartupFailureTest, ReportsItsOwnCodeAndEndsWithMinusOne) {
  const StartupFailure& failure = GetParam();
  // A start that wrongly ends ready runs one ordinary frame and stops.
  sim::StopAfterFrames(1);
  testing_support::frameHook = [] {
    if (!Zorvo.LockScreen()) return;
    Zorvo.ClearScreen();
    Zorvo.UnlockScreen();
  };
  // The fault must be in place before Run, because Initialize is called inside it and meets the
  // fault there.
  failure.arrange();
  const int exitCode =
      Run([&] { Zorvo.Initialize(failure.fullscreen, failure.xres, failure.yres); });

  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(Zorvo.status, failure.code);
  // Zero frames shows that the failure ended the run before the frame loop called the program even
  // once.
  EXPECT_EQ(testing_support::frameCalls, 0);
  // ASSERT rather than EXPECT, because the next line indexes the first box and an empty list must
  // stop the test here.
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  const sim::MessageBoxRecord& box = sim::MessageBoxes()[0];
  EXPECT_EQ(box.text, BoxTextOf(failure.code, failure.call));
  EXPECT_EQ(box.caption, "Zorvo");
  EXPECT_EQ(box.owner, nullptr);
  EXPECT_EQ(box.type, MB_OK);
  const std::string log = Log();
  // rfind with position 0 can match only at the very start, so this is a prefix test: 0 on a
  // match, npos otherwise.
  EXPECT_EQ(log.rfind(kStarted, 0), 0u) << log;
  // The failure must be the last entry. Entries between the first and the last are left open,
  // since a late step fails after the buffer lines have been logged.
  EXPECT_TRUE(EndsWith(log, "  " + LogEntryOf(failure.code, failure.call))) << log;
  EXPECT_EQ(Occurrences(log, "Initialization finished OK"), 0);
}

// In FailOperation the first number is how many calls fail and the second how many succeed before
// that; without numbers only the first call fails. So CreateWindowExA with 1, 1 lets the temporary
// window through and fails the main one (code 5, not 3), and CreateSurface with 2, 1 passes the
// primary, then fails the back buffer and its retry (code 17). Steps that are retried need a count
// of 2, or the start would recover. The simulated desktop is 1024 x 768 unless a row changes it.
const StartupFailure kFailures[] = {
    {"ClassNotRegistered", 0, 800, 400, [] { sim::FailOperation("RegisterClassA", E_FAIL); }, 1,
     "RegisterClassA"},
    {"TemporaryWindow", 0, 800, 400, [] { sim::FailOperation("CreateWindowExA", E_FAIL); }, 3,
     "CreateWindowExA"},
    {"MainWindow", 0, 800, 400, [] { sim::FailOperation("CreateWindowExA", E_FAIL, 1, 1); }, 5,
     "CreateWindowExA"},
    {"UpdateWindow", 0, 800, 400, [] { sim::FailOperation("UpdateWindow", E_FAIL); }, 7,
     "UpdateWindow"},
    {"DrawDevice", 0, 800, 400,
     [] { sim::FailOperation("DirectDrawCreate", DDERR_NODIRECTDRAWHW); }, 9, "DirectDrawCreate"},
    {"CooperativeLevel", 1, 640, 480,
     [] { sim::FailOperation("DirectDraw.SetCooperativeLevel", DDERR_HWNDALREADYSET); }, 11,
     "DirectDraw.SetCooperativeLevel"},
    {"DisplayMode", 1, 640, 480, [] { sim::FailOperation("SetDisplayMode", DDERR_INVALIDMODE); },
     13, "SetDisplayMode"},
    {"WindowedPrimaryTwice", 0, 800, 400,
     [] { sim::FailOperation("CreateSurface", DDERR_OUTOFVIDEOMEMORY, 2); }, 15, "CreateSurface"},
    {"WindowedBackTwice", 0, 800, 400,
     [] { sim::FailOperation("CreateSurface", DDERR_OUTOFMEMORY, 2, 1); }, 17, "CreateSurface"},
    {"FullScreenBackNotAttached", 1, 640, 480,
     [] { sim::FailOperation("GetAttachedSurface", DDERR_SURFACENOTATTACHED); }, 17,
     "GetAttachedSurface"},
    // The back buffer's description is the only source of its geometry; the
    // primary's (the desktop's, much larger) must not stand in for it.
    {"WindowedBackDescription", 0, 320, 240,
     [] { sim::FailOperation("GetSurfaceDesc", DDERR_SURFACELOST, 1, 1); }, 17, "GetSurfaceDesc"},
    {"FullScreenBackDescription", 1, 320, 240,
     [] { sim::FailOperation("GetSurfaceDesc", DDERR_GENERIC, 1, 1); }, 17, "GetSurfaceDesc"},
    // 400 rows of 8 MiB do not fit 32-bit offsets: refused, never wrapped.
    {"AbsurdRowPitch", 0, 800, 400, [] { sim::SetRowPitch(800, 8 << 20); }, 17, "CreateSurface"},
    {"OneColumnWiderThanDesktop", 0, 1025, 768, [] {}, 21, ""},
    {"OneRowTallerThanDesktop", 0, 1024, 769, [] {}, 21, ""},
    {"Depth24", 0, 800, 400, [] { sim::SetScreen(1024, 768, 24); }, 22, ""},
    {"Depth32FullScreen", 1, 640, 480, [] { sim::SetScreen(1024, 768, 32); }, 22, ""},
    {"NoSoundDevice", 0, 800, 400, [] { sim::FailOperation("DirectSoundCreate", DSERR_NODRIVER); },
     23, "DirectSoundCreate"},
    {"ScreenDeviceContext", 0, 800, 400, [] { sim::FailOperation("GetDC", E_FAIL); }, 34, "GetDC"},
    {"ShowWindowTwice", 0, 800, 400, [] { sim::FailOperation("ShowWindow", E_FAIL, 2); }, 7,
     "ShowWindow"},
    {"SoundCooperativeLevel", 0, 800, 400,
     [] { sim::FailOperation("DirectSound.SetCooperativeLevel", DSERR_INVALIDPARAM); }, 24,
     "DirectSound.SetCooperativeLevel"},
};

INSTANTIATE_TEST_SUITE_P(EveryStep, StartupFailureTest, testing::ValuesIn(kFailures),
                         [](const testing::TestParamInfo<StartupFailure>& info) {
                           // The label becomes the end of the test's name, so labels must be
                           // unique and hold only letters, digits and underscores.
                           return std::string(info.param.label);
                         });

using StartupTest = DisplayTest;

// No CreateWindowExA call at all means that not even the temporary window was made, so the depth
// test has to stay ahead of both window steps.
TEST_F(StartupTest, DepthIsCheckedBeforeAnyWindowExists) {
  sim::SetScreen(1024, 768, 24);
  Run([] { Zorvo.Initialize(1, 640, 480); });
  EXPECT_EQ(Zorvo.status, BPP_FAILED);
  EXPECT_EQ(sim::CallCount("CreateWindowExA"), 0);
  // The refused depth is still stored.
  EXPECT_EQ(Zorvo.bitsPerPixel, 24);
}

TEST_F(StartupTest, AnUnreadablePrimaryDescriptionStillGivesTheBackBuffersGeometry) {
  // With no counts only the first description call fails, which is the primary's. The
  // WindowedBackDescription row skips that one and fails the second, and there the start is
  // refused.
  sim::FailOperation("GetSurfaceDesc", DDERR_GENERIC);
  Start(0, 320, 240);
  EXPECT_EQ(Zorvo.GetHeight(), 240);
  // 320 pixels of 2 bytes each, with no padding.
  EXPECT_EQ(Zorvo.GetPitch(), 640);
  EXPECT_EQ(Zorvo.screenBytes, 320 * 240 * 2);
  // A description that can't be read is logged as a buffer outside video memory, not as an error.
  EXPECT_NE(Log().find("WinDX:: Front Buffer NOT IN VIDEO MEMORY.\n"), std::string::npos);
  ASSERT_TRUE(Zorvo.LockScreen());
  Zorvo.ClearScreen();
  Zorvo.UnlockScreen();
}

// The status keeps its initial value when the program's own initialisation never calls Initialize.
// The log then holds the failure entry alone, because the "started" line comes from Initialize.
TEST_F(StartupTest, AnInitializeThatNeverStartsZorvoShowsNoInit) {
  const int exitCode = Run([] {});
  EXPECT_EQ(exitCode, -1);
  EXPECT_EQ(Zorvo.status, NO_INIT);
  EXPECT_EQ(testing_support::frameCalls, 0);
  ASSERT_EQ(sim::MessageBoxes().size(), 1u);
  EXPECT_EQ(sim::MessageBoxes()[0].text, BoxTextOf(0));
  EXPECT_EQ(sim::MessageBoxes()[0].caption, "Zorvo");
  EXPECT_EQ(Log(), LogEntryOf(0));
}

// The count kept by the program's frame function and the one kept by the simulation must agree, so
// a frame that is skipped or run once too often shows in one of them.
TEST_F(StartupTest, ClosingTheWindowAfterNFramesReturnsZeroAfterExactlyNFrames) {
  sim::StopAfterFrames(5);
  const int exitCode = Run([] { Zorvo.Initialize(0, 800, 400); });
  EXPECT_EQ(exitCode, 0);
  EXPECT_EQ(testing_support::frameCalls, 5);
  EXPECT_EQ(sim::FramesRun(), 5);
  EXPECT_TRUE(sim::MessageBoxes().empty());
  // The loop's end released the draw device and both surfaces.
  EXPECT_EQ(Zorvo.directDraw, nullptr);
  EXPECT_EQ(Zorvo.primarySurface, nullptr);
  EXPECT_EQ(Zorvo.backSurface, nullptr);
}

// The hook sees the count already raised for the current frame, so Quit is called during the third
// frame; that frame still counts and no fourth one starts.
TEST_F(StartupTest, QuitEndsTheLoopWithZero) {
  testing_support::frameHook = [] {
    if (testing_support::frameCalls == 3) Zorvo.Quit();
  };
  EXPECT_EQ(Run([] { Zorvo.Initialize(0, 320, 200); }), 0);
  EXPECT_EQ(testing_support::frameCalls, 3);
}

TEST_F(StartupTest, NormalWindowedStartWritesExactlyTheseLogBytes) {
  // Old text in the file and an entry written through the open log both precede the run. The exact
  // comparison below proves that start-up begins the log afresh, even when it is already open.
  testing_support::WriteFile("debug.txt", "* Debugging Output *\nold entry\n  ");
  debugLog.Open("debug.txt");
  debugLog.Write("stale\n");
  sim::StopAfterFrames(1);
  EXPECT_EQ(Run([] { Zorvo.Initialize(0, 800, 400); }), 0);
  EXPECT_EQ(Log(),
            "WindowsDX: Initialization started.\n"
            "  WinDX:: Front Buffer is in video memory.\n"
            "  WinDX:: Back Buffer is in video memory.\n"
            "  WinDX:: Back Buffer NOT A FLIP (BACK) BUFFER.\n"
            "  WindowsDX: Initialization finished OK.\n"
            "  ");
}

// A windowed start takes its front buffer from the desktop and its back buffer from an off-screen
// surface, so each role is switched separately. Neither placement stops the start.
TEST_F(StartupTest, SurfacesOutsideVideoMemoryAreLoggedSo) {
  sim::SetVideoMemory(SurfaceRole::kDesktop, false);
  sim::SetVideoMemory(SurfaceRole::kOffscreen, false);
  Start(0, 320, 200);
  EXPECT_EQ(Log(),
            "WindowsDX: Initialization started.\n"
            "  WinDX:: Front Buffer NOT IN VIDEO MEMORY.\n"
            "  WinDX:: Back Buffer NOT IN VIDEO MEMORY.\n"
            "  WinDX:: Back Buffer NOT A FLIP (BACK) BUFFER.\n"
            "  WindowsDX: Initialization finished OK.\n"
            "  ");
}

TEST_F(StartupTest, WindowedClientAreaIsExactlyTheRequestAndCentred) {
  // Left, top, right and bottom: 800 + 3 + 3 = 806 wide and 400 + 26 + 3 = 429 high. The expected
  // top of 170 is 384 - 214, the two halves rounded down separately; halving the difference, (768
  // - 429) / 2, would give 169.
  sim::SetFrameExtents({3, 26, 3, 3});
  Start(0, 800, 400);
  RECT client{};
  ASSERT_NE(GetClientRect(Zorvo.window, &client), 0);
  EXPECT_EQ(client.right - client.left, 800);
  EXPECT_EQ(client.bottom - client.top, 400);
  // Outer size 806 x 429, centred on 1024 x 768: (109, 170); the client area
  // starts inside the frame.
  EXPECT_EQ(Zorvo.windowX, 109 + 3);
  EXPECT_EQ(Zorvo.windowY, 170 + 26);
  // The rectangle is the client area in screen coordinates, without the frame. Its right and
  // bottom edges are exclusive: 112 + 800 = 912 and 196 + 400 = 596.
  EXPECT_EQ(Zorvo.windowRect.left, 112);
  EXPECT_EQ(Zorvo.windowRect.top, 196);
  EXPECT_EQ(Zorvo.windowRect.right, 912);
  EXPECT_EQ(Zorvo.windowRect.bottom, 596);
  EXPECT_EQ(Zorvo.clipLeft, 0);
  EXPECT_EQ(Zorvo.clipTop, 0);
  // Clip edges are inclusive, unlike those of windowRect, so the last column is 799 and the last
  // row 399.
  EXPECT_EQ(Zorvo.clipRight, 799);
  EXPECT_EQ(Zorvo.clipBottom, 399);
  EXPECT_EQ(Zorvo.fullscreen, 0);
  EXPECT_EQ(Zorvo.active, 1);
  EXPECT_EQ(Zorvo.typedCount, 0);
}

// Zero or a negative size is replaced by the desktop's, each axis on its own: -5 x 300 becomes
// 1024 x 300.
TEST_F(StartupTest, RequestSizesAgainstTheDesktop) {
  struct Case {
    int xres, yres;
    int width, height;
  };
  const Case cases[] = {
      {1024, 768, 1024, 768},  // equal to the desktop passes
      {0, 0, 1024, 768},       // 0 stands for the desktop's size
      {-5, 300, 1024, 300},
      {640, 0, 640, 768},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << c.xres << " x " << c.yres);
    Restart();
    Start(0, c.xres, c.yres);
    EXPECT_EQ(Zorvo.width, c.width);
    EXPECT_EQ(Zorvo.height, c.height);
    RECT client{};
    GetClientRect(Zorvo.window, &client);
    EXPECT_EQ(client.right - client.left, c.width);
    EXPECT_EQ(client.bottom - client.top, c.height);
  }
}

TEST_F(StartupTest, PixelLayoutsComeFromTheBackBuffer) {
  struct Case {
    sim::Masks masks;
    // Both arrays are in the order red, green, blue. Five bits at shift 11 make the mask 0xF800.
    int32_t shifts[3];
    int32_t bits[3];
  };
  const Case cases[] = {
      {sim::kMasks565, {11, 5, 0}, {5, 6, 5}},
      {sim::kMasks555, {10, 5, 0}, {5, 5, 5}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.masks.red);
    Restart();
    // Has to come before Start, which derives the global masks, shifts and bit counts checked
    // below.
    sim::SetPixelMasks(c.masks);
    Start(0, 320, 200);
    EXPECT_EQ(RedMask, static_cast<int32_t>(c.masks.red));
    EXPECT_EQ(GreenMask, static_cast<int32_t>(c.masks.green));
    EXPECT_EQ(BlueMask, static_cast<int32_t>(c.masks.blue));
    EXPECT_EQ(RedShift, c.shifts[0]);
    EXPECT_EQ(GreenShift, c.shifts[1]);
    EXPECT_EQ(BlueShift, c.shifts[2]);
    EXPECT_EQ(RedBits, c.bits[0]);
    EXPECT_EQ(GreenBits, c.bits[1]);
    EXPECT_EQ(BlueBits, c.bits[2]);
  }
}

// Width follows the pitch, not the request: 1664 bytes are 832 pixels of 2 bytes, so the 32
// padding pixels count as part of each row.
TEST_F(StartupTest, PaddedPitchWidensTheRowAndFillsTheRowTable) {
  sim::SetRowPitch(800, 1664);
  Start(0, 800, 400);
  EXPECT_EQ(Zorvo.pitch, 1664);
  EXPECT_EQ(Zorvo.width, 832);
  EXPECT_EQ(Zorvo.height, 400);
  // One entry more than there are rows. The last is the offset just past the final row, 400 * 1664
  // = 665600, the same number as screenBytes.
  ASSERT_EQ(Zorvo.rowOffset.size(), 401u);
  EXPECT_EQ(Zorvo.rowOffset[0], 0);
  EXPECT_EQ(Zorvo.rowOffset[1], 1664);
  EXPECT_EQ(Zorvo.rowOffset[400], 400 * 1664);
  EXPECT_EQ(Zorvo.screenBytes, 400 * 832 * 2);
  EXPECT_EQ(Zorvo.pixelRoutine, &::DrawPixel);
  EXPECT_EQ(Zorvo.plainRoutine, &::DrawPlain);
  EXPECT_EQ(Zorvo.maskedRoutine, &::DrawMasked);
  EXPECT_EQ(Zorvo.alphaRoutine, &::DrawAlpha);
  EXPECT_EQ(Zorvo.additiveRoutine, &::DrawAdditive);
}

TEST_F(StartupTest, BackBuffersTallerThan1023RowsGetAWholeRowTable) {
  // The desktop must be made taller first, since a windowed request of 1500 rows would be refused
  // on the usual 768.
  sim::SetScreen(1920, 1600, 16);
  Start(0, 640, 1500);
  ASSERT_EQ(Zorvo.rowOffset.size(), 1501u);
  EXPECT_EQ(Zorvo.rowOffset[1500], 1500 * 1280);
  // Clearing the locked screen puts the tall buffer to use, beyond checking the table's numbers.
  ASSERT_TRUE(Zorvo.LockScreen());
  Zorvo.ClearScreen();
  Zorvo.UnlockScreen();
}

// Unlike in a window, the back buffer here belongs to a flip chain, which the fourth log line
// confirms.
TEST_F(StartupTest, FullScreenCoversTheRequestAtTheOriginWithAFlipChain) {
  Start(1, 640, 480);
  EXPECT_EQ(Zorvo.fullscreen, 1);
  EXPECT_EQ(Zorvo.windowX, 0);
  EXPECT_EQ(Zorvo.windowY, 0);
  RECT client{};
  GetClientRect(Zorvo.window, &client);
  EXPECT_EQ(client.right - client.left, 640);
  EXPECT_EQ(client.bottom - client.top, 480);
  EXPECT_EQ(Zorvo.width, 640);
  EXPECT_EQ(Zorvo.height, 480);
  EXPECT_EQ(Log(),
            "WindowsDX: Initialization started.\n"
            "  WinDX:: Front Buffer is in video memory.\n"
            "  WinDX:: Back Buffer is in video memory.\n"
            "  WinDX:: Back Buffer is a valid flip (back) buffer.\n"
            "  WindowsDX: Initialization finished OK.\n"
            "  ");
}

TEST_F(StartupTest, FullScreenRunFlipsEachFrameAndReleasesTheChainAtTheEnd) {
  sim::StopAfterFrames(2);
  // Each frame presents once through ViewUpdate, so two frames must give exactly two presents.
  testing_support::frameHook = [] { Zorvo.ViewUpdate(); };
  EXPECT_EQ(Run([] { Zorvo.Initialize(1, 640, 480); }), 0);
  EXPECT_EQ(sim::PresentCount(), 2);
  EXPECT_EQ(sim::LastFront().width, 640);
  EXPECT_EQ(Zorvo.backSurface, nullptr);
  EXPECT_EQ(Zorvo.primarySurface, nullptr);
  EXPECT_EQ(Zorvo.directDraw, nullptr);
}

// In a window 1025 x 768 is already refused with code 21. Full screen changes the display mode
// instead, so the desktop's size is no limit. The exit code is not checked, only that the size was
// not the reason for a failure.
TEST_F(StartupTest, FullScreenRequestLargerThanTheDesktopIsNotRefusedBySize) {
  sim::StopAfterFrames(1);
  Run([] { Zorvo.Initialize(1, 1280, 1024); });
  EXPECT_NE(Zorvo.status, REQSIZE_FAILED);
  EXPECT_EQ(Zorvo.width, 1280);
  EXPECT_GE(sim::CallCount("SetDisplayMode"), 1);
}

TEST_F(StartupTest, FullScreenPrimaryFailingWithNoFlipHwIsLoggedAndRetriedOnce) {
  // Two failures use up the first attempt and the single retry. A third attempt would succeed, and
  // the call count of 2 below rules it out.
  sim::FailOperation("CreateSurface", DDERR_NOFLIPHW, 2);
  EXPECT_EQ(Run([] { Zorvo.Initialize(1, 640, 480); }), -1);
  EXPECT_EQ(Zorvo.status, FRONTSURFACE_FAILED);
  EXPECT_EQ(sim::CallCount("CreateSurface"), 2);
  const std::string log = Log();
  // Both attempts fail with the same result, yet the reason is logged only once.
  EXPECT_EQ(Occurrences(log, "<WinDX::CreateSurface> No Flip HW\n  "), 1) << log;
  EXPECT_NE(log.find("  " + LogEntryOf(15)), std::string::npos) << log;
}

TEST_F(StartupTest, FailedPrimaryRequestsAreLoggedByCodeOnlyInFullScreen) {
  struct Case {
    int fullscreen;
    HRESULT result;
    const char* line;  // null: nothing logged
  };
  const Case cases[] = {
      {1, DDERR_OUTOFMEMORY, "<WinDX::CreateSurface> Out of Memory\n"},
      {1, DDERR_OUTOFVIDEOMEMORY, "<WinDX::CreateSurface> Out Of Video Memory\n"},
      {1, DDERR_NOCOOPERATIVELEVELSET, "<WinDX::CreateSurface> No Cooperate Level Set\n"},
      {1, DDERR_PRIMARYSURFACEALREADYEXISTS,
       "<WinDX::CreateSurface> Primary Surface Already Exists\n"},
      {1, DDERR_GENERIC, nullptr},   // not in the table
      {0, DDERR_NOFLIPHW, nullptr},  // the windowed path logs nothing
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.result);
    Restart();
    // Just one failure, so the retry lets Start finish and the log can be read from a completed
    // start.
    sim::FailOperation("CreateSurface", c.result, 1);
    Start(c.fullscreen, 640, 480);  // the retry succeeds
    const std::string log = Log();
    // Searches for the bare prefix, so a line with the wrong message is counted too, and the two
    // null cases must have none.
    EXPECT_EQ(Occurrences(log, "<WinDX::CreateSurface>"), c.line != nullptr ? 1 : 0) << log;
    if (c.line != nullptr) {
      // The message must come directly after the "started" entry, before any line about the
      // buffers.
      EXPECT_EQ(log.rfind(std::string(kStarted) + c.line + "  ", 0), 0u) << log;
    }
  }
}

}  // namespace
}  // namespace display_test
