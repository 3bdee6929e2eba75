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
  // Without a back buffer (no start-up yet) the lock fails like a refused one.
  if (backSurface == nullptr) {
    status = LOCK_FAILED;
    CanDraw("LockScreen", false);
    return false;
  }
  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  HRESULT result = backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  if (result == DDERR_SURFACELOST && RestoreLostSurfaces()) {
    // The memory came back without its pixels; this frame draws them anew.
    desc = DDSURFACEDESC{};
    desc.dwSize = kSurfaceDescSize;
    result = backSurface->Lock(nullptr, &desc, DDLOCK_WAIT, nullptr);
  }
  if (result == DD_OK && desc.lpSurface == nullptr) {
    backSurface->Unlock(nullptr);
    result = DDERR_GENERIC;
  }
  if (result != DD_OK) {
    ReportFault(LOCK_FAILED, "Lock", result);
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
  // Nothing to show before the surfaces exist (or after CleanUp).
  if (primarySurface == nullptr || backSurface == nullptr) {
    CanDraw("ViewUpdate", false);
    return 0;
  }

  if (fullscreen == 1) {
    const HRESULT flipped = primarySurface->Flip(nullptr, DDFLIP_WAIT);
    if (flipped != DD_OK && flipped != DDERR_SURFACELOST) LogPresentFailure("Flip", flipped);
    // Either surface of the chain may be lost; both are restored silently, and
    // a restore that fails is tried again on the next frame.
    RestoreLostSurfaces();
    return 1;
  }

  const HRESULT result =
      primarySurface->BltFast(static_cast<DWORD>(windowX), static_cast<DWORD>(windowY), backSurface,
                              nullptr, DDBLTFAST_WAIT | DDBLTFAST_NOCOLORKEY);
  if (result == DD_OK) return 1;
  if (result == DDERR_WASSTILLDRAWING) return 0;
  if (result == DDERR_SURFACELOST) {
    // One box for the run: a loss that comes back, or a restore that keeps
    // failing, is restored again each frame without another box. The kind is
    // taken before the box, since its modal loop may present again inside it.
    if (FirstOfKind(kLostKind, "", result)) {
      MessageBoxA(window, "<WinDX::ViewUpdate> Error: Surface Lost", "", MB_OK);
    }
    if (primarySurface == nullptr || backSurface == nullptr) return 0;
    const HRESULT front = primarySurface->Restore();
    if (front != DD_OK) {
      LogPresentFailure("Restore", front);
      return 0;
    }
    const HRESULT back = backSurface->Restore();
    if (back != DD_OK) {
      LogPresentFailure("Restore", back);
      return 0;
    }
    return 1;
  }
  LogPresentFailure("Fast blit", result);
  return 1;
}

bool WinDX::RestoreLostSurfaces() {
  bool restored = true;
  for (IDirectDrawSurface* surface : {primarySurface, backSurface}) {
    if (surface == nullptr || surface->IsLost() != DDERR_SURFACELOST) continue;
    const HRESULT result = surface->Restore();
    if (result != DD_OK) {
      LogPresentFailure("Restore", result);
      restored = false;
    }
  }
  return restored;
}

void WinDX::LogPresentFailure(const char* operation, HRESULT result) {
  if (!FirstOfKind(kLogKind, operation, result)) return;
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
  if (!CanDraw("DrawText", false)) return 0;
  if (backSurface->GetDC(&dc) < 0 || dc == nullptr) {
    debugLog.Write("WinDX::DrawText: Unable to get device context handle.\n", "");
    return 0;
  }
  SetBkMode(dc, TRANSPARENT);
  SetTextColor(dc, textColor);
  if (text != nullptr) TextOutA(dc, x, y, text, static_cast<int>(std::strlen(text)));
  backSurface->ReleaseDC(dc);
  return 1;
}
