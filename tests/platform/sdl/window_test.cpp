// End-to-end tests of the sdl backend: the probe program (window_probe.cpp)
// runs in a real window on a private Xvfb server, with and without a window
// manager, and without any display. The tests look at the screen with
// ImageMagick's import, drive the keyboard and mouse with xdotool and read the
// probe's log.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "tests/support/test_support.h"

extern char** environ;

namespace {

using testing_support::ReadFile;
using testing_support::ScopedWorkDir;
using testing_support::WriteFile;

constexpr int kScreenWidth = 1024;
constexpr int kScreenHeight = 768;
constexpr int kClientWidth = 320;
constexpr int kClientHeight = 200;

// ---------------------------------------------------------------------------
// Processes

// Starts `argv` in `dir` (when not empty) with the current environment plus
// `env` ("NAME=value"; "NAME=" removes NAME); stdout and stderr go to the files
// given (or stay). The program leads a process group of its own, so that Stop
// also ends what it started (SDL runs each message box in a child process).
// -1 on failure.
pid_t Spawn(const std::vector<std::string>& argv, const std::vector<std::string>& env = {},
            const std::string& dir = "", const std::string& out = "", const std::string& err = "",
            int keepFd = -1) {
  const pid_t pid = fork();
  if (pid != 0) return pid;
  setpgid(0, 0);
  if (!dir.empty() && chdir(dir.c_str()) != 0) _exit(126);
  for (const std::string& e : env) {
    const size_t eq = e.find('=');
    const std::string name = e.substr(0, eq), value = e.substr(eq + 1);
    if (value.empty()) {
      unsetenv(name.c_str());
    } else {
      setenv(name.c_str(), value.c_str(), 1);
    }
  }
  auto redirect = [](const std::string& path, int fd) {
    if (path.empty()) return;
    const int f = open(path.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
    if (f >= 0) dup2(f, fd);
  };
  redirect(out, 1);
  redirect(err, 2);
  (void)keepFd;  // inherited as it is: not close-on-exec
  std::vector<char*> args;
  for (const std::string& a : argv) args.push_back(const_cast<char*>(a.c_str()));
  args.push_back(nullptr);
  execvp(args[0], args.data());
  _exit(127);
}

// Waits up to `seconds` for `pid`; its exit status, 256 + signal when killed
// by one, or -1 when it is still running.
int WaitExit(pid_t pid, double seconds) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  do {
    int status = 0;
    const pid_t r = waitpid(pid, &status, WNOHANG);
    if (r == pid) return WIFEXITED(status) ? WEXITSTATUS(status) : 256 + WTERMSIG(status);
    if (r < 0) return -1;
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
  } while (std::chrono::steady_clock::now() < deadline);
  return -1;
}

// Ends `pid` and whatever is left of its process group.
void Stop(pid_t& pid) {
  if (pid <= 0) return;
  kill(-pid, SIGTERM);
  if (WaitExit(pid, 5) == -1) {
    kill(-pid, SIGKILL);
    waitpid(pid, nullptr, 0);
  }
  kill(-pid, SIGKILL);
  pid = -1;
}

// Runs a shell command and returns its standard output.
std::string Capture(const std::string& command) {
  std::string out;
  if (FILE* p = popen(command.c_str(), "r")) {
    char buf[4096];
    size_t n;
    while ((n = fread(buf, 1, sizeof buf, p)) > 0) out.append(buf, n);
    pclose(p);
  }
  return out;
}

int Shell(const std::string& command) {
  return std::system(command.c_str());
}

bool WaitFor(const std::function<bool()>& done, double seconds = 20) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(seconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() > deadline) return false;
    std::this_thread::sleep_for(std::chrono::milliseconds(50));
  }
  return true;
}

// ---------------------------------------------------------------------------
// The X server

// A private Xvfb, optionally with openbox, both stopped on destruction; DISPLAY
// of this process names it meanwhile. The display number is drawn at random
// from a wide range among those free at the moment (a number just given up by
// a server that is still removing its socket is unlikely to come up again),
// and another is tried when the server does not come up.
class XServer {
 public:
  explicit XServer(bool windowManager) {
    std::random_device random;
    for (int attempt = 0; attempt < 20 && display_.empty(); ++attempt) {
      const int number = 200 + static_cast<int>(random() % 700);
      const std::string n = std::to_string(number);
      if (access(("/tmp/.X" + n + "-lock").c_str(), F_OK) == 0 ||
          access(("/tmp/.X11-unix/X" + n).c_str(), F_OK) == 0) {
        continue;
      }
      if (Start(n)) display_ = ":" + n;
    }
    if (display_.empty()) return;
    setenv("DISPLAY", display_.c_str(), 1);
    // Ready once a client gets through (the number is written a little early).
    if (!WaitFor([] { return Shell("xprop -root >/dev/null 2>&1") == 0; })) {
      display_.clear();
      return;
    }
    if (windowManager) {
      wm_ = Spawn({"openbox", "--sm-disable"}, {}, "", "/dev/null", "/dev/null");
      // The window manager is up once it owns the root's supporting-WM window.
      WaitFor([] {
        return Capture("xprop -root _NET_SUPPORTING_WM_CHECK 2>/dev/null").find("window id") !=
               std::string::npos;
      });
    }
  }
  ~XServer() {
    Shutdown();
    unsetenv("DISPLAY");
  }
  bool ok() const { return !display_.empty(); }
  // Ends the window manager and the server now, as when a session ends.
  void Shutdown() {
    Stop(wm_);
    Stop(xvfb_);
  }

