// A headless entry point for any Zorvo application: link it in place of
// zorvo_main and the program runs on the sim backend, with nothing shown and
// nothing waiting, for a fixed number of frames.
//
//   program [--frames N] [--type TEXT] [--key NAME@FRAME]
//           [--hold NAME@FROM-TO] [--click X,Y@FRAME] [--pad BUTTON@FRAME]
//           [--replay FILE] [--screenshot FILE.tif]
//
//   --frames N         frames to run (default 10); the application may end
//                      sooner through Quit or by closing its window
//   --type TEXT        characters typed into the window before the first frame
//   --key NAME@FRAME   the key goes down before frame FRAME (from 1) and up
//                      before the next one; NAME is a virtual-key name such as
//                      RETURN, ESCAPE, SPACE, LEFT, F1 or A
//   --hold NAME@FROM-TO  the key is held during frames FROM to TO
//   --click X,Y@FRAME  a left click at client pixel (X, Y): down before FRAME,
//                      up before the next
//   --pad BUTTON@FRAME gamepad 0 (plugged in before frame 1) presses BUTTON
//                      (A, B, X, Y, START, BACK, GUIDE, UP, DOWN, LEFT, RIGHT,
//                      LEFT_SHOULDER ...) before FRAME and lets go before the next
//   --replay FILE      runs the recording FILE (Zorvo.Record, ZORVO_RECORD):
//                      its input and clock, as many frames as it holds unless
//                      --frames says fewer
//   --screenshot FILE  after the last frame, saves the back buffer with
//                      SaveScreenshot
//
// Every option but --frames, --replay and --screenshot may be given more than
// once.
// The loop is the entry point's own (take every waiting message, translate and
// dispatch it; start a frame and call frame() whenever none is waiting),
// stopped after N frames so that the back buffer still exists for the
// screenshot; the display is then cleaned up as the entry point does. Message
// boxes the run showed are printed on standard error.
//
// Exit status: 0 after the frames ran; 255 when start-up failed (the status is
// reported as usual); 2 when the run showed a message box (a status report,
// a wrong image purpose, a missing file); 3 when the screenshot failed; 4 when
// the recording was refused (not a recording, a newer format, another
// back-buffer size) or damaged (replayed up to the damage); 1 for a bad
// command line.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "core/status.h"
#include "display/app.h"
#include "display/screenshot.h"
#include "display/windx.h"
#include "examples/headless_input.h"
#include "platform/sim/sim.h"

using namespace platform;

namespace {

int Usage(const char* program) {
  std::fprintf(stderr,
               "usage: %s [--frames N] [--type TEXT] [--key NAME@FRAME] [--hold NAME@FROM-TO]\n"
               "       [--click X,Y@FRAME] [--pad BUTTON@FRAME] [--replay FILE] [--screenshot FILE.tif]\n",
               program);
  return 1;
}

void PrintMessageBoxes() {
  for (const sim::MessageBoxRecord& box : sim::MessageBoxes()) {
    std::fprintf(stderr, "message box \"%s\": %s\n", box.caption.c_str(), box.text.c_str());
  }
}

}  // namespace

int main(int argc, char** argv) {
  long frames = 10;
  const char* screenshot = nullptr;
  const char* replay = nullptr;
  bool framesGiven = false;
  for (int i = 1; i < argc; ++i) {
    const bool hasValue = i + 1 < argc;
    if (std::strcmp(argv[i], "--frames") == 0 && hasValue) {
      char* end = nullptr;
      frames = std::strtol(argv[++i], &end, 10);
      if (*end != '\0' || frames < 0 || frames > 1000000) return Usage(argv[0]);
      framesGiven = true;
    } else if (std::strcmp(argv[i], "--screenshot") == 0 && hasValue) {
      screenshot = argv[++i];
    } else if (std::strcmp(argv[i], "--replay") == 0 && hasValue) {
      replay = argv[++i];
    } else if (std::strcmp(argv[i], "--type") == 0 && hasValue) {
      sim::TypeText(argv[++i], 1);
    } else if (std::strcmp(argv[i], "--key") == 0 && hasValue) {
      if (!headless::Key(argv[++i])) return Usage(argv[0]);
    } else if (std::strcmp(argv[i], "--hold") == 0 && hasValue) {
      if (!headless::Hold(argv[++i])) return Usage(argv[0]);
    } else if (std::strcmp(argv[i], "--click") == 0 && hasValue) {
      if (!headless::Click(argv[++i])) return Usage(argv[0]);
    } else if (std::strcmp(argv[i], "--pad") == 0 && hasValue) {
      if (!headless::Pad(argv[++i])) return Usage(argv[0]);
    } else {
      return Usage(argv[0]);
    }
  }

  if (!sim::Select()) {
    std::fprintf(stderr, "%s: the sim backend cannot be selected\n", argv[0]);
    return 1;
  }
  std::string damage;
  if (replay != nullptr) {
    int recorded = 0;
    if (!sim::ScriptRecording(replay, &damage, &recorded)) {
      std::fprintf(stderr, "%s: replay refused: %s\n", argv[0], damage.c_str());
      return 4;
    }
    if (!damage.empty()) std::fprintf(stderr, "%s: %s; replaying up to there\n", argv[0], damage.c_str());
    if (!framesGiven || recorded < frames) frames = recorded;
  }

  Zorvo.instance = nullptr;
  Zorvo.showCommand = SW_SHOWNORMAL;
  initialize();
  if (Zorvo.status != READY) {
    Zorvo.ReportError();
    PrintMessageBoxes();
    return -1;
  }

  MSG message{};
  long ran = 0;
  bool ended = false;
  while (ran < frames) {
    if (PeekMessageA(&message, nullptr, 0, 0, PM_REMOVE) != 0) {
      if (message.message == WM_QUIT) {
        ended = true;
        break;
      }
      TranslateMessage(&message);
      DispatchMessageA(&message);
    } else {
      Zorvo.BeginFrame();
      frame();
      ++ran;
    }
  }

  int result = 0;
  if (screenshot != nullptr) {
    if (!SaveScreenshot(screenshot)) {
      std::fprintf(stderr, "%s: no screenshot written to %s\n", argv[0], screenshot);
      result = 3;
    }
  }
  Zorvo.CleanUp();
  if (!sim::MessageBoxes().empty()) {
    PrintMessageBoxes();
    result = 2;
  }
  if (!sim::ReplayProblem().empty()) {
    std::fprintf(stderr, "%s: replay refused: %s\n", argv[0], sim::ReplayProblem().c_str());
    if (result == 0) result = 4;
  } else if (!damage.empty() && result == 0) {
    result = 4;
  }
  std::printf("%ld frames run%s\n", ran, ended ? " (the application ended itself)" : "");
  return result;
}
