// The message queue, translation of key messages, dispatch and default
// handling, and the sim backend's scripted input and frame count.
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/sim/sim.h"
#include "tests/support/sim_fixture.h"

namespace {

using namespace platform;
namespace sim = platform::sim;

// Runs the message queue against the sim backend. Tests post messages or script them through sim,
// then take, translate and dispatch them, and Proc logs what reaches a window in received, which
// the tests compare with what they expect. The fixture makes a fresh window before each test and
// empties the log once it is shown. Closing ends a loop by a chain: WM_CLOSE leads to
// DestroyWindow, WM_DESTROY to PostQuitMessage, and the WM_QUIT taken from the queue stops it.
std::vector<MSG> received;
// Picks who destroys the window on WM_CLOSE: Proc itself when true, DefWindowProcA when false. It
// outlives a test, so SetUp puts it back to true.
bool destroyOnClose = true;

LRESULT Proc(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  // Logged before any handling, so that the WM_DESTROY sent from inside DestroyWindow lands after
  // its WM_CLOSE in the log.
  received.push_back({window, message, wParam, lParam});
  // The 0 travels as the wParam of WM_QUIT and becomes the result of RunLoop.
  if (message == WM_DESTROY) PostQuitMessage(0);
  if (message == WM_CLOSE && destroyOnClose) DestroyWindow(window);
  return DefWindowProcA(window, message, wParam, lParam);
}

class MessagesTest : public testing_support::SimTest {
 protected:
  void SetUp() override {
    SimTest::SetUp();
    received.clear();
    destroyOnClose = true;
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    window_ = CreateWindowExA(0, "Test", "", WS_SYSMENU, 0, 0, 200, 100, nullptr, nullptr);
    ASSERT_NE(window_, nullptr);
    ShowWindow(window_, SW_SHOWNORMAL);
    // Drops whatever creating and showing the window sent to Proc; tests that compare exact counts
    // depend on starting from an empty log.
    received.clear();
  }

  // Takes every waiting message the way the library's loop does; returns the
  // messages taken (WM_QUIT included, which ends it).
  std::vector<MSG> Drain() {
    std::vector<MSG> taken;
    MSG m;
    while (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      taken.push_back(m);
      // WM_QUIT is returned but not dispatched, so it is in taken and not in received.
      if (m.message == WM_QUIT) break;
      // A character made here is queued rather than handed to Proc, so it arrives on a later turn,
      // after the key dispatched below.
      TranslateMessage(&m);
      DispatchMessageA(&m);
    }
    return taken;
  }

  // The library's loop with a frame counter; returns the exit code.
  int RunLoop(int* frames, int limit = 1000) {
    MSG m;
    // Bounds a loop that never gets its WM_QUIT. The count is not reset here, so the caller passes
    // in 0.
    while (*frames < limit) {
      if (PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
        if (m.message == WM_QUIT) return static_cast<int>(m.wParam);
        TranslateMessage(&m);
        DispatchMessageA(&m);
      } else {
        // A frame runs only when the queue is empty, so every waiting message is handled before
        // the next frame counts.
        ++*frames;
      }
    }
    // Differs from the 0 that Proc posts, so running into the limit cannot pass for a normal exit.
    return -2;
  }

  HWND window_ = nullptr;
};

TEST_F(MessagesTest, PeekTakesInOrderAndHonoursFilters) {
  PostMessageA(window_, WM_KEYDOWN, 'A', 0);
  PostMessageA(window_, WM_MOUSEMOVE, 0, 0);
  PostMessageA(nullptr, WM_CLOSE, 0, 0);  // a message for no window
  MSG m{};
  // Equal bounds select one message, reaching past the WM_KEYDOWN queued ahead of it. PM_NOREMOVE
  // leaves it there for the next call to find again.
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_NOREMOVE));
  EXPECT_EQ(m.message, WM_MOUSEMOVE);
  EXPECT_TRUE(PeekMessageA(&m, nullptr, WM_MOUSEMOVE, WM_MOUSEMOVE, PM_REMOVE));
  // Three were posted and one removed; the peek without removal took nothing.
  EXPECT_EQ(PendingMessages(), 2);
  // The WM_CLOSE is waiting, but it belongs to no window, so a filter on window_ passes it by.
  EXPECT_FALSE(PeekMessageA(&m, window_, WM_CLOSE, WM_CLOSE, PM_REMOVE));
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  EXPECT_EQ(m.hwnd, window_);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, nullptr);
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, QuitComesAfterEverythingPostedAndOnlyOnce) {
  // Posted ahead of the key on purpose: the quit must still come out last.
  PostQuitMessage(7);
  PostMessageA(window_, WM_KEYDOWN, 'B', 0);
  MSG m;
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_KEYDOWN);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.message, WM_QUIT);
  EXPECT_EQ(m.wParam, 7u);
  // Taking WM_QUIT uses it up; a second one would end a later loop at once.
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
}

