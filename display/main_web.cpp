// The process entry point of a Zorvo application in the browser. The browser
// owns the loop: after start-up, one loop pass runs per animation frame
// (display/loop.h), with the same order as WinMain's loop. When the loop ends,
// or start-up fails, the page is told the exit code (Module.zorvoExit, which
// shows "exit N"); a start-up that succeeds is told too (Module.zorvoRunning). The debug log lives
// in the page's file system as "debug.txt"; what each pass added to it is also copied to the
// console.
#include <emscripten.h>
#include <sys/stat.h>

#include <cstdio>
#include <string>

#include "core/debug_log.h"
#include "display/app.h"
#include "display/loop.h"

namespace {

// How much of debug.txt is on the console already, and the log's change
// count when it was last looked at.
long g_logEchoed = 0;
unsigned long g_logLooked = ~0ul;

// clang-format off
EM_JS(void, zorvo_echo_log, (const char* text, int length), {
  var lines = UTF8ToString(text, length).split("\n");
  for (var i = 0; i < lines.length; ++i) {
    if (lines[i].trim() !== "") console.log("debug.txt: " + lines[i]);
  }
});

EM_JS(void, zorvo_running, (), {
  if (typeof Module.zorvoRunning === "function") Module.zorvoRunning();
});

EM_JS(void, zorvo_exit, (int code), {
  if (typeof Module.zorvoExit === "function") Module.zorvoExit(code);
});
// clang-format on

// Copies what the log gained since the last call to the console. The log is
// emptied when it is opened again, so a shorter file starts over.
void EchoDebugLog() {
  // Most passes add nothing: the log's own count tells, without a call into
  // the page's file system; then the file's size, without opening it.
  const unsigned long changes = DebugLog::Changes();
  if (changes == g_logLooked) return;
  g_logLooked = changes;
  static const std::string path = DebugLog::DefaultPath();
  struct stat info;
  if (stat(path.c_str(), &info) != 0 || info.st_size == g_logEchoed) return;
  std::FILE* f = std::fopen(path.c_str(), "rb");
  if (f == nullptr) return;
  if (std::fseek(f, 0, SEEK_END) == 0) {
    const long size = std::ftell(f);
    if (size < g_logEchoed) g_logEchoed = 0;
    if (size > g_logEchoed && std::fseek(f, g_logEchoed, SEEK_SET) == 0) {
      std::string added(static_cast<size_t>(size - g_logEchoed), '\0');
      const size_t got = std::fread(added.data(), 1, added.size(), f);
      g_logEchoed += static_cast<long>(got);
      zorvo_echo_log(added.data(), static_cast<int>(got));
    }
  }
  std::fclose(f);
}

void Finish(int exitCode) {
  EchoDebugLog();
  zorvo_exit(exitCode);
}

void Pass() {
  int exitCode = 0;
  const bool more = RunLoopPass(&exitCode);
  if (!more) emscripten_cancel_main_loop();
  EchoDebugLog();
  if (!more) Finish(exitCode);
}

}  // namespace

int main() {
  if (!StartApplication(nullptr, platform::SW_SHOWNORMAL)) {
    Finish(-1);
    return -1;
  }
  EchoDebugLog();
  zorvo_running();
  // One pass per animation frame; main does not return (the program lives on
  // in the page).
  emscripten_set_main_loop(Pass, 0, 1);
  return 0;
}