 private:
  // Starts Xvfb on display `number`; true once it accepts connections (it
  // writes the number to the pipe then).
  bool Start(const std::string& number) {
    int fds[2];
    if (pipe(fds) != 0) return false;
    xvfb_ = Spawn({"Xvfb", ":" + number, "-displayfd", std::to_string(fds[1]), "-screen", "0",
                   std::to_string(kScreenWidth) + "x" + std::to_string(kScreenHeight) + "x24",
                   "-nolisten", "tcp", "-noreset"},
                  {}, "", "/dev/null", "/dev/null", fds[1]);
    close(fds[1]);
    std::string written;
    pollfd p{fds[0], POLLIN, 0};
    char c;
    while (poll(&p, 1, 10000) > 0 && read(fds[0], &c, 1) == 1 && c != '\n') written += c;
    close(fds[0]);
    if (written == number) return true;
    Stop(xvfb_);
    return false;
  }

  pid_t xvfb_ = -1;
  pid_t wm_ = -1;
  std::string display_;
};

// ---------------------------------------------------------------------------
// The probe

struct Rgb {
  int r, g, b;
  bool operator==(const Rgb&) const = default;
};
std::ostream& operator<<(std::ostream& os, const Rgb& c) {
  return os << "(" << c.r << "," << c.g << "," << c.b << ")";
}

// A screenshot read from ImageMagick's binary PPM.
struct Shot {
  int width = 0, height = 0;
  std::string rgb;
  Rgb At(int x, int y) const {
    const size_t i = (static_cast<size_t>(y) * width + x) * 3;
    return {static_cast<unsigned char>(rgb[i]), static_cast<unsigned char>(rgb[i + 1]),
            static_cast<unsigned char>(rgb[i + 2])};
  }
};

Shot Screenshot(const std::string& window) {
  const std::string ppm = Capture("import -window " + window + " -depth 8 ppm:- 2>/dev/null");
  Shot shot;
  std::istringstream in(ppm);
  std::string magic;
  int maxValue = 0;
  in >> magic >> shot.width >> shot.height >> maxValue;
  if (magic != "P6" || maxValue != 255) return {};
  in.get();  // the single white space after the header
  const size_t size = static_cast<size_t>(shot.width) * shot.height * 3;
  shot.rgb = ppm.substr(static_cast<size_t>(in.tellg()));
  if (shot.rgb.size() < size) return {};
  return shot;
}

// The id of a dialog captioned "Zorvo" on the screen now; empty when there is
// none. Its title is a UTF-8 property, which xwininfo lists (xdotool's name
// search does not read it).
std::string DialogNow() {
  std::string box = Capture("xwininfo -root -tree | awk '/\"Zorvo\": \\(\\)/ {print $1; exit}'");
  while (!box.empty() && (box.back() == '\n' || box.back() == ' ')) box.pop_back();
  return box;
}

// The id of the dialog captioned "Zorvo", waited for; empty when none came.
std::string FindDialog() {
  std::string box;
  WaitFor([&] {
    box = DialogNow();
    return !box.empty();
  });
  return box;
}

// Whether `text` holds `line` as a whole line.
bool HasLine(const std::string& text, const std::string& line) {
  std::string all = "\n";
  all += text;
  std::string wanted = "\n";
  wanted += line;
  wanted += '\n';
  return all.find(wanted) != std::string::npos;
}

class Probe {
 public:
  // `extra` ("NAME=value") comes after the defaults, so it may replace them.
  explicit Probe(const std::string& dir, const std::vector<std::string>& extra = {}) : dir_(dir) {
    std::vector<std::string> env = {
        "SDL_AUDIODRIVER=dummy", std::string("LSAN_OPTIONS=suppressions=") + SDL_LSAN_SUPPRESSIONS +
                                     ":print_suppressions=0"};
    env.insert(env.end(), extra.begin(), extra.end());
    pid_ = Spawn({PROBE_PATH}, env, dir, dir + "/stdout.txt", dir + "/stderr.txt");
  }
  ~Probe() { Stop(pid_); }

  std::string Log() const { return ReadFile(dir_ + "/probe.log"); }
  bool LogHas(const std::string& line) const { return HasLine(Log(), line); }
  bool WaitLog(const std::string& line, double seconds = 20) const {
    return WaitFor([&] { return LogHas(line); }, seconds);
  }
  // The probe's visible window, found by its X11 class.
  std::string FindWindow() const {
    std::string id;
    WaitFor([&] {
      id = Capture("xdotool search --onlyvisible --class '^Zorvo$' 2>/dev/null | head -1");
      while (!id.empty() && (id.back() == '\n' || id.back() == ' ')) id.pop_back();
      return !id.empty();
    });
    return id;
  }
  int WaitExit(double seconds = 20) {
    const int status = ::WaitExit(pid_, seconds);
    if (status != -1) pid_ = -1;
    return status;
  }
  std::string Stderr() const { return ReadFile(dir_ + "/stderr.txt"); }
  std::string DebugLog() const { return ReadFile(dir_ + "/debug.txt"); }
  pid_t pid() const { return pid_; }

