// Window classes, window geometry, creation and destruction, the foreground
// window and message boxes on the sim backend.
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace platform;
namespace sim = platform::sim;

struct Received {
  HWND window;
  UINT message;
};
// Messages in the order RecordProc saw them. Tests clear the list just before the step they check,
// so sizes and indexes count from there.
std::vector<Received> received;
// RecordProc's answer to WM_CREATE: 0 lets the window be created, -1 refuses it. It is a global
// that outlives a test, so SetUp puts it back to 0.
LRESULT createResult = 0;
constexpr UINT kUserMessage = 0x0400;

// Notes the message before answering it, so a WM_CREATE that ends in a refusal is on the list too.
LRESULT RecordProc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  received.push_back({window, message});
  if (message == WM_CREATE) return createResult;
  return DefWindowProcA(window, message, wParam, lParam);
}

class WindowsTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    received.clear();
    createResult = 0;
    WNDCLASSA wc{};
    wc.lpfnWndProc = RecordProc;
    wc.lpszClassName = "Test";
    ASSERT_NE(RegisterClassA(&wc), 0);
  }
  // The size is the outer one, frame included. A refused creation comes back as null and is not
  // reported here, because several tests expect it.
  static HWND Make(DWORD style, int x, int y, int w, int h) {
    return CreateWindowExA(WS_EX_APPWINDOW, "Test", "", style, x, y, w, h, nullptr, nullptr);
  }
};

TEST_F(WindowsTest, RegisterRefusesDuplicatesAndIncompleteClasses) {
  WNDCLASSA wc{};
  wc.lpfnWndProc = RecordProc;
  wc.lpszClassName = "Test";
  EXPECT_EQ(RegisterClassA(&wc), 0) << "duplicate name";
  wc.lpszClassName = nullptr;
  EXPECT_EQ(RegisterClassA(&wc), 0);
  // The name is valid again, so the missing procedure is the only reason left to refuse the class.
  wc.lpszClassName = "Other";
  wc.lpfnWndProc = nullptr;
  EXPECT_EQ(RegisterClassA(&wc), 0);
  EXPECT_EQ(RegisterClassA(nullptr), 0);
  EXPECT_EQ(CreateWindowExA(0, "Unknown", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr), nullptr);
}

// Width loses the left and right extents, height the top and bottom ones: 800x400 with {3, 26, 3,
// 3} leaves 794x371. A popup loses nothing, and a result below zero becomes 0.
TEST_F(WindowsTest, ClientAreaIsOuterSizeLessTheStylesFrame) {
  struct Case {
    DWORD style;
    FrameExtents frame;
    int x, y, w, h;
    RECT client;
    POINT origin;
  } cases[] = {
      {WS_SYSMENU, {3, 26, 3, 3}, 0, 0, 800, 400, {0, 0, 794, 371}, {3, 26}},
      {WS_SYSMENU, {3, 26, 3, 3}, 109, 170, 805, 428, {0, 0, 799, 399}, {112, 196}},
      {WS_POPUP, {3, 26, 3, 3}, 0, 0, 799, 399, {0, 0, 799, 399}, {0, 0}},
      {WS_SYSMENU, {8, 30, 8, 8}, 10, 20, 100, 100, {0, 0, 84, 62}, {18, 50}},
      {WS_SYSMENU, {3, 26, 3, 3}, 0, 0, 4, 20, {0, 0, 0, 0}, {3, 26}},  // smaller than its frame
  };
  for (const Case& c : cases) {
    // Also set for the popup case, which shows that the style decides whether the extents count.
    sim::SetFrameExtents(c.frame);
    HWND w = Make(c.style, c.x, c.y, c.w, c.h);
    ASSERT_NE(w, nullptr);
    RECT r{};
    ASSERT_TRUE(GetClientRect(w, &r));
    EXPECT_EQ(r.right, c.client.right) << c.w << "x" << c.h;
    EXPECT_EQ(r.bottom, c.client.bottom) << c.w << "x" << c.h;
    // The client origin is the window position plus the left and top extents: 109 + 3 = 112 and
    // 170 + 26 = 196.
    POINT p{0, 0};
    ASSERT_TRUE(ClientToScreen(w, &p));
    EXPECT_EQ(p.x, c.origin.x);
    EXPECT_EQ(p.y, c.origin.y);
  }
}

