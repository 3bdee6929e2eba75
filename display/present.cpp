// Screen access and presentation: locking, clearing and unlocking the back
// buffer, showing it (flip in full screen, copy to the window's place on the
// desktop otherwise), the clip rectangle and text drawn through a device context.
#include <cstdio>
#include <cstring>

#include "core/debug_log.h"
#include "display/windx.h"

using namespace platform;

// ---------------------------------------------------------------------------
// Screen access

bool WinDX::LockScreen() {
  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  // Without a back buffer (no start-up yet) the lock fails like a refused one.
  if (backSurface == nullptr || backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr) != DD_OK ||
      desc.lpSurface == nullptr) {
    status = LOCK_FAILED;
    ReportError();
    return false;
  }
  screen = static_cast<uint8_t*>(desc.lpSurface);
  return true;
}

void WinDX::ClearScreen() {
  if (screen == nullptr || pitch <= 0) return;
  // Whole rows, including the bytes of each row beyond the visible width.
  const int32_t rows = height < static_cast<int32_t>(rowOffset.size())
                           ? height
                           : static_cast<int32_t>(rowOffset.size());
  if (rows <= 0) return;
  if (rowOffset[rows - 1] == (rows - 1) * pitch) {
    // The rows follow each other (the row table is i * pitch): one block.
    std::memset(screen, 0, static_cast<size_t>(rows) * static_cast<size_t>(pitch));
    return;
  }
  for (int32_t row = 0; row < rows; ++row) {
    std::memset(screen + rowOffset[row], 0, static_cast<size_t>(pitch));
  }
}

bool WinDX::UnlockScreen() {
  if (backSurface != nullptr) backSurface->Unlock(screen);
  return true;
}

// ---------------------------------------------------------------------------
// Presentation

int WinDX::ViewUpdate() {
  if (active != 1) return 1;
  if (GetForegroundWindow() != window) return 1;
  // Nothing to show before the surfaces exist.
  if (primarySurface == nullptr || backSurface == nullptr) return 1;

  if (fullscreen == 1) {
    // The flip's result changes nothing here; a failure is only written down.
    const HRESULT flipped = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    if (flipped != DD_OK && flipped != DDERR_SURFACELOST) LogPresentFailure("Flip", flipped);
    if (primarySurface->IsLost() == DDERR_SURFACELOST) primarySurface->Restore();
    return 1;
  }

  const HRESULT result =
      primarySurface->BltFast(static_cast<DWORD>(windowX), static_cast<DWORD>(windowY), backSurface,
                              nullptr, DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY);
  if (result == DD_OK) return 1;
  if (result == DDERR_WASSTILLDRAWING) return 0;
  if (result == DDERR_SURFACELOST) {
    // The box runs a modal loop; the window procedure may present again inside it.
    MessageBoxA(window, "<WinDX::ViewUpdate> Error: Surface Lost", "", MB_OK);
    if (primarySurface == nullptr || primarySurface->Restore() != DD_OK) return 0;
    if (backSurface == nullptr || backSurface->Restore() != DD_OK) return 0;
    return 1;
  }
  LogPresentFailure("Fast blit", result);
  return 1;
}

void WinDX::LogPresentFailure(const char* operation, HRESULT result) {
  for (int32_t i = 0; i < presentFailureCount; ++i) {
    if (presentFailures[i].result == result &&
        std::strcmp(presentFailures[i].operation, operation) == 0) {
      return;
    }
  }
  constexpr int32_t kKinds =
      static_cast<int32_t>(sizeof presentFailures / sizeof presentFailures[0]);
  if (presentFailureCount >= kKinds) return;
  presentFailures[presentFailureCount++] = {operation, result};

  char line[160];
  if (result == DDERR_CURRENTLYNOTAVAIL) {
    std::snprintf(line, sizeof line,
                  "<WinDX::ViewUpdate> The window cannot show frames (%s); frames are not shown.\n",
                  operation);
  } else {
    std::snprintf(line, sizeof line,
                  "<WinDX::ViewUpdate> %s failed with 0x%08X; frames are not shown.\n", operation,
                  static_cast<unsigned>(result));
  }
  debugLog.Write(line, "");
  ReportDirectXResult(result);
}

void WinDX::SetClip(int left, int top, int right, int bottom) {
  clipLeft = left;
  clipTop = top;
  clipRight = right;
  clipBottom = bottom;
}

int WinDX::DrawText(int x, int y, const char* text) {
  HDC dc = nullptr;
  if (backSurface == nullptr || backSurface->GetDC(&dc) < 0 || dc == nullptr) {
    debugLog.Write("WinDX::DrawText: Unable to get device context handle.\n", "");
    return 0;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColor);
  if (text != nullptr) TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
  backSurface->ReleaseDC(dc);
  return 1;
}