 private:
  std::string dir_;
  pid_t pid_ = -1;
};

// The lines of `log` that start with `prefix`, in order.
std::vector<std::string> Lines(const std::string& log, const std::string& prefix) {
  std::vector<std::string> out;
  std::istringstream in(log);
  for (std::string line; std::getline(in, line);) {
    if (line.rfind(prefix, 0) == 0) out.push_back(line);
  }
  return out;
}

// The pattern the probe draws: block centres and corner markers in client
// coordinates with the colours the 16-bit values must show as exactly.
struct Expected {
  int x, y;
  Rgb color;
};
const Expected kPattern[] = {
    {20, 20, {255, 0, 0}},                                 // 0xF800
    {60, 20, {0, 255, 0}},                                 // 0x07E0
    {100, 20, {0, 0, 255}},                                // 0x001F
    {140, 20, {255, 255, 255}},                            // 0xFFFF
    {180, 20, {132, 130, 132}},                            // 0x8410
    {220, 20, {8, 4, 8}},                                  // 0x0821
    {0, 0, {255, 0, 0}},                                   // first pixel of the first block
    {kClientWidth - 1, 0, {0, 255, 255}},                  // 0x07FF
    {0, kClientHeight - 1, {255, 0, 255}},                 // 0xF81F
    {kClientWidth - 1, kClientHeight - 1, {255, 255, 0}},  // 0xFFE0
    {300, 150, {0, 0, 0}},                                 // cleared background
};

void ExpectPattern(const Shot& shot, int originX = 0, int originY = 0, double scale = 1) {
  for (const Expected& e : kPattern) {
    const int x = originX + static_cast<int>(e.x * scale);
    const int y = originY + static_cast<int>(e.y * scale);
    ASSERT_TRUE(x >= 0 && y >= 0 && x < shot.width && y < shot.height) << x << "," << y;
    EXPECT_EQ(shot.At(x, y), e.color) << "at client " << e.x << "," << e.y;
  }
}

// ---------------------------------------------------------------------------
// Tests

// The whole path under a window manager: the window, its class and place, the
// exact colours on screen, text, typed characters and key states, the mouse,
// and closing through the window manager.
TEST(SdlWindow, DrawsTypesClicksAndClosesUnderAWindowManager) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path());
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();

  EXPECT_NE(Capture("xprop -id " + window + " WM_CLASS").find("\"Zorvo\""), std::string::npos);
  const std::string info = Capture("xwininfo -id " + window);
  EXPECT_NE(info.find("Width: " + std::to_string(kClientWidth)), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(kClientHeight)), std::string::npos) << info;
  // Centred: the client area's middle near the screen's (the frame shifts it a little).
  int left = -1, top = -1;
  std::sscanf(info.substr(info.find("Absolute upper-left X:")).c_str(), "Absolute upper-left X: %d",
              &left);
  std::sscanf(info.substr(info.find("Absolute upper-left Y:")).c_str(), "Absolute upper-left Y: %d",
              &top);
  EXPECT_NEAR(left + kClientWidth / 2, kScreenWidth / 2, 16);
  EXPECT_NEAR(top + kClientHeight / 2, kScreenHeight / 2, 32);

  const Shot shot = Screenshot(window);
  ASSERT_EQ(shot.width, kClientWidth);
  ASSERT_EQ(shot.height, kClientHeight);
  ExpectPattern(shot);
  // "HIL Zorvo" at (10, 100) in yellow: solid stems at full coverage.
  int yellow = 0;
  for (int y = 100; y < 120; ++y)
    for (int xx = 10; xx < 110; ++xx) yellow += shot.At(xx, y) == Rgb{255, 255, 0};
  EXPECT_GT(yellow, 5);

  // Keys: characters from text input and from the translate step, then F5
  // makes the probe take every character: newest first.
  ASSERT_EQ(Shell("xdotool windowfocus --sync " + window), 0);
  // Each key is held for several frames: the probe samples keyDown once a frame.
  std::string keys = "xdotool";
  for (const char* key : {"a", "b", "1", "Escape", "BackSpace", "Tab", "Return", "ctrl+c", "comma",
                          "period", "slash", "semicolon", "bracketleft", "apostrophe", "F5"}) {
    keys += std::string(" keydown ") + key + " sleep 0.1 keyup " + key + " sleep 0.05";
  }
  ASSERT_EQ(Shell(keys), 0);
  ASSERT_TRUE(probe.WaitLog("keys: 39 91 59 47 46 44 3 13 9 8 27 49 98 97")) << probe.Log();
  // Every key went down and up at its virtual-key code, in order.
  const std::vector<std::string> expectedDown = {
      "down 41", "down 42", "down 31", "down 1b", "down 08", "down 09", "down 0d", "down 11",
      "down 43", "down bc", "down be", "down bf", "down ba", "down db", "down de", "down 74"};
  const std::vector<std::string> downs = Lines(probe.Log(), "down ");
  EXPECT_EQ(downs, expectedDown) << probe.Log();
  ASSERT_TRUE(probe.WaitLog("up 74"));
  EXPECT_EQ(Lines(probe.Log(), "up ").size(), expectedDown.size()) << probe.Log();
  // Characters beyond the keyboard's keys arrive as text only: one that fits
  // a byte (e acute, 233) is typed, one that does not (the euro sign) is not.
  // Both get keys of their own first: xdotool would otherwise remap a key for
  // each just while typing it and restore it at once, and a program that
  // reads the key after the restore gets no character.
  ASSERT_EQ(Shell("xmodmap -e 'keycode 254 = eacute' -e 'keycode 255 = EuroSign'"), 0);
  ASSERT_EQ(Shell("xdotool type --delay 100 'x\xC3\xA9\xE2\x82\xACy'"), 0);
  ASSERT_EQ(Shell("xdotool keydown F5 sleep 0.1 keyup F5"), 0);
  EXPECT_TRUE(probe.WaitLog("keys: 121 233 120")) << probe.Log();

  // The mouse: position in client coordinates, then the buttons; a second
  // button pressed while the first is held replaces it.
  ASSERT_EQ(Shell("xdotool mousemove --window " + window + " --sync 123 45"), 0);
  EXPECT_TRUE(probe.WaitLog("mouse 123 45")) << probe.Log();
  Shell("xdotool mousedown 1");
  EXPECT_TRUE(probe.WaitLog("buttons 1")) << probe.Log();
  Shell("xdotool mousedown 3");
  EXPECT_TRUE(probe.WaitLog("buttons 2")) << probe.Log();
  Shell("xdotool mouseup 3");
  EXPECT_TRUE(probe.WaitLog("buttons 0")) << probe.Log();
  Shell("xdotool mouseup 1");
  Shell("xdotool mousedown 2");
  EXPECT_TRUE(probe.WaitLog("buttons 16")) << probe.Log();
  Shell("xdotool mouseup 2");
  EXPECT_TRUE(WaitFor([&] { return Lines(probe.Log(), "buttons 0").size() == 2; })) << probe.Log();

  // Closing as a user does: the window manager's close shortcut.
  ASSERT_EQ(Shell("xdotool windowfocus --sync " + window + " key alt+F4"), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
  const std::string debug = probe.DebugLog();
  EXPECT_NE(debug.find("WindowsDX: Initialization finished OK."), std::string::npos) << debug;
  EXPECT_NE(debug.find("probe: first frame presented"), std::string::npos) << debug;
  const std::vector<std::string> frames = Lines(probe.Log(), "frames ");
  ASSERT_EQ(frames.size(), 1u) << probe.Log();
  // The frame rate, for the record (not checked: tests do not time anything).
  long count = 0;
  double seconds = 0;
  std::sscanf(frames[0].c_str(), "frames %ld seconds %lf", &count, &seconds);
  if (seconds > 0) {
    std::printf("frame rate under Xvfb: %.1f frames per second\n", count / seconds);
    RecordProperty("frames_per_second", std::to_string(count / seconds));
  }
}