TEST_F(WindowsTest, CreationSendsCreateAndRefusesAbsurdSizes) {
  HWND w = Make(WS_POPUP, 0, 0, 10, 10);
  ASSERT_NE(w, nullptr);
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].window, w);
  EXPECT_EQ(received[0].message, WM_CREATE);

  EXPECT_EQ(Make(WS_POPUP, 0, 0, -1, 10), nullptr);
  // One side over the limit is enough to refuse the window, even when the other is ordinary.
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 16385), nullptr);
  EXPECT_NE(Make(WS_POPUP, 0, 0, 0, 0), nullptr) << "an empty window is allowed";

  createResult = -1;  // the procedure refuses the window
  received.clear();
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  // The refused window got WM_CREATE and then WM_DESTROY, so a procedure can undo in the second
  // what it began in the first.
  ASSERT_EQ(received.size(), 2u);
  EXPECT_EQ(received[1].message, WM_DESTROY);
}

TEST_F(WindowsTest, DestroyedHandleIsHarmless) {
  HWND w = Make(WS_SYSMENU, 0, 0, 100, 100);
  ShowWindow(w, SW_SHOWNORMAL);
  // Left in the queue on purpose: the PeekMessageA near the end finds nothing only if destruction
  // removed it.
  ASSERT_TRUE(PostMessageA(w, kUserMessage, 0, 0));
  received.clear();
  ASSERT_TRUE(DestroyWindow(w));
  ASSERT_EQ(received.size(), 1u);
  EXPECT_EQ(received[0].message, WM_DESTROY);

  // Everything after destruction is refused or ignored, and reads only the
  // window's own (kept) memory.
  received.clear();
  EXPECT_FALSE(DestroyWindow(w));
  EXPECT_EQ(DefWindowProcA(w, WM_CLOSE, 0, 0), 0);
  // Built by hand, since posting to a destroyed window is refused and the queue could not deliver
  // this message.
  MSG m{w, WM_CLOSE, 0, 0};
  EXPECT_EQ(DispatchMessageA(&m), 0);
  EXPECT_FALSE(PostMessageA(w, WM_CLOSE, 0, 0));
  RECT r;
  EXPECT_FALSE(GetClientRect(w, &r));
  EXPECT_FALSE(ShowWindow(w, SW_SHOW));
  EXPECT_FALSE(UpdateWindow(w));
  EXPECT_EQ(GetDC(w), nullptr);
  EXPECT_TRUE(received.empty());
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) << "its queued message went with it";
  // The window had been shown and so was in the foreground; destroying it leaves no foreground
  // window.
  EXPECT_EQ(GetForegroundWindow(), nullptr);
}

TEST_F(WindowsTest, ForegroundIsLastShownUnlessChosen) {
  HWND a = Make(WS_SYSMENU, 0, 0, 100, 100);
  HWND b = Make(WS_SYSMENU, 0, 0, 100, 100);
  EXPECT_EQ(GetForegroundWindow(), nullptr) << "nothing shown yet";
  // Shown in the reverse of the creation order, so the result can only come from the order of
  // showing.
  ShowWindow(b, SW_SHOWNORMAL);
  ShowWindow(a, SW_SHOWNORMAL);
  EXPECT_EQ(GetForegroundWindow(), a);
  sim::SetForeground(ForeignWindow());
  EXPECT_EQ(GetForegroundWindow(), ForeignWindow());
  EXPECT_NE(GetForegroundWindow(), a);
  EXPECT_NE(GetForegroundWindow(), b);
  sim::SetForeground(b);
  EXPECT_EQ(GetForegroundWindow(), b);
  // Drops the explicit choice of b; the last shown window, a, counts again.
  sim::FollowShownWindow();
  EXPECT_EQ(GetForegroundWindow(), a);
}

