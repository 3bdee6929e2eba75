// Surface creation: the primary surface and the back buffer, the back buffer's
// geometry and pixel layout, the draw-routine slots and the row-offset table.
#include <cstdint>
#include <limits>

#include "core/debug_log.h"
#include "core/pixel_layout.h"
#include "display/windx.h"

using namespace platform;

namespace {

// ---------------------------------------------------------------------------
// Helpers

struct CreateFailureLine {
  HRESULT code;
  const char* line;
};

// What a failed full-screen primary request writes to the log before its retry.
constexpr CreateFailureLine kCreateFailureLines[] = {
    {DDERR_OUTOFMEMORY, "<WinDX::CreateSurface> Out of Memory\n"},
    {DDERR_INVALIDPARAMS, "<WinDX::CreateSurface> Invalid Params\n"},
    {DDERR_INCOMPATIBLEPRIMARY, "<WinDX::CreateSurface> Incompatible Primary\n"},
    {DDERR_INVALIDCAPS, "<WinDX::CreateSurface> Invalid Caps\n"},
    {DDERR_INVALIDOBJECT, "<WinDX::CreateSurface> Invalid Object\n"},
    {DDERR_INVALIDPIXELFORMAT, "<WinDX::CreateSurface> Invalid Pixel Format\n"},
    {DDERR_NOALPHAHW, "<WinDX::CreateSurface> No Alpha HW\n"},
    {DDERR_NOCOOPERATIVELEVELSET, "<WinDX::CreateSurface> No Cooperate Level Set\n"},
    {DDERR_NOEXCLUSIVEMODE, "<WinDX::CreateSurface> No Exclusive Mode\n"},
    {DDERR_NOFLIPHW, "<WinDX::CreateSurface> No Flip HW\n"},
    {DDERR_NOZBUFFERHW, "<WinDX::CreateSurface> No Z-Buffer HW\n"},
    {DDERR_OUTOFVIDEOMEMORY, "<WinDX::CreateSurface> Out Of Video Memory\n"},
    {DDERR_NODIRECTDRAWHW, "<WinDX::CreateSurface> No Direct Draw HW\n"},
    {DDERR_PRIMARYSURFACEALREADYEXISTS, "<WinDX::CreateSurface> Primary Surface Already Exists\n"},
    {DDERR_NOEMULATION, "<WinDX::CreateSurface> No Emulation\n"},
};

void LogCreateFailure(HRESULT code) {
  for (const CreateFailureLine& entry : kCreateFailureLines) {
    if (entry.code == code) {
      debugLog.Write(entry.line, "");
      return;
    }
  }
}

DDSURFACEDESC EmptyDescription() {
  DDSURFACEDESC desc{};
  desc.dwSize = kSurfaceDescSize;
  return desc;
}

// Creates a surface from `desc`; on failure retries once without
// DDSCAPS_VIDEOMEMORY. The first failure's result goes to `firstResult`.
bool CreateWithRetry(IDirectDraw* device, DDSURFACEDESC& desc, IDirectDrawSurface** out,
                     HRESULT* firstResult = nullptr) {
  *out = nullptr;
  HRESULT result = device->CreateSurface(&desc, out, nullptr);
  if (result == DD_OK && *out != nullptr) return true;
  if (firstResult != nullptr) *firstResult = result;
  *out = nullptr;
  desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
  result = device->CreateSurface(&desc, out, nullptr);
  if (result == DD_OK && *out != nullptr) return true;
  *out = nullptr;
  return false;
}

}  // namespace

// ---------------------------------------------------------------------------
// CreateSurface

void WinDX::ReleaseSurfaces() {
  if (backSurface != nullptr) {
    backSurface->Release();
    backSurface = nullptr;
  }
  if (primarySurface != nullptr) {
    primarySurface->Release();
    primarySurface = nullptr;
  }
}