// The number after `name` ("Width:") in xwininfo's report `info`; -1 when
// it is not there.
int InfoField(const std::string& info, const char* name) {
  const size_t at = info.find(name);
  int value = -1;
  if (at != std::string::npos) std::sscanf(info.c_str() + at + std::strlen(name), "%d", &value);
  return value;
}

// The client area's screen position from xwininfo.
std::pair<int, int> ClientPosition(const std::string& window) {
  const std::string info = Capture("xwininfo -id " + window);
  return {InfoField(info, "Absolute upper-left X:"), InfoField(info, "Absolute upper-left Y:")};
}

// A frame that changes only a part of the picture shows that part, and only
// what it changed is taken away again: the square F7 toggles in the probe,
// its edges inside the steps of the presentation's kernels.
TEST(SdlWindow, APartChangedIsShownAndTakenAwayAgain) {
  constexpr int kLeft = 37, kTop = 53, kRight = 83, kBottom = 71;  // as in window_probe.cpp
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path());
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();
  ASSERT_EQ(Shell("xdotool windowfocus --sync " + window), 0);
  // Each pixel of the square and of a ring one pixel wide around it.
  const auto squareShown = [&](const Shot& shot, bool square) {
    if (shot.width != kClientWidth || shot.height != kClientHeight) return false;
    for (int y = kTop - 1; y <= kBottom; ++y) {
      for (int xx = kLeft - 1; xx <= kRight; ++xx) {
        const bool inside = xx >= kLeft && xx < kRight && y >= kTop && y < kBottom;
        if (shot.At(xx, y) != (inside && square ? Rgb{0, 255, 0} : Rgb{0, 0, 0})) return false;
      }
    }
    return true;
  };
  for (const bool square : {true, false}) {
    ASSERT_EQ(Shell("xdotool key --delay 100 F7"), 0);
    ASSERT_TRUE(probe.WaitLog(square ? "square" : "no square")) << probe.Log();
    Shot shot;
    EXPECT_TRUE(WaitFor([&] {
      shot = Screenshot(window);
      return squareShown(shot, square);
    })) << (square ? "the square is not shown whole" : "the square is not taken away");
    ExpectPattern(shot);
  }
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// While nothing arrives, a focused window's passes leave SDL's event pump out
// between the backend's periodic pumps; an X event that does arrive is taken
// on the next pass all the same, not at the next periodic pump some passes
// later. The probe's quiet mode counts both, three times: F9 sent to its
// window from a connection of its own just after a periodic pump.
TEST(SdlWindow, AQuietWindowPumpsSeldomAndTakesInputAtOnce) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"PROBE_QUIET=1"});
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_EQ(Shell("xdotool windowfocus --sync " + window), 0);
  ASSERT_TRUE(probe.WaitLog("quiet done", 60)) << probe.Log() << probe.Stderr();
  const std::string log = probe.Log();
  const std::vector<std::string> counts = Lines(log, "quiet pumps ");
  const std::vector<std::string> keys = Lines(log, "quiet key ");
  ASSERT_EQ(counts.size(), 3u) << log;
  ASSERT_EQ(keys.size(), 3u) << log;
  for (size_t i = 0; i < 3; ++i) {
    SCOPED_TRACE(counts[i] + ", " + keys[i]);
    long pumps = -1, passes = -1, after = -1;
    ASSERT_EQ(std::sscanf(counts[i].c_str(), "quiet pumps %ld passes %ld", &pumps, &passes), 2);
    ASSERT_EQ(std::sscanf(keys[i].c_str(), "quiet key after %ld passes", &after), 1);
    // About a second of passes: the pump runs about every 100 ms (a few more
    // at most, however many passes the machine managed), and not on every pass.
    EXPECT_GT(pumps, 0);  // the periodic pump still runs
    EXPECT_LE(pumps, 13);
    EXPECT_LT(pumps, passes);
    EXPECT_GE(after, 1);
    EXPECT_LE(after, 2);
  }
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// Moving the window tells the program where its client area is now, and
// frames keep showing in it. Another application's window taking focus stops
// presentation; focus coming back starts it again.
TEST(SdlWindow, FollowsMovesAndFocusChanges) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path());
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();

  // The frame of the window manager moves with the client inside it.
  ASSERT_EQ(Shell("xdotool windowmove --sync " + window + " 100 150"), 0);
  std::pair<int, int> at;
  ASSERT_TRUE(WaitFor([&] {
    at = ClientPosition(window);
    return probe.LogHas("at " + std::to_string(at.first) + " " + std::to_string(at.second));
  })) << probe.Log();
  EXPECT_NEAR(at.first, 100, 16);
  EXPECT_NEAR(at.second, 150, 40);
  ASSERT_TRUE(WaitFor([&] { return Screenshot(window).At(20, 20) == Rgb{255, 0, 0}; }));
  ExpectPattern(Screenshot(window));

  ASSERT_TRUE(probe.LogHas("active 1 foreground 1")) << probe.Log();
  pid_t other = Spawn({"xlogo"}, {}, "", "/dev/null", "/dev/null");
  EXPECT_TRUE(probe.WaitLog("active 0 foreground 0")) << probe.Log();
  Stop(other);
  // Openbox gives focus back to the remaining window.
  EXPECT_TRUE(WaitFor([&] {
    const std::vector<std::string> states = Lines(probe.Log(), "active ");
    return states.size() >= 3 && states.back() == "active 1 foreground 1";
  })) << probe.Log();
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// The title asked for before start-up and changed while running is what the
// window manager reads (openbox runs); ZORVO_SCALE shows every back-buffer pixel as 2 x 2
// screen pixels while mouse positions stay in back-buffer pixels; a key tapped
// faster than a frame is seen pressed and released.
TEST(SdlWindow, ShowsTheTitleAndTheScaleAsked) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"ZORVO_SCALE=2", "PROBE_TITLE=Coin Chase"});
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();

  auto title = [&] { return Capture("xprop -id " + window + " WM_NAME _NET_WM_NAME"); };
  EXPECT_NE(title().find("\"Coin Chase\""), std::string::npos) << title();
  const std::string info = Capture("xwininfo -id " + window);
  EXPECT_NE(info.find("Width: " + std::to_string(2 * kClientWidth)), std::string::npos) << info;
  EXPECT_NE(info.find("Height: " + std::to_string(2 * kClientHeight)), std::string::npos) << info;
  const Shot shot = Screenshot(window);
  ASSERT_EQ(shot.width, 2 * kClientWidth);
  ASSERT_EQ(shot.height, 2 * kClientHeight);
  ExpectPattern(shot, 0, 0, 2);
  ExpectPattern(shot, 1, 1, 2);  // the other corner of each 2 x 2 block

  ASSERT_EQ(Shell("xdotool mousemove --window " + window + " --sync 247 91"), 0);
  EXPECT_TRUE(probe.WaitLog("mouse 123 45")) << probe.Log();

  ASSERT_EQ(Shell("xdotool windowfocus --sync " + window + " key F6"), 0);
  EXPECT_TRUE(probe.WaitLog("pressed 75")) << probe.Log();
  EXPECT_TRUE(probe.WaitLog("released 75")) << probe.Log();
  EXPECT_EQ(Lines(probe.Log(), "pressed 75").size(), 1u) << probe.Log();
  EXPECT_TRUE(WaitFor([&] { return title().find("\"Coin Chase again\"") != std::string::npos; }))
      << title();

  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// ZORVO_RESIZABLE=1 lets the window manager resize the window: the whole
