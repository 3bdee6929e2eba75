// Window classes and windows: registration, creation with WM_CREATE, client
// rectangles from the backend's frame extents, show/update, destruction with
// WM_DESTROY, the foreground window and message boxes.
#include <algorithm>
#include <cstdio>
#include <cstring>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/shared_internal.h"

namespace platform {

namespace {

// ---------------------------------------------------------------------------
// State

struct WindowClass {
  ATOM atom;
  WNDPROC proc;
  UINT style;
};

// Everything the window layer remembers between calls. ResetWindows brings it back to its starting
// point, except for the window records, which stay.
struct WindowState {
  std::map<std::string, WindowClass> classes;
  // Counts up by one per registered class. RegisterClassA stops at 0xFFFF, so the atoms given out
  // run from 0xC000 to 0xFFFE.
  ATOM nextAtom = 0xC000;
  // Every window ever created, in creation order; never shrinks.
  std::vector<std::unique_ptr<Window>> windows;
  // Not owned. Hiding the window leaves it set; destroying the window or a reset clears it.
  Window* lastShown = nullptr;
};

// Built on the first call, so code that runs during static initialisation can use it too.
WindowState& State() {
  static WindowState state;
  return state;
}

// Asks the backend whether the named call has to fail. Callers test this before their arguments,
// so a forced failure changes no window state.
bool Failed(const char* operation) {
  return CurrentBackend().Fault(operation) != 0;
}

// Clamps a 64-bit sum into a LONG, so rectangles of windows near the limits
// never overflow.
LONG ClampLong(int64_t v) {
  if (v > INT32_MAX) return INT32_MAX;
  if (v < INT32_MIN) return INT32_MIN;
  return static_cast<LONG>(v);
}

}  // namespace

// ---------------------------------------------------------------------------
// Shared-layer services

Window* LiveWindow(HWND window) {
  // Reading the flags through an old handle works because window records are never freed, only
  // marked destroyed.
  if (window == nullptr || window->foreign || window->destroyed) return nullptr;
  return window;
}

HWND ForeignWindow() {
  static Window foreign = [] {
    Window w;
    w.foreign = true;
    w.destroyed = true;
    return w;
  }();
  return &foreign;
}

bool IsLiveWindow(HWND window) {
  return LiveWindow(window) != nullptr;
}

// Searches from the newest record back. Hidden windows count, and so does one still inside its
// WM_CREATE.
HWND LatestWindow() {
  auto& windows = State().windows;
  for (auto it = windows.rbegin(); it != windows.rend(); ++it) {
    if (!(*it)->destroyed) return it->get();
  }
  return nullptr;
}

HWND LastShownWindow() {
  Window* w = State().lastShown;
  return (w != nullptr && !w->destroyed) ? w : nullptr;
}

void NoteWindowMoved(HWND window, int x, int y) {
  Window* w = LiveWindow(window);
  if (w == nullptr) return;
  // Both distances must be taken before the client rectangle is overwritten, as the outer one
  // moves by the same amount.
  const int64_t dx = static_cast<int64_t>(x) - w->client.left;
  const int64_t dy = static_cast<int64_t>(y) - w->client.top;
  w->client = {ClampLong(w->client.left + dx), ClampLong(w->client.top + dy),
               ClampLong(w->client.right + dx), ClampLong(w->client.bottom + dy)};
  w->outer = {ClampLong(w->outer.left + dx), ClampLong(w->outer.top + dy),
              ClampLong(w->outer.right + dx), ClampLong(w->outer.bottom + dy)};
}

// Marks windows dead without sending WM_DESTROY or telling the backend. The records stay so that
// handles still held by callers test as dead.
void ResetWindows() {
  WindowState& s = State();
  s.classes.clear();
  s.nextAtom = 0xC000;
  for (auto& w : s.windows) {
    w->destroyed = true;
    w->visible = false;
  }
  s.lastShown = nullptr;
}

void ResetSharedState() {
  ResetWindows();
  ResetMessages();
  ForgetSurfaces();
}

// ---------------------------------------------------------------------------
// Window classes

ATOM RegisterClassA(const WNDCLASSA* windowClass) {
  if (Failed("RegisterClassA")) return 0;
  if (windowClass == nullptr || windowClass->lpfnWndProc == nullptr ||
      windowClass->lpszClassName == nullptr || windowClass->lpszClassName[0] == '\0') {
    return 0;
  }
  WindowState& s = State();
  // Names are compared exactly, case included. The first registration stays as it was.
  if (s.classes.count(windowClass->lpszClassName) != 0) return 0;  // already registered
  if (s.nextAtom == 0xFFFF) return 0;
  const ATOM atom = s.nextAtom++;
  s.classes[windowClass->lpszClassName] = {atom, windowClass->lpfnWndProc, windowClass->style};
  return atom;
}

// ---------------------------------------------------------------------------
// Windows

HWND CreateWindowExA(DWORD exStyle, const char* className, const char* title, DWORD style, int x,
                     int y, int width, int height, HWND parent, HINSTANCE instance) {
  (void)parent;
  (void)instance;
  if (Failed("CreateWindowExA")) return nullptr;
  if (className == nullptr) return nullptr;
  WindowState& s = State();
  auto cls = s.classes.find(className);
  if (cls == s.classes.end()) return nullptr;
  if (width < 0 || height < 0 || width > kMaxDimension || height > kMaxDimension) return nullptr;

  auto window = std::make_unique<Window>();
  Window* w = window.get();
  // Copied from the class, so the window keeps its procedure after ResetWindows clears the
  // classes.
  w->proc = cls->second.proc;
  w->className = className;
  w->title = title != nullptr ? title : "";
  w->style = style;
  w->exStyle = exStyle;
  w->outer = {x, y, ClampLong(int64_t{x} + width), ClampLong(int64_t{y} + height)};

  // The client area is the outer rectangle less the frame; never negative.
  FrameExtents frame = CurrentBackend().Frame(style);
  auto clampExtent = [](int v) { return v < 0 ? 0 : (v > kMaxDimension ? kMaxDimension : v); };
  frame = {clampExtent(frame.left), clampExtent(frame.top), clampExtent(frame.right),
           clampExtent(frame.bottom)};
  // A 640 wide window at x = 100 with 8 pixel borders gets 640 - 8 - 8 = 624, so its client area
  // runs from 108 to 732. A 10 wide one would give -6 and is held at 0.
  int64_t cw = int64_t{width} - frame.left - frame.right;
  int64_t ch = int64_t{height} - frame.top - frame.bottom;
  if (cw < 0) cw = 0;
  if (ch < 0) ch = 0;
  const LONG cx = ClampLong(int64_t{x} + frame.left);
  const LONG cy = ClampLong(int64_t{y} + frame.top);
  w->client = {cx, cy, ClampLong(cx + cw), ClampLong(cy + ch)};
  // The list must own the window before the backend and the procedure see it, since both may call
  // back with the handle. Growth of the list moves only the owning pointers, so `w` stays good.
  s.windows.push_back(std::move(window));

  const WindowDesc desc{exStyle,          style,    w->className.c_str(),
                        w->title.c_str(), w->outer, w->client};
  if (!CurrentBackend().WindowCreated(w, desc)) {
    // The procedure has not seen WM_CREATE yet, so it gets no WM_DESTROY either.
    w->destroyed = true;
    return nullptr;
  }
  // A window procedure that answers WM_CREATE with -1 refuses the window.
  if (w->proc(w, WM_CREATE, 0, 0) == -1) {
    // Does nothing if the procedure already destroyed the window itself before answering -1.
    DestroyWindow(w);
    return nullptr;
  }
  if (w->destroyed) return nullptr;  // destroyed from inside WM_CREATE
  return w;
}

BOOL SetWindowTextA(HWND window, const char* text) {
  Window* w = LiveWindow(window);
  if (w == nullptr) return 0;
  w->title = text != nullptr ? text : "";
  CurrentBackend().WindowTitleChanged(w, w->title.c_str());
  return 1;
}

int GetWindowTextA(HWND window, char* text, int size) {
  const Window* w = LiveWindow(window);
  if (w == nullptr || text == nullptr || size <= 0) return 0;
  // `size` counts the terminator: "Hello" with size 4 copies "Hel" and returns 3.
  const size_t n = std::min(w->title.size(), static_cast<size_t>(size - 1));
  std::memcpy(text, w->title.data(), n);
  text[n] = '\0';
  return static_cast<int>(n);
}

BOOL GetClientRect(HWND window, RECT* rect) {
  const Window* w = LiveWindow(window);
  if (w == nullptr || rect == nullptr) return 0;
  *rect = {0, 0, w->client.right - w->client.left, w->client.bottom - w->client.top};
  return 1;
}

BOOL ClientToScreen(HWND window, POINT* point) {
  const Window* w = LiveWindow(window);
  if (w == nullptr || point == nullptr) return 0;
  point->x = ClampLong(int64_t{point->x} + w->client.left);
  point->y = ClampLong(int64_t{point->y} + w->client.top);
  return 1;
}

BOOL OffsetRect(RECT* rect, int dx, int dy) {
  if (rect == nullptr) return 0;
  *rect = {ClampLong(int64_t{rect->left} + dx), ClampLong(int64_t{rect->top} + dy),
           ClampLong(int64_t{rect->right} + dx), ClampLong(int64_t{rect->bottom} + dy)};
  return 1;
}

BOOL ShowWindow(HWND window, int showCommand) {
  if (Failed("ShowWindow")) return 0;
  Window* w = LiveWindow(window);
  if (w == nullptr) return 0;
  // The result tells whether the window was visible before, so 0 does not by itself mean failure.
  const BOOL wasVisible = w->visible ? 1 : 0;
  w->visible = showCommand != SW_HIDE;
  if (w->visible) State().lastShown = w;
  CurrentBackend().WindowShown(w, showCommand);
  return wasVisible;
}

BOOL UpdateWindow(HWND window) {
  if (Failed("UpdateWindow")) return 0;
  // Sends no message to the procedure; it only tells whether the window is live.
  return LiveWindow(window) != nullptr ? 1 : 0;
}

BOOL IsWindowVisible(HWND window) {
  const Window* w = LiveWindow(window);
  return w != nullptr && w->visible ? 1 : 0;
}

BOOL DestroyWindow(HWND window) {
  Window* w = LiveWindow(window);
  if (w == nullptr || w->destroying) return 0;
  // The window is still live while WM_DESTROY runs, so the procedure can use its handle. This flag
  // makes a nested DestroyWindow return 0 instead of sending the message again.
  w->destroying = true;
  w->proc(w, WM_DESTROY, 0, 0);
  w->destroyed = true;
  w->visible = false;
  w->destroying = false;
  if (State().lastShown == w) State().lastShown = nullptr;
  // Told last, when the handle already tests as dead.
  CurrentBackend().WindowDestroyed(w);
  return 1;
}

HWND GetForegroundWindow() {
  return CurrentBackend().ForegroundWindow();
}

// ---------------------------------------------------------------------------
// Message boxes

int MessageBoxA(HWND owner, const char* text, const char* caption, UINT type) {
  return CurrentBackend().MessageBox(owner, text != nullptr ? text : "",
                                     caption != nullptr ? caption : "", type);
}

// Used by backends without a box of their own: prints the text and returns 1, the value of IDOK,
// without waiting for the user.
int Backend::MessageBox(HWND owner, const char* text, const char* caption, UINT type) {
  (void)owner;
  (void)type;
  std::fprintf(stderr, "[%s]\n%s\n", caption, text);
  std::fflush(stderr);
  return 1;
}

}  // namespace platform
