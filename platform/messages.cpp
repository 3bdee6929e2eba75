// The message queue: posting, non-blocking peeking (after the backend pumps
// its events), translating key messages into characters, dispatching to
// window procedures, default handling and the quit request.
#include <array>
#include <deque>
#include <string>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/recording.h"
#include "platform/shared_internal.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// State

// A queued message and whether it came from outside the program (a backend's
// event or a test's script, posted with PostInputMessage): only those are
// recorded. What the program posts, from anywhere, it posts again on a replay.
struct Queued {
  MSG msg;
  bool input;
};

struct MessageState {
  std::deque<Queued> queue;
  // PostQuitMessage does not queue WM_QUIT: it is handed out once nothing else
  // matching is waiting, as the desktop's queue does.
  bool quitRequested = false;
  int quitCode = 0;
  bool controlDown = false;
  std::array<std::string, kMaxGamepads> padNames;
};

MessageState& State() {
  static MessageState state;
  return state;
}

bool Matches(const MSG& msg, HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr && msg.hwnd != window) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return msg.message >= filterMin && msg.message <= filterMax;
}

bool QuitMatches(HWND window, UINT filterMin, UINT filterMax) {
  if (window != nullptr) return false;
  if (filterMin == 0 && filterMax == 0) return true;
  return WM_QUIT >= filterMin && WM_QUIT <= filterMax;
}

// Drops the messages still queued for a window that no longer exists.
void DropMessagesOfDeadWindows() {
  auto& q = State().queue;
  for (auto it = q.begin(); it != q.end();) {
    if (it->msg.hwnd != nullptr && !IsLiveWindow(it->msg.hwnd)) {
      it = q.erase(it);
    } else {
      ++it;
    }
  }
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared-layer services

int PendingMessages() {
  DropMessagesOfDeadWindows();
  return static_cast<int>(State().queue.size()) + (State().quitRequested ? 1 : 0);
}

void SetGamepadName(int pad, const char* name) {
  if (pad < 0 || pad >= kMaxGamepads) return;
  // Names come from devices: keep them printable and of a sensible length.
  std::string& kept = State().padNames[static_cast<size_t>(pad)];
  kept.clear();
  for (const char* p = name != nullptr ? name : ""; *p != '\0' && kept.size() < 127; ++p) {
    const auto c = static_cast<unsigned char>(*p);
    kept.push_back(c >= 0x20 && c != 0x7F ? static_cast<char>(c) : '?');
  }
  NoteGamepadName(pad, kept);
}

const char* GamepadName(int pad) {
  if (pad < 0 || pad >= kMaxGamepads) return "";
  return State().padNames[static_cast<size_t>(pad)].c_str();
}

void ResetMessages() {
  State() = MessageState{};
}

void NoteKeyMessage(const MSG& msg) {
  if ((msg.message == WM_KEYDOWN || msg.message == WM_SYSKEYDOWN) && msg.wParam == VK_CONTROL) {
    State().controlDown = true;
  } else if ((msg.message == WM_KEYUP || msg.message == WM_SYSKEYUP) && msg.wParam == VK_CONTROL) {
    State().controlDown = false;
  }
}

// ---------------------------------------------------------------------------
// Posting

namespace {

BOOL Post(HWND window, UINT message, WPARAM wParam, LPARAM lParam, bool input) {
  if (window != nullptr && !IsLiveWindow(window)) return 0;
  State().queue.push_back({{window, message, wParam, lParam}, input});
  return 1;
}

}  // namespace

BOOL PostMessageA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(window, message, wParam, lParam, false);
}

BOOL PostInputMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  return Post(window, message, wParam, lParam, true);
}

void PostQuitMessage(int exitCode) {
  State().quitRequested = true;
  State().quitCode = exitCode;
}

// ---------------------------------------------------------------------------
// Taking messages

BOOL PeekMessageA(MSG* msg, HWND window, UINT filterMin, UINT filterMax, UINT removeFlags) {
  CurrentBackend().PumpEvents();
  DropMessagesOfDeadWindows();
  MessageState& s = State();
  const bool remove = (removeFlags & PM_REMOVE) != 0;
  for (auto it = s.queue.begin(); it != s.queue.end(); ++it) {
    if (!Matches(it->msg, window, filterMin, filterMax)) continue;
    const MSG found = it->msg;
    if (remove) {
      const bool input = it->input;
      s.queue.erase(it);
      NoteKeyMessage(found);
      NoteMessageTaken(found, input);
    }
    if (msg != nullptr) *msg = found;
    return 1;
  }
  if (s.quitRequested && QuitMatches(window, filterMin, filterMax)) {
    if (msg != nullptr) *msg = {nullptr, WM_QUIT, static_cast<WPARAM>(s.quitCode), 0};
    if (remove) {
      s.quitRequested = false;
      FlushRecording();  // the loop ends here
    }
    return 1;
  }
  NoteQueueEmpty();
  CurrentBackend().QueueEmpty();
  return 0;
}

BOOL TranslateMessage(const MSG* msg) {
  if (msg == nullptr) return 0;
  const UINT m = msg->message;
  if (m != WM_KEYDOWN && m != WM_KEYUP && m != WM_SYSKEYDOWN && m != WM_SYSKEYUP) return 0;
  if (m != WM_KEYDOWN) return 1;

  // Printable characters come from the backend as WM_CHAR already; here only
  // the keys whose character the backend's text input does not produce.
  int ch = 0;
  const WPARAM vk = msg->wParam;
  switch (vk) {
    case VK_ESCAPE:
      ch = 27;
      break;
    case VK_RETURN:
      ch = 13;
      break;
    case VK_BACK:
      ch = 8;
      break;
    case VK_TAB:
      ch = 9;
      break;
    default:
      if (State().controlDown && vk >= 'A' && vk <= 'Z') ch = static_cast<int>(vk - 'A' + 1);
      break;
  }
  if (ch != 0 && IsLiveWindow(msg->hwnd)) {
    // The character comes next, ahead of anything posted later.
    // It is made again from the key on a replay, so it is not recorded.
    State().queue.push_front({{msg->hwnd, WM_CHAR, static_cast<WPARAM>(ch), msg->lParam}, false});
  }
  return 1;
}

LRESULT DispatchMessageA(const MSG* msg) {
  if (msg == nullptr) return 0;
  Window* w = LiveWindow(msg->hwnd);
  if (w == nullptr || w->proc == nullptr) return 0;
  return w->proc(w, msg->message, msg->wParam, msg->lParam);
}

LRESULT DefWindowProcA(HWND window, UINT message, WPARAM wParam, LPARAM lParam) {
  (void)wParam;
  (void)lParam;
  if (message == WM_CLOSE) {
    Window* w = LiveWindow(window);
    if (w != nullptr && !w->destroying) DestroyWindow(w);
  }
  return 0;
}

}  // namespace platform