TEST_F(WindowsTest, ShowAndUpdateFollowFaults) {
  HWND w = Make(WS_SYSMENU, 0, 0, 100, 100);
  // The result tells whether the window was visible before the call, not whether the call worked.
  EXPECT_EQ(ShowWindow(w, SW_SHOWNORMAL), 0) << "was hidden";
  EXPECT_EQ(ShowWindow(w, SW_SHOWNORMAL), 1) << "was visible";
  EXPECT_NE(UpdateWindow(w), 0);
  sim::FailOperation("UpdateWindow", E_FAIL);
  EXPECT_EQ(UpdateWindow(w), 0);
  EXPECT_NE(UpdateWindow(w), 0) << "one failure only";
  // The failed call is counted as well: one success, one failure, one success.
  EXPECT_EQ(sim::CallCount("UpdateWindow"), 3);
}

TEST_F(WindowsTest, EitherOfTwoCreationsCanBeMadeToFail) {
  // One failure after one call that passes, so the second of the three creations below is the one
  // that fails.
  sim::FailOperation("CreateWindowExA", E_FAIL, 1, 1);
  EXPECT_NE(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_NE(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  sim::FailOperation("CreateWindowExA", E_FAIL, sim::kAlways);
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  EXPECT_EQ(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  sim::ClearFaults();
  EXPECT_NE(Make(WS_POPUP, 0, 0, 10, 10), nullptr);
  // Two creations passed around the single failure and one after ClearFaults, each sending one
  // WM_CREATE.
  EXPECT_EQ(received.size(), 3u) << "failed creations send nothing";
}

TEST_F(WindowsTest, MessageBoxesAreRecordedInOrder) {
  HWND w = Make(WS_SYSMENU, 0, 0, 100, 100);
  EXPECT_EQ(MessageBoxA(nullptr, "Unable to start Zorvo.\n\nx", "Zorvo", MB_OK), 1);
  EXPECT_EQ(MessageBoxA(w, "lost", "", MB_OK), 1);
  // Null text is accepted and recorded as an empty string.
  EXPECT_EQ(MessageBoxA(w, nullptr, nullptr, MB_OK), 1);
  const auto& boxes = sim::MessageBoxes();
  ASSERT_EQ(boxes.size(), 3u);
  EXPECT_EQ(boxes[0].owner, nullptr);
  EXPECT_EQ(boxes[0].text, "Unable to start Zorvo.\n\nx");
  EXPECT_EQ(boxes[0].caption, "Zorvo");
  EXPECT_EQ(boxes[1].owner, w);
  EXPECT_EQ(boxes[1].caption, "");
  EXPECT_EQ(boxes[2].text, "");
}

TEST_F(WindowsTest, ScreenMetricsAndDepthComeFromTheBackend) {
  sim::SetScreen(1280, 720, 32);
  EXPECT_EQ(GetSystemMetrics(SM_CXSCREEN), 1280);
  EXPECT_EQ(GetSystemMetrics(SM_CYSCREEN), 720);
  HDC dc = GetDC(nullptr);
  ASSERT_NE(dc, nullptr);
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 32);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 1);
  EXPECT_EQ(ReleaseDC(nullptr, dc), 0) << "a released context is refused";
  EXPECT_EQ(GetDeviceCaps(dc, BITSPIXEL), 0);
  // Used up by the GetDC on the next line; the cursor and brush lookups do not depend on it.
  sim::FailOperation("GetDC", E_FAIL);
  EXPECT_EQ(GetDC(nullptr), nullptr);
  EXPECT_NE(LoadCursorA(nullptr, IDC_ARROW), nullptr);
  EXPECT_NE(GetStockObject(BLACK_BRUSH), nullptr);
  EXPECT_EQ(GetStockObject(1000), nullptr);
}

TEST_F(WindowsTest, ResetDestroysWindowsWithoutMessages) {
  HWND w = Make(WS_SYSMENU, 0, 0, 100, 100);
  // Removes the WM_CREATE of Make, so any entry left after Reset would have come from Reset.
  // DestroyWindow, by contrast, sends WM_DESTROY.
  received.clear();
  sim::Reset();
  EXPECT_FALSE(IsLiveWindow(w));
  EXPECT_TRUE(received.empty());
  EXPECT_EQ(LatestWindow(), nullptr);
}

}  // namespace