TEST_F(MessagesTest, TranslateProducesControlCharacters) {
  struct Case {
    int key;
    bool control;
    int character;  // 0: none
  } cases[] = {
      {VK_ESCAPE, false, 27}, {VK_RETURN, false, 13}, {VK_BACK, false, 8}, {VK_TAB, false, 9},
      {'A', false, 0},        {VK_SPACE, false, 0},   {VK_F1, false, 0},   {'A', true, 1},
      {'Z', true, 26},        {'C', true, 3},         {'1', true, 0},      {VK_ESCAPE, true, 27},
  };
  for (const Case& c : cases) {
    received.clear();
    if (c.control) sim::KeyDown(VK_CONTROL);
    sim::KeyDown(c.key);
    sim::KeyUp(c.key);
    // Control is scripted down and up before Drain takes anything, so Control with A gives 1 only
    // if the key state follows the messages as they are taken.
    if (c.control) sim::KeyUp(VK_CONTROL);
    Drain();
    std::vector<MSG> chars;
    for (const MSG& m : received) {
      if (m.message == WM_CHAR) chars.push_back(m);
    }
    if (c.character == 0) {
      EXPECT_TRUE(chars.empty()) << "key " << c.key;
    } else {
      ASSERT_EQ(chars.size(), 1u) << "key " << c.key;
      EXPECT_EQ(chars[0].wParam, static_cast<WPARAM>(c.character)) << "key " << c.key;
      EXPECT_EQ(chars[0].hwnd, window_);
    }
  }
}

TEST_F(MessagesTest, CharacterFollowsItsKeyAheadOfLaterMessages) {
  sim::KeyDown(VK_ESCAPE);
  // Already scripted when Escape gets translated, yet the 27 must still come out ahead of this x.
  sim::TypeChar('x');
  Drain();
  ASSERT_EQ(received.size(), 3u);
  EXPECT_EQ(received[0].message, WM_KEYDOWN);
  EXPECT_EQ(received[1].message, WM_CHAR);
  EXPECT_EQ(received[1].wParam, 27u);
  EXPECT_EQ(received[2].wParam, static_cast<WPARAM>('x'));
  // Built by hand to check the return value alone: a key release counts as translated.
  MSG up{window_, WM_KEYUP, VK_ESCAPE, 0};
  EXPECT_NE(TranslateMessage(&up), 0) << "key messages report translation";
  MSG other{window_, WM_CHAR, 'a', 0};
  EXPECT_EQ(TranslateMessage(&other), 0);
  EXPECT_EQ(TranslateMessage(nullptr), 0);
}

TEST_F(MessagesTest, ScriptedPayloadsReachTheMainWindow) {
  sim::TypeText("ab");
  sim::MouseMove(640, 399);
  sim::MouseButton(sim::Button::kLeft, true);
  sim::MouseButton(sim::Button::kRight, true);
  sim::MouseButton(sim::Button::kLeft, false);
  sim::Focus(false);
  sim::Focus(true);
  sim::Activate(false);
  sim::Activate(true);
  sim::KeyDown(0xBA);
  sim::Move(300, 200);
  Drain();
  // Mouse positions pack y above x, 16 bits each. A button message carries the buttons held after
  // it: 1 for left, 3 once right joins, 2 when left is let go. Key 0xBA must add no character, or
  // the count would exceed these twelve.
  const struct {
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
  } want[] = {
      {WM_CHAR, 'a', 1},
      {WM_CHAR, 'b', 1},
      {WM_MOUSEMOVE, 0, (399 << 16) | 640},
      {WM_LBUTTONDOWN, 0x1, (399 << 16) | 640},
      {WM_RBUTTONDOWN, 0x3, (399 << 16) | 640},
      {WM_LBUTTONUP, 0x2, (399 << 16) | 640},
      {WM_KILLFOCUS, 0, 0},
      {WM_SETFOCUS, 0, 0},
      {WM_ACTIVATEAPP, 0, 0},
      {WM_ACTIVATEAPP, 1, 0},
      {WM_KEYDOWN, 0xBA, 1},
      {WM_MOVE, 0, (200 << 16) | 300},
  };
  ASSERT_EQ(received.size(), std::size(want));
  for (size_t i = 0; i < std::size(want); ++i) {
    EXPECT_EQ(received[i].hwnd, window_) << i;
    EXPECT_EQ(received[i].message, want[i].message) << i;
    EXPECT_EQ(received[i].wParam, want[i].wParam) << i;
    EXPECT_EQ(received[i].lParam, want[i].lParam) << i;
  }
  // The move must change the window's real place as well as send WM_MOVE.
  POINT origin{0, 0};
  ClientToScreen(window_, &origin);
  EXPECT_EQ(origin.x, 300);
  EXPECT_EQ(origin.y, 200);
}

