// Start-up and shut-down of the display context: the window class, the main
// window, the draw device and the sound device. Every step leaves its status
// code in `status`; nothing here shows an error (the entry point reports it).
#include "core/debug_log.h"
#include "display/windx.h"
#include "platform/backend.h"
#include "platform/recording.h"

using namespace platform;

namespace {

constexpr const char* kClassName = "Zorvo";

}  // namespace

// ---------------------------------------------------------------------------
// Initialize

bool WinDX::Initialize(int fullscreenRequest, int xres, int yres) {
  reqFullscreen = fullscreenRequest;
  reqXres = xres;
  reqYres = yres;

  debugLog.Open(DebugLog::DefaultPath().c_str());
  debugLog.Write("WindowsDX: Initialization started.\n", "");
  failedCall = nullptr;

  ArmRecordingFromEnvironment();
  // Seconds() and the first frame's time count from here.
  startSeconds = ReadClock();
  frameStartSeconds = startSeconds;
  clockStarted = true;

  if (!RegisterWindowClass()) return false;
  if (!CreateWindows()) return false;
  if (!ShowMainWindow()) return false;

  if (!StartDirectDraw()) return false;
  if (!CreateSurface()) return false;
  // Characters typed before the surfaces existed are dropped.
  typedCount = 0;

  if (!StartDirectSound()) return false;

  OpenRecording();
  debugLog.Write("WindowsDX: Initialization finished OK.\n", "");
  return true;
}

// ---------------------------------------------------------------------------
// Window class and windows

bool WinDX::RegisterWindowClass() {
  WNDCLASSA windowClass{};
  windowClass.style = CS_HREDRAW | CS_VREDRAW;
  windowClass.lpfnWndProc = WindowProc;
  windowClass.cbClsExtra = 0;
  windowClass.cbWndExtra = 0;
  windowClass.hInstance = instance;
  windowClass.hIcon = nullptr;
  windowClass.hCursor = LoadCursorA(nullptr, IDC_ARROW);
  windowClass.hbrBackground = reinterpret_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  windowClass.lpszMenuName = "Menu";
  windowClass.lpszClassName = kClassName;
  if (RegisterClassA(&windowClass) == 0) return StepFailed(INITCLASS_FAILED, "RegisterClassA");
  status = INITCLASS_OK;
  return true;
}

bool WinDX::CreateWindows() {
  // The depth test comes first, before any window exists, in both modes. The
  // main window is still null here, so the device context is the screen's.
  HDC screenDc = GetDC(window);
  if (screenDc == nullptr) {
    // Not a depth the library refuses: the depth could not be read at all.
    bitsPerPixel = 0;
    return StepFailed(SCREENDC_FAILED, "GetDC");
  }
  bitsPerPixel = GetDeviceCaps(screenDc, BITSPIXEL);
  ReleaseDC(window, screenDc);
  if (bitsPerPixel != 16) {
    status = BPP_FAILED;
    return false;
  }

  desktopWidth = GetSystemMetrics(SM_CXSCREEN);
  desktopHeight = GetSystemMetrics(SM_CYSCREEN);
  fullscreen = reqFullscreen;

  DWORD style;
  if (fullscreen == 1) {
    // A full-screen request is not compared with the desktop.
    width = reqXres;
    height = reqYres;
    style = WS_POPUP;
  } else {
    if (reqXres > desktopWidth || reqYres > desktopHeight) {
      status = REQSIZE_FAILED;
      return false;
    }
    width = reqXres < 1 ? desktopWidth : reqXres;
    height = reqYres < 1 ? desktopHeight : reqYres;
    style = WS_SYSMENU;
  }

  clipLeft = 0;
  clipTop = 0;
  clipRight = width - 1;
  clipBottom = height - 1;

  // A temporary window of the requested outer size measures the frame the
  // style adds. It is never shown and not kept.
  HWND measure = CreateWindowExA(WS_EX_APPWINDOW, kClassName, "", style, 0, 0, width, height,
                                 nullptr, instance);
  if (measure == nullptr) return StepFailed(INITWINTEMP_FAILED, "CreateWindowExA");
  status = INITWINTEMP_OK;

  RECT client{0, 0, 0, 0};
  GetClientRect(measure, &client);
  const int clientWidth = client.right - client.left;
  const int clientHeight = client.bottom - client.top;
  // The outer size whose client area is exactly width x height.
  const int frameWidth = 2 * width - clientWidth;
  const int frameHeight = 2 * height - clientHeight;

  int x = 0;
  int y = 0;
  if (fullscreen != 1) {
    x = (desktopWidth >> 1) - (frameWidth >> 1);
    y = (desktopHeight >> 1) - (frameHeight >> 1);
  }

  // Full screen scales the back buffer to the display by itself.
  if (fullscreen != 1) {
    ChooseWindowScale();
  } else {
    windowScale = 1;
    CurrentBackend().SetWindowScale(1);  // not a scale left from an earlier run
    CurrentBackend().SetWindowResizable(false);
  }
  window = CreateWindowExA(WS_EX_APPWINDOW, kClassName, title.c_str(), style, x, y, frameWidth,
                           frameHeight, nullptr, instance);
  if (window == nullptr) return StepFailed(INITWINREAL_FAILED, "CreateWindowExA");
  status = INITWINREAL_OK;
  return true;
}