// picture is shown at the largest whole multiple that fits, centred between
// black bars, and the mouse is mapped back into back-buffer pixels.
TEST(SdlWindow, AResizedWindowShowsTheWholePictureScaled) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"ZORVO_RESIZABLE=1"});
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();

  // 1000 x 500 holds 2 x 320 x 200 with bars of 180 left and right, 50 above
  // and below.
  ASSERT_EQ(Shell("xdotool windowsize --sync " + window + " 1000 500"), 0);
  Shot shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = Screenshot(window);
    return shot.width == 1000 && shot.height == 500 && shot.At(180, 50) == Rgb{255, 0, 0};
  })) << shot.width << "x" << shot.height;
  ExpectPattern(shot, 180, 50, 2);
  ExpectPattern(shot, 181, 51, 2);
  for (const auto& [bx, by] : {std::pair{179, 250}, {820, 250}, {500, 49}, {500, 450}, {0, 0}}) {
    EXPECT_EQ(shot.At(bx, by), (Rgb{0, 0, 0})) << "bar at " << bx << "," << by;
  }
  ASSERT_EQ(Shell("xdotool mousemove --window " + window + " --sync " +
                  std::to_string(180 + 2 * 123 + 1) + " " + std::to_string(50 + 2 * 45)),
            0);
  EXPECT_TRUE(probe.WaitLog("mouse 123 45")) << probe.Log();

  // Smaller than the back buffer: scaled down, aspect kept (160 x 100 in 160 x 160).
  ASSERT_EQ(Shell("xdotool windowsize --sync " + window + " 160 160"), 0);
  ASSERT_TRUE(WaitFor([&] {
    shot = Screenshot(window);
    return shot.width == 160 && shot.height == 160 && shot.At(0, 30) == Rgb{255, 0, 0};
  })) << shot.width << "x" << shot.height;
  EXPECT_EQ(shot.At(80, 29), (Rgb{0, 0, 0}));
  EXPECT_EQ(shot.At(80, 130), (Rgb{0, 0, 0}));
  // Every second pixel is left out: the colour blocks show, one-pixel
  // corner markers may not.
  for (size_t i = 0; i < 6; ++i) {
    EXPECT_EQ(shot.At(kPattern[i].x / 2, 30 + kPattern[i].y / 2), kPattern[i].color) << i;
  }

  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// Without a window manager SDL gives the lone window input focus when it is
