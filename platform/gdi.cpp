// Device contexts and the few drawing-interface services the display code
// uses: stock objects and cursors, screen metrics and depth, device contexts
// of the screen, of windows and of surfaces, and text output into surfaces.
#include <algorithm>
#include <memory>
#include <vector>

#include "platform/backend.h"
#include "platform/platform.h"
#include "platform/shared_internal.h"
#include "platform/text.h"

namespace platform {

// A stock object or cursor: identity only; the layer never draws with them.
struct GdiObject {
  int kind;  // 0 stock object, 1 cursor
  int id;
};

namespace {

// ---------------------------------------------------------------------------
// State

constexpr int kStockObjectCount = 20;  // WHITE_BRUSH (0) .. DC_PEN (19)
constexpr int kFirstCursor = 32512;    // IDC_ARROW
constexpr int kLastCursor = 32651;     // IDC_HELP
constexpr int kHorzRes = 8;
constexpr int kVertRes = 10;
constexpr int kPlanes = 14;

struct GdiState {
  // Every context ever handed out and not released. A released handle is no
  // longer in the list, so a stale one is refused instead of read.
  std::vector<std::unique_ptr<DeviceContext>> live;
};

GdiState& State() {
  static GdiState state;
  return state;
}

DeviceContext* Live(HDC dc) {
  if (dc == nullptr) return nullptr;
  for (auto& c : State().live) {
    if (c.get() == dc) return c.get();
  }
  return nullptr;
}

HDC NewDC(DeviceContext::Kind kind, HWND window, Surface* surface) {
  auto dc = std::make_unique<DeviceContext>();
  dc->kind = kind;
  dc->window = window;
  dc->surface = surface;
  HDC handle = dc.get();
  State().live.push_back(std::move(dc));
  return handle;
}

bool FreeDC(HDC dc) {
  auto& live = State().live;
  auto it = std::find_if(live.begin(), live.end(), [dc](const auto& c) { return c.get() == dc; });
  if (it == live.end()) return false;
  live.erase(it);
  return true;
}

}  // namespace

// ---------------------------------------------------------------------------
// Surface contexts (used by ddraw.cpp)

HDC NewSurfaceDC(Surface* surface) {
  return NewDC(DeviceContext::Kind::kSurface, nullptr, surface);
}

bool FreeSurfaceDC(Surface* surface, HDC dc) {
  DeviceContext* c = Live(dc);
  if (c == nullptr || c->kind != DeviceContext::Kind::kSurface || c->surface != surface) {
    return false;
  }
  return FreeDC(dc);
}

void DetachSurfaceDCs(Surface* surface) {
  for (auto& c : State().live) {
    if (c->kind == DeviceContext::Kind::kSurface && c->surface == surface) c->surface = nullptr;
  }
}

// ---------------------------------------------------------------------------
// Stock objects, cursors, metrics

HCURSOR LoadCursorA(HINSTANCE instance, int id) {
  static GdiObject cursors[kLastCursor - kFirstCursor + 1];
  if (instance != nullptr) return nullptr;  // no cursor resources in modules
  if (id < kFirstCursor || id > kLastCursor) return nullptr;
  GdiObject& c = cursors[id - kFirstCursor];
  c = {1, id};
  return &c;
}

HGDIOBJ GetStockObject(int id) {
  static GdiObject objects[kStockObjectCount];
  if (id < 0 || id >= kStockObjectCount) return nullptr;
  objects[id] = {0, id};
  return &objects[id];
}

int GetSystemMetrics(int index) {
  const ScreenInfo screen = CurrentBackend().Screen();
  switch (index) {
    case SM_CXSCREEN:
      return screen.width;
    case SM_CYSCREEN:
      return screen.height;
    default:
      return 0;
  }
}

// ---------------------------------------------------------------------------
// Device contexts

HDC GetDC(HWND window) {
  if (CurrentBackend().Fault("GetDC") != 0) return nullptr;
  if (window == nullptr) return NewDC(DeviceContext::Kind::kScreen, nullptr, nullptr);
  if (!IsLiveWindow(window)) return nullptr;
  return NewDC(DeviceContext::Kind::kWindow, window, nullptr);
}

int ReleaseDC(HWND window, HDC dc) {
  DeviceContext* c = Live(dc);
  if (c == nullptr || c->kind == DeviceContext::Kind::kSurface) return 0;
  if (c->kind == DeviceContext::Kind::kWindow && c->window != window) return 0;
  return FreeDC(dc) ? 1 : 0;
}

int GetDeviceCaps(HDC dc, int index) {
  DeviceContext* c = Live(dc);
  if (c == nullptr) return 0;
  if (c->kind == DeviceContext::Kind::kSurface) {
    SurfaceMemory memory;
    if (c->surface == nullptr || !SurfaceMemoryOf(c->surface, &memory)) return 0;
    switch (index) {
      case BITSPIXEL:
        return memory.format.bitsPerPixel;
      case kHorzRes:
        return memory.width;
      case kVertRes:
        return memory.height;
      case kPlanes:
        return 1;
      default:
        return 0;
    }
  }
  const ScreenInfo screen = CurrentBackend().Screen();
  switch (index) {
    case BITSPIXEL:
      return screen.bitsPerPixel;
    case kHorzRes:
      return screen.width;
    case kVertRes:
      return screen.height;
    case kPlanes:
      return 1;
    default:
      return 0;
  }
}

int SetBkMode(HDC dc, int mode) {
  DeviceContext* c = Live(dc);
  if (c == nullptr || (mode != TRANSPARENT && mode != OPAQUE)) return 0;
  const int previous = c->bkMode;
  c->bkMode = mode;
  return previous;
}

COLORREF SetTextColor(HDC dc, COLORREF color) {
  constexpr COLORREF kInvalidColor = 0xFFFFFFFFu;
  DeviceContext* c = Live(dc);
  if (c == nullptr) return kInvalidColor;
  const COLORREF previous = c->textColor;
  c->textColor = color & 0x00FFFFFFu;
  return previous;
}

BOOL TextOutA(HDC dc, int x, int y, const char* text, int length) {
  DeviceContext* c = Live(dc);
  if (c == nullptr || text == nullptr || length < 0) return 0;
  if (length == 0) return 1;
  // Only surface contexts own pixels the layer can draw into.
  if (c->kind != DeviceContext::Kind::kSurface || c->surface == nullptr) return 0;
  SurfaceMemory m;
  if (!SurfaceMemoryOf(c->surface, &m) || m.format.bitsPerPixel != 16) return 0;
  return text::DrawText16(m.pixels, m.width, m.height, m.pitch, m.format.redMask,
                          m.format.greenMask, m.format.blueMask, x, y, text, length, c->textColor,
                          c->bkMode == TRANSPARENT)
             ? 1
             : 0;
}

}  // namespace platform