bool WinDX::CreateSurface() {
  ReleaseSurfaces();
  if (directDraw == nullptr) {  // called before the draw device was started
    return StepFailed(FRONTSURFACE_FAILED, "DirectDrawCreate");
  }

  DDSURFACEDESC desc = EmptyDescription();

  if (fullscreen == 1) {
    if (directDraw->SetDisplayMode(static_cast<DWORD>(width), static_cast<DWORD>(height),
                                   static_cast<DWORD>(bitsPerPixel)) != DD_OK) {
      return StepFailed(SETMODE_FAILED, "SetDisplayMode");
    }
    status = SETMODE_OK;

    desc.dwFlags = DDSD_CAPS | DDSD_BACKBUFFERCOUNT;
    desc.dwBackBufferCount = 1;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_FLIP | DDSCAPS_COMPLEX;
    HRESULT firstResult = DD_OK;
    // The first request holds no video-memory bit, so the retry asks the same.
    IDirectDrawSurface* primary = nullptr;
    const HRESULT result = directDraw->CreateSurface(&desc, &primary, nullptr);
    if (result != DD_OK || primary == nullptr) {
      firstResult = result;
      LogCreateFailure(firstResult);
      desc.ddsCaps.dwCaps &= ~DDSCAPS_VIDEOMEMORY;
      primary = nullptr;
      if (directDraw->CreateSurface(&desc, &primary, nullptr) != DD_OK || primary == nullptr) {
        return StepFailed(FRONTSURFACE_FAILED, "CreateSurface");
      }
    }
    primarySurface = primary;

    status = FRONTSURFACE_OK;
    DDSCAPS backCaps{DDSCAPS_BACKBUFFER};
    IDirectDrawSurface* back = nullptr;
    if (primarySurface->GetAttachedSurface(&backCaps, &back) != DD_OK || back == nullptr) {
      return StepFailed(BACKSURFACE_FAILED, "GetAttachedSurface");
    }
    backSurface = back;
  } else {
    desc.dwFlags = DDSD_CAPS;
    desc.ddsCaps.dwCaps = DDSCAPS_PRIMARYSURFACE | DDSCAPS_VIDEOMEMORY;
    if (!CreateWithRetry(directDraw, desc, &primarySurface)) {
      return StepFailed(FRONTSURFACE_FAILED, "CreateSurface");
    }

    desc = EmptyDescription();
    desc.dwFlags = DDSD_CAPS | DDSD_HEIGHT | DDSD_WIDTH;
    desc.dwHeight = static_cast<DWORD>(height);
    desc.dwWidth = static_cast<DWORD>(width);
    desc.ddsCaps.dwCaps = DDSCAPS_OFFSCREENPLAIN;
    status = FRONTSURFACE_OK;
    if (!CreateWithRetry(directDraw, desc, &backSurface)) {
      return StepFailed(BACKSURFACE_FAILED, "CreateSurface");
    }
  }
  status = BACKSURFACE_OK;

  // Where the two surfaces live. The primary's description only feeds this
  // line, so its result is not looked at.
  desc = EmptyDescription();
  desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  primarySurface->GetSurfaceDesc(&desc);
  debugLog.Write((desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0
                     ? "WinDX:: Front Buffer is in video memory.\n"
                     : "WinDX:: Front Buffer NOT IN VIDEO MEMORY.\n",
                 "");

  // The back buffer's own description, read into a fresh record: the geometry
  // below must never come from the primary's (the desktop's) description.
  desc = EmptyDescription();
  desc.dwFlags = DDSD_HEIGHT | DDSD_WIDTH | DDSD_PITCH | DDSD_PIXELFORMAT;
  if (backSurface->GetSurfaceDesc(&desc) != DD_OK) {
    debugLog.Write("<WinDX::CreateSurface> Back buffer description not readable\n", "");
    return StepFailed(BACKSURFACE_FAILED, "GetSurfaceDesc");
  }
  debugLog.Write((desc.ddsCaps.dwCaps & DDSCAPS_VIDEOMEMORY) != 0
                     ? "WinDX:: Back Buffer is in video memory.\n"
                     : "WinDX:: Back Buffer NOT IN VIDEO MEMORY.\n",
                 "");
  debugLog.Write((desc.ddsCaps.dwCaps & DDSCAPS_BACKBUFFER) != 0
                     ? "WinDX:: Back Buffer is a valid flip (back) buffer.\n"
                     : "WinDX:: Back Buffer NOT A FLIP (BACK) BUFFER.\n",
                 "");

  // The back buffer's geometry must describe memory the draw code can address
  // with 32-bit offsets; anything else is refused rather than trusted.
  const int64_t rows = static_cast<int64_t>(desc.dwHeight);
  const int64_t rowBytes = desc.lPitch;
  if (rows < 1 || rowBytes < 2 || rows * rowBytes > std::numeric_limits<int32_t>::max()) {
    debugLog.Write("<WinDX::CreateSurface> Back buffer geometry not usable\n", "");
    status = BACKSURFACE_FAILED;
    return false;
  }
  height = static_cast<int32_t>(rows);
  pitch = static_cast<int32_t>(rowBytes);
  // Every pixel of a whole row, including any padding beyond the requested width.
  width = pitch / 2;

  pixelRoutine = ::DrawPixel;
  plainRoutine = ::DrawPlain;
  maskedRoutine = ::DrawMasked;
  alphaRoutine = ::DrawAlpha;
  additiveRoutine = ::DrawAdditive;

  SetPixelLayout(static_cast<int32_t>(desc.ddpfPixelFormat.dwRBitMask),
                 static_cast<int32_t>(desc.ddpfPixelFormat.dwGBitMask),
                 static_cast<int32_t>(desc.ddpfPixelFormat.dwBBitMask));

  // One entry per row and one past the last row.
  rowOffset.assign(static_cast<size_t>(height) + 1, 0);
  for (int32_t row = 0; row <= height; ++row) rowOffset[row] = row * pitch;

  screenBytes = height * width * 2;

  RECT client{0, 0, 0, 0};
  GetClientRect(window, &client);
  POINT origin{0, 0};
  ClientToScreen(window, &origin);
  OffsetRect(&client, origin.x, origin.y);
  windowRect = client;
  windowX = origin.x;
  windowY = origin.y;

  active = 1;
  started = true;
  status = READY;
  return true;
}
