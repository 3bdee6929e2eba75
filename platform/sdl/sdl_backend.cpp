// The sdl backend: its state, the start of SDL's video on a real display, the
// screen it reports, and the shut-down at exit.
#include <SDL.h>
#include <dlfcn.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "platform/sdl/sdl_internal.h"

namespace platform::sdl {
namespace {

// ---------------------------------------------------------------------------
// Internal helpers

// Drivers that run without any display. SDL falls back to the first of them
// when no display can be opened; this backend uses them only when
// SDL_VIDEODRIVER names them.
bool IsOffscreenDriver(const char* name) {
  return std::strcmp(name, "offscreen") == 0 || std::strcmp(name, "dummy") == 0 ||
         std::strcmp(name, "evdev") == 0;
}

bool Set(const char* variable) {
  const char* value = SDL_getenv(variable);
  return value != nullptr && value[0] != '\0';
}

// The compiled-in video drivers that need a real display, comma-separated.
// Wayland is left out when the environment gives it no place to connect.
std::string DisplayDrivers() {
  const bool wayland = Set("WAYLAND_DISPLAY") || Set("XDG_RUNTIME_DIR");
  std::string list;
  for (int i = 0; i < SDL_GetNumVideoDrivers(); ++i) {
    const char* name = SDL_GetVideoDriver(i);
    if (name == nullptr || IsOffscreenDriver(name)) continue;
    if (!wayland && std::strcmp(name, "wayland") == 0) continue;
    if (!list.empty()) list += ',';
    list += name;
  }
  return list;
}

void WatchDisplayConnection();

constexpr int kRestartAttempts = 50;
constexpr int kRestartDelayMs = 20;

// One attempt to start SDL's video on a display; the reason in `error` when it
// fails. Unless SDL_VIDEODRIVER asks for one, an off-screen driver does not
// count.
bool StartVideo(std::string* error) {
  SetProcessHints();
  const bool explicitDriver = Set("SDL_VIDEODRIVER");
  if (!explicitDriver) {
    const std::string drivers = DisplayDrivers();
    if (drivers.empty()) {
      *error = "no video driver for a display is built in";
      return false;
    }
    SDL_SetHint(SDL_HINT_VIDEODRIVER, drivers.c_str());
  }
  if (SDL_InitSubSystem(SDL_INIT_VIDEO) != 0) {
    *error = SDL_GetError();
    return false;
  }
  const char* driver = SDL_GetCurrentVideoDriver();
  if (!explicitDriver && (driver == nullptr || IsOffscreenDriver(driver))) {
    SDL_QuitSubSystem(SDL_INIT_VIDEO);
    *error = "only an off-screen video driver could start";
    return false;
  }
  WatchDisplayConnection();
  return true;
}

void ReportNoDisplay(const std::string& error) {
  const char* display = SDL_getenv("DISPLAY");
  std::fprintf(stderr,
               "sdl: cannot open a display (DISPLAY is %s%s%s): %s\n"
               "sdl: set DISPLAY, or SDL_VIDEODRIVER=offscreen to run without one\n",
               display != nullptr ? "\"" : "not set", display != nullptr ? display : "",
               display != nullptr ? "\"" : "", error.c_str());
  std::fflush(stderr);
}

// The X library's handler of a broken connection, as the library declares it
// (the display argument is only passed on here, never used).
using IoErrorHandler = int (*)(void* display);
using SetIoErrorHandler = IoErrorHandler (*)(IoErrorHandler handler);

// Called by the X library when the connection to the server breaks (the
// server ended, a remote display dropped). The library's own handler ends the
// process with exit(1), and the exit-time shut-down would then talk to the
// dead server and never return. Here the connection is marked gone first, so
// that nothing is sent on it again, and the program ends at once with a line
// saying why. The handler must not return.
int DisplayConnectionLost(void* display) {
  (void)display;
  SdlState& s = State();
  s.displayGone = true;
  static const char kLine[] =
      "sdl: the connection to the display was lost (the X server went away); ending the "
      "program\n";
  ssize_t written = write(STDERR_FILENO, kLine, sizeof kLine - 1);
  (void)written;
  // Broken again inside the exit-time shut-down: exit is already running.
  // In the child process a dialog is shown from, only the forking thread
  // exists: a lock another thread held at the fork stays taken for good, so
  // the exit-time handlers (ours, the C++ run time's, a leak checker's) could
  // wait on it for ever; the child ends without them.
  if (s.quit || getpid() != s.owner) _exit(1);
  std::exit(1);
}

// Installs DisplayConnectionLost when SDL's video runs on X11. SDL loads the
// X library itself at run time, so it is looked up among the libraries
// already loaded rather than linked.
void WatchDisplayConnection() {
  const char* driver = SDL_GetCurrentVideoDriver();
  if (driver == nullptr || std::strcmp(driver, "x11") != 0) return;
  void* x11 = dlopen("libX11.so.6", RTLD_LAZY | RTLD_NOLOAD);
  if (x11 == nullptr) return;
  if (auto set = reinterpret_cast<SetIoErrorHandler>(dlsym(x11, "XSetIOErrorHandler"))) {
    set(DisplayConnectionLost);
  }
  dlclose(x11);  // only drops the reference this lookup took
}

// What the screen reads as while no display is open: 16 bits deep and as large
// as a window may be, so that start-up goes on to create its window, which is
// where the missing display is reported.
constexpr ScreenInfo kNoDisplayScreen{16384, 16384, 16};

}  // namespace

// ---------------------------------------------------------------------------
// Shared helpers

void SetProcessHints() {
  // Signals end the process as usual instead of becoming quit events; a
  // full-screen window stays when another one takes focus.
  SDL_SetHint(SDL_HINT_NO_SIGNAL_HANDLERS, "1");
  SDL_SetHint(SDL_HINT_VIDEO_MINIMIZE_ON_FOCUS_LOSS, "0");
}

SdlState& State() {
  static SdlState* state = new SdlState;  // never destroyed: valid during exit
  return *state;
}

bool EnsureVideo() {
  SdlState& s = State();
  if (s.quit) return false;
  if (s.videoTried) return s.videoReady;
  s.videoTried = true;
  std::string error;
  if (!StartVideo(&error)) {
    ReportNoDisplay(error);
    return false;
  }
  RegisterExitHandler();
  s.videoReady = true;
  return true;
}

bool EnsureVideoWithClass(const std::string& className) {
  SdlState& s = State();
  if (!EnsureVideo()) return false;
  // SDL takes the X11 (and Wayland) class of its windows from the environment
  // when its video starts. The first window names the class; video started
  // earlier (to read the screen) starts again with it, which is possible while
  // no SDL window exists. A class set by the user in the environment stays.
  if (s.userWmClass || className.empty() || className == s.wmClass) return true;
  for (auto& entry : s.windows) {
    if (entry.second->window != nullptr) return true;  // too late: keep the one in use
  }
  setenv("SDL_VIDEO_X11_WMCLASS", className.c_str(), 1);
  setenv("SDL_VIDEO_WAYLAND_WMCLASS", className.c_str(), 1);
  s.wmClass = className;
  SDL_QuitSubSystem(SDL_INIT_VIDEO);
  // An X server that just lost its last client resets and refuses
  // connections for a moment: the display that was there is tried for a
  // little while before it counts as gone.
  std::string error;
  for (int attempt = 0; attempt < kRestartAttempts; ++attempt) {
    if (StartVideo(&error)) return true;
    SDL_Delay(kRestartDelayMs);
  }
  s.videoReady = false;
  ReportNoDisplay(error);
  return false;
}

void RegisterExitHandler() {
  static bool registered = false;
  if (registered) return;
  registered = true;
  std::atexit(ShutDownAtExit);
}

void ShutDownAtExit() {
  SdlState& s = State();
  // A child forked by SDL to run a message box ends through exit() when its
  // own display connection breaks, and so runs these handlers too. The windows
  // and the connection they use belong to the parent: tearing them down here
  // would talk to a server that may be gone and never return. Marked shut down
  // first, so that an exit from inside the teardown does not start it again.
  if (s.quit || getpid() != s.owner) return;
  s.quit = true;
  StopSilentOutput(s.audio);
  if (s.audio.device != 0) {
    SDL_CloseAudioDevice(s.audio.device);
    s.audio.device = 0;
  }
  s.audio.sink = nullptr;  // nothing opens the output again
  s.audio.reopen = false;
  // Windows live on the display connection; once it is gone they are left to
  // the server's end, and no call may go to it.
  if (!s.displayGone) {
    for (auto& entry : s.windows) DestroySdlObjects(entry.second.get());
  }
  s.videoReady = false;
  // SDL itself is not quit: that would unload the system libraries it opened,
  // and what they still hold (their own allocations) could then no longer be
  // told apart from ours by leak checkers. The process ends right after; the
  // display server takes back what is left of the connection.
}

// ---------------------------------------------------------------------------
// The backend: construction and the screen

SdlBackend::SdlBackend() {
  State().userWmClass = Set("SDL_VIDEO_X11_WMCLASS");
}

SdlBackend::~SdlBackend() {
  ShutDownAtExit();
}

ScreenInfo SdlBackend::Screen() {
  if (!EnsureVideo()) return kNoDisplayScreen;
  SDL_DisplayMode mode;
  if (SDL_GetDesktopDisplayMode(0, &mode) != 0 || mode.w <= 0 || mode.h <= 0) {
    return kNoDisplayScreen;
  }
  // The screen always reads as 16 bits with 5-6-5 masks, whatever the real
  // depth: presentation converts.
  return {mode.w, mode.h, 16};
}

// SDL sizes a window by its client area and the window manager adds its
// decoration outside it, so no style has a frame here: the client area of a
// window is exactly the size it was created with.
FrameExtents SdlBackend::Frame(DWORD style) {
  (void)style;
  return {0, 0, 0, 0};
}

std::unique_ptr<Backend> CreateBackend() {
  return std::make_unique<SdlBackend>();
}

}  // namespace platform::sdl