TEST_F(MessagesTest, ScriptWaitsForItsFrameAndForAWindow) {
  // Scripted in reverse, so the order abc can only come from the frame numbers.
  sim::TypeChar('c', 3);
  sim::TypeChar('b', 2);
  sim::TypeChar('a', 1);
  sim::TypeChar('d', 5);  // due after the close: never delivered
  sim::StopAfterFrames(3);
  std::vector<int> frameOfChar;
  std::string chars;
  MSG m;
  int frames = 0;
  while (frames < 100) {
    if (!PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE)) {
      ++frames;
      continue;
    }
    if (m.message == WM_QUIT) break;
    // Each character arrives before the frame it was scripted for.
    if (m.message == WM_CHAR) {
      // frames counts those finished, so the coming one is one higher: the first character arrives
      // at 0 and is noted as frame 1.
      frameOfChar.push_back(frames + 1);
      chars += static_cast<char>(m.wParam);
    }
    TranslateMessage(&m);
    DispatchMessageA(&m);
  }
  EXPECT_EQ(frames, 3);
  // The backend's own count must agree with the number of times this loop found the queue empty.
  EXPECT_EQ(sim::FramesRun(), 3);
  EXPECT_EQ(frameOfChar, (std::vector<int>{1, 2, 3}));
  EXPECT_EQ(chars, "abc");

  // With no window alive, scripted messages wait for the next one.
  sim::Reset();
  sim::Close();
  EXPECT_FALSE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  WNDCLASSA wc{};
  wc.lpfnWndProc = Proc;
  wc.lpszClassName = "Test";
  ASSERT_NE(RegisterClassA(&wc), 0);
  HWND later = CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  ASSERT_TRUE(PeekMessageA(&m, nullptr, 0, 0, PM_REMOVE));
  EXPECT_EQ(m.hwnd, later);
  EXPECT_EQ(m.message, WM_CLOSE);
}

TEST_F(MessagesTest, StopAfterFramesEndsTheLoopAsAUserClose) {
  for (int n : {1, 2, 5}) {
    SCOPED_TRACE(n);
    received.clear();
    // The fixture's window belongs to the state before the reset, so each round registers the
    // class and creates a window again.
    sim::Reset();
    WNDCLASSA wc{};
    wc.lpfnWndProc = Proc;
    wc.lpszClassName = "Test";
    ASSERT_NE(RegisterClassA(&wc), 0);
    HWND w = CreateWindowExA(0, "Test", "", WS_SYSMENU, 0, 0, 200, 100, nullptr, nullptr);
    ShowWindow(w, SW_SHOWNORMAL);
    sim::StopAfterFrames(n);
    int frames = 0;
    // Getting 0 shows that the whole chain from WM_CLOSE to WM_QUIT ran; -2 would mean the loop
    // hit its limit.
    EXPECT_EQ(RunLoop(&frames), 0);
    EXPECT_EQ(frames, n);
    EXPECT_FALSE(IsLiveWindow(w));
    // With fewer than two entries the index below would wrap around, as size() is unsigned.
    ASSERT_GE(received.size(), 2u);
    EXPECT_EQ(received[received.size() - 2].message, WM_CLOSE);
    EXPECT_EQ(received.back().message, WM_DESTROY);
  }
}

TEST_F(MessagesTest, DefaultCloseDestroysOnceEvenAfterTheProcedureDid) {
  // The procedure destroys the window on WM_CLOSE, then hands the message to
  // the default procedure, which finds it destroyed.
  sim::Close();
  Drain();
  int destroys = 0;
  for (const MSG& m : received) destroys += m.message == WM_DESTROY;
  EXPECT_EQ(destroys, 1);
  EXPECT_FALSE(IsLiveWindow(window_));

  // A procedure that leaves WM_CLOSE to the default still gets destroyed.
  destroyOnClose = false;
  received.clear();
  // Created after the log was cleared, so its creation may be logged too; that is why only the
  // last entry is checked below.
  HWND w = CreateWindowExA(0, "Test", "", WS_POPUP, 0, 0, 10, 10, nullptr, nullptr);
  sim::Close();
  Drain();
  EXPECT_FALSE(IsLiveWindow(w));
  ASSERT_FALSE(received.empty());
  EXPECT_EQ(received.back().message, WM_DESTROY);
}

}  // namespace
