// A small Zorvo program for the end-to-end tests of the sdl backend. Every
// frame it draws a fixed pattern of exact colours and some text, and it writes
// what it sees of the input to "probe.log" in its working directory:
//   "frame"                          after the first frame was presented
//   "down XX" / "up XX"              keyDown changes (virtual-key code, hex)
//   "keys: N N ..."                  all GetKey results (decimal), taken when
//                                    F5 goes down, until GetKey returns 0
//   "mouse X Y", "buttons N"         mouse position and button changes
//   "active N foreground N"          presentation gate and focus changes
//   "at X Y"                         windowX, windowY changes (the client
//                                    area's place on the screen)
//   "pressed XX" / "released XX"     KeyPressed / KeyReleased, once a frame
//   "square" / "no square"           F7 showed or took away the green square
//   "frames N seconds S"             at exit
// PROBE_FULLSCREEN=1 in the environment starts it in full screen; PROBE_TITLE
// names the window's title before start-up, and F6 adds " again" to it;
// PROBE_REPORT=N reports status code N once start-up is done. PROBE_QUIET=1
// adds the quiet lines of window_probe_quiet.cpp.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>
#include <string>

#include "core/debug_log.h"
#include "display/app.h"
#include "display/windx.h"

// window_probe_quiet.cpp
bool QuietMode();
// `f9Seen`: F9 is down or was pressed during this frame.
void QuietPass(bool shown, bool f9Seen, const std::function<void(const std::string&)>& line);

namespace {

constexpr int kWidth = 320;
constexpr int kHeight = 200;

// Blocks of colour along the top: x, width, 16-bit value.
struct Block {
  int x;
  uint16_t color;
};
constexpr Block kBlocks[] = {{0, 0xF800},   {40, 0x07E0},  {80, 0x001F},
                             {120, 0xFFFF}, {160, 0x8410}, {200, 0x0821}};
// The square F7 toggles, on the cleared background (window_test.cpp knows it).
constexpr int kSquareLeft = 37, kSquareTop = 53, kSquareRight = 83, kSquareBottom = 71;

class ProbeLog {
 public:
  ProbeLog() : file_(std::fopen("probe.log", "w")) {}
  ~ProbeLog() {
    if (frames_ > 0) {
      const double seconds = std::chrono::duration<double>(last_ - first_).count();
      Line("frames " + std::to_string(frames_) + " seconds " + std::to_string(seconds));
    }
    if (file_ != nullptr) std::fclose(file_);
  }
  void Line(const std::string& text) {
    if (file_ == nullptr) return;
    std::fprintf(file_, "%s\n", text.c_str());
    std::fflush(file_);
  }
  void Frame() {
    last_ = std::chrono::steady_clock::now();
    if (frames_++ == 0) first_ = last_;
  }