// mapped: it is the foreground window, so frames are presented. Closing is the
// close request a window manager would send.
TEST(SdlWindow, LoneWindowHasFocusWithoutAWindowManager) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path());
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();
  EXPECT_TRUE(probe.LogHas("active 1 foreground 1")) << probe.Log();
  ExpectPattern(Screenshot(window));
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
}

// The real x11 path under valgrind: no invalid access and no leak of ours
// from start-up through frames to closing. The system libraries' own reports
// are suppressed (valgrind.supp). Valgrind cannot run the sanitizer build.
TEST(SdlWindow, RunsCleanUnderValgrind) {
#ifdef SDL_TESTS_SANITIZED
  GTEST_SKIP() << "valgrind does not run sanitized programs";
#else
  if (Shell("valgrind --version >/dev/null 2>&1") != 0) GTEST_SKIP() << "valgrind is missing";
  XServer x(false);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  // The software renderer keeps the run short: no GL under valgrind.
  const pid_t run = Spawn(
      {"valgrind", "--error-exitcode=99", "--leak-check=full", "--errors-for-leak-kinds=definite",
       std::string("--suppressions=") + SDL_VALGRIND_SUPPRESSIONS, PROBE_PATH},
      {"SDL_AUDIODRIVER=dummy", "SDL_RENDER_DRIVER=software"}, dir.path(),
      dir.path() + "/stdout.txt", dir.path() + "/valgrind.txt");
  const std::string log = dir.path() + "/probe.log";
  const bool framed = WaitFor([&] { return HasLine(ReadFile(log), "frame"); }, 90);
  std::string window;
  if (framed) {
    window = Capture("xdotool search --onlyvisible --class '^Zorvo$' 2>/dev/null | head -1");
    if (!window.empty()) window.pop_back();
  }
  if (!window.empty()) Shell(std::string(WM_DELETE_PATH) + " " + window);
  const int status = WaitExit(run, framed ? 90 : 0);
  if (status == -1) {
    kill(run, SIGKILL);
    waitpid(run, nullptr, 0);
  }
  EXPECT_TRUE(framed) << ReadFile(dir.path() + "/valgrind.txt");
  EXPECT_EQ(status, 0) << ReadFile(dir.path() + "/valgrind.txt");
#endif
}