bool WinDX::ShowMainWindow() {
  ShowWindow(window, showCommand);
  // ShowWindow's result is the earlier visibility, not success: whether the
  // window shows is asked. A refusal is tried once more, then fails start-up,
  // since a window that is never shown never presents a frame.
  if (showCommand != SW_HIDE && IsWindowVisible(window) == 0) {
    debugLog.Write("WinDX::Initialize: The main window was not shown; trying once more.\n", "");
    ShowWindow(window, showCommand);
    if (IsWindowVisible(window) == 0) return StepFailed(SHOWWIN_FAILED, "ShowWindow");
  }
  if (UpdateWindow(window) == 0) return StepFailed(SHOWWIN_FAILED, "UpdateWindow");
  status = SHOWWIN_OK;
  return true;
}

// ---------------------------------------------------------------------------
// Devices

bool WinDX::StartDirectDraw() {
  IDirectDraw* device = nullptr;
  if (DirectDrawCreate(nullptr, &device, nullptr) != DD_OK || device == nullptr) {
    directDraw = nullptr;
    return StepFailed(DDSTART_FAILED, "DirectDrawCreate");
  }
  directDraw = device;
  status = DDSTART_OK;

  const DWORD level = fullscreen == 1 ? (DDSCL_EXCLUSIVE | DDSCL_FULLSCREEN) : DDSCL_NORMAL;
  if (directDraw->SetCooperativeLevel(window, level) != DD_OK) {
    return StepFailed(DDSETLEVEL_FAILED, "DirectDraw.SetCooperativeLevel");
  }
  status = DDSETLEVEL_OK;
  return true;
}

bool WinDX::StartDirectSound() {
  IDirectSound* device = nullptr;
  if (DirectSoundCreate(nullptr, &device, nullptr) != DS_OK || device == nullptr) {
    directSound = nullptr;
    return StepFailed(SOUNDINIT_FAILED, "DirectSoundCreate");
  }
  directSound = device;
  if (SoundOutputIsSilent()) {
    debugLog.Write("WindowsDX: No sound device could be opened; sound plays silently.\n");
  }
  if (directSound->SetCooperativeLevel(window, DSSCL_NORMAL) != DS_OK) {
    directSound->Release();
    directSound = nullptr;
    return StepFailed(SOUNDCOOP_FAILED, "DirectSound.SetCooperativeLevel");
  }
  // Success leaves the status READY.
  return true;
}

// ---------------------------------------------------------------------------
// Shut-down

bool WinDX::CleanUp() {
  // The sound device and its buffers live until the process ends. The screen
  // goes with the surfaces: drawing after this is refused, not written to
  // freed memory.
  ReleaseSurfaces();
  screen = nullptr;
  started = false;
  active = 0;
  if (directDraw != nullptr) {
    directDraw->Release();
    directDraw = nullptr;
  }
  return true;
}

void WinDX::Quit() {
  PostQuitMessage(0);
}