 private:
  std::FILE* file_;
  long frames_ = 0;
  std::chrono::steady_clock::time_point first_{}, last_{};
};

ProbeLog probeLog;
uint8_t previousKeys[256];
int previousX = -1, previousY = -1, previousButtons = 0, previousActive = -1;
int previousWindowX = -1, previousWindowY = -1;
bool previousForeground = false;
bool framePresented = false;
bool squareShown = false;  // F7 toggles a green square over the pattern
const bool quietMode = QuietMode();

void Put(int x, int y, uint16_t color) {
  if (x < 0 || y < 0 || x >= Zorvo.width || y >= Zorvo.height) return;
  auto* row = reinterpret_cast<uint16_t*>(Zorvo.screen + Zorvo.rowOffset[y]);
  row[x] = color;
}

void DrawPattern() {
  for (const Block& b : kBlocks)
    for (int y = 0; y < 40; ++y)
      for (int x = b.x; x < b.x + 40; ++x) Put(x, y, b.color);
  // Markers in the corners show that the whole client area is on screen.
  Put(kWidth - 1, 0, 0x07FF);
  Put(0, kHeight - 1, 0xF81F);
  Put(kWidth - 1, kHeight - 1, 0xFFE0);
}

char Hex(int v) {
  return "0123456789abcdef"[v & 15];
}

void WatchInput() {
  for (int vk = 0; vk < 256; ++vk) {
    if (Zorvo.keyDown[vk] == previousKeys[vk]) continue;
    previousKeys[vk] = Zorvo.keyDown[vk];
    probeLog.Line(std::string(Zorvo.keyDown[vk] ? "down " : "up ") + Hex(vk >> 4) + Hex(vk));
    if (vk == platform::VK_F1 + 4 && Zorvo.keyDown[vk]) {
      std::string keys = "keys:";
      for (char c = Zorvo.GetKey(); c != 0; c = Zorvo.GetKey()) {
        keys += ' ';
        keys += std::to_string(static_cast<unsigned char>(c));
      }
      probeLog.Line(keys);
    }
  }
  for (int vk = 0; vk < 256; ++vk) {
    if (Zorvo.KeyPressed(vk)) probeLog.Line(std::string("pressed ") + Hex(vk >> 4) + Hex(vk));
    if (Zorvo.KeyReleased(vk)) probeLog.Line(std::string("released ") + Hex(vk >> 4) + Hex(vk));
  }
  if (Zorvo.KeyPressed(platform::VK_F1 + 5))
    Zorvo.SetTitle((Zorvo.GetTitle() + std::string(" again")).c_str());
  if (Zorvo.KeyPressed(platform::VK_F1 + 6)) {
    squareShown = !squareShown;
    probeLog.Line(squareShown ? "square" : "no square");
  }
  if (Zorvo.GetMouseX() != previousX || Zorvo.GetMouseY() != previousY) {
    previousX = Zorvo.GetMouseX();
    previousY = Zorvo.GetMouseY();
    probeLog.Line("mouse " + std::to_string(previousX) + " " + std::to_string(previousY));
  }
  if (Zorvo.GetMouseButtons() != previousButtons) {
    previousButtons = Zorvo.GetMouseButtons();
    probeLog.Line("buttons " + std::to_string(previousButtons));
  }
  if (Zorvo.windowX != previousWindowX || Zorvo.windowY != previousWindowY) {
    previousWindowX = Zorvo.windowX;
    previousWindowY = Zorvo.windowY;
    probeLog.Line("at " + std::to_string(previousWindowX) + " " + std::to_string(previousWindowY));
  }
  const bool foreground = platform::GetForegroundWindow() == Zorvo.window;
  if (Zorvo.active != previousActive || foreground != previousForeground) {
    previousActive = Zorvo.active;
    previousForeground = foreground;
    probeLog.Line("active " + std::to_string(Zorvo.active) + " foreground " +
                  std::to_string(foreground ? 1 : 0));
  }
}

}  // namespace

void initialize() {
  if (const char* title = std::getenv("PROBE_TITLE")) Zorvo.SetTitle(title);
  const char* fullscreen = std::getenv("PROBE_FULLSCREEN");
  Zorvo.Initialize(fullscreen != nullptr && std::strcmp(fullscreen, "1") == 0 ? 1 : 0, kWidth,
                   kHeight);
  debugLog.Write("probe: started\n");
  if (const char* report = std::getenv("PROBE_REPORT"); report != nullptr && Zorvo.status == READY) {
    Zorvo.SetError(std::atoi(report));
    probeLog.Line("reported");
  }
}

void frame() {
  if (Zorvo.LockScreen()) {
    Zorvo.ClearScreen();
    DrawPattern();
    if (squareShown) {
      for (int y = kSquareTop; y < kSquareBottom; ++y)
        for (int x = kSquareLeft; x < kSquareRight; ++x) Put(x, y, 0x07E0);
    }
    Zorvo.UnlockScreen();
    Zorvo.SetColor(255, 255, 0);
    Zorvo.DrawText(10, 100, "HIL Zorvo");
  }
  WatchInput();
  const bool shown = Zorvo.active == 1 && platform::GetForegroundWindow() == Zorvo.window;
  if (quietMode) {
    const int f9 = platform::VK_F1 + 8;
    QuietPass(shown, Zorvo.KeyPressed(f9) || Zorvo.keyDown[f9] != 0,
              [](const std::string& text) { probeLog.Line(text); });
  }
  Zorvo.ViewUpdate();
  probeLog.Frame();
  if (shown && !framePresented) {
    framePresented = true;
    probeLog.Line("frame");
    debugLog.Write("probe: first frame presented\n");
  }
}