// Full screen covers the display without a mode switch: the back buffer is
// scaled to fit with its aspect kept, the mouse is reported in back-buffer
// pixels, and the screen is the same afterwards. `present` is the
// ZORVO_SDL_PRESENT value, or null for the backend's own choice.
void CheckFullScreen(const char* present) {
  XServer x(true);
  ASSERT_TRUE(x.ok());
  const std::string before = Capture("xwininfo -root | grep -E 'Width|Height'");
  ScopedWorkDir dir;
  std::vector<std::string> env = {"PROBE_FULLSCREEN=1"};
  if (present != nullptr) env.push_back(std::string("ZORVO_SDL_PRESENT=") + present);
  Probe probe(dir.path(), env);
  const std::string window = probe.FindWindow();
  ASSERT_FALSE(window.empty()) << probe.Stderr();
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();
  // 320 x 200 into 1024 x 768: scale 3.2, 640 rows high, bars of 64 rows.
  const double scale = 3.2;
  const int barHeight = (kScreenHeight - static_cast<int>(kClientHeight * scale)) / 2;
  Shot shot;
  ASSERT_TRUE(WaitFor([&] {
    shot = Screenshot("root");
    return shot.width == kScreenWidth && shot.At(10, barHeight + 10) == Rgb{255, 0, 0};
  })) << "the scaled frame did not appear";
  // Block centres (away from the edges the scaling filters).
  for (int i = 0; i < 6; ++i) {
    const Expected& e = kPattern[i];
    EXPECT_EQ(shot.At(static_cast<int>(e.x * scale), barHeight + static_cast<int>(e.y * scale)),
              e.color)
        << "block " << i;
  }
  EXPECT_EQ(shot.At(500, barHeight / 2), (Rgb{0, 0, 0}));  // the bar above
  // Mouse positions are in back-buffer pixels: screen positions scaled back.
  ASSERT_EQ(Shell("xdotool mousemove --sync 100 100"), 0);
  EXPECT_TRUE(probe.WaitLog("mouse 31 11")) << probe.Log();
  ASSERT_EQ(Shell("xdotool mousemove --sync 512 384"), 0);
  EXPECT_TRUE(probe.WaitLog("mouse 160 100")) << probe.Log();
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
  EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
  EXPECT_EQ(Capture("xwininfo -root | grep -E 'Width|Height'"), before);
}

TEST(SdlWindow, FullScreenScalesToTheDisplay) {
  CheckFullScreen(nullptr);
}

// The presentation the backend does not choose on a software rasteriser, a
// renderer with a streaming texture, shows the same: exact colours in a
// window, and in full screen the scaled frame and mouse positions in
// back-buffer pixels.
TEST(SdlWindow, RendererPresentationShowsTheSame) {
  {
    XServer x(true);
    ASSERT_TRUE(x.ok());
    ScopedWorkDir dir;
    Probe probe(dir.path(), {"ZORVO_SDL_PRESENT=renderer"});
    const std::string window = probe.FindWindow();
    ASSERT_FALSE(window.empty()) << probe.Stderr();
    ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();
    ASSERT_TRUE(WaitFor([&] { return Screenshot(window).At(20, 20) == Rgb{255, 0, 0}; }));
    ExpectPattern(Screenshot(window));
    ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + window), 0);
    EXPECT_EQ(probe.WaitExit(), 0) << probe.Stderr();
  }
  CheckFullScreen("renderer");
}

// Without a sound device the program starts all the same, with a silent
// output: no dialog, one line in the debug log and on standard error, frames.
TEST(SdlWindow, WithoutASoundDeviceTheProgramRunsSilently) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"SDL_AUDIODRIVER=no-such-driver"});
  ASSERT_TRUE(probe.WaitLog("frame")) << probe.Log() << probe.Stderr();
  EXPECT_NE(probe.DebugLog().find("No sound device could be opened; sound plays silently."),
            std::string::npos)
      << probe.DebugLog();
  EXPECT_NE(probe.Stderr().find("sound plays silently"), std::string::npos) << probe.Stderr();
  EXPECT_EQ(probe.DebugLog().find("SOUNDINIT_FAILED"), std::string::npos);
}

// The longest report (a sound that does not match, 294 characters in one line
// of its explanation) is broken into lines: the whole dialog is on the screen.
TEST(SdlWindow, ALongReportFitsTheScreen) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"PROBE_REPORT=26"});
  const std::string box = FindDialog();
  ASSERT_FALSE(box.empty()) << probe.Stderr();
  // Mapped and placed once it is viewable.
  std::string info;
  ASSERT_TRUE(WaitFor([&] {
    info = Capture("xwininfo -id " + box);
    return info.find("IsViewable") != std::string::npos;
  })) << info;
  const int left = InfoField(info, "Absolute upper-left X:");
  const int top = InfoField(info, "Absolute upper-left Y:");
  const int width = InfoField(info, "Width:"), height = InfoField(info, "Height:");
  EXPECT_GT(width, 200) << info;  // the text is there, in lines of some length
  EXPECT_GE(left, 0) << info;
  EXPECT_GE(top, 0) << info;
  EXPECT_LE(left + width, kScreenWidth) << info;
  EXPECT_LE(top + height, kScreenHeight) << info;
  ASSERT_EQ(Shell(std::string(WM_DELETE_PATH) + " " + box), 0);
  EXPECT_TRUE(probe.WaitLog("reported")) << probe.Stderr();
  EXPECT_NE(probe.DebugLog().find("Zorvo Error: SOUNDMATCH_FAILED"), std::string::npos)
      << probe.DebugLog();
  // Start-up did not succeed, so the entry point reports the status once more
  // in a dialog of its own; closing that one too ends the program. Each dialog
  // is a client of its own and the second may get the first one's window id,
  // so whatever dialog is up is closed until the program has ended.
  int status = -1;
  EXPECT_TRUE(WaitFor([&] {
    if (const std::string open = DialogNow(); !open.empty()) {
      Shell(std::string(WM_DELETE_PATH) + " " + open + " 2>/dev/null");
    }
    status = probe.WaitExit(0.2);
    return status != -1;
  })) << probe.Stderr();
  EXPECT_EQ(status, 255) << probe.Stderr();
}

// The display going away while a report is up ends the program, and the child
// process that shows the dialog with it: neither is left running.
TEST(SdlWindow, AReportUpWhenTheDisplayGoesEndsTheProgram) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  ScopedWorkDir dir;
  Probe probe(dir.path(), {"PROBE_REPORT=26"});
  ASSERT_FALSE(FindDialog().empty()) << probe.Stderr();
  const pid_t group = probe.pid();
  x.Shutdown();
  EXPECT_NE(probe.WaitExit(), -1) << "the probe is still running";
  EXPECT_TRUE(WaitFor([&] { return kill(-group, 0) != 0; }, 5)) << "the dialog's process is left";
}

// The X server going away under a running program (the desktop ends, a
// remote display drops) ends it with a line on standard error and status 1;
// it neither spins nor waits on the dead connection. Several trials, since
// the fault this guards against showed in some runs only.
TEST(SdlWindow, TheDisplayGoingAwayEndsARunningProgram) {
  const struct {
    const char* label;
    bool windowManager;
    std::vector<std::string> env;
  } trials[] = {
      {"window", false, {}},
      {"window again", false, {}},
      {"window again", false, {}},
      {"window, desktop with a window manager", true, {}},
      {"full screen", false, {"PROBE_FULLSCREEN=1"}},
  };
  for (const auto& trial : trials) {
    SCOPED_TRACE(trial.label);
    XServer x(trial.windowManager);
    ASSERT_TRUE(x.ok());
    ScopedWorkDir dir;
    Probe probe(dir.path(), trial.env);
    ASSERT_TRUE(probe.WaitLog("frame")) << probe.Stderr();
    x.Shutdown();
    EXPECT_EQ(probe.WaitExit(), 1) << probe.Stderr();
    EXPECT_NE(probe.Stderr().find("sdl: the connection to the display was lost"), std::string::npos)
        << probe.Stderr();
  }
}

// Settings read from the environment: a statistics file that is a FIFO with
// no reader (or a device) is refused with a line instead of blocking the first
// frame; a plain file gets its lines; an unknown presentation path is named.
TEST(SdlWindow, SettingsThatCannotBeUsedAreRefusedWithALine) {
  XServer x(false);
  ASSERT_TRUE(x.ok());
  for (const char* target : {"fifo", "/dev/null"}) {
    SCOPED_TRACE(target);
    ScopedWorkDir dir;
    std::string path = target;
    if (path == "fifo") {
      path = dir.path() + "/stats.fifo";
      ASSERT_EQ(mkfifo(path.c_str(), 0644), 0);
    }
    Probe probe(dir.path(), {"ZORVO_PRESENT_STATS=" + path, "ZORVO_SDL_PRESENT=bogus"});
    EXPECT_TRUE(probe.WaitLog("frame")) << probe.Stderr();
    EXPECT_NE(probe.Stderr().find("sdl: ZORVO_PRESENT_STATS (" + path + ") is not a plain file"),
              std::string::npos)
        << probe.Stderr();
    EXPECT_NE(probe.Stderr().find("sdl: ZORVO_SDL_PRESENT is \"bogus\""), std::string::npos)
        << probe.Stderr();
  }
  ScopedWorkDir dir;
  const std::string path = dir.path() + "/stats.txt";
  WriteFile(path, "old contents that are replaced\n");
  Probe probe(dir.path(), {"ZORVO_PRESENT_STATS=" + path});
  EXPECT_TRUE(WaitFor([&] { return ReadFile(path).rfind("presents 30 ", 0) == 0; }))
      << ReadFile(path) << probe.Stderr();
  EXPECT_EQ(probe.Stderr().find("ZORVO_"), std::string::npos) << probe.Stderr();
}

// Without a display the probe does not fall back to an off-screen driver: it
// fails at window creation, says so on standard error and exits with -1. An
// off-screen driver named in SDL_VIDEODRIVER is used as asked.
TEST(SdlWindow, NoDisplayFailsAtWindowCreation) {
  const std::vector<std::string> noDisplay = {"DISPLAY=", "WAYLAND_DISPLAY=", "SDL_VIDEODRIVER="};
  {
    ScopedWorkDir dir;
    Probe probe(dir.path(), noDisplay);
    EXPECT_EQ(probe.WaitExit(), 255);
    const std::string err = probe.Stderr();
    EXPECT_NE(err.find("cannot open a display"), std::string::npos) << err;
    // The status report has no dialog to go to, so it is on standard error too.
    EXPECT_NE(err.find("INITWINTEMP_FAILED"), std::string::npos) << err;
    EXPECT_NE(probe.DebugLog().find("Zorvo Error: INITWINTEMP_FAILED"), std::string::npos)
        << probe.DebugLog();
  }
  {
    ScopedWorkDir dir;
    std::vector<std::string> offscreen = noDisplay;
    offscreen.push_back("SDL_VIDEODRIVER=offscreen");
    Probe probe(dir.path(), offscreen);
    EXPECT_TRUE(WaitFor([&] {
      return probe.DebugLog().find("WindowsDX: Initialization finished OK.") != std::string::npos;
    })) << probe.DebugLog()
        << probe.Stderr();
  }
}

}  // namespace
